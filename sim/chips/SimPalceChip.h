// A PALCE16V8, PALCE20V8 or PALCE24V10 in the simulated socket: cells in the datasheet's JEDEC numbering,
// reached through a 6-bit row register and a 64-bit column register clocked on CLK, four mode
// lines (1 load the row, 2 load the column, 3 program, 4 read, 14 bulk program, 0 with a pulse
// erase). A read of an array, signature or disable row needs the read pattern in the column
// register (a 1 every eighth position) and shows one product term of each output per read,
// CLK stepping to the next; rows 60-63 show the XOR, AC1, SYN and AC0 bits. Cells go from 1 to
// 0 only under the programming voltage with Vppl set and a pulse of the device's width; the
// erase pulse sets them all to 1. The identification shows on the outputs when row 58 is read
// (PALCE16V8) or when its pin carries the identification voltage (PALCE20V8, PALCE24V10). The
// PALCE24V10 has ten outputs, an 80-bit column register and a Vcc pin clamped low unless its
// line releases it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "SimChip.h"

struct SimPalceGeometry {
    const char* Name;
    uint16_t Inputs; // array rows
    uint16_t Fuses;
    uint16_t XorFuse, UesFuse, Ac1Fuse, PtdFuse, SynFuse, Ac0Fuse;
    uint8_t VccPin, VppPin, IdPin, GndPin; // IdPin 0: the identification is row 58
    uint8_t Outputs = 8;
    uint8_t Terms = 64;    // product terms: bits of the column register
    SimLine Vppl{2, 4, 0}; // the programming-voltage switch
    SimLine Lvcc{0, 0, 0}; // releases the Vcc pin (latch 0: none)
};

namespace simpalce {
extern const SimPalceGeometry kPalce16v8;
extern const SimPalceGeometry kPalce20v8;
extern const SimPalceGeometry kPalce24v10;
} // namespace simpalce

struct SimPalceParams {
    uint16_t Id = 0x40;
    double Vpp = 9.25;          // programming voltage
    double IdMin = 11.0;        // least voltage that shows the identification
    double EditMin = 8.5;       // edit mode from this Vpp on
    uint32_t ProgramUs = 20000; // least program pulse
    uint32_t EraseUs = 50000;   // least erase pulse
    uint32_t MaxPulseFactor = 4;
};

class SimPalceChip : public SimChip {
public:
    SimPalceChip(const SimPalceGeometry& geometry, SimPalceParams params);
    ~SimPalceChip() override;
    SimPalceChip(const SimPalceChip&) = delete;
    SimPalceChip& operator=(const SimPalceChip&) = delete;

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override;

    const SimPalceGeometry& Geometry() const;
    std::span<const uint8_t> Fuses() const;
    void SetFuses(std::span<const uint8_t> fuses);
    bool Secured() const;

    // Fault injection: a row whose cells never program; a row whose programmed cells read as
    // blank above 5.25 V (found only by the verify at the high supply level).
    void SetStuckRow(int row);
    void SetWeakRow(int row);

    std::vector<uint8_t> ExtraRowWritten() const; // row 57 as last programmed (empty: never)
    unsigned Erases() const;
    unsigned BulkPrograms() const;
    unsigned RowsProgrammed() const;
    unsigned RefusedPulses() const;
    unsigned BadReads() const; // reads without the read pattern

private:
    struct Model;
    std::unique_ptr<Model> m;
};
