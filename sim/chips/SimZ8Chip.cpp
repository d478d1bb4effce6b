#include "SimZ8Chip.h"

#include "SimSocket.h"

namespace {
constexpr SimLine kPgm{1, 5, 1};
constexpr SimLine kAdclk{1, 6, 0};
constexpr SimLine kClk{1, 6, 1};
constexpr SimLine kLvpp{1, 7, 0};
constexpr int kPreambleClocks = 128;
constexpr int kSelectClocks = 7;
constexpr uint32_t kCounterMask = 0x3FF;
} // namespace

SimZ8Chip::SimZ8Chip(uint32_t bytes, SimZ8Package package) : mArray(bytes, 0xFF), mPackage(package) {}

void SimZ8Chip::SetOptionWord(uint16_t w)
{
    mOption[0] = static_cast<uint8_t>(w & 0xFF);
    mOption[1] = static_cast<uint8_t>(w >> 8);
}

bool SimZ8Chip::Powered(const SimSocket& s) const
{
    return s.PinVolts(SocketPin(mPackage.vccPin)) >= mPackage.vccMin && s.PinGrounded(SocketPin(mPackage.gndPin));
}

bool SimZ8Chip::VppOn(const SimSocket& s) const { return s.PinVolts(SocketPin(mPackage.vppPin)) >= mPackage.vppMin; }

void SimZ8Chip::Leave(uint64_t now)
{
    if (mMode != 0)
        mModes.push_back({0, now});
    mMode = 0;
    mEntry = Entry::Idle;
}

void SimZ8Chip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    if (e.kind != SimEvent::Latch)
        return;
    const uint64_t now = s.NowNs();
    const bool pgm = s.Line(kPgm), adclk = s.Line(kAdclk), clk = s.Line(kClk), lvpp = s.Line(kLvpp);
    const bool powered = Powered(s);
    if (!powered || (mLvpp && !lvpp))
        Leave(now);
    if (powered && lvpp && !mLvpp) {
        mEntry = Entry::Preamble;
        mEntryClocks = 0;
    }
    const bool pgmRise = pgm && !mPgm, pgmFall = !pgm && mPgm;
    const bool adclkRise = adclk && !mAdclk, adclkFall = !adclk && mAdclk;
    const bool clkRise = clk && !mClk;
    mPgm = pgm;
    mAdclk = adclk;
    mClk = clk;
    mLvpp = lvpp;
    if (adclkRise)
        mAdclkClocked = false;
    if (pgmRise) {
        mPgmClocked = false;
        mPgmRiseNs = now;
    }
    if (clkRise)
        OnClock(s);
    if (adclkFall && mAdclkClocked && mMode != 0) {
        mCounter = (mCounter + 1) & kCounterMask;
        ++mIncrements;
    }
    if (pgmFall)
        OnPgmFall(s);
    // The mode is entered when Vpp goes away after the selection clocks.
    if (mEntry == Entry::Select && !VppOn(s)) {
        if (mEntryClocks >= kSelectClocks && !pgm && !adclk) {
            mMode = mSelected;
            mCounter = 0;
            mModes.push_back({mMode, now});
            mEntry = Entry::Done;
        } else {
            mEntry = Entry::Idle;
        }
    }
}

void SimZ8Chip::OnClock(const SimSocket& s)
{
    if (mAdclk)
        mAdclkClocked = true;
    if (mPgm)
        mPgmClocked = true;
    if (mEntry == Entry::Preamble) {
        if (!VppOn(s)) {
            ++mEntryClocks;
        } else if (mEntryClocks >= kPreambleClocks && mPgm) {
            mSelected = mAdclk ? 0x11 : 0x10;
            mEntry = Entry::Select;
            mEntryClocks = 1;
        } else {
            mEntry = Entry::Idle;
        }
    } else if (mEntry == Entry::Select) {
        ++mEntryClocks;
    }
}

void SimZ8Chip::OnPgmFall(const SimSocket& s)
{
    if (mMode == 0)
        return;
    if (!mPgmClocked || !s.DataDriven() || !VppOn(s)) {
        ++mIgnored;
        return;
    }
    const uint8_t data = static_cast<uint8_t>(s.DataRegister() & 0xFF);
    mOps.push_back({mMode, mCounter, data, s.NowNs() - mPgmRiseNs, s.PinVolts(SocketPin(mPackage.vccPin)),
                    s.PinVolts(SocketPin(mPackage.vppPin))});
    if (mMode == 0x11) {
        if (mCounter < 2 && !mOptionStuck)
            mOption[mCounter] &= data;
        return;
    }
    if (mCounter >= mArray.size())
        return;
    const int done = ++mPulses[mCounter];
    const auto need = mNeeded.find(mCounter);
    if (need == mNeeded.end() || done >= need->second)
        mArray[mCounter] &= data;
}

std::optional<uint16_t> SimZ8Chip::Output(const SimSocket& s)
{
    if (mMode == 0 || mPgm || s.DataDriven() || !Powered(s))
        return std::nullopt;
    uint8_t v = 0xFF;
    if (mMode == 0x11)
        v = mCounter < 2 ? mOption[mCounter] : 0xFF;
    else if (mCounter < mArray.size())
        v = mArray[mCounter];
    if (mMode == 0x10) {
        const auto weak = mWeak.find(mCounter);
        if (weak != mWeak.end() && s.PinVolts(SocketPin(mPackage.vccPin)) < weak->second.volts)
            v = weak->second.value;
    }
    return static_cast<uint16_t>(0xFF00 | v);
}
