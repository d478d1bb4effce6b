#include "SimMcu8051Chip.h"

#include <algorithm>

#include "SimSocket.h"

namespace {

constexpr SimLine kP2_6{1, 2, 0};
constexpr SimLine kOe{1, 2, 1}; // P2.7
constexpr SimLine kPgmLowActive{1, 3, 1};
constexpr SimLine kPgmSel0{1, 4, 0};
constexpr SimLine kPgmSel1{1, 4, 1};
constexpr SimLine kPsen{1, 5, 1}; // P3.6
constexpr SimLine kP3_7{1, 6, 0};
constexpr SimLine kRst{1, 6, 1};
constexpr SimLine kCe{1, 7, 1}; // P3.3
constexpr SimLine kXtalEnable{2, 3, 1};
constexpr SimLine kP3_0{2, 5, 0};
constexpr SimLine kXtalSelect{2, 5, 1};
constexpr SimLine kP3_1{2, 6, 1};

constexpr int kVccPin = 40;
constexpr int kGndPin = 20;
constexpr int kVppPin = 31;
constexpr double kVccMin = 4.5;
constexpr double kVppMin = 11.5;
constexpr uint64_t kTimerTickNs = 2000;
constexpr uint64_t kEraseMinNs = 10'000'000;

using R = SimMcuRole;

} // namespace

SimMcu8051Config SimP89C51Rx2Config(uint32_t codeSize, uint32_t ident, uint8_t erasedConfig)
{
    SimMcu8051Config c;
    c.codeSize = codeSize;
    c.ident = ident;
    c.lockMasks = {2, 4, 8};
    c.hasSecBit7 = true;
    c.hasCfgBytes = true;
    c.erasedConfig = erasedConfig;
    c.roles[0] = R::ReadCode;
    c.roles[15] = R::ReadStatus;
    c.roles[1] = R::WriteCode;
    c.roles[2] = R::WriteProtection;
    c.roles[3] = R::WriteCode;
    c.roles[4] = R::EraseSecondPass;
    c.roles[5] = R::ConfigPass;
    c.roles[7] = R::ErasePulse;
    c.roles[12] = R::ClosingPulse;
    c.roles[9] = R::ConfigErasePulse;
    c.roles[14] = R::ConfigClosingPulse;
    c.roles[10] = R::ReadCode;
    c.roles[11] = R::ReadStatus;
    return c;
}

SimMcu8051Config SimP89C51BConfig(uint32_t codeSize, uint32_t ident)
{
    SimMcu8051Config c;
    c.codeSize = codeSize;
    c.ident = ident;
    c.lockMasks = {1, 2, 4};
    c.hasSecBit7 = false;
    c.hasCfgBytes = false;
    c.roles[0] = R::ReadCode;
    c.roles[15] = R::ReadStatus;
    c.roles[3] = R::WriteCode;
    c.roles[6] = R::WriteProtection;
    c.roles[11] = R::EraseSecondPass;
    c.roles[1] = R::ErasePulse;
    c.roles[7] = R::ClosingPulse;
    c.roles[4] = R::ReadCode;
    c.roles[5] = R::ReadStatus;
    return c;
}

SimMcu8051Config SimGeneric8051Config(uint32_t codeSize)
{
    SimMcu8051Config c;
    c.codeSize = codeSize;
    c.hasSecBit7 = false;
    c.hasCfgBytes = false;
    c.preconditionedErase = false;
    c.writePulseNs = 20000;
    c.roles[0] = R::ReadCode;
    c.roles[3] = R::WriteCode;
    c.roles[5] = R::ReadCode;
    c.roles[1] = R::ErasePulse;
    c.roles[4] = R::ReadCode;
    return c;
}

SimMcu8051Chip::SimMcu8051Chip(const SimMcu8051Config& config)
    : mCfg(config), mCode(config.codeSize, 0xFF), mWritePulses(config.codeSize, 0)
{
}

void SimMcu8051Chip::SetErasePulsesNeeded(int security, int code, int config)
{
    mSecurityNeeded = security;
    mCodeNeeded = code;
    mConfigNeeded = config;
}

uint8_t SimMcu8051Chip::ModeCode(const SimSocket& s) const
{
    return static_cast<uint8_t>((s.Line(kP2_6) ? 8 : 0) | (s.Line(kP3_7) ? 4 : 0) | (s.Line(kP3_1) ? 2 : 0) |
                                (s.Line(kP3_0) ? 1 : 0));
}

