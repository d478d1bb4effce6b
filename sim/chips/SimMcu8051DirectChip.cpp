#include "SimMcu8051DirectChip.h"

#include <algorithm>
#include <iterator>

#include "SimSocket.h"

namespace {

constexpr SimLine kP2_6{1, 2, 0};
constexpr SimLine kP2_7{1, 2, 1};
constexpr SimLine kP3_6{1, 5, 1};
constexpr SimLine kP3_7{1, 6, 0};
constexpr SimLine kP3_3{1, 7, 1};
constexpr SimLine kEnx1{2, 3, 1};
constexpr SimLine kEnx2{2, 4, 0};

constexpr int kVccPin = 40;
constexpr int kGndPin = 20;
constexpr int kVppPin = 31;
constexpr int kProgOutput = 1;

// Mode codes with P2.7 low (outputs on), as P2.6 P3.3 P3.6 P3.7.
constexpr uint8_t kReadCode = 0b0011;
constexpr uint8_t kReadSignature = 0b0000;
constexpr uint8_t kReadLock = 0b0001;
constexpr uint8_t kReadFuse = 0b1101;

constexpr uint16_t kWatchdogAddress = 0xFC;

using R = SimDirectRole;

SimMcu8051DirectConfig Common(uint32_t codeSize, std::array<uint8_t, 3> signature)
{
    SimMcu8051DirectConfig c;
    c.codeSize = codeSize;
    c.signature = signature;
    c.roles[0b01111] = R::WriteCode;
    c.roles[0b01101] = R::WriteEncryption;
    c.roles[0b01100] = R::WriteWatchdog;
    c.roles[0b11111] = R::Lock1;
    c.roles[0b11100] = R::Lock2;
    c.roles[0b10110] = R::Lock3;
    return c;
}

} // namespace

SimMcu8051DirectConfig SimDirect8751Config(uint32_t codeSize, std::array<uint8_t, 3> signature)
{
    SimMcu8051DirectConfig c = Common(codeSize, signature);
    c.vppMin = 12.25;
    c.vppMax = 13.25;
    c.pulseMinNs = 90'000;
    c.pulseMaxNs = 110'000;
    c.pulsesNeeded = 25;
    return c;
}

SimMcu8051DirectConfig SimDirectAt89C51Config(uint32_t codeSize, std::array<uint8_t, 3> signature)
{
    SimMcu8051DirectConfig c = Common(codeSize, signature);
    c.roles[0b10000] = R::Erase;
    return c;
}

SimMcu8051DirectConfig SimDirectAt89S8252Config(uint32_t codeSize, std::array<uint8_t, 3> signature)
{
    SimMcu8051DirectConfig c = SimDirectAt89C51Config(codeSize, signature);
    c.roles[0b11111] = R::None;
    c.roles[0b11100] = R::None;
    c.roles[0b01101] = R::WriteFuse;
    c.lockByData = true;
    c.hasFuse = true;
    return c;
}

SimMcu8051DirectChip::SimMcu8051DirectChip(const SimMcu8051DirectConfig& config)
    : mCfg(config), mCode(config.codeSize, 0xFF), mKey(config.encTableSize, 0xFF)
{
}

uint8_t SimMcu8051DirectChip::ModeCode(const SimSocket& s) const
{
    return static_cast<uint8_t>((s.Line(kP2_6) ? 16 : 0) | (s.Line(kP2_7) ? 8 : 0) | (s.Line(kP3_3) ? 4 : 0) |
                                (s.Line(kP3_6) ? 2 : 0) | (s.Line(kP3_7) ? 1 : 0));
}

bool SimMcu8051DirectChip::Powered(const SimSocket& s) const
{
    const double vcc = s.PinVolts(kVccPin);
    const bool clock = !mCfg.needsClock || s.Line(kEnx1) || s.Line(kEnx2);
    return vcc >= mCfg.vccMin && vcc <= mCfg.vccMax && s.PinGrounded(kGndPin) && clock;
}

bool SimMcu8051DirectChip::OutputsOn(const SimSocket& s) const
{
    if (!Powered(s))
        return false;
    // The fuse reads back in mode 11101, P2.7 high.
    if (mCfg.hasFuse && ModeCode(s) == 0b11101)
        return true;
    if (s.Line(kP2_7))
        return false;
    const uint8_t m = static_cast<uint8_t>(((ModeCode(s) >> 1) & 0b1000) | (ModeCode(s) & 0b0111));
    return m == kReadCode || m == kReadSignature || (m == kReadLock && mCfg.lockReadable);
}

std::vector<SimMcu8051DirectChip::Pulse> SimMcu8051DirectChip::PulsesOf(SimDirectRole role) const
{
    std::vector<Pulse> out;
    std::copy_if(mPulses.begin(), mPulses.end(), std::back_inserter(out),
                 [role](const Pulse& p) { return p.role == role; });
    return out;
}

void SimMcu8051DirectChip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    const bool contending = OutputsOn(s) && s.DataDriven();
    if (contending && !mContending)
        ++mContentions;
    mContending = contending;
    if (s.PulseOutput() != kProgOutput)
        return;
    if (e.kind == SimEvent::PulseStart) {
        if (s.PulseActiveLow())
            Apply(s, s.PulseWidthNs(), false);
        return;
    }
    if (e.kind != SimEvent::Latch)
        return;
    // PROG held at its active level by turning the pulse polarity round.
    const bool lowActive = s.PulseActiveLow();
    if (lowActive == mHeldLowActive)
        return;
    mHeldLowActive = lowActive;
    if (!lowActive)
        mHeldSince = s.NowNs();
    else
        Apply(s, s.NowNs() - mHeldSince, true);
}

