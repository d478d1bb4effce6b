#include "SimPic16C5xChip.h"

#include "SimSocket.h"

namespace {

constexpr SimLine kClockIn{1, 2, 0};
constexpr double kVddMin = 2.5;
constexpr double kVppMin = 12.0;
constexpr uint32_t kIdWords = 4;

} // namespace

SimPic16C5xChip::SimPic16C5xChip(SimPic16C5xVariant variant, int vddPin, int vppPin)
    : mVariant(variant), mVddPin(vddPin), mVppPin(vppPin)
{
    mCells.assign(variant.programWords + kIdWords, 0xFFF);
    mPulses.assign(mCells.size(), 0);
}

void SimPic16C5xChip::SetWord(uint32_t index, uint16_t v)
{
    if (index < mCells.size())
        mCells[index] = v & 0xFFF;
}

uint16_t* SimPic16C5xChip::Cell()
{
    if (mOnConfig)
        return &mConfig;
    return mCounter < mCells.size() ? &mCells[mCounter] : nullptr;
}

void SimPic16C5xChip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    const bool powered = s.PinVolts(mVddPin) >= kVddMin;
    const bool vpp = s.PinVolts(mVppPin) >= kVppMin;
    if (mInMode && (!powered || !vpp))
        mInMode = false;
    if (!mInMode && powered && vpp && (!mVppOn || !mPowered)) {
        if (mPowered && !mVppOn && !s.Line(kClockIn)) {
            mInMode = true;
            ++mEntries;
            mOnConfig = true;
            mCounter = 0;
        } else {
            ++mRefused;
        }
        mClock = s.Line(kClockIn);
    }
    mPowered = powered;
    mVppOn = vpp;
    if (!mInMode)
        return;
    const bool clock = s.Line(kClockIn);
    if (!clock && mClock) {
        if (mOnConfig)
            mOnConfig = false;
        else
            ++mCounter;
    }
    mClock = clock;
    if (e.kind != SimEvent::PulseStart || !s.DataDriven())
        return;
    ++mPulseCount;
    const uint64_t width = s.PulseWidthNs();
    uint16_t* cell = Cell();
    if (width < mVariant.minPulseNs || width > mVariant.maxPulseNs || cell == nullptr) {
        ++mBadPulses;
        return;
    }
    if (!mOnConfig) {
        const unsigned seen = ++mPulses[mCounter];
        const unsigned need = mNeeded ? mNeeded(mCounter) : 1;
        if (need == 0 || seen < need)
            return;
    }
    *cell &= s.DataRegister() & 0xFFF;
}

std::optional<uint16_t> SimPic16C5xChip::Output(const SimSocket& s)
{
    if (!mInMode || s.DataDriven())
        return std::nullopt;
    const uint16_t* cell = Cell();
    return cell ? *cell : uint16_t{0xFFF};
}
