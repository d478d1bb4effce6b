// Fits a blank serial EEPROM model (Microwire, AT59Cxx, I2C or SPI) for the serial memory numbers, sized
// from the selected device's record.
#pragma once

#include <optional>
#include <string>

#include "DeviceSelected.h"

class SimSocketStation;

std::optional<std::string> FitSerialChip(const SelectedDevice& device, SimSocketStation& station);
