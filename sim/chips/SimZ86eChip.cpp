#include "SimZ86eChip.h"

#include "SimSocket.h"

namespace {
constexpr SimLine kCe{1, 2, 0};
constexpr SimLine kOe{1, 2, 1};
constexpr SimLine kAClear{2, 5, 1};
constexpr SimLine kAClock{1, 6, 0};
} // namespace

SimZ86eChip::SimZ86eChip(SimZ86eOptions options) : mOptions(options), mArray(options.size, 0xFF) {}

double SimZ86eChip::Volts(const SimSocket& s, int devicePin) const { return s.PinVolts(SocketPin(devicePin)); }

bool SimZ86eChip::Powered(const SimSocket& s) const
{
    return Volts(s, mOptions.vccPin) >= mOptions.vccMin && s.PinGrounded(SocketPin(mOptions.gndPin));
}

void SimZ86eChip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    if (!Powered(s)) {
        mEpromMode = false;
        return;
    }
    if (Volts(s, mOptions.epmPin) >= mOptions.epmMin)
        mEpromMode = true;
    const bool clear = s.Line(kAClear), clock = s.Line(kAClock);
    if (mEpromMode) {
        if (clear && !mClear) {
            mCounter = 0;
            ++mClears;
        } else if (clock && !mClock && !clear) {
            mCounter = (mCounter + 1) % mOptions.size;
            ++mClocks;
        }
        if (e.kind == SimEvent::Latch && !s.Line(kCe) && !s.Line(kOe) && s.DataDriven())
            ++mContentions;
        if (e.kind == SimEvent::PulseStart)
            OnPulse(s);
    }
    mClear = clear;
    mClock = clock;
}

void SimZ86eChip::OnPulse(const SimSocket& s)
{
    if (s.PulseOutput() != 1 || !s.PulseActiveLow())
        return;
    const uint64_t width = s.PulseWidthNs();
    const double vpp = Volts(s, mOptions.vppPin);
    if (s.Line(kCe) || !s.Line(kOe) || !s.DataDriven() || vpp < mOptions.vppMin || width < mOptions.minPulseNs ||
        width > mOptions.maxPulseNs) {
        ++mRefused;
        return;
    }
    const auto data = static_cast<uint8_t>(s.DataRegister() & 0xFF);
    mOps.push_back({mCounter, data, width, Volts(s, mOptions.vccPin), vpp});
    const auto need = mNeeded.find(mCounter);
    if (++mTaken[mCounter] < (need != mNeeded.end() ? need->second : 1))
        return;
    mArray[mCounter] &= data;
}

std::optional<uint16_t> SimZ86eChip::Output(const SimSocket& s)
{
    if (!mEpromMode || !Powered(s) || s.Line(kCe) || s.Line(kOe) || s.DataDriven())
        return std::nullopt;
    return mArray[mCounter];
}
