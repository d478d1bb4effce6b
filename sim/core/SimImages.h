// The simulator's own configuration images: 3,854 bytes with a valid header, then "QSIM" and
// the data-register width the simulated instrument takes from it, then filler derived from the
// file name. They configure the simulated instrument only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The image for a file name (the same name gives the same bytes).
std::vector<uint8_t> MakeSimImage(std::string_view name, uint8_t dataWidth, bool alternateHeader = false);

// Data-register width of the simulated image of a file name: 8 for the byte-wide EPROM,
// flash and battery-timer families, else 16.
uint8_t SimImageDataWidth(std::string_view name);
