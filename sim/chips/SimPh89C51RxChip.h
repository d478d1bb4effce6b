// An 8051-type flash controller with lock bits, boot vector, status byte and 12-clock bit on
// the 89C53x adapter: the mode comes from P2.6, P3.7, P3.1 and P3.0 (latch 1 Q20, L1 Q60,
// L2 Q61, L2 Q50, as a four-bit code); CE is L1 Q71, OE L1 Q21, RST L1 Q61, PSEN (P3.6, L1 Q51)
// high, the crystal L2 Q51 with Q31; Vcc on pin 40, ground on pin 20, Vpp on pin 31. Timer
// pulses on output 1 with CE low write code (mode 3), lock bits (6), boot vector or status
// byte (10) and the 12-clock bit (13); pulses held by the polarity erase the boot vector and
// status byte (8) or the chip (14). Mode 0/5 read code, 9 the erase check (0 = erased),
// 11 locks, status, boot vector and 12-clock bit, 15 the signature. Code cells go from 1 to
// 0; lock bits, status byte and boot vector are erased to 0 and written bits read 1.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "SimChip.h"

struct SimPh89C51RxConfig {
    uint32_t codeSize = 0x2000;
    std::array<uint8_t, 3> signature{0x15, 0xC2, 0xE0};
    double vppMin = 11.5, vppMax = 12.5;
    uint64_t pulseMinNs = 5'000, pulseMaxNs = 100'000;
    uint64_t eraseMinNs = 100'000'000;
    int chipErasePulses = 1; // held pulses a chip erase needs
};

class SimPh89C51RxChip : public SimChip {
public:
    explicit SimPh89C51RxChip(const SimPh89C51RxConfig& config);

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 8; }

    const std::vector<uint8_t>& CodeBytes() const { return mCode; }
    void SetCode(uint32_t a, uint8_t v) { mCode[a % mCode.size()] = v; }
    uint8_t Locks() const { return mLocks; }
    uint8_t StatusByte() const { return mStatus; }
    uint8_t BootVector() const { return mBoot; }
    bool TwelveClock() const { return mTwelve; }
    void SetProtection(uint8_t locks, uint8_t status, uint8_t boot)
    {
        mLocks = locks;
        mStatus = status;
        mBoot = boot;
    }
    void SetStuck(uint32_t a) { mStuck.insert(a % mCode.size()); }
    // A cell that loses its erased state whenever the part is powered up again.
    void SetLeaky(uint32_t a) { mLeaky.insert(a % mCode.size()); }
    int CodeWrites() const { return mCodeWrites; }
    int ChipErases() const { return mChipErases; }
    int ProtectionErases() const { return mProtectionErases; }
    int Refused() const { return mRefused; }
    int Contentions() const { return mContentions; }

private:
    bool Powered(const SimSocket& s) const;
    bool VppOk(const SimSocket& s) const;
    uint8_t Mode(const SimSocket& s) const;
    void Pulse(const SimSocket& s, uint64_t lengthNs);
    void Held(const SimSocket& s, uint64_t lengthNs);

    SimPh89C51RxConfig mCfg;
    std::vector<uint8_t> mCode;
    std::set<uint32_t> mStuck, mLeaky;
    bool mPowered = false;
    uint8_t mLocks = 0;
    uint8_t mStatus = 0x00;
    uint8_t mBoot = 0x00;
    bool mTwelve = false;
    int mChipPulses = 0;
    bool mHeldLowActive = true;
    uint64_t mHeldSince = 0;
    int mCodeWrites = 0, mChipErases = 0, mProtectionErases = 0, mRefused = 0, mContentions = 0;
    bool mContending = false;
};
