// A byte-wide EPROM in the simulated socket, for algorithm tests: it decodes the address
// register with the upper address lines (A16-A19 on latch 1 Q51, Q60, Q61, Q70), drives
// its data lines while output enable (latch 1 Q20) is low, answers the compare channel 0
// with "cell equals data register", and programs on each pulse while Endo (latch 1 Q00) is
// set: a cell only takes 1 -> 0, after as many pulses as the cell needs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "SimInstrument.h"

class SimMemoryChip {
public:
    struct Pulse {
        uint32_t address;
        uint16_t timer;  // pulse-timer value the pulse ran with
        bool programming;  // Endo was set
    };

    SimMemoryChip(SimInstrument& instrument, uint32_t size);
    ~SimMemoryChip();
    SimMemoryChip(const SimMemoryChip&) = delete;
    SimMemoryChip& operator=(const SimMemoryChip&) = delete;

    // Erased: every cell 0xFF.
    void Erase();
    uint8_t Cell(uint32_t address) const;
    void SetCell(uint32_t address, uint8_t value);
    // Pulses a cell needs before it takes its data (default 1); 0 = never takes it.
    void SetPulsesNeeded(std::function<unsigned(uint32_t address)> needed);
    const std::vector<Pulse>& Pulses() const;
    void ClearPulses();
    uint32_t CurrentAddress() const;

private:
    struct Model;
    std::shared_ptr<Model> m;
};
