// An 8051-type command flash on the 89C53x adapter: Vcc on pin 40, ground on pin 20, Vpp on
// pin 31 (needed for every write), RST (latch 1 Q61) high and the crystal (L2 Q51 with Q31)
// running. P3.3 (L1 Q71) is the chip enable, P2.7 (L1 Q21) the output enable, pulse output 1
// the write enable (low while its polarity is turned to active-high). A write cycle of 0x40
// makes the next cycle program its byte (the data pins are inverted inside: a cell takes the
// complement of what was driven, and only 1 -> 0); completion shows as bit 6 toggling on each
// read until the write time has passed. Two cycles of 0x30 erase the chip; until CE next
// goes high after the erase, reads show bit 7 set while it runs and 0x00 when it is done.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "SimChip.h"

struct SimPh89CxxPConfig {
    uint32_t codeSize = 0x2000;
    double vppMin = 11.5, vppMax = 12.5;
    uint64_t writeNs = 60'000;
    uint64_t eraseNs = 1'000'000'000;
};

class SimPh89CxxPChip : public SimChip {
public:
    explicit SimPh89CxxPChip(const SimPh89CxxPConfig& config);

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 8; }

    const std::vector<uint8_t>& CodeBytes() const { return mCode; }
    void SetCode(uint32_t a, uint8_t v) { mCode[a % mCode.size()] = v; }
    // Faults: a byte that never takes a write (and reads 0 after an erase); a write or an
    // erase that never ends.
    void SetStuck(uint32_t a) { mStuck.insert(a % mCode.size()); }
    void SetNeverReady(bool on) { mNeverReady = on; }
    int Writes() const { return mWrites; }
    int Erases() const { return mErases; }
    int Refused() const { return mRefused; }
    int Contentions() const { return mContentions; }

private:
    bool Powered(const SimSocket& s) const;
    bool OutputsOn(const SimSocket& s) const;
    void Cycle(const SimSocket& s);

    SimPh89CxxPConfig mCfg;
    std::vector<uint8_t> mCode;
    std::set<uint32_t> mStuck;
    bool mNeverReady = false;
    enum class State : uint8_t { Idle, ProgramNext, EraseNext } mState = State::Idle;
    uint64_t mBusyUntil = 0;
    bool mEraseStatus = false;
    bool mToggle = false;
    bool mOeLow = false;
    bool mWeLow = false;
    bool mCeLow = false;
    int mWrites = 0, mErases = 0, mRefused = 0, mContentions = 0;
    bool mContending = false;
};
