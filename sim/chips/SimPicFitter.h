// Fits a PIC chip model into the simulated socket when the user selects a serial PIC12, PIC14000,
// PIC16 or PIC18 device, a parallel PIC16C5x or a PIC17: the memory kind from the algorithm number, sizes, pins and timings from the device's
// configuration record.
#pragma once

#include <optional>
#include <string>

#include "DeviceSelected.h"
#include "SimPic16C5xChip.h"
#include "SimPic16Chip.h"
#include "SimPic17Chip.h"
#include "SimPic18Chip.h"

class SimSocketStation;

// The chip variant and its Vdd and Vpp socket pins for a device; nothing when the device is not
// a serial PIC16 or its record does not describe one (no pins, no program memory).
struct SimPicFit {
    SimPic16Variant variant;
    int vddPin;
    int vppPin;
};
std::optional<SimPicFit> PicChipForDevice(const SelectedDevice& device);

// The same for a PIC18 (372 one-time-programmable, 378 flash).
struct SimPic18Fit {
    SimPic18Variant variant;
    int vddPin;
    int vppPin;
};
std::optional<SimPic18Fit> Pic18ChipForDevice(const SelectedDevice& device);

// The same for a PIC17 (311): program memory below the configuration locations at 0xFE00.
struct SimPic17Fit {
    SimPic17Variant variant;
    int vddPin;
    int vppPin;
};
std::optional<SimPic17Fit> Pic17ChipForDevice(const SelectedDevice& device);

std::optional<std::string> FitPicChip(const SelectedDevice& device, SimSocketStation& station);
