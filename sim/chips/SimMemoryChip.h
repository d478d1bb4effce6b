// A byte- or word-wide EPROM in the simulated socket, for algorithm tests: it decodes the address
// register with the upper address lines (A16-A19 on latch 1 Q51, Q60, Q61, Q70), drives
// its data lines while output enable (latch 1 Q20) is low, answers the compare channel 0
// with "cell equals data register", and programs on a pulse only while Endo (latch 1 Q00)
// drives the data, the VCP1 and VCP2 pin drivers (latch 2 Q10, Q20) are on and output enable
// is high: a cell only takes 1 -> 0, after as many pulses as the cell needs.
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
        uint16_t timer;   // pulse-timer value the pulse ran with
        bool programming; // the pulse met the programming conditions
    };

    // size cells of wordBits (8 or 16) bits each.
    SimMemoryChip(SimInstrument& instrument, uint32_t size, unsigned wordBits = 8);
    ~SimMemoryChip();
    SimMemoryChip(const SimMemoryChip&) = delete;
    SimMemoryChip& operator=(const SimMemoryChip&) = delete;

    // Erased: every bit of every cell 1.
    void Erase();
    uint16_t Cell(uint32_t address) const;
    void SetCell(uint32_t address, uint16_t value);
    // Pulses a cell needs before it takes its data (default 1); 0 = never takes it.
    void SetPulsesNeeded(std::function<unsigned(uint32_t address)> needed);
    const std::vector<Pulse>& Pulses() const;
    void ClearPulses();
    uint32_t CurrentAddress() const;

private:
    struct Model;
    std::shared_ptr<Model> m;
};
