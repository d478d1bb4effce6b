// Pin-driver set-up of the Q4 for each Q3 image family, as data: supply steps and
// SetCpdPinsActive calls in order, chosen by hardware-file id.
#pragma once

#include <cstdint>
#include <span>

struct EmuPinCmd {
    uint32_t pin;
    uint32_t command;
};

struct EmuCfgStep {
    enum Kind : uint8_t { EnableVcps, EnableCpd, Vcomp, Vls, Vcp3, AllPins, Pins };
    Kind kind;
    float volts = 0.0f;                // Vcomp, Vls, Vcp3
    uint32_t command = 0;              // AllPins: the command of every pin (mode 2)
    unsigned short mode = 0;           // Pins: SetCpdPinsActive mode
    std::span<const EmuPinCmd> pins{}; // Pins: one call with these pairs (at most 40)
};

struct EmuConfig {
    const char* name;
    std::span<const EmuCfgStep> steps;
};

// The configuration of a hardware-file id (DefaultCfgForQrn3Emu for ids without their own).
const EmuConfig& EmuConfigForHdwFile(short hdwFileId);

// Every (hardware-file id, configuration) pair with its own entry, for checks.
struct EmuConfigEntry {
    short hdwFileId;
    const EmuConfig* config;
};
std::span<const EmuConfigEntry> EmuConfigTable();
