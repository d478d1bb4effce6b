// A Microwire serial EEPROM of the 93Cxx kind in the bottom eight places of the socket (chip
// pin 1 on socket pin 17): CS on L1_Q00, SK on L1_Q20, DI on L1_Q21, DO on read-back
// channel 10, Vcc on socket pin 24. Instructions start with a 1 on DI at a rising SK edge
// while CS is high; READ answers with a dummy 0 and the words from the next rising edges on
// (sequentially). Writes need EWEN and run a self-timed cycle that starts when CS falls;
// while it runs the device takes no instruction and DO shows busy (0) once CS is high again.
// The plain kind reads its ORG pin (W line, L1_Q31) for 16-bit words; the 93CS kind has PE on
// that pin (writes need it high) and PRE on the Pre line (L1_Q01), which turns READ, WRITE,
// ERASE-all-ones, EWEN and EWDS into the protect register's PRREAD, PRWRITE, PRCLEAR, PREN
// and PRDS: addresses from the register's up refuse writes while its flag bit is 0.
// The AT59Cxx kind takes four opcode bits after the start bit: READ 1000, WRITE 0100,
// ERASE 1100, EWEN 0011, EWDS 0000, ERAL 0010, WRAL 0001.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "SimChip.h"
#include "SimReadbackLine.h"

class SimInstrument;

struct SimMicrowireOptions {
    uint32_t Words16 = 64;        // 16-bit words (twice as many bytes in 8-bit organisation)
    int AddressBits16 = 6;        // address bits of a command in 16-bit organisation
    bool ProtectRegister = false; // the 93CS kind
    int ProtectBits = 6;          // bits of the protect register's address
    uint64_t WriteNs = 4'000'000; // self-timed write cycle
    bool At59Opcodes = false;     // the AT59Cxx instruction set
};

class SimMicrowireChip final : public SimChip {
public:
    SimMicrowireChip(SimInstrument& instrument, SimMicrowireOptions options);
    ~SimMicrowireChip() override;
    SimMicrowireChip(const SimMicrowireChip&) = delete;
    SimMicrowireChip& operator=(const SimMicrowireChip&) = delete;

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket&) override { return std::nullopt; }
    int Width() const override { return 8; }

    // Memory as 16-bit words (erased: 0xFFFF).
    uint16_t Word(uint32_t address) const;
    void SetWord(uint32_t address, uint16_t value);
    // Protect register: address and flag bit (1 = not protecting), and whether PRDS locked it.
    uint32_t ProtectAddress() const;
    bool ProtectFlag() const;
    bool ProtectLocked() const;
    void SetProtect(uint32_t address, bool flag);

    // Fault: a write cycle that never ends.
    void SetWriteStuck(bool on);
    // Write instructions the device refused (not enabled, protected, busy).
    int Refused() const;
    int WriteCycles() const;

private:
    struct Model;
    std::shared_ptr<Model> m;
    SimReadbackLine<Model> mLine;
};
