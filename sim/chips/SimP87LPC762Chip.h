// A P87LPC762-type one-time-programmable controller in serial programming mode: entered with
// Vpp on RST; commands and data shift in least significant bit first on the rising clock
// (latch 1 Q61, its driver L1 Q60) from the data line (L1 Q71, driver L1 Q70); a read answers
// on read-back channel 10, one bit per clock, the bit shown while the clock is low. Code from
// 0, a parameter area at 0xFCE0-0xFCFF and two registers at 0xFD00/0xFD01 (bits 5-0 of the
// second read 1); cells only go from 1 to 0 and only with Vpp in the part's window.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "SimChip.h"

class SimInstrument;

struct SimP87LPC762Config {
    uint32_t codeSize = 0x800;
    int vccPin = 40, vppPin = 31, gndPin = 20;
    double vppMin = 11.5, vppMax = 12.5;
};

class SimP87LPC762Chip final : public SimChip {
public:
    SimP87LPC762Chip(SimInstrument& instrument, const SimP87LPC762Config& config);
    ~SimP87LPC762Chip() override;
    SimP87LPC762Chip(const SimP87LPC762Chip&) = delete;
    SimP87LPC762Chip& operator=(const SimP87LPC762Chip&) = delete;

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket&) override { return std::nullopt; }
    int Width() const override { return 8; }

    uint8_t Byte(uint16_t address) const;
    void SetByte(uint16_t address, uint8_t value);
    int Programs() const { return mPrograms; }
    int Refused() const { return mRefused; }
    // Commands in the order they arrived (data bytes not included).
    const std::vector<uint8_t>& Commands() const { return mCommands; }

private:
    uint8_t* Cell(uint16_t address);
    void Received(uint8_t byte);

    SimInstrument& mInstrument;
    SimP87LPC762Config mCfg;
    std::vector<uint8_t> mCode;
    std::map<uint16_t, uint8_t> mHigh; // parameter area and registers
    enum class Next : uint8_t { Command, AddrLow, AddrHigh, Data } mNext = Next::Command;
    uint16_t mAddr = 0;
    uint8_t mData = 0xFF;
    uint8_t mShift = 0;
    int mBits = 0;
    int mReadBits = -1; // bit being shown, -1 outside a read
    uint8_t mReadByte = 0;
    bool mClock = false;
    std::vector<uint8_t> mCommands;
    int mPrograms = 0, mRefused = 0;
    SimReadbackClaim mLine;
};
