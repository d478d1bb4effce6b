// A one-time-programmable serial configuration PROM of the 37LV/XC17 kind: Vcc on socket pin
// 13, Vpp on pin 12, clock on pulse output 1 (its idle level, switched by the polarity), CE on
// the chip-enable line, RESET/OE on the output-enable line, the data pin on data bit 0 and the
// status output (CEO) on read-back channel 10.
// Read mode: a bit counter held at 0 while RESET is active (low when the reset-polarity fuse
// is programmed, else high), counting rising clock edges while CE is low; the data pin shows
// the bit at the counter, bytes least significant bit first; CEO reads 0 once the counter has
// passed the last bit.
// Programming mode: entered by two rising clock edges under Vpp, Vpp off and one more edge.
// A rising edge with RESET/OE low steps the row counter (and empties the row latch); with it
// high the edge shifts the data bit into the row latch while CE is high and the programmer
// drives the data pin, or shifts the row out while CE is low. CE falling restarts the shift
// position. A Vpp pulse in the part's window programs the latch's 0 bits into the row (1 to 0
// only): rows below the row count hold data, the row at the row count is the fuse; the row at
// the identification clocks reads the identification; CEO shows the fuse state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "SimChip.h"
#include "SimReadbackLine.h"

class SimInstrument;

struct SimSerialPromOptions {
    uint32_t RowBytes = 8;
    uint32_t RowCount = 8;
    uint32_t IdClocks = 16;
    uint16_t Id = 0x1234;
    bool IdMsbFirst = false; // the XC17 kind sends its identification MSB first
    double VppMin = 11.5, VppMax = 13.5;
    uint64_t PulseMinNs = 50'000;     // shorter pulses program nothing
    uint64_t PulseMaxNs = 40'000'000; // longer ones are refused
    int PulsesNeeded = 1;             // pulses a cell takes before it reads 0
};

class SimSerialPromChip final : public SimChip {
public:
    SimSerialPromChip(SimInstrument& instrument, SimSerialPromOptions options);
    ~SimSerialPromChip() override;
    SimSerialPromChip(const SimSerialPromChip&) = delete;
    SimSerialPromChip& operator=(const SimSerialPromChip&) = delete;

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 8; }

    uint8_t Byte(uint32_t address) const;
    void SetByte(uint32_t address, uint8_t value);
    bool FuseProgrammed() const;
    void SetFuse(bool programmed);
    // Faults: a cell (byte, bit) that never programs; another identification.
    void SetStuckBit(uint32_t address, int bit);
    void SetId(uint16_t id);
    // Programming pulses that programmed a row or the fuse.
    int RowPulses() const;
    // Pulses refused (too long, Vpp out of range) or too short to program.
    int Refused() const;
    int ModeEntries() const;

private:
    struct Model;
    std::shared_ptr<Model> m;
    SimReadbackLine<Model> mLine;
};