bool SimMcu8051Chip::Active(const SimSocket& s) const
{
    return s.PinVolts(kVccPin) >= kVccMin && s.PinGrounded(kGndPin) && s.Line(kRst) && !s.Line(kPsen) &&
           s.Line(kXtalSelect) && s.Line(kXtalEnable);
}

bool SimMcu8051Chip::VppOk(const SimSocket& s) const { return s.PinVolts(kVppPin) >= kVppMin; }

std::vector<SimMcu8051Chip::Pulse> SimMcu8051Chip::PulsesOf(SimMcuRole role) const
{
    std::vector<Pulse> out;
    std::copy_if(mPulses.begin(), mPulses.end(), std::back_inserter(out),
                 [role](const Pulse& p) { return p.role == role; });
    return out;
}

bool SimMcu8051Chip::OutputsOn(const SimSocket& s) const
{
    if (!Active(s) || s.Line(kCe) || s.Line(kOe))
        return false;
    const SimMcuRole role = mCfg.roles[ModeCode(s)];
    return role == R::ReadCode || role == R::WriteCode || role == R::ReadStatus || role == R::WriteProtection;
}

bool SimMcu8051Chip::Takes(SimMcuRole role, uint64_t lengthNs) const
{
    switch (role) {
    case R::WriteCode:
    case R::WriteProtection:
    case R::EraseSecondPass:
    case R::ConfigPass: {
        const uint64_t slack = mCfg.writePulseNs / 4;
        return lengthNs + slack >= mCfg.writePulseNs && lengthNs <= mCfg.writePulseNs + slack;
    }
    case R::ErasePulse:
    case R::ConfigErasePulse:
        return lengthNs >= kEraseMinNs;
    case R::ClosingPulse:
    case R::ConfigClosingPulse:
    case R::None:
    case R::ReadCode:
    case R::ReadStatus:
    default:
        return true;
    }
}

void SimMcu8051Chip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    const bool contending = OutputsOn(s) && s.DataDriven();
    if (contending && !mContending)
        ++mContentions;
    mContending = contending;
    const bool selected = s.Line(kPgmSel0) && !s.Line(kPgmSel1);
    if (e.kind == SimEvent::PulseStart) {
        if (selected && s.Line(kPgmLowActive)) {
            const uint64_t ticks = e.value == 0 ? 65536 : 65536 - (e.value & 0xFFFF);
            Apply(s, false, ticks * kTimerTickNs);
        }
        return;
    }
    if (e.kind != SimEvent::Latch)
        return;
    const bool lowActive = s.Line(kPgmLowActive);
    if (lowActive == mPolarityLowActive)
        return;
    mPolarityLowActive = lowActive;
    const bool programming = selected && Active(s) && !s.Line(kCe);
    if (!lowActive) {
        // The idle level turns low: PROG is held active from now.
        mHeldSince = s.NowNs();
        mHeldValid = programming;
    } else {
        if (mHeldValid && programming)
            Apply(s, true, s.NowNs() - mHeldSince);
        mHeldValid = false;
    }
}

