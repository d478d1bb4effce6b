// An ST62 microcontroller in the simulated socket, in its programming mode: it powers up from
// its Vcc pin, enters the mode on the rising reset line with TM2 and the test pin high, counts
// 2048 wake-up clocks, then runs 13-clock cycles on SCLK (data in on SDIN, least significant
// bit first, taken at the falling edge, the byte in bits 0-7; its 13-bit answer on read-back
// channel 10 while the clock is high). Entry handshake: three cycles answering 0xFFF, then
// pairs of zero cycles answering 0, 1, 2 ... until a command byte ends a pair; the
// transaction counter starts at the number of pairs, is echoed in 12 bits and stops at 4095; keeps its registers (SDOP pin mask, mode, ROM window, bank and EEPROM control)
// and programs its OTP cells (bits only go 0 -> 1, under Vpp, after a 4 ms write), the option
// space (mode 0x80) and its EEPROM (a busy flag while a write runs).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "SimChip.h"

// The device group: how it takes its serial data and where its registers are.
struct SimSt62Variant {
    bool invertedInput = false; // takes SDIN complemented
    uint8_t sdopMask = 0x80;    // its SDOP pin in the output pin mask register 0xC5
    uint8_t drbr = 0;           // data RAM bank register, 0 = none
    uint8_t eectl = 0;          // EEPROM control register, 0 = none
};

class SimSt62Chip : public SimChip {
public:
    // One transaction of the command phase as the chip decoded it.
    struct Transaction {
        uint8_t command; // 0x0D write, 0x1F read
        uint8_t address;
        uint8_t data; // value written or answered
    };
    // Levels seen when the reset line rose.
    struct Entry {
        bool tm2;
        bool testPin;
        bool sdin;
        unsigned clocksBefore; // SCLK rising edges since power-up
    };

    SimSt62Chip(SimInstrument& instrument, SimSt62Variant variant, int vccPin, int vppPin, uint32_t romSize = 0x2000,
                uint32_t eepromSize = 0);
    ~SimSt62Chip() override;
    SimSt62Chip(const SimSt62Chip&) = delete;
    SimSt62Chip& operator=(const SimSt62Chip&) = delete;

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket&) override { return std::nullopt; }
    int Width() const override { return 8; }

    uint8_t Rom(uint32_t address) const;
    void SetRom(uint32_t address, uint8_t value);
    uint8_t Option(uint32_t address) const;
    void SetOption(uint32_t address, uint8_t value);
    uint8_t Eeprom(uint32_t offset) const;
    void SetEeprom(uint32_t offset, uint8_t value);

    // Writes (4 ms each, under Vpp) a ROM or option cell takes before it holds its data
    // (default 1); 0 = never.
    void SetWritesNeeded(std::function<unsigned(uint32_t address)> needed);
    // Answers of the entry handshake: the first for its first three cycles, then one per
    // pair of cycles (pairs past the list answer their number).
    void SetHandshake(std::vector<uint16_t> answers);
    // After each entry, the counter echo of the nth (from 1) transaction with this command
    // (0x0D write, 0x1F read) is wrong.
    void BreakCounterEcho(uint8_t command, unsigned nth);
    // A write to this register echoes a wrong value.
    void BreakRegisterEcho(uint8_t reg);
    // The EEPROM stays busy after a write.
    void SetEepromStuckBusy(bool stuck);

    bool InProgrammingMode() const;
    // Programming-mode entries that passed the handshake.
    unsigned Entries() const;
    const std::vector<Entry>& ResetRises() const;
    const std::vector<Transaction>& Transactions() const;
    // The 13 bits on SDIN of each cycle as the chip clocked them in, before its own complement.
    const std::vector<uint16_t>& WireWords() const;
    void ClearLog();
    uint8_t Register(uint8_t reg) const;
    // ROM cells that received a write (any value) since the last ClearLog, in order.
    const std::vector<uint32_t>& RomWrites() const;

private:
    struct Model;
    std::shared_ptr<Model> m;
};
