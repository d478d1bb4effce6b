// Fits an SX chip model into the simulated socket when the user selects an SX18AC/SX28AC device
// (algorithm 501): program memory, FUSEX command and pulse widths from its record, in the SX28AC
// socket's wiring (the image its shipped line names).
#pragma once

#include <optional>
#include <string>

#include "DeviceSelected.h"
#include "SimSxChip.h"

class SimSocketStation;

// The model's variant for a device; nothing when it is not an SX device or its record describes
// no program memory below the configuration words.
std::optional<SimSxVariant> SxChipForDevice(const SelectedDevice& device);

std::optional<std::string> FitSxChip(const SelectedDevice& device, SimSocketStation& station);