void SimMcu8051Chip::Apply(const SimSocket& s, bool longPulse, uint64_t lengthNs)
{
    if (!Active(s) || s.Line(kCe))
        return;
    const uint8_t mode = ModeCode(s);
    const SimMcuRole role = mCfg.roles[mode];
    const auto a = static_cast<uint16_t>(s.Address() & 0xFFFF);
    const bool driven = s.DataDriven();
    const uint16_t reg = s.DataRegister();
    mPulses.push_back({mode, role, a, reg, driven, longPulse, lengthNs});
    if (role == R::None || role == R::ReadCode || role == R::ReadStatus || !VppOk(s) || !s.Line(kOe) ||
        !Takes(role, lengthNs))
        return;
    const uint8_t data = driven ? static_cast<uint8_t>(reg) : 0xFF;
    switch (role) {
    case R::WriteCode:
        WriteCode(a, data);
        break;
    case R::WriteProtection:
        if (mProtectionStuck)
            break;
        if (mCfg.hasCfgBytes && a == 0)
            mCfg0 |= data;
        else if (mCfg.hasCfgBytes && a == 0x1000)
            mCfg1000 |= data;
        else if (mCfg.hasSecBit7 && a == 0x2000)
            mBit7 = true;
        else if (a == 0x3000 || a == 0x4000 || a == 0x5000)
            mLock |= mCfg.lockMasks[static_cast<size_t>((a >> 12) - 3)];
        break;
    case R::EraseSecondPass:
        if (data == 0 && a <= 0xFFF)
            mSecondPass.set(a);
        break;
    case R::ConfigPass:
        if (data == 0 && a <= 0xFFF)
            mConfigPass.set(a);
        break;
    case R::ErasePulse:
        Erase();
        break;
    case R::ClosingPulse:
        mErasing = false;
        mSecondPass.reset();
        break;
    case R::ConfigErasePulse:
        if (!mConfigErasing && mConfigPass.all()) {
            mConfigErasing = true;
            mConfigPulses = 0;
        }
        if (mConfigErasing && ++mConfigPulses >= mConfigNeeded) {
            mCfg0 = 0;
            mCfg1000 = 0;
        }
        break;
    case R::ConfigClosingPulse:
        mConfigErasing = false;
        mConfigPass.reset();
        break;
    case R::None:
    case R::ReadCode:
    case R::ReadStatus:
    default:
        break;
    }
}

void SimMcu8051Chip::WriteCode(uint32_t a, uint8_t data)
{
    a &= mCfg.codeSize - 1;
    ++mWritePulses[a];
    const auto it = mNeeded.find(a);
    const int needed = it == mNeeded.end() ? 1 : it->second;
    if (needed == 0 || mWritePulses[a] < needed)
        return;
    mCode[a] &= data;
}

void SimMcu8051Chip::Erase()
{
    if (!mErasing) {
        // A part erased without its zeroing passes stays as it is.
        const bool prepared =
            !mCfg.preconditionedErase ||
            (mSecondPass.all() && std::all_of(mCode.begin(), mCode.end(), [](uint8_t b) { return b == 0; }));
        if (!prepared)
            return;
        mErasing = true;
        mErasePulses = 0;
    }
    ++mErasePulses;
    if (mErasePulses >= mSecurityNeeded) {
        mLock = 0;
        mBit7 = false;
    }
    if (mErasePulses >= mCodeNeeded) {
        std::fill(mCode.begin(), mCode.end(), uint8_t{0xFF});
        std::fill(mWritePulses.begin(), mWritePulses.end(), 0);
        for (const auto& [a, v] : mEraseStuck)
            mCode[a] = v;
    }
    if (!mCfg.preconditionedErase && mErasePulses >= mSecurityNeeded && mErasePulses >= mCodeNeeded)
        mErasing = false;
}

uint8_t SimMcu8051Chip::StatusByte(uint16_t a) const
{
    switch (a) {
    case 0x5005:
        return static_cast<uint8_t>(mCfg.ident >> 16);
    case 0x6006:
        return static_cast<uint8_t>(mCfg.ident >> 8);
    case 0x4004:
        return static_cast<uint8_t>(mCfg.ident);
    case 0x3000:
    case 0x4000:
    case 0x5000:
        return mLock;
    case 0x2000:
    case 0x2003:
        return mCfg.hasSecBit7 ? static_cast<uint8_t>(mCfg.erasedConfig | (mBit7 ? 0x80 : 0)) : 0xFF;
    case 0x0000:
        return mCfg.hasCfgBytes ? mCfg0 : 0xFF;
    case 0x1000:
        return mCfg.hasCfgBytes ? mCfg1000 : 0xFF;
    default:
        return 0xFF;
    }
}

std::optional<uint16_t> SimMcu8051Chip::Output(const SimSocket& s)
{
    if (!OutputsOn(s))
        return std::nullopt;
    const auto a = static_cast<uint16_t>(s.Address() & 0xFFFF);
    switch (mCfg.roles[ModeCode(s)]) {
    case R::ReadCode:
    case R::WriteCode:
        return Code(a);
    case R::ClosingPulse:
    case R::ConfigClosingPulse:
    case R::ConfigErasePulse:
    case R::ConfigPass:
    case R::ErasePulse:
    case R::EraseSecondPass:
    case R::None:
    case R::ReadStatus:
    case R::WriteProtection:
    default:
        return StatusByte(a);
    }
}
