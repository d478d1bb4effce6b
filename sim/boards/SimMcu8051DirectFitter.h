// Fits the direct-pin and stand-alone 8051 chip models into the simulated socket when the
// user selects one of their devices, shaped by the device's record.
#pragma once

#include <optional>
#include <string>

#include "DeviceSelected.h"

class SimSocketStation;

std::optional<std::string> FitMcu8051Direct(const SelectedDevice& device, SimSocketStation& station);
