// Fits a GAL model into the simulated Q4 socket when the user selects a Q4 GAL device, and the
// PES those devices carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DeviceSelected.h"

class SimSocketStation;

// The fields of a Q4 GAL PES: algorithm, device and maker codes, then the indices into the
// timing tables (read pulse, erase pulse, program pulse, program and read edit voltages).
struct SimQ4GalPes {
    uint8_t AlgoCode = 21;
    uint8_t DeviceCode = 26;
    uint8_t Maker = 0xA1;
    uint8_t ReadPulse = 1;     // 10 µs
    uint8_t ErasePulse = 3;    // 100 ms
    uint8_t ProgramPulse = 3;  // 10 ms
    uint8_t ProgramVolts = 23; // 16.5 V
    uint8_t ReadVolts = 14;    // 12.0 V
};

// The PES row's bytes (bit 0 of byte 0 first): the codes in bytes 1-3, the indices packed from
// bit 32 on, as far as the row's bytes reach.
std::vector<uint8_t> PackQ4GalPes(const SimQ4GalPes& pes, std::size_t bytes);

// A blank chip of the device's geometry with a PES its algorithm accepts; a definition line
// whose fuse count does not hold the device's fuse map gets a message and an empty socket.
// Nothing for a device of another family.
std::optional<std::string> FitQ4PldChip(const SelectedDevice& device, SimSocketStation& station);
