// A register-protocol PALCE16V8 or PALCE20V8 in the simulated socket: the data register value
// strobed by RAGCLK selects one of four registers (0 mode, 1 row, 2 column, 3 data), SDIN is
// clocked in on SCLK (mode, row and column highest bit first, data lowest bit first). Rows hold
// eight bytes of cells (erased 0). In mode 3 a strobe of the pulse output (held active low) with
// the data register selected latches the addressed byte, which SDO (read-back channel 10) shows
// bit 0 first, one bit a clock. In mode 2 a pulse of the programming width under Vpp sets the
// addressed byte's cells whose data bit is 1; in mode 1 an erase pulse clears every cell. The
// architecture, signature and counter rows are cells like the others: an erase clears them.
// The cells of the array rows are kept by device row; Fuses() shows them in JEDEC numbering.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "SimChip.h"

struct SimCyPalceGeometry {
    const char* Name;
    uint16_t Inputs; // array rows (the JEDEC line size)
    uint16_t Fuses;
    uint16_t XorFuse, UesFuse, Ac1Fuse, PtdFuse, SynFuse, Ac0Fuse;
    // Device row of each JEDEC input column (inputs 0 .. Inputs - 1).
    std::array<uint8_t, 40> ArrayRow;
    uint8_t VccPin, VppPin, GndPin;
};

namespace simcypalce {
extern const SimCyPalceGeometry kPalce16v8;
extern const SimCyPalceGeometry kPalce20v8;
} // namespace simcypalce

struct SimCyPalceParams {
    double Vpp = 12.0;
    double EditMin = 10.0;
    uint32_t ProgramUs = 800;
    uint32_t EraseUs = 500000;
    uint32_t MaxPulseFactor = 4;
    uint16_t Counter = 5;         // program counter as shipped
    uint16_t Limit = 100;         // its limit
    uint8_t CfgBits = 0xA;        // the four configuration bits
    bool ReversedCounter = false; // counter row stored bit-reversed, marked by 0x26 in byte 2
};

class SimCyPalceChip : public SimChip {
public:
    SimCyPalceChip(SimInstrument& instrument, const SimCyPalceGeometry& geometry, SimCyPalceParams params);
    ~SimCyPalceChip() override;
    SimCyPalceChip(const SimCyPalceChip&) = delete;
    SimCyPalceChip& operator=(const SimCyPalceChip&) = delete;

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket&) override { return std::nullopt; }
    int Width() const override { return 8; }

    const SimCyPalceGeometry& Geometry() const;
    // The fuse rows in JEDEC numbering (0 erased, 1 programmed).
    std::vector<uint8_t> Fuses() const;
    void SetFuses(const std::vector<uint8_t>& fuses);
    // A device row's eight bytes.
    std::array<uint8_t, 8> Row(int deviceRow) const;
    void SetRow(int deviceRow, const std::array<uint8_t, 8>& bytes);
    uint16_t Counter() const; // program counter (row 44), read in its stored order
    bool Secured() const;

    static constexpr int kArchRow = 41, kSignatureRow = 43, kCounterRow = 44, kSecurityRow = 56, kFixedRow = 63;

    unsigned Erases() const;
    unsigned BytesProgrammed() const;
    unsigned RefusedPulses() const;

private:
    struct Model;
    std::shared_ptr<Model> m;
};
