// Fits a blank 8051 flash controller model (the generic 8051 line, the P89C51B and the
// P89C51RA2-RD2) into the simulated socket when the user selects such a device.
#pragma once

#include <optional>
#include <string>

#include "DeviceSelected.h"

class SimSocketStation;

std::optional<std::string> FitMcu8051Chip(const SelectedDevice& device, SimSocketStation& station);
