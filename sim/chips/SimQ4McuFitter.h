// Fits the Q4 controller models into the simulated socket when the user selects such a device:
// a blank T87C5101 (40020), Z8 (40002) or Z86E (40068) shaped by the device's record.
#pragma once

#include <optional>
#include <string>

#include "DeviceSelected.h"

class SimSocketStation;

std::optional<std::string> FitQ4McuChip(const SelectedDevice& device, SimSocketStation& station);
