#include "SimCy7c63Chip.h"

namespace {
constexpr uint8_t kRegMode = 0x40, kRegAddrLow = 0x84, kRegAddrHigh = 0x85, kRegData = 0x87;
constexpr uint8_t kModeEprom = 2, kModeSecurity = 4;
constexpr uint8_t kStatusUnsecured = 0x20;

bool Within(double v, double lo, double hi) { return v >= lo && v <= hi; }
} // namespace

int SimCy7c63Chip::PulsesAt(uint32_t a) const
{
    const auto it = mPulsesAt.find(a % mCells.size());
    return it == mPulsesAt.end() ? 0 : it->second;
}

int SimCy7c63Chip::Writes(uint8_t reg) const
{
    const auto it = mWrites.find(reg);
    return it == mWrites.end() ? 0 : it->second;
}

bool SimCy7c63Chip::Powered(const SimSocket& s) const
{
    return Within(s.PinVolts(mCfg.vccPin), mCfg.vccMin, mCfg.vccProgMax) && s.PinGrounded(mCfg.gndPin);
}

bool SimCy7c63Chip::PulseLinesHold(const SimSocket& s) const
{
    return mPhase == Phase::Registers && !s.Line(mCfg.rw) && !s.Line(mCfg.addr) && s.DataDriven() &&
           Within(s.PinVolts(mCfg.vppPin), mCfg.vppMin, mCfg.vppMax) &&
           Within(s.PinVolts(mCfg.vccPin), mCfg.vccProgMin, mCfg.vccProgMax);
}

void SimCy7c63Chip::Leave()
{
    if (mPending) {
        ++mRefused;
        mPending.reset();
    }
    mPhase = Phase::Off;
    mClocks = 0;
    mReg = mMode = 0;
}

void SimCy7c63Chip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    const bool lvpp = s.Line(mCfg.lvpp);
    const bool dm = s.Line(mCfg.dm);
    const bool tclk = s.Line(mCfg.tclk);
    if (!Powered(s) || !lvpp) {
        Leave();
    } else {
        SettlePulse(s);
        if (dm && !mDm) {
            // DM rises after the entry clocks, or the device refuses the mode.
            if (mPhase == Phase::Off && mClocks >= mCfg.entryClocks) {
                mPhase = Phase::Armed;
                mClocks = 0;
            } else {
                mPhase = Phase::Refused;
                ++mBadEntries;
            }
        } else if (!dm && mDm) {
            Leave();
        }
        if (!tclk && mTclk)
            OnClockFall(s);
        if (e.kind == SimEvent::PulseStart)
            OnPulse(s);
    }
    const bool contending = s.DataDriven() && RegisterOut(s).has_value();
    if (contending && !mContending)
        ++mContentions;
    mContending = contending;
    mLvpp = lvpp;
    mDm = dm;
    mTclk = tclk;
}

void SimCy7c63Chip::OnClockFall(const SimSocket& s)
{
    const bool idle = s.Line(mCfg.rw) && s.Line(mCfg.addr) && !s.DataDriven();
    switch (mPhase) {
    case Phase::Off:
        // Entry clocks: DM and DP low, Vcc at read level.
        if (idle && !s.Line(mCfg.dp) && !s.Line(mCfg.dm) && Within(s.PinVolts(mCfg.vccPin), mCfg.vccMin, mCfg.vccMax))
            ++mClocks;
        else
            ++mStrayClocks;
        return;
    case Phase::Armed:
        if (!idle) {
            // A bus cycle before the arm clocks are complete.
            mPhase = Phase::Refused;
            ++mBadEntries;
            return;
        }
        if (++mClocks == mCfg.armClocks) {
            mPhase = Phase::Registers;
            mReg = mMode = 0;
            ++mEntries;
        }
        return;
    case Phase::Registers:
        break;
    case Phase::Refused:
        ++mStrayClocks;
        return;
    }
    if (s.Line(mCfg.rw))
        return; // the end of a read cycle
    if (!s.DataDriven()) {
        ++mStrayClocks;
        return;
    }
    const auto v = static_cast<uint8_t>(s.DataRegister() & 0xFF);
    if (s.Line(mCfg.addr)) {
        mReg = v;
        return;
    }
    ++mWrites[mReg];
    switch (mReg) {
    case kRegMode:
        mMode = v;
        break;
    case kRegAddrLow:
        mAddrLow = v;
        break;
    case kRegAddrHigh:
        mAddrHigh = v;
        break;
    default:
        break;
    }
}

void SimCy7c63Chip::OnPulse(const SimSocket& s)
{
    if (s.PulseOutput() != mCfg.pulseOutput || s.PulseActiveLow())
        return;
    if (mPending) {
        ++mRefused; // a pulse on top of one in flight
        mPending.reset();
    }
    const uint64_t width = s.PulseWidthNs();
    // An EPROM byte needs its data register selected; the security bit takes any pulse of
    // its mode (the status reads between its tries select register 0x40).
    const bool target = (mMode == kModeEprom && mReg == kRegData) || mMode == kModeSecurity;
    if (!target || !PulseLinesHold(s) || width < mCfg.pulseMinNs || width > mCfg.pulseMaxNs) {
        ++mRefused;
        return;
    }
    mPending = PendingPulse{mMode, static_cast<uint16_t>(mAddrHigh << 8 | mAddrLow),
                            static_cast<uint8_t>(s.DataRegister() & 0xFF), s.NowNs() + width};
}

void SimCy7c63Chip::SettlePulse(const SimSocket& s)
{
    if (!mPending)
        return;
    if (s.NowNs() >= mPending->endNs) {
        const PendingPulse p = *mPending;
        mPending.reset();
        Commit(p);
    } else if (!PulseLinesHold(s)) {
        ++mRefused;
        mPending.reset();
    }
}

void SimCy7c63Chip::Commit(const PendingPulse& p)
{
    if (p.mode == kModeSecurity) {
        ++mSecurityPulses;
        if (mSecurityNeeded > 0 && mSecurityPulses >= mSecurityNeeded)
            mSecured = true;
        return;
    }
    if (p.address >= mCells.size()) {
        ++mRefused;
        return;
    }
    ++mPulses;
    const int taken = ++mPulsesAt[p.address];
    const auto need = mNeeded.find(p.address);
    if (mStuck.contains(p.address) || (need != mNeeded.end() && taken < need->second))
        return;
    mCells[p.address] &= p.data;
}

std::optional<uint8_t> SimCy7c63Chip::RegisterOut(const SimSocket& s) const
{
    if (mPhase != Phase::Registers || !s.Line(mCfg.tclk) || !s.Line(mCfg.rw) || s.Line(mCfg.addr))
        return std::nullopt;
    switch (mReg) {
    case kRegMode:
        return static_cast<uint8_t>(mSecured ? 0xFF & ~kStatusUnsecured : 0xFF);
    case kRegAddrLow:
        return mAddrLow;
    case kRegAddrHigh:
        return mAddrHigh;
    case kRegData: {
        // The security mode keeps the EPROM port quiet; a secured device reads blank.
        if (mMode == kModeSecurity)
            return std::nullopt;
        const uint32_t a = static_cast<uint32_t>(mAddrHigh << 8 | mAddrLow);
        if (mSecured || a >= mCells.size())
            return 0xFF;
        return mCells[a];
    }
    default:
        return std::nullopt;
    }
}

std::optional<uint16_t> SimCy7c63Chip::Output(const SimSocket& s)
{
    if (Powered(s) && s.Line(mCfg.lvpp))
        SettlePulse(s);
    const auto out = RegisterOut(s);
    if (!out)
        return std::nullopt;
    return *out;
}
