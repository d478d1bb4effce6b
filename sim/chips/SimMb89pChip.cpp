#include "SimMb89pChip.h"

#include "SimSocket.h"

SimMb89pChip::SimMb89pChip(SimMb89pOptions options) : mOptions(options), mArray(options.size, 0xFF) {}

bool SimMb89pChip::Powered(const SimSocket& s) const
{
    return s.PinVolts(mOptions.vccPin) >= mOptions.vccMin && s.PinGrounded(mOptions.gndPin);
}

void SimMb89pChip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    if (!Powered(s))
        return;
    if (e.kind == SimEvent::Latch && s.CeLow() && s.OeLow() && s.DataDriven())
        ++mContentions;
    if (e.kind != SimEvent::PulseStart || s.PulseOutput() != 1 || !s.PulseActiveLow())
        return;
    const uint64_t width = s.PulseWidthNs();
    if (!s.CeLow() || !s.DataDriven() || s.PinVolts(mOptions.vppPin) < mOptions.vppMin || width < mOptions.minPulseNs ||
        width > mOptions.maxPulseNs) {
        ++mRefused;
        return;
    }
    ++mPulses;
    const uint32_t a = s.Address() & 0xFFFF;
    if (a >= mArray.size())
        return;
    const auto need = mNeeded.find(a);
    if (++mTaken[a] < (need != mNeeded.end() ? need->second : 1))
        return;
    mArray[a] &= static_cast<uint8_t>(s.DataRegister() & 0xFF);
}

std::optional<uint16_t> SimMb89pChip::Output(const SimSocket& s)
{
    if (!Powered(s) || !s.CeLow() || !s.OeLow() || s.DataDriven())
        return std::nullopt;
    const uint32_t a = s.Address() & 0xFFFF;
    return a < mArray.size() ? mArray[a] : 0xFF;
}
