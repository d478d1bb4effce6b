// A 20-pin AT89C1051/2051 flash controller seated at the bottom of the 40-pin socket
// (device pin 1 = socket pin 11): Vcc on pin 30, ground on pin 20, RST/VPP on pin 11. An
// internal address counter is cleared by a rising RST edge and counts one up per rising XTAL1
// edge (latch 1 Q71). Modes on P3.3 (L1 Q51), P3.4 (L1 Q60, low puts the byte on port 1),
// P3.5 (L1 Q61) and P3.7 (L1 Q70); PROG (P3.2) is pulse output 1. RST is the adapter's logic
// line (L1 Q01 with its enable L1 Q20) or 12 V from VCP1. Writes, lock bits and the 10 ms
// erase take only with RST at 12 V and a pulse in the part's window; cells go from 1 to 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "SimChip.h"

struct SimAt89C1051Config {
    uint32_t codeSize = 0x800;
    std::array<uint8_t, 2> signature{0x1E, 0x21};
    double vppMin = 11.5, vppMax = 12.5;
    uint64_t pulseMinNs = 1'000, pulseMaxNs = 110'000;
    uint64_t eraseMinNs = 10'000'000;
};

class SimAt89C1051Chip : public SimChip {
public:
    enum class Role : uint8_t { None, Write, Lock1, Lock2, Erase };
    struct Pulse {
        Role role;
        uint32_t counter;
        uint8_t data;
        bool took;
    };

    explicit SimAt89C1051Chip(const SimAt89C1051Config& config);

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 8; }

    const std::vector<uint8_t>& CodeBytes() const { return mCode; }
    void SetCode(uint32_t a, uint8_t v) { mCode[a % mCode.size()] = v; }
    uint8_t Locks() const { return mLocks; }
    uint32_t Counter() const { return mCounter; }
    void SetStuck(uint32_t a) { mStuck.insert(a % mCode.size()); }
    const std::vector<Pulse>& Pulses() const { return mPulses; }
    int Refused() const { return mRefused; }
    int Contentions() const { return mContentions; }

private:
    bool Powered(const SimSocket& s) const;
    bool RstHigh(const SimSocket& s) const;
    uint8_t Mode(const SimSocket& s) const;
    bool OutputsOn(const SimSocket& s) const;
    void Apply(const SimSocket& s, uint64_t lengthNs);

    SimAt89C1051Config mCfg;
    std::vector<uint8_t> mCode;
    std::set<uint32_t> mStuck;
    uint8_t mLocks = 0;
    uint32_t mCounter = 0;
    bool mRst = false;
    bool mXtal = false;
    std::vector<Pulse> mPulses;
    int mRefused = 0;
    int mContentions = 0;
    bool mContending = false;
};
