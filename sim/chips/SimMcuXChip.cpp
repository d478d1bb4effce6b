#include "SimMcuXChip.h"

#include <algorithm>

#include "SimInstrument.h"

namespace {

constexpr int kVccPin = 40;
constexpr int kGndPin = 20;
constexpr int kVppPin = 31;
constexpr int kProgOutput = 1;
constexpr uint8_t kReadyChannel = 14;

using R = SimMcuXRole;

}  // namespace

SimMcuXConfig SimAt89C51RcConfig(uint32_t codeSize, std::array<uint8_t, 3> signature)
{
    SimMcuXConfig c;
    c.codeSize = codeSize;
    c.signature = signature;
    c.modeLines = {SimLine{1, 2, 0}, SimLine{1, 2, 1}, SimLine{1, 7, 1}, SimLine{1, 5, 1}, SimLine{1, 6, 0}};
    c.rst = SimLine{2, 6, 1};
    c.enx1 = SimLine{2, 3, 1};
    c.slx1 = SimLine{2, 5, 1};
    // Mode codes as P2.6 P2.7 P3.3 P3.6 P3.7.
    c.roles[0b00000] = R::ReadSignature;
    c.roles[0b00011] = R::ReadCode;
    c.roles[0b01111] = R::WriteCode;
    c.roles[0b10100] = R::Erase;
    c.roles[0b11010] = R::ReadLocks;
    c.roles[0b11111] = R::Lock1;
    c.roles[0b11100] = R::Lock2;
    c.roles[0b10110] = R::Lock3;
    return c;
}

SimMcuXChip::SimMcuXChip(SimInstrument& instrument, const SimMcuXConfig& config)
    : mInstrument(instrument), mCfg(config), mCode(config.codeSize, 0xFF)
{
}

SimMcuXChip::~SimMcuXChip()
{
    if (mConnected)
        mInstrument.SetReadbackSource(kReadyChannel, nullptr);
}

uint8_t SimMcuXChip::ModeCode(const SimSocket& s) const
{
    uint8_t m = 0;
    for (const SimLine& l : mCfg.modeLines)
        m = static_cast<uint8_t>(m << 1 | (s.Line(l) ? 1 : 0));
    return m;
}

bool SimMcuXChip::Powered(const SimSocket& s, double vccMax) const
{
    const double vcc = s.PinVolts(kVccPin);
    return vcc >= mCfg.vccMin && vcc <= vccMax && s.PinGrounded(kGndPin) && s.Line(mCfg.rst) && s.Line(mCfg.enx1) &&
           s.Line(mCfg.slx1);
}

bool SimMcuXChip::OutputsOn(const SimSocket& s) const
{
    const SimMcuXRole r = Role(s);
    return Powered(s, mCfg.vccMax) && (r == R::ReadCode || r == R::ReadSignature || r == R::ReadLocks);
}

void SimMcuXChip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    if (!mConnected) {
        // The ready line is taken at the first event: a chip that replaces another is made
        // before the old one releases the line.
        mInstrument.SetReadbackSource(kReadyChannel, [this] { return Ready(mInstrument.Now()); });
        mConnected = true;
    }
    const bool contending = OutputsOn(s) && s.DataDriven();
    if (contending && !mContending)
        ++mContentions;
    mContending = contending;
    if (e.kind == SimEvent::PulseStart && s.PulseOutput() == kProgOutput && s.PulseActiveLow())
        Pulse(s);
}

void SimMcuXChip::Pulse(const SimSocket& s)
{
    const SimMcuXRole role = Role(s);
    if (role == R::None || role == R::ReadCode || role == R::ReadSignature || role == R::ReadLocks)
        return;
    const uint64_t width = s.PulseWidthNs();
    const double vpp = s.PinVolts(kVppPin);
    const bool supplies = Powered(s, role == R::WriteCode ? mCfg.vccMax : mCfg.pulseVccMax) && vpp >= mCfg.vppMin &&
                          vpp <= mCfg.vppMax;
    const bool widthOk =
        role == R::WriteCode ? width >= mCfg.writeMinNs && width <= mCfg.writeMaxNs : width >= mCfg.lockMinNs;
    if (!supplies || !widthOk || !Ready(s.NowNs())) {
        ++mRefused;
        return;
    }
    const uint64_t end = s.NowNs() + width;
    switch (role) {
    case R::WriteCode: {
        const uint32_t a = s.Address() & (mCfg.codeSize - 1);
        ++mWrites;
        // Lock bit 1 disables further programming.
        if ((mLocks & 1) == 0 && !mStuck.contains(a))
            mCode[a] &= s.DataDriven() ? static_cast<uint8_t>(s.DataRegister()) : 0xFF;
        mBusyUntil = end + mCfg.writeCycleNs;
        break;
    }
    case R::Erase:
        ++mErasePulses;
        if (++mErasePulsesSinceBlank >= mErasePulsesNeeded) {
            std::fill(mCode.begin(), mCode.end(), uint8_t{0xFF});
            mLocks = 0;
            mErasePulsesSinceBlank = 0;
        }
        mBusyUntil = end + mCfg.eraseCycleNs;
        break;
    case R::Lock1:
    case R::Lock2:
    case R::Lock3: {
        const int n = role == R::Lock1 ? 0 : role == R::Lock2 ? 1 : 2;
        ++mLockPulses[static_cast<size_t>(n)];
        mLocks = static_cast<uint8_t>(mLocks | 1 << n);
        mBusyUntil = end + mCfg.writeCycleNs;
        break;
    }
    case R::None:
    case R::ReadCode:
    case R::ReadSignature:
    case R::ReadLocks:
        break;
    }
}

std::optional<uint16_t> SimMcuXChip::Output(const SimSocket& s)
{
    if (!OutputsOn(s))
        return std::nullopt;
    const uint32_t a = s.Address() & 0xFFFF;
    switch (Role(s)) {
    case R::ReadSignature:
        return a == 0x000 ? mCfg.signature[0] : a == 0x100 ? mCfg.signature[1] : a == 0x200 ? mCfg.signature[2] : 0xFF;
    case R::ReadLocks:
        return static_cast<uint16_t>(0xE3 | (mLocks & 7) << 2);
    case R::ReadCode:
        // Lock bit 2 disables the verify.
        return (mLocks & 2) != 0 ? 0xFF : Code(a);
    case R::None:
    case R::WriteCode:
    case R::Erase:
    case R::Lock1:
    case R::Lock2:
    case R::Lock3:
        break;
    }
    return std::nullopt;
}
