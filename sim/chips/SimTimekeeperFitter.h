// Fits an NV-RAM model: the timekeeper for the DS1286, DS12887 and DS1687 numbers, its Vcc on
// the first pin of the selected device's Vcc pin list, or the zero-power SRAM of the record's
// package.
#pragma once

#include <optional>
#include <string>

#include "DeviceSelected.h"

class SimSocketStation;

std::optional<std::string> FitTimekeeperChip(const SelectedDevice& device, SimSocketStation& station);
