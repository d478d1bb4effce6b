// An 87C748/87C749-type EPROM controller on the 87C748 adapter, programmed through the
// programmer's 16-bit mode register: the word loaded takes effect when the mode clock
// (latch 1 Q61) rises with M1 (L1 Q70) set. The address comes in two bytes: the high byte is
// latched when the select line (L1 Q20) falls, the low byte follows on the address lines. The
// clock (L1 Q21) must run. Vcc, Vpp and ground pins depend on the part (24 pins: 32, 14, 20).
// Mode 0xF694 reads code, and with Vpp and a pulse of the part's width programs it (1 -> 0);
// 0xF494 writes and reads the encryption table, 0xF594 and 0xF194 lock bits 1 and 2, and 0xF594 reads the
// lock byte (bit 7 lock bit 1, bit 6 lock bit 2; 1 = programmed). Outputs are on while Vpp is
// at logic level; code reads give code XNOR the table byte.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "SimChip.h"

struct SimMcu87C748Config {
    uint32_t codeSize = 0x800;
    uint32_t tableSize = 16;
    int vccPin = 32, vppPin = 14, gndPin = 20;
    double vppMin = 12.25, vppMax = 13.25;
    uint64_t pulseMinNs = 40'000, pulseMaxNs = 150'000;
};

class SimInstrument;

class SimMcu87C748Chip : public SimChip {
public:
    // The mode register is the instrument's: the chip reads it when the mode clock rises.
    SimMcu87C748Chip(const SimInstrument& instrument, const SimMcu87C748Config& config);

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 8; }

    const std::vector<uint8_t>& CodeBytes() const { return mCode; }
    void SetCode(uint32_t a, uint8_t v) { mCode[a % mCode.size()] = v; }
    const std::vector<uint8_t>& Table() const { return mTable; }
    uint8_t Locks() const { return mLocks; }
    uint16_t Mode() const { return mMode; }
    int Writes() const { return mWrites; }
    int Refused() const { return mRefused; }
    int Contentions() const { return mContentions; }

private:
    bool Powered(const SimSocket& s) const;
    bool OutputsOn(const SimSocket& s) const;
    uint32_t AddressOf(const SimSocket& s) const { return (mHigh << 8 | (s.Address() & 0xFF)) % mCode.size(); }

    const SimInstrument& mInstrument;
    SimMcu87C748Config mCfg;
    std::vector<uint8_t> mCode;
    std::vector<uint8_t> mTable;
    uint8_t mLocks = 0;
    uint16_t mMode = 0xFFFF;
    uint32_t mHigh = 0;
    bool mSel = false, mClk = false;
    int mWrites = 0, mRefused = 0, mContentions = 0;
    bool mContending = false;
};
