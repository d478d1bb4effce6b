#include "SimSxChip.h"

#include <algorithm>

#include "SimSocket.h"

namespace {

constexpr SimLine kClkIn{1, 2, 0};
constexpr SimLine kRtcc{1, 2, 1};
constexpr uint16_t kReadMemory = 4, kReadFuseX = 2, kReadThird = 1, kErase = 16, kProgram = 0xFFE;

} // namespace

SimSxVariant SimSxVariant::ForImage(short fileId, uint32_t programWords, uint16_t fusexCommand)
{
    SimSxVariant v;
    v.programWords = programWords;
    v.fusexCommand = fusexCommand;
    // SX18AC socket: Vcc on pin 25 (VCP1), Vpp on pin 15 (VCP2); SX28AC socket: Vcc on pin 8
    // (VCP2), Vpp on pin 34 (VCP1).
    if (fileId == 62) {
        v.vccPin = 8;
        v.vppPin = 34;
    }
    return v;
}

SimSxChip::SimSxChip(SimSxVariant variant) : mVariant(variant), mCells(variant.programWords, 0xFFF) {}

bool SimSxChip::Known(uint16_t command) const
{
    return command == kReadMemory || command == kReadFuseX || command == kReadThird || command == kErase ||
           command == kProgram || command == mVariant.fusexCommand;
}

uint16_t* SimSxChip::Target()
{
    if (mMode == mVariant.fusexCommand && mMode != kProgram)
        return &mFuseX;
    if (mMode != kProgram)
        return nullptr;
    if (mPosition == kAtFuse)
        return &mFuse;
    return static_cast<uint32_t>(mPosition) < mCells.size() ? &mCells[static_cast<size_t>(mPosition)] : nullptr;
}

void SimSxChip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    mPowered = s.PinVolts(mVariant.vccPin) >= 4.5 && s.PinVolts(mVariant.vccPin) <= 6.5;
    const bool vpp = mPowered && s.PinVolts(mVariant.vppPin) >= mVariant.vppMin;
    if (vpp && !mVppOn) {
        // The mode command must be on the data lines while Vpp rises.
        const uint16_t command = static_cast<uint16_t>(s.DataRegister() & 0xFFF);
        mInMode = s.DataDriven() && Known(command);
        if (mInMode) {
            mEntries.push_back({command, s.PinVolts(mVariant.vccPin)});
            mMode = command;
            mEntryClocks = 0;
            mPosition = kAtFuse;
        } else {
            ++mRefused;
        }
    }
    if (!vpp)
        mInMode = false;
    mVppOn = vpp;
    const bool clock = s.Line(kClkIn);
    if (clock && !mClock && mInMode) {
        if (mEntryClocks < 2)
            ++mEntryClocks;
        else if (mPosition + 1 < static_cast<int>(mCells.size()))
            ++mPosition;
    }
    mClock = clock;
    if (e.kind != SimEvent::PulseStart || !mInMode || mEntryClocks < 2)
        return;
    if (s.PulseWidthNs() < mVariant.minPulseNs) {
        ++mShortPulses;
        return;
    }
    if (mMode == kErase && s.Line(kRtcc)) {
        const std::optional<uint16_t> kept =
            mEraseSkips && *mEraseSkips < mCells.size() ? std::optional(mCells[*mEraseSkips]) : std::nullopt;
        std::fill(mCells.begin(), mCells.end(), 0xFFF);
        if (kept)
            mCells[*mEraseSkips] = *kept;
        mFuse = mFuseX = 0xFFF;
        ++mErases;
        mErasePulseNs = s.PulseWidthNs();
        return;
    }
    uint16_t* cell = Target();
    if (cell == nullptr || !s.DataDriven())
        return;
    const bool config = cell == &mFuse || cell == &mFuseX;
    config ? ++mFusePulses : ++mPulses;
    (cell == &mFuse ? mFusePulseNs : cell == &mFuseX ? mFuseXPulseNs : mWordPulseNs) = s.PulseWidthNs();
    if (mStuck && !config && static_cast<uint32_t>(mPosition) == *mStuck)
        return;
    *cell = static_cast<uint16_t>(*cell & s.DataRegister() & 0xFFF);
}

std::optional<uint16_t> SimSxChip::Output(const SimSocket& s)
{
    if (!mInMode || s.DataDriven())
        return std::nullopt;
    switch (mMode) {
    case kReadMemory:
        return mPosition == kAtFuse ? mFuse : mCells[static_cast<size_t>(mPosition)];
    case kReadFuseX:
        return mFuseX;
    case kReadThird:
        return mVariant.thirdWord;
    default:
        break;
    }
    // The programming modes show the word only while the pulse output rests low.
    if (s.PulseActiveLow())
        return std::nullopt;
    const uint16_t* cell = Target();
    return cell != nullptr ? std::optional<uint16_t>(*cell) : std::nullopt;
}
