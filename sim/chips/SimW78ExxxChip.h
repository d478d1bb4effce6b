// A W78Exxx-type 8051 flash controller on its socket's latch lines: RST L2 Q61, CE L1 Q61,
// OE L1 Q70, P3.0-P3.3 L1 Q20, Q21, Q51, Q71 (the mode, written P3.3 first), P3.6 L2 Q60 (boot
// array and control byte), P3.7 L1 Q60, crystal L2 Q31 with Q40, SLCE L2 Q41, configuration
// pins L2 Q50. Mode 0000 reads with CE and OE low; 0001 with SLCE programs on a pulse of
// output 1 of the part's width (1 -> 0); 0110 with P3.6 erases everything while CE is held low
// for a second; 1011 and 1100 read the two signature bytes. The control byte sits at 0xFFFF
// with P3.6; its bit 0 programmed locks the part (everything reads FF).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "SimChip.h"

struct SimW78ExxxConfig {
    uint32_t mainSize = 0x1000;
    uint32_t ldromSize = 0x400;
    std::array<uint8_t, 2> signature{0xDA, 0x12};
    int vccPin = 40, gndPin = 20;
    uint64_t pulseMinNs = 20'000, pulseMaxNs = 200'000;
    uint64_t eraseMinNs = 1'000'000'000;
};

class SimW78ExxxChip : public SimChip {
public:
    explicit SimW78ExxxChip(const SimW78ExxxConfig& config);

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 8; }

    const std::vector<uint8_t>& Main() const { return mMain; }
    const std::vector<uint8_t>& Ldrom() const { return mLdrom; }
    uint8_t Control() const { return mControl; }
    void SetMain(uint32_t a, uint8_t v) { mMain[a % mMain.size()] = v; }
    void SetControl(uint8_t v) { mControl = v; }
    void SetSignature(std::array<uint8_t, 2> s) { mCfg.signature = s; }
    void SetStuck(uint32_t a) { mStuck.insert(a % mMain.size()); }
    int Writes() const { return mWrites; }
    int Erases() const { return mErases; }
    int Refused() const { return mRefused; }
    int Contentions() const { return mContentions; }

private:
    bool Powered(const SimSocket& s) const;
    uint8_t Mode(const SimSocket& s) const;
    bool OutputsOn(const SimSocket& s) const;
    void Pulse(const SimSocket& s);

    SimW78ExxxConfig mCfg;
    std::vector<uint8_t> mMain, mLdrom;
    std::set<uint32_t> mStuck;
    uint8_t mControl = 0xFF;
    bool mCeLow = false;
    uint64_t mCeSince = 0;
    int mWrites = 0, mErases = 0, mRefused = 0, mContentions = 0;
    bool mContending = false;
};
