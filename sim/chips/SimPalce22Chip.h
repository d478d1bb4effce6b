// A PALCE22V10 or PALCE26V12 in the simulated socket. Edit mode needs Vcc, ground, the EDT line
// and the edit voltage on the edit pin. A clock shifts SDIN into the 6-bit row register (bit 0
// first) while RSR is high, else into the column register (one bit a product term). With P/V low
// the outputs show, for each output, the cell of the one product term of that output whose
// column bit is 1 (no bit: 1; two bits: a bad read that shows 0); the macrocell rows show their
// macrocell bits, row 58 the identification code. A pulse with P/V and VP high and the
// programming voltage on the edit and programming pins programs the row's cells whose column bit
// is 0 (1 to 0 only), or with BE erases every cell; the output held active low with BP for 200 ms
// bulk-programs. Cells are kept in the datasheet's JEDEC numbering.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "SimChip.h"

struct SimPalce22Geometry {
    const char* Name;
    uint16_t Inputs;  // array rows
    uint16_t Outputs; // macrocells
    // Product terms of each macrocell in device order (the highest output first), counting its
    // output-enable term; the first also holds the asynchronous-reset term, the last the
    // synchronous-preset term.
    std::array<uint8_t, 12> TermsOf;
    uint8_t MacroRows;
    std::array<uint16_t, 4> MacroFirst; // fuse of the highest output's bit in each macrocell row
    uint16_t MacroStride;
    std::array<uint8_t, 12> MacroPos; // column position (as shifted, first bit 0) of output b's bit
    uint16_t Fuses;
    uint8_t IdShift; // the identification's place in the output word
    uint8_t VccPin, GndPin, EditPin, ProgramPin;
    SimLine Lvcc{0, 0, 0}; // releases the Vcc pin (latch 0: none)
};

namespace simpalce {
extern const SimPalce22Geometry kPalce22v10;
extern const SimPalce22Geometry kPalce26v12;
} // namespace simpalce

struct SimPalce22Params {
    uint8_t IdCode = 2;
    double Vpp = 9.25;
    double EditMin = 8.5;
    uint32_t ProgramUs = 20000;
    uint32_t EraseUs = 50000;
    uint32_t MaxPulseFactor = 4;
};

class SimPalce22Chip : public SimChip {
public:
    SimPalce22Chip(const SimPalce22Geometry& geometry, SimPalce22Params params);
    ~SimPalce22Chip() override;
    SimPalce22Chip(const SimPalce22Chip&) = delete;
    SimPalce22Chip& operator=(const SimPalce22Chip&) = delete;

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 16; }

    const SimPalce22Geometry& Geometry() const;
    // Cells in JEDEC numbering (1 erased, 0 programmed).
    std::span<const uint8_t> Fuses() const;
    void SetFuses(std::span<const uint8_t> fuses);
    bool Secured() const;

    // Fault injection: a row whose cells never program; a row whose programmed cells read as
    // erased above 5.25 V; a cell that an erase leaves as it is (-1: none).
    void SetStuckRow(int row);
    void SetWeakRow(int row);
    void SetStuckFuse(int fuse);

    // The column of the extra row 57 as last programmed, by product term (empty: never).
    std::vector<uint8_t> ExtraRowWritten() const;
    // Spare cells of the macrocell rows programmed (they hold no fuse of the map).
    unsigned SpareCellsProgrammed() const;
    unsigned Erases() const;
    unsigned BulkPrograms() const;
    unsigned RowsProgrammed() const;
    unsigned RefusedPulses() const;
    unsigned BadReads() const;

private:
    struct Model;
    std::unique_ptr<Model> m;
};
