#include "SimPh89C51RxChip.h"

#include <algorithm>

#include "SimSocket.h"

namespace {

constexpr SimLine kP2_6{1, 2, 0};
constexpr SimLine kP3_7{1, 6, 0};
constexpr SimLine kP3_1{2, 6, 1};
constexpr SimLine kP3_0{2, 5, 0};
constexpr SimLine kCe{1, 7, 1};
constexpr SimLine kOe{1, 2, 1};
constexpr SimLine kRst{1, 6, 1};
constexpr SimLine kPsen{1, 5, 1};
constexpr SimLine kXtalSelect{2, 5, 1};
constexpr SimLine kXtalEnable{2, 3, 1};
constexpr int kVccPin = 40, kGndPin = 20, kVppPin = 31;
constexpr double kVccMin = 4.5, kVccMax = 6.5;

} // namespace

SimPh89C51RxChip::SimPh89C51RxChip(const SimPh89C51RxConfig& config) : mCfg(config), mCode(config.codeSize, 0xFF) {}

bool SimPh89C51RxChip::Powered(const SimSocket& s) const
{
    const double vcc = s.PinVolts(kVccPin);
    return vcc >= kVccMin && vcc <= kVccMax && s.PinGrounded(kGndPin) && s.Line(kRst) && s.Line(kPsen) &&
           s.Line(kXtalSelect) && s.Line(kXtalEnable);
}

bool SimPh89C51RxChip::VppOk(const SimSocket& s) const
{
    const double vpp = s.PinVolts(kVppPin);
    return vpp >= mCfg.vppMin && vpp <= mCfg.vppMax;
}

uint8_t SimPh89C51RxChip::Mode(const SimSocket& s) const
{
    return static_cast<uint8_t>((s.Line(kP2_6) ? 8 : 0) | (s.Line(kP3_7) ? 4 : 0) | (s.Line(kP3_1) ? 2 : 0) |
                                (s.Line(kP3_0) ? 1 : 0));
}

void SimPh89C51RxChip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    const bool powered = Powered(s);
    if (powered && !mPowered)
        for (uint32_t a : mLeaky)
            mCode[a] = 0x00;
    mPowered = powered;
    const bool outputs = powered && !s.Line(kCe) && !s.Line(kOe);
    const bool contending = outputs && s.DataDriven();
    if (contending && !mContending)
        ++mContentions;
    mContending = contending;
    if (s.PulseOutput() != 1)
        return;
    if (e.kind == SimEvent::PulseStart) {
        if (s.PulseActiveLow())
            Pulse(s, s.PulseWidthNs());
        return;
    }
    if (e.kind != SimEvent::Latch)
        return;
    const bool lowActive = s.PulseActiveLow();
    if (lowActive == mHeldLowActive)
        return;
    mHeldLowActive = lowActive;
    if (!lowActive)
        mHeldSince = s.NowNs();
    else
        Held(s, s.NowNs() - mHeldSince);
}

void SimPh89C51RxChip::Pulse(const SimSocket& s, uint64_t lengthNs)
{
    const uint8_t m = Mode(s);
    if (m != 3 && m != 6 && m != 10 && m != 13)
        return;
    if (!Powered(s) || s.Line(kCe) || !VppOk(s) || lengthNs < mCfg.pulseMinNs || lengthNs > mCfg.pulseMaxNs) {
        ++mRefused;
        return;
    }
    const uint32_t a = s.Address() & 0xFFFF; // A16-A19 share latch outputs with the port lines
    const uint8_t data = s.DataDriven() ? static_cast<uint8_t>(s.DataRegister()) : 0xFF;
    switch (m) {
    case 3:
        ++mCodeWrites;
        if ((mLocks & 0x02) == 0 && !mStuck.contains(a % mCode.size()))
            mCode[a % mCode.size()] &= data;
        break;
    case 6:
        if (a < 3)
            mLocks = static_cast<uint8_t>(mLocks | (data & (2u << a)));
        break;
    case 10:
        if (a == 1)
            mBoot |= data;
        else if (a == 0)
            mStatus |= data;
        break;
    default:
        if (a == 1 && (data & 0x80) != 0)
            mTwelve = true;
        break;
    }
}

void SimPh89C51RxChip::Held(const SimSocket& s, uint64_t lengthNs)
{
    const uint8_t m = Mode(s);
    if (m != 8 && m != 14)
        return;
    if (!Powered(s) || s.Line(kCe) || !VppOk(s) || lengthNs < mCfg.eraseMinNs) {
        ++mRefused;
        return;
    }
    if (m == 8) {
        ++mProtectionErases;
        mStatus = mBoot = 0x00;
        return;
    }
    if (++mChipPulses < mCfg.chipErasePulses)
        return;
    mChipPulses = 0;
    ++mChipErases;
    for (uint32_t i = 0; i < mCode.size(); ++i)
        mCode[i] = mStuck.contains(i) ? 0x00 : 0xFF;
    mLocks = 0;
    mTwelve = false;
    mStatus = mBoot = 0x00;
}

std::optional<uint16_t> SimPh89C51RxChip::Output(const SimSocket& s)
{
    if (!Powered(s) || s.Line(kCe) || s.Line(kOe))
        return std::nullopt;
    const uint32_t a = s.Address() & 0xFFFF; // A16-A19 share latch outputs with the port lines
    switch (Mode(s)) {
    case 0:
    case 5:
        return mCode[a % mCode.size()];
    case 9: {
        const bool codeErased =
            mLocks == 0 && std::all_of(mCode.begin(), mCode.end(), [](uint8_t b) { return b == 0xFF; });
        const bool erased = a == 0 ? codeErased : a == 1 ? mStatus == 0 : a == 2 ? mBoot == 0 : true;
        return erased ? uint8_t{0} : uint8_t{0xFF};
    }
    case 11:
        switch (a) {
        case 0:
            return mLocks;
        case 1:
            return mStatus;
        case 2:
            return mBoot;
        case 3:
            return mTwelve ? uint8_t{0x80} : uint8_t{0};
        default:
            return uint8_t{0xFF};
        }
    case 15:
        return a < 3 ? mCfg.signature[a] : uint8_t{0xFF};
    default:
        return std::nullopt;
    }
}
