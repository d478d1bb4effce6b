// Fits a blank CY7C63 model into the simulated socket when the user selects a CY7C63 device
// (373, or 40021 on the Q4): EPROM size and supply pins from its record.
#pragma once

#include <optional>
#include <string>

#include "DeviceSelected.h"

class SimSocketStation;

std::optional<std::string> FitCy7c63Chip(const SelectedDevice& device, SimSocketStation& station);
