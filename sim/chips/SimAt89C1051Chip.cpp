#include "SimAt89C1051Chip.h"

#include <algorithm>

#include "SimSocket.h"

namespace {

constexpr SimLine kXtal1{1, 7, 1};
constexpr SimLine kP3_7{1, 7, 0};
constexpr SimLine kRst{1, 0, 1};
constexpr SimLine kRstEnable{1, 2, 0};
constexpr SimLine kP3_3{1, 5, 1};
constexpr SimLine kP3_4{1, 6, 0};
constexpr SimLine kP3_5{1, 6, 1};

constexpr int kVccPin = 30;
constexpr int kGndPin = 20;
constexpr int kRstPin = 11;
constexpr double kVccMin = 4.5, kVccMax = 6.5;
constexpr double kLogicHigh = 2.0;

// Mode codes as P3.3 P3.4 P3.5 P3.7.
constexpr uint8_t kReadCode = 0b0011;
constexpr uint8_t kReadSignature = 0b0000;
constexpr uint8_t kWrite = 0b0111;
constexpr uint8_t kLock1 = 0b1111;
constexpr uint8_t kLock2 = 0b1100;
constexpr uint8_t kErase = 0b1000;

} // namespace

SimAt89C1051Chip::SimAt89C1051Chip(const SimAt89C1051Config& config) : mCfg(config), mCode(config.codeSize, 0xFF) {}

bool SimAt89C1051Chip::Powered(const SimSocket& s) const
{
    const double vcc = s.PinVolts(kVccPin);
    return vcc >= kVccMin && vcc <= kVccMax && s.PinGrounded(kGndPin);
}

bool SimAt89C1051Chip::RstHigh(const SimSocket& s) const
{
    return (s.Line(kRst) && s.Line(kRstEnable)) || s.PinVolts(kRstPin) >= kLogicHigh;
}

uint8_t SimAt89C1051Chip::Mode(const SimSocket& s) const
{
    return static_cast<uint8_t>((s.Line(kP3_3) ? 8 : 0) | (s.Line(kP3_4) ? 4 : 0) | (s.Line(kP3_5) ? 2 : 0) |
                                (s.Line(kP3_7) ? 1 : 0));
}

bool SimAt89C1051Chip::OutputsOn(const SimSocket& s) const
{
    if (!Powered(s) || !RstHigh(s))
        return false;
    const uint8_t m = Mode(s);
    return m == kReadCode || m == kReadSignature;
}

void SimAt89C1051Chip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    const bool contending = OutputsOn(s) && s.DataDriven();
    if (contending && !mContending)
        ++mContentions;
    mContending = contending;
    const bool powered = Powered(s);
    const bool rst = powered && RstHigh(s);
    if (rst && !mRst)
        mCounter = 0;
    mRst = rst;
    const bool xtal = s.Line(kXtal1);
    if (xtal && !mXtal && rst)
        mCounter = (mCounter + 1) % mCfg.codeSize;
    mXtal = xtal;
    if (e.kind == SimEvent::PulseStart && s.PulseOutput() == 1 && s.PulseActiveLow())
        Apply(s, s.PulseWidthNs());
}

void SimAt89C1051Chip::Apply(const SimSocket& s, uint64_t lengthNs)
{
    Role role = Role::None;
    switch (Mode(s)) {
    case kWrite:
        role = Role::Write;
        break;
    case kLock1:
        role = Role::Lock1;
        break;
    case kLock2:
        role = Role::Lock2;
        break;
    case kErase:
        role = Role::Erase;
        break;
    default:
        return;
    }
    const double vpp = s.PinVolts(kRstPin);
    const bool width =
        role == Role::Erase ? lengthNs >= mCfg.eraseMinNs : lengthNs >= mCfg.pulseMinNs && lengthNs <= mCfg.pulseMaxNs;
    const bool took = Powered(s) && vpp >= mCfg.vppMin && vpp <= mCfg.vppMax && width;
    const uint8_t data = s.DataDriven() ? static_cast<uint8_t>(s.DataRegister()) : 0xFF;
    mPulses.push_back({role, mCounter, data, took});
    if (!took) {
        ++mRefused;
        return;
    }
    switch (role) {
    case Role::Write:
        if ((mLocks & 1) == 0 && !mStuck.contains(mCounter))
            mCode[mCounter] &= data;
        break;
    case Role::Lock1:
        mLocks |= 1;
        break;
    case Role::Lock2:
        mLocks |= 2;
        break;
    case Role::Erase:
        std::fill(mCode.begin(), mCode.end(), uint8_t{0xFF});
        mLocks = 0;
        break;
    case Role::None:
    default:
        break;
    }
}

std::optional<uint16_t> SimAt89C1051Chip::Output(const SimSocket& s)
{
    if (!OutputsOn(s))
        return std::nullopt;
    if (Mode(s) == kReadSignature)
        return mCounter < 2 ? mCfg.signature[mCounter] : 0xFF;
    // Lock bit 2 disables the verify.
    return (mLocks & 2) ? uint8_t{0xFF} : mCode[mCounter];
}
