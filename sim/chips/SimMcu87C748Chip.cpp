#include "SimMcu87C748Chip.h"

#include "SimInstrument.h"
#include "SimSocket.h"

namespace {

constexpr SimLine kAsel{1, 2, 0};
constexpr SimLine kMcuClk{1, 2, 1};
constexpr SimLine kModeM1{1, 7, 0};
constexpr SimLine kModeClk{1, 6, 1};
constexpr double kVccMin = 4.5, kVccMax = 6.5;
constexpr double kVppLogicMax = 7.0;
constexpr uint16_t kCode = 0xF694, kTable = 0xF494, kLock1 = 0xF594, kLock2 = 0xF194;

} // namespace

SimMcu87C748Chip::SimMcu87C748Chip(const SimInstrument& instrument, const SimMcu87C748Config& config)
    : mInstrument(instrument), mCfg(config), mCode(config.codeSize, 0xFF), mTable(config.tableSize, 0xFF)
{
}

bool SimMcu87C748Chip::Powered(const SimSocket& s) const
{
    const double vcc = s.PinVolts(mCfg.vccPin);
    return vcc >= kVccMin && vcc <= kVccMax && s.PinGrounded(mCfg.gndPin) && s.Line(kMcuClk);
}

bool SimMcu87C748Chip::OutputsOn(const SimSocket& s) const
{
    return Powered(s) && s.PinVolts(mCfg.vppPin) < kVppLogicMax &&
           (mMode == kCode || mMode == kTable || mMode == kLock1);
}

void SimMcu87C748Chip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    const bool contending = OutputsOn(s) && s.DataDriven();
    if (contending && !mContending)
        ++mContentions;
    mContending = contending;
    if (e.kind == SimEvent::Latch) {
        const bool sel = s.Line(kAsel);
        if (!sel && mSel)
            mHigh = s.Address() & 0xFF;
        mSel = sel;
        const bool clk = s.Line(kModeClk);
        if (clk && !mClk && s.Line(kModeM1))
            mMode = mInstrument.ModeRegister();
        mClk = clk;
        return;
    }
    if (e.kind != SimEvent::PulseStart || !s.PulseActiveLow())
        return;
    if (mMode != kCode && mMode != kTable && mMode != kLock1 && mMode != kLock2)
        return;
    const double vpp = s.PinVolts(mCfg.vppPin);
    const uint64_t width = s.PulseWidthNs();
    if (!Powered(s) || vpp < mCfg.vppMin || vpp > mCfg.vppMax || width < mCfg.pulseMinNs || width > mCfg.pulseMaxNs) {
        ++mRefused;
        return;
    }
    const uint8_t data = s.DataDriven() ? static_cast<uint8_t>(s.DataRegister()) : 0xFF;
    const uint32_t a = AddressOf(s);
    switch (mMode) {
    case kCode:
        ++mWrites;
        if ((mLocks & 1) == 0)
            mCode[a] &= data;
        break;
    case kTable:
        mTable[a % mTable.size()] &= data;
        break;
    case kLock1:
        mLocks |= 1;
        break;
    default:
        mLocks |= 2;
        break;
    }
}

std::optional<uint16_t> SimMcu87C748Chip::Output(const SimSocket& s)
{
    if (!OutputsOn(s))
        return std::nullopt;
    if (mMode == kLock1)
        return static_cast<uint8_t>(((mLocks & 1) ? 0x80 : 0) | ((mLocks & 2) ? 0x40 : 0) | 0x3F);
    const uint32_t a = AddressOf(s);
    if (mMode == kTable)
        return mTable[a % mTable.size()];
    return static_cast<uint8_t>(~(mCode[a] ^ mTable[a % mTable.size()]));
}
