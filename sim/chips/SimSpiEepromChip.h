// An SPI serial EEPROM of the 25xxx kind in the bottom eight places of the socket, on the lines
// of the 25-series adapter: CS (active low) on L1_Q00, SCK on L1_Q20, SI on L1_Q21, SO on
// read-back channel 10, WP on the W line (L1_Q31), HOLD on the Pre line (L1_Q01, clocks are
// ignored while it is low), Vcc on socket pin 24. Instructions (mode 0, MSB first, sampled on
// rising SCK): WREN 06, WRDI 04, RDSR 05, WRSR 01, READ 03, WRITE 02, followed by one or two
// address bytes; the small AT25 kind carries address bits 8-10 in bits 3-5 of READ and WRITE.
// Status register: bit 0 WIP, bit 1 WEL, bits 2-3 BP0/BP1 (none, upper quarter, upper half,
// all protected), bit 7 WPEN (with WP low the status register cannot be written). WRITE and
// WRSR need WEL and a whole number of bytes when CS rises; written bytes wrap inside their page
// and reach the memory at the end of a self-timed cycle, during which only RDSR is answered.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "SimChip.h"
#include "SimReadbackLine.h"

class SimInstrument;

struct SimSpiOptions {
    uint32_t Bytes = 8192;
    uint32_t PageSize = 32;
    int AddressBytes = 2;           // address bytes after READ and WRITE
    int InstructionAddressBits = 0; // address bits 8.. carried in bits 3.. of the instruction
    uint64_t WriteNs = 5'000'000;   // self-timed write cycle
};

class SimSpiEepromChip final : public SimChip {
public:
    SimSpiEepromChip(SimInstrument& instrument, SimSpiOptions options);
    ~SimSpiEepromChip() override;
    SimSpiEepromChip(const SimSpiEepromChip&) = delete;
    SimSpiEepromChip& operator=(const SimSpiEepromChip&) = delete;

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket&) override { return std::nullopt; }
    int Width() const override { return 8; }

    uint8_t Byte(uint32_t address) const;
    void SetByte(uint32_t address, uint8_t value);
    // The status register's stored bits (WPEN, BP1, BP0) and the whole register as read.
    uint8_t Status() const;
    void SetStatus(uint8_t bits);

    // Fault: a write cycle that never ends.
    void SetWriteStuck(bool on);
    // WRITE and WRSR instructions the device did not carry out (no WEL, protected, partial byte).
    int Refused() const;
    int WriteCycles() const;

private:
    struct Model;
    std::shared_ptr<Model> m;
    SimReadbackLine<Model> mLine;
};
