// A W78C51-type electrically erasable 8051 in the 40-pin socket of its adapter: Vcc on pin
// 40, ground on pin 20, Vpp on EA (pin 31); modes on P3.0 (latch 1 Q20), P3.1 (L1 Q21) and
// P3.2 (L1 Q51); a byte is read while P3.7 (L1 Q60) and P3.3 (L1 Q71) are low; PSEN/RST
// (L2 Q61) low selects programming; PROG is pulse output 1. Mode 000 programs under 12 V,
// mode 100 reads the device ID (0, 1) or, with 14.5 V on EA, erases on a pulse of at least
// 10 ms and verifies the erase. The security byte at 0xFFFF carries lock bit 1 (bit 0: the
// device reads as FF and its ID as FFFF) and lock bit 2 (bit 1).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "SimChip.h"

struct SimW78C51Config {
    uint32_t codeSize = 0x1000;
    std::array<uint8_t, 2> id{0xDA, 0x51}; // bytes at 0 and 1
    double vppMin = 11.5, vppMax = 13.0;
    double eraseMin = 14.0, eraseMax = 15.0;
    uint64_t pulseMinNs = 1'000, pulseMaxNs = 1'000'000;
    uint64_t eraseMinNs = 10'000'000;
    int erasePulsesNeeded = 1;
};

class SimW78C51Chip : public SimChip {
public:
    explicit SimW78C51Chip(const SimW78C51Config& config);

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 8; }

    const std::vector<uint8_t>& CodeBytes() const { return mCode; }
    void SetCode(uint32_t a, uint8_t v) { mCode[a % mCode.size()] = v; }
    uint8_t Security() const { return mSecurity; }
    // Faults: a byte that never takes a write; a byte the erase does not reach.
    void SetStuck(uint32_t a) { mStuck.insert(a % mCode.size()); }
    void SetEraseStuck(uint32_t a) { mEraseStuck.insert(a % mCode.size()); }
    int WritePulses() const { return mWrites; }
    int ErasePulses() const { return mErases; }
    int Refused() const { return mRefused; }
    int Contentions() const { return mContentions; }

private:
    bool Powered(const SimSocket& s) const;
    uint8_t Mode(const SimSocket& s) const;
    bool OutputsOn(const SimSocket& s) const;
    void Apply(const SimSocket& s, uint64_t lengthNs);

    SimW78C51Config mCfg;
    std::vector<uint8_t> mCode;
    std::set<uint32_t> mStuck, mEraseStuck;
    uint8_t mSecurity = 0xFF;
    int mEraseCount = 0;
    int mWrites = 0, mErases = 0, mRefused = 0, mContentions = 0;
    bool mContending = false;
};
