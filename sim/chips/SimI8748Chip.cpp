#include "SimI8748Chip.h"

#include <algorithm>

bool SimI8748Chip::Powered(const SimSocket& s) const
{
    const double vcc = s.PinVolts(mCfg.vccPin);
    return vcc >= mCfg.vccMin && vcc <= mCfg.vccMax && s.PinGrounded(mCfg.gndPin) && s.Line(mCfg.ea) &&
           s.Line(mCfg.xtal) && s.Line(mCfg.vdd);
}

bool SimI8748Chip::OutputsOn(const SimSocket& s) const { return Powered(s) && s.Line(mCfg.rst) && s.Line(mCfg.t0); }

void SimI8748Chip::OnEvent(const SimEvent&, const SimSocket& s)
{
    // The address is latched by a rising RST from the driven data lines and A8-A10.
    const bool rst = s.Line(mCfg.rst);
    if (rst && !mRst && Powered(s) && s.DataDriven())
        mAddress = (s.DataRegister() & 0xFF) | (s.Line(mCfg.a8) ? 0x100u : 0u) | (s.Line(mCfg.a9) ? 0x200u : 0u) |
                   (s.Line(mCfg.a10) ? 0x400u : 0u);
    mRst = rst;

    const bool contending = OutputsOn(s) && s.DataDriven();
    if (contending && !mContending)
        ++mContentions;
    mContending = contending;

    // The programming pulse: the time pin 25 stays above the bottom of the program window.
    const double prog = s.PinVolts(mCfg.progPin);
    const bool high = prog >= mCfg.progMin;
    if (high && !mProgHigh) {
        mProgSince = s.NowNs();
        mProgPeak = prog;
    } else if (high) {
        mProgPeak = std::max(mProgPeak, prog);
    } else if (mProgHigh) {
        PulseEnded(s, s.NowNs() - mProgSince);
    }
    mProgHigh = high;
}

void SimI8748Chip::PulseEnded(const SimSocket& s, uint64_t width)
{
    ++mPulses;
    const bool programMode = Powered(s) && s.Line(mCfg.rst) && !s.Line(mCfg.t0) && s.DataDriven();
    if (!programMode || mProgPeak > mCfg.progMax || width < mCfg.pulseMinNs || width > mCfg.pulseMaxNs) {
        ++mRefused;
        return;
    }
    const uint32_t a = mAddress % mCode.size();
    if (!mStuck.contains(a))
        mCode[a] &= static_cast<uint8_t>(s.DataRegister());
}

std::optional<uint16_t> SimI8748Chip::Output(const SimSocket& s)
{
    if (!OutputsOn(s))
        return std::nullopt;
    return Code(mAddress);
}
