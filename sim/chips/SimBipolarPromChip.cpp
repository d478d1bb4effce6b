#include "SimBipolarPromChip.h"

#include <cmath>

#include "SimSocket.h"

SimBipolarPromChip::SimBipolarPromChip(uint32_t words, SimPackage package, SimBipolarPromOptions options)
    : SimParallelChip(words, 8, package, 0x00), mOptions(options)
{
}

void SimBipolarPromChip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    if (e.kind != SimEvent::PulseStart)
        return;
    const double us = static_cast<double>(s.PulseWidthNs()) / 1000.0;
    const bool widthOk = mOptions.pulseUs == 0 || std::abs(us - mOptions.pulseUs) <= mOptions.pulseUs * 0.05;
    if (SupplyVolts(s) < mOptions.fuseVolts || !s.DataDriven() || !widthOk) {
        ++mIgnored;
        return;
    }
    const uint32_t a = CellAddress(s);
    uint8_t blow = static_cast<uint8_t>(s.DataRegister() & 0xFF);
    if (const auto it = mTough.find(a); it != mTough.end())
        blow = static_cast<uint8_t>(blow & ~it->second);
    mCells[a] = static_cast<uint16_t>(mCells[a] | blow);
    ++mPulses[a];
    ++mTotalPulses;
}

std::optional<uint16_t> SimBipolarPromChip::Output(const SimSocket& s)
{
    const double v = SupplyVolts(s);
    if (v < mPackage.vccMin || v > mOptions.readMaxVolts)
        return std::nullopt;
    return mCells[CellAddress(s)];
}
