// A GAL-type logic device in the simulated socket, in its edit mode: one model for the
// GAL16V8/20V8 (row address on RAG pins clocked in), the 22V10 (row address shifted in on SDIN),
// the 6001/6002 (one 119-bit register carries row select and data) and the ATF variants with
// the power-down cell of the CZ parts, told apart by a geometry. The model holds its cells in the JEDEC fuse
// numbering of the device's datasheet (array fuse = product term × inputs + input), so a test
// compares a fuse map with the cells directly.
// Edit mode needs Vcc on the Vcc pin, ground on the GND pin and the edit-mode voltage on the
// edit pin. A strobe (pulse output 1, active low) with P/V low loads the addressed row into the
// shift register for SDOUT (read-back channel 10); with P/V high it programs the row from the
// bits clocked in on SDIN (cells go only from 1 to 0, under Vpp and a pulse of the device's
// width; too long a pulse corrupts the row), erases the device (all cells 1, security cleared)
// or programs the security cell, after which the array reads as erased. A strobe is either a
// timer pulse or the pulse output held at its active level by the polarity line (a pulse the
// host times). Rows outside the array (user signature, miser row) keep the cells written.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "SimChip.h"

enum class SimGalProtocol : uint8_t {
    ParallelRow,  // 16V8/20V8: row address on the data register, RagClk
    SerialRow,    // 22V10: 6 address bits on SDIN; architecture row by the Arch line
    SerialRowCz,  // 22V10CZ: 5 address bits clocked in, bit 5 first; bit 0 is the SDIN level
    Register6000, // 6001/6002: AND-row address or OR-row select vector inside the 119-bit register
};

// Shape of one device type.
struct SimGalGeometry {
    const char* Name;
    SimGalProtocol Protocol;
    uint16_t Fuses;    // JEDEC fuse count
    uint16_t Inputs;   // array rows the device addresses (inputs of the AND array)
    uint16_t Terms;    // bits per array row (product terms)
    uint16_t RowBits;  // bits shifted per row
    uint16_t UesRow;   // row of the user signature
    uint16_t UesFuse;  // its first fuse
    uint16_t UesBits;  // its fuses
    bool UesReversed;  // signature fuse m is row bit RowBits - 1 - m
    uint16_t ArchBits; // bits of the architecture row
    uint16_t PesBits;  // bits of the PES row
    uint8_t EditPin;   // socket pins (40-pin socket, device at the bottom)
    uint8_t VccPin;
    uint8_t GndPin;
    bool BitBeforeClock;          // a bit shows before its clock (ATF), else after the rising edge
    bool Row60OrderB;             // 16V8/20V8 architecture row in the order of the Std parts
    bool PesBeforeClock = false;  // the PES and power-down rows show a bit before its clock
    uint16_t PowerDownRow = 0;    // row of the power-down cell (0: none)
    uint16_t PowerDownFuse = 0;   // its fuse
    uint16_t SecurityReadRow = 0; // row whose first bit reads 0 on a secured part (0: none)
    // Fuse of each architecture-row bit where the row is not in one of the protocol's orders.
    std::vector<int> (*ArchOrder)() = nullptr;
};

// The geometry table: 16V8 (and in Std order), 20V8 (and Std), 22V10, 6001/6002, ATF16V8,
// ATF16V8CZ, ATF22V10, ATF22V10CZ (the ATF20V8 is a 20V8 to the model), and the serial-row
// devices below.
namespace simgal {
extern const SimGalGeometry kGal16v8;
extern const SimGalGeometry kGal16v8Std;
extern const SimGalGeometry kGal20v8;
extern const SimGalGeometry kGal20v8Std;
extern const SimGalGeometry kGal22v10;
extern const SimGalGeometry kAtf16v8;
extern const SimGalGeometry kAtf22v10;
extern const SimGalGeometry kGal6001;
extern const SimGalGeometry kAtf16v8cz;
extern const SimGalGeometry kAtf22v10cz;
// The serial-row devices of the Q4 sockets: 18V10 (20 pins), 20RA10 and 20XV10 (24 pins),
// 26CV12 and 26V12 (28 pins). The 20RA10 comes in two architecture-row orders.
extern const SimGalGeometry kGal18v10;
extern const SimGalGeometry kGal20ra10;
extern const SimGalGeometry kGal20ra10Up;
extern const SimGalGeometry kGal20xv10;
extern const SimGalGeometry kGal26cv12;
extern const SimGalGeometry kGal26v12;
// The geometry of a name in the table, or null.
const SimGalGeometry* FindGeometry(std::string_view name);
} // namespace simgal

// One chip's identity and programming characteristics.
struct SimGalParams {
    std::vector<uint8_t> Pes;    // PES bytes, bit 0 of byte 0 shifted first (6001: bit 0 is PES bit 20)
    double Vpp = 16.5;           // programming voltage at the edit pin
    double EditMin = 10.0;       // edit mode from this voltage on
    uint32_t ProgramUs = 10000;  // least program pulse
    uint32_t EraseUs = 100000;   // least erase pulse
    uint32_t MaxPulseFactor = 4; // a program pulse beyond this many times the least corrupts the row
    double EraseVpp = 0;         // erase voltage; 0: Vpp
    double VccMin = 4.4;         // supply range of the Vcc pin in edit mode
    double VccMax = 5.6;
};

class SimGalChip : public SimChip {
public:
    SimGalChip(SimInstrument& instrument, const SimGalGeometry& geometry, SimGalParams params);
    ~SimGalChip() override;
    SimGalChip(const SimGalChip&) = delete;
    SimGalChip& operator=(const SimGalChip&) = delete;

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket&) override { return std::nullopt; }
    int Width() const override { return 8; }

    const SimGalGeometry& Geometry() const;
    // The cells in JEDEC numbering, one byte (0 or 1) per fuse.
    std::span<const uint8_t> Fuses() const;
    void SetFuses(std::span<const uint8_t> fuses);
    bool Secured() const;
    // The 6001's PES row as it reads now, PES bits 20 on (bit 0 of byte 0 first).
    std::vector<uint8_t> PesNow() const;
    void SetSecured(bool on);

    // Fault injection: a row whose cells never program.
    void SetStuckRow(int row);
    // Another PES.
    void SetPes(std::vector<uint8_t> pes);

    // What the chip saw: the bits last written to a row outside the array (empty: none).
    std::vector<uint8_t> RowWritten(int row) const;
    unsigned Erases() const;           // completed bulk erases
    unsigned RowsProgrammed() const;   // completed row programs
    unsigned RefusedPulses() const;    // write strobes refused (voltage, no edit mode)
    unsigned OverstressedRows() const; // rows corrupted by too long a pulse
    unsigned ReadStrobes() const;
    void ClearCounts();

private:
    struct Model;
    std::shared_ptr<Model> m;
};
