// Fits a blank serial configuration PROM model for the 37LV/XC17 numbers, its rows and
// identification taken from the selected device's record.
#pragma once

#include <optional>
#include <string>

#include "DeviceSelected.h"

class SimSocketStation;

std::optional<std::string> FitSerialPromChip(const SelectedDevice& device, SimSocketStation& station);
