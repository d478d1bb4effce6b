#include "SimPh89CxxPChip.h"

#include <algorithm>

#include "SimSocket.h"

namespace {

constexpr SimLine kOe{1, 2, 1};
constexpr SimLine kCe{1, 7, 1};
constexpr SimLine kRst{1, 6, 1};
constexpr SimLine kXtalSelect{2, 5, 1};
constexpr SimLine kXtalEnable{2, 3, 1};
constexpr int kVccPin = 40, kGndPin = 20, kVppPin = 31;
constexpr double kVccMin = 4.5, kVccMax = 6.5;
constexpr uint8_t kProgram = 0x40, kErase = 0x30;

} // namespace

SimPh89CxxPChip::SimPh89CxxPChip(const SimPh89CxxPConfig& config) : mCfg(config), mCode(config.codeSize, 0xFF) {}

bool SimPh89CxxPChip::Powered(const SimSocket& s) const
{
    const double vcc = s.PinVolts(kVccPin);
    return vcc >= kVccMin && vcc <= kVccMax && s.PinGrounded(kGndPin) && s.Line(kRst) && s.Line(kXtalSelect) &&
           s.Line(kXtalEnable);
}

bool SimPh89CxxPChip::OutputsOn(const SimSocket& s) const { return Powered(s) && !s.Line(kCe) && !s.Line(kOe); }

void SimPh89CxxPChip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    const bool contending = OutputsOn(s) && s.DataDriven();
    if (contending && !mContending)
        ++mContentions;
    mContending = contending;
    if (e.kind != SimEvent::Latch)
        return;
    const bool ceLow = !s.Line(kCe);
    if (!ceLow && mCeLow && s.NowNs() >= mBusyUntil)
        mEraseStatus = false;
    mCeLow = ceLow;
    const bool oeLow = !s.Line(kOe);
    if (oeLow && !mOeLow)
        mToggle = !mToggle;
    mOeLow = oeLow;
    // Write enable: low while pulse output 1's polarity is turned to active-high.
    const bool weLow = s.PulseOutput() == 1 && !s.PulseActiveLow();
    if (!weLow && mWeLow && ceLow)
        Cycle(s);
    mWeLow = weLow;
}

void SimPh89CxxPChip::Cycle(const SimSocket& s)
{
    const uint8_t data = s.DataDriven() ? static_cast<uint8_t>(s.DataRegister()) : 0xFF;
    const uint64_t now = s.NowNs();
    const double vpp = s.PinVolts(kVppPin);
    const bool supplies = Powered(s) && vpp >= mCfg.vppMin && vpp <= mCfg.vppMax;
    if (now < mBusyUntil || !supplies) {
        ++mRefused;
        mState = State::Idle;
        return;
    }
    switch (mState) {
    case State::ProgramNext: {
        const uint32_t a = s.Address() % mCode.size();
        if (!mStuck.contains(a))
            mCode[a] &= static_cast<uint8_t>(~data);
        ++mWrites;
        mBusyUntil = mNeverReady ? UINT64_MAX : now + mCfg.writeNs;
        mState = State::Idle;
        return;
    }
    case State::EraseNext:
        if (data == kErase) {
            std::fill(mCode.begin(), mCode.end(), uint8_t{0xFF});
            for (uint32_t a : mStuck)
                mCode[a] = 0x00;
            ++mErases;
            mBusyUntil = mNeverReady ? UINT64_MAX : now + mCfg.eraseNs;
            mEraseStatus = true;
        }
        mState = State::Idle;
        return;
    case State::Idle:
    default:
        mState = data == kProgram ? State::ProgramNext : data == kErase ? State::EraseNext : State::Idle;
        return;
    }
}

std::optional<uint16_t> SimPh89CxxPChip::Output(const SimSocket& s)
{
    if (!OutputsOn(s))
        return std::nullopt;
    const bool busy = s.NowNs() < mBusyUntil;
    if (mEraseStatus)
        return busy ? uint8_t{0x80} : uint8_t{0x00};
    const uint8_t cell = mCode[s.Address() % mCode.size()];
    if (busy)
        return static_cast<uint8_t>((cell & ~0x40) | (mToggle ? 0x40 : 0));
    return cell;
}
