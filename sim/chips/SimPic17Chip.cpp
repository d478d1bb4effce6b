#include "SimPic17Chip.h"

#include "SimSocket.h"

namespace {

constexpr SimLine kRa0{1, 5, 1};
constexpr SimLine kRa1{1, 6, 0};
constexpr SimLine kEnRa1{1, 2, 1}; // low: the RA1 driver is on
constexpr SimLine kMclr{2, 3, 1};
constexpr SimLine kTest{2, 4, 0};
constexpr double kVddMin = 4.0;
constexpr double kVppMin = 12.0;
constexpr uint16_t kModeWord = 0xE100;
constexpr uint32_t kConfigAddr = 0xFE00;
constexpr uint32_t kConfigBits = 16;

} // namespace

SimPic17Chip::SimPic17Chip(SimPic17Variant variant, int vddPin, int vppPin)
    : mVariant(variant), mVddPin(vddPin), mVppPin(vppPin)
{
    mCells.assign(variant.programWords, 0xFFFF);
    mPulses.assign(variant.programWords, 0);
    mConfigPulses.assign(kConfigBits, 0);
}

void SimPic17Chip::SetWord(uint32_t address, uint16_t v)
{
    if (address < mCells.size())
        mCells[address] = v;
}

uint16_t SimPic17Chip::ReadLocation() const
{
    if (mAddress < mCells.size())
        return mCells[mAddress];
    if (mAddress >= kConfigAddr && mAddress < kConfigAddr + kConfigBits) {
        const unsigned shift = mAddress - kConfigAddr < 8 ? 0 : 8;
        return static_cast<uint16_t>(0xFF00 | ((mConfig >> shift) & 0xFF));
    }
    return 0xFFFF;
}

void SimPic17Chip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    const bool powered = s.PinVolts(mVddPin) >= kVddMin;
    const bool vpp = s.PinVolts(mVppPin) >= kVppMin;
    const bool ra1 = s.Line(kRa1) && !s.Line(kEnRa1);
    if (mInMode && (!powered || !vpp))
        mInMode = false;
    if (!mInMode && vpp && !mVppOn) {
        const bool ready =
            powered && mPowered && s.Line(kTest) && s.Line(kMclr) && s.DataDriven() && s.DataRegister() == kModeWord;
        if (ready) {
            mInMode = true;
            ++mEntries;
            mPhase = Phase::Latch;
        } else {
            ++mRefused;
        }
        mRa1 = ra1;
    }
    mPowered = powered;
    mVppOn = vpp;
    if (!mInMode)
        return;
    if (mPhase == Phase::Output && s.DataDriven())
        ++mBusFights;
    if (ra1 && !mRa1)
        Step(s);
    mRa1 = ra1;
    if (e.kind == SimEvent::PulseStart)
        Pulse(s);
}

void SimPic17Chip::Step(const SimSocket& s)
{
    switch (mPhase) {
    case Phase::Latch:
        if (!s.DataDriven()) {
            ++mBadLatches;
            return;
        }
        mAddress = s.DataRegister();
        mPhase = Phase::Ready;
        return;
    case Phase::Ready:
        mPhase = Phase::Output;
        return;
    case Phase::Output:
        mPhase = Phase::Window;
        return;
    case Phase::Window:
        if (!s.Line(kRa0))
            mAddress = (mAddress + 1) & 0xFFFF;
        mPhase = Phase::Ready;
        return;
    }
}

void SimPic17Chip::Pulse(const SimSocket& s)
{
    const uint64_t width = s.PulseWidthNs();
    const bool shaped =
        s.PulseOutput() == 1 && !s.PulseActiveLow() && width >= mVariant.minPulseNs && width <= mVariant.maxPulseNs;
    if (!shaped || mPhase != Phase::Window) {
        ++mBadPulses;
        return;
    }
    if (mAddress < mCells.size()) {
        if (!s.DataDriven()) {
            ++mBadPulses;
            return;
        }
        ++mPulseCount;
        const unsigned seen = ++mPulses[mAddress];
        const unsigned need = mNeeded ? mNeeded(mAddress) : 1;
        if (need != 0 && seen >= need)
            mCells[mAddress] &= s.DataRegister();
        return;
    }
    if (mAddress >= kConfigAddr && mAddress < kConfigAddr + kConfigBits) {
        ++mPulseCount;
        const uint32_t bit = mAddress - kConfigAddr;
        const unsigned seen = ++mConfigPulses[bit];
        if (mVariant.configPulses != 0 && seen >= mVariant.configPulses)
            mConfig = static_cast<uint16_t>(mConfig & ~(1u << bit));
        return;
    }
    ++mBadPulses;
}

std::optional<uint16_t> SimPic17Chip::Output(const SimSocket& s)
{
    if (!mInMode || mPhase != Phase::Output || s.DataDriven())
        return std::nullopt;
    return ReadLocation();
}
