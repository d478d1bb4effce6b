// An in-system programmable 22V10 on its own board, reached through the programmer's serial
// lines: clock (L1 Q20), data in (L1 Q21), mode (L1 Q01), data out on read-back channel 10; its
// supply is Vccp (the VCP2 output) and ground, whatever the socket's pins carry. Every operation
// starts with a 5-bit command shifted in with the mode line low and loaded by one clock with the
// mode and data lines high:
//   01010  read: two plain clocks make the next row or architecture command a read
//   00010  row: 6 address bits, least significant first, then the row's bits in or out
//   10100  architecture row: its 20 bits in or out
//   00111  program the row loaded last during one strobe, or with none loaded erase the device
// A mode clock ends a row's bits; a write loads its row only with exactly the row's bits (none
// for the security row 61). The strobe is pulse output 1, active low. Cells go from 1 to 0 only
// by a program strobe of at least the program width; too long a strobe corrupts the row; an
// erase strobe of the erase width sets every cell to 1 and clears the security cell. A wrong
// command, a row of the wrong length, a strobe without a loaded command or a too-short strobe
// are refused and counted. Rows: 0-43 the array (bit k of row r is fuse r + 44k),
// 44 the signature (its first 64 bits fuses 5828-5891), 58 the PES, 61 security; the
// architecture row's bit i is fuse 5808 + (i XOR 1). A secured device reads its array and
// architecture row as 1s.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "SimChip.h"

class SimQ4Board;

struct SimIspParams {
    std::vector<uint8_t> Pes;    // PES row bytes, bit 0 of byte 0 shifted out first
    uint32_t ProgramUs = 80000;  // least program strobe
    uint32_t EraseUs = 100000;   // least erase strobe
    uint32_t MaxPulseFactor = 4; // a program strobe beyond this many times the least corrupts the row
    double VccMin = 3.0;
    double VccMax = 5.6;
};

class SimIsp22v10Chip : public SimChip {
public:
    static constexpr int kFuses = 5892;

    SimIsp22v10Chip(SimInstrument& instrument, const SimQ4Board& board, SimIspParams params);
    ~SimIsp22v10Chip() override;
    SimIsp22v10Chip(const SimIsp22v10Chip&) = delete;
    SimIsp22v10Chip& operator=(const SimIsp22v10Chip&) = delete;

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket&) override { return std::nullopt; }
    int Width() const override { return 8; }

    // The cells in JEDEC numbering, one byte (0 or 1) per fuse.
    std::span<const uint8_t> Fuses() const;
    void SetFuses(std::span<const uint8_t> fuses);
    // The signature row's bits past the 64 signature fuses.
    std::span<const uint8_t> UesTail() const;
    bool Secured() const;

    // Fault injection: a row whose cells never program; another PES.
    void SetStuckRow(int row);
    void SetPes(std::vector<uint8_t> pes);

    // What the chip saw.
    unsigned Erases() const;
    unsigned RowsProgrammed() const;
    unsigned WrongCommands() const; // unknown commands, loads with the data line low, stray clocks
    unsigned RefusedRows() const;   // row writes of the wrong length or to no row
    unsigned RefusedPulses() const; // strobes without a loaded command or without supply
    unsigned ShortPulses() const;   // strobes below the least width
    unsigned OverstressedRows() const;

private:
    struct Model;
    std::shared_ptr<Model> m;
};
