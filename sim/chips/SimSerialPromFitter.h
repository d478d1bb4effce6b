// Fits a blank configuration memory for the selected device: the serial PROM model for the
// 37LV/XC17 numbers, its rows and identification from the record, or the I2C model in its
// configuration EEPROM kind for the AT17 number.
#pragma once

#include <optional>
#include <string>

#include "DeviceSelected.h"

class SimSocketStation;

std::optional<std::string> FitSerialPromChip(const SelectedDevice& device, SimSocketStation& station);
