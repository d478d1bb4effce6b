// A two-wire serial EEPROM of the 24Cxx kind in the bottom eight places of the socket (chip
// pin 1 on socket pin 17): SDA on socket pin 21, pulled low by the programmer's ground driver
// and read back on channel 10; SCL on L1_Q20; E0-E2 on L1_Q00, L1_Q01, L1_Q21; WC on L1_Q31
// behind its driver L1_Q40 (high while driven protects the memory); Vcc on socket pin 24. The
// device address byte carries 1010, the chip-select bits that must match the E pins and the
// block bits; one or two word-address bytes follow. Written bytes go into a page buffer that
// wraps inside the page and are committed at the stop by a self-timed write cycle, during
// which the device acknowledges nothing. Reads run on sequentially through the whole memory.
// The old kind without a control byte takes a 7-bit address and the read/write bit at once.
// The configuration EEPROM kind (AT17) moves its data bytes least significant bit first,
// answers any select bits, reads its identification after E0 falls while E1 is high and the
// identification supply is raised, takes a write framed with E1 high as its reset option (the
// E0 level), and shows the option on read-back channel 14 once E0 has fallen with E2 high and
// the clock has run over the whole memory.
// The kind with a write-protect register (two address bytes) keeps it at word address FFFF:
// 02 there sets WEL, 06 then sets RWEL, and a byte written while RWEL is set (with its WEL
// bit) stores WPEN, BP1, BP0 in a write cycle. Memory writes then need WEL and are refused in
// the BP blocks (upper quarter, upper half, all); WC no longer guards the memory but, with
// WPEN set, refuses changes to the register.
// The 24C65 kind (two address bytes, 64-byte pages) reaches its settings with bit 15 of the word
// address: the block number in address bits 12-9, then a command byte: 10cc cccc writes the
// security setting (first secured 512-byte block, cccc blocks), 00xx xxxx the high-endurance
// block (a write cycle each, at the stop); 11xx xxxx answers the first secured block and the
// count, 01xx xxxx the high-endurance block, each in the low four bits of a byte. Pages in
// secured blocks are refused.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "SimChip.h"
#include "SimReadbackLine.h"

class SimInstrument;

struct SimI2cOptions {
    uint32_t Bytes = 256;
    uint32_t PageSize = 8;
    int AddressBytes = 1;       // word-address bytes after the device address
    int BlockBits = 0;          // address bits above the word address in the device address
    bool NoControlByte = false; // the 7-bit address comes at once after the start
    uint64_t WriteNs = 5'000'000;
    int SdaPin = 21;
    int VccPin = 24;
    bool CheckSelectPins = true;
    bool LsbFirstData = false;
    // The configuration EEPROM kind.
    bool ResetOption = false;
    uint16_t Id = 0;
    int IdPin = 14;
    double IdMinVolts = 9.0;
    uint32_t OptionClocks = 0; // clocks before the option shows
    bool ProtectRegister = false;
    bool Settings24C65 = false;
};

class SimI2cEepromChip final : public SimChip {
public:
    SimI2cEepromChip(SimInstrument& instrument, SimI2cOptions options);
    ~SimI2cEepromChip() override;
    SimI2cEepromChip(const SimI2cEepromChip&) = delete;
    SimI2cEepromChip& operator=(const SimI2cEepromChip&) = delete;

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket&) override { return std::nullopt; }
    int Width() const override { return 8; }

    uint8_t Byte(uint32_t address) const;
    void SetByte(uint32_t address, uint8_t value);
    // Fault: a write cycle that never ends.
    void SetWriteStuck(bool on);
    int WriteCycles() const;
    // Page writes refused because the write-control pin was high.
    int Refused() const;
    // Device addresses not answered (wrong code or select bits, or busy).
    int Nacks() const;
    bool OptionSet() const;
    void SetOption(bool on);
    void SetId(uint16_t id);
    // The write-protect register (WPEN 0x80, BP1 0x10, BP0 0x08, RWEL 0x04, WEL 0x02).
    uint8_t ProtectRegister() const;
    void SetProtectRegister(uint8_t value);
    // The 24C65 settings: security as first block << 4 | count, and the high-endurance block.
    uint8_t Security() const;
    void SetSecurity(uint8_t value);
    uint8_t HighEnduranceBlock() const;

private:
    struct Model;
    struct OptionOutput;
    std::shared_ptr<Model> m;
    SimReadbackLine<Model> mLine;
    SimReadbackLine<OptionOutput> mOptionLine;
};
