// Fits a GAL or PALCE model into the simulated socket when the user selects a GAL, ATF or
// PALCE device.
#pragma once

#include <optional>
#include <string>

#include "DeviceSelected.h"

class SimSocketStation;

// A blank chip of the device's geometry and a PES its algorithm accepts; a definition line
// whose fuse count does not hold the device's fuses gets a message and an empty socket.
// Nothing (the chip untouched) for another family's device, whose pulse timer counts in
// 2 µs again.
std::optional<std::string> FitGalChip(const SelectedDevice& device, SimSocketStation& station);