void SimMcu8051DirectChip::Apply(const SimSocket& s, uint64_t lengthNs, bool held)
{
    const uint8_t mode = ModeCode(s);
    const SimDirectRole role = mCfg.roles[mode];
    const auto a = static_cast<uint16_t>(s.Address() & 0xFFFF);
    const uint8_t data = s.DataDriven() ? static_cast<uint8_t>(s.DataRegister()) : 0xFF;
    if (role == R::None)
        return;
    const double vpp = s.PinVolts(kVppPin);
    const bool supplies = Powered(s) && vpp >= mCfg.vppMin && vpp <= mCfg.vppMax;
    bool widthOk = false;
    switch (role) {
    case R::WriteCode:
    case R::WriteEncryption:
    case R::WriteWatchdog:
    case R::WriteFuse:
        widthOk = !held && lengthNs >= mCfg.pulseMinNs && lengthNs <= mCfg.pulseMaxNs;
        break;
    case R::Erase:
        widthOk = lengthNs >= mCfg.eraseMinNs;
        break;
    case R::Lock1:
    case R::Lock2:
    case R::Lock3:
        widthOk = lengthNs >= mCfg.pulseMinNs;
        break;
    case R::None:
    default:
        break;
    }
    const bool took = supplies && widthOk;
    mPulses.push_back({mode, role, a, data, lengthNs, took});
    if (!took) {
        ++mRefused;
        return;
    }
    // An EPROM cell holds its charge only after the stated number of pulses.
    if (role != R::Erase && !held) {
        const bool lock = role == R::Lock1 || role == R::Lock2 || role == R::Lock3;
        uint16_t& charge = mCharge[static_cast<uint32_t>(role) << 16 | (lock ? 0u : a)];
        if (charge < mCfg.pulsesNeeded)
            ++charge;
        if (charge < mCfg.pulsesNeeded)
            return;
    }
    const bool locked = (mLocks & 1) != 0;
    switch (role) {
    case R::WriteCode:
        if (!locked && !mStuck.contains(a & (mCfg.codeSize - 1)))
            mCode[a & (mCfg.codeSize - 1)] &= data;
        break;
    case R::WriteEncryption:
        if (!locked && !mKey.empty())
            mKey[a % mKey.size()] &= data;
        break;
    case R::WriteWatchdog:
        if (a == kWatchdogAddress && mCfg.hasWatchdog && (data & 0x08) == 0)
            mWatchdog = true;
        break;
    case R::WriteFuse:
        mFuse = (data & 1) != 0;
        break;
    case R::Lock1:
        mLocks = static_cast<uint8_t>(mLocks | (1 & ~mLocksStuck));
        break;
    case R::Lock2:
        mLocks = static_cast<uint8_t>(mLocks | (2 & ~mLocksStuck));
        break;
    case R::Lock3:
        if (mCfg.lockByData) {
            const uint8_t bit = (data & 0x80) == 0 ? 1 : (data & 0x40) == 0 ? 2 : (data & 0x20) == 0 ? 4 : 0;
            mLocks = static_cast<uint8_t>(mLocks | (bit & ~mLocksStuck));
            break;
        }
        mLocks = static_cast<uint8_t>(mLocks | (4 & ~mLocksStuck));
        break;
    case R::Erase:
        std::fill(mCode.begin(), mCode.end(), uint8_t{0xFF});
        std::fill(mKey.begin(), mKey.end(), uint8_t{0xFF});
        mCharge.clear();
        mLocks = 0;
        mWatchdog = false;
        break;
    case R::None:
    default:
        break;
    }
}

uint8_t SimMcu8051DirectChip::Byte(const SimSocket& s) const
{
    const auto a = static_cast<uint16_t>(s.Address() & 0xFFFF);
    const uint8_t m = static_cast<uint8_t>(((ModeCode(s) >> 1) & 0b1000) | (ModeCode(s) & 0b0111));
    if (m == kReadLock) {
        uint8_t v = 0xFF;
        if (mLocks & 1)
            v = static_cast<uint8_t>(v & ~0x80);
        if (mLocks & 2)
            v = static_cast<uint8_t>(v & ~0x40);
        if (mLocks & 4)
            v = static_cast<uint8_t>(v & ~0x08);
        return v;
    }
    if (m == kReadFuse && mCfg.hasFuse)
        return mFuse ? 0xFF : 0xFE;
    if (m == kReadSignature) {
        if (a >= 0x30 && a <= 0x32)
            return mCfg.signature[a - 0x30];
        if (a == kWatchdogAddress && mCfg.hasWatchdog)
            return mWatchdog ? 0xF7 : 0xFF;
        return 0xFF;
    }
    // Lock bit 2 disables the verify.
    if (mLocks & 2)
        return 0xFF;
    const uint8_t code = mCode[a & (mCfg.codeSize - 1)];
    const uint8_t key = mKey.empty() ? 0xFF : mKey[a % mKey.size()];
    return static_cast<uint8_t>(~(code ^ key));
}

std::optional<uint16_t> SimMcu8051DirectChip::Output(const SimSocket& s)
{
    if (!OutputsOn(s))
        return std::nullopt;
    return Byte(s);
}
