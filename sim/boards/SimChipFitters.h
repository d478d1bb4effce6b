// Which chip model goes into the simulated socket when the user selects a device. Each device
// family that has a chip model adds its fitter to the list; the memory chips of the socket
// table come last.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "DeviceSelected.h"

class SimSocketStation;

// Places a chip for the device into the station and returns the log line, or returns nothing
// (and leaves the station alone) when the device is not of the fitter's family.
using SimChipFitter = std::optional<std::string> (*)(const SelectedDevice& device, SimSocketStation& station);

// The families' fitters, tried in order.
std::span<const SimChipFitter> SimFamilyFitters();

// Tries the fitters in order; when none takes the device, fits a memory chip from the socket
// table (or empties the socket). Returns the line for the message log.
std::string FitChipForDevice(const SelectedDevice& device, SimSocketStation& station,
                             std::span<const SimChipFitter> fitters = SimFamilyFitters());
