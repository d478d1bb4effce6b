#include "SimW78C51Chip.h"

#include <algorithm>

#include "SimSocket.h"

namespace {

constexpr SimLine kP3_0{1, 2, 0};
constexpr SimLine kP3_1{1, 2, 1};
constexpr SimLine kP3_2{1, 5, 1};
constexpr SimLine kP3_3{1, 7, 1};
constexpr SimLine kP3_7{1, 6, 0};
constexpr SimLine kPsenRst{2, 6, 1};
constexpr SimLine kEnx1{2, 3, 1};
constexpr SimLine kEnx2{2, 4, 0};

constexpr int kVccPin = 40, kGndPin = 20, kVppPin = 31;
constexpr double kVccMin = 4.5, kVccMax = 6.5;
constexpr uint16_t kSecurity = 0xFFFF;
constexpr uint8_t kProgram = 0b000, kId = 0b100;

} // namespace

SimW78C51Chip::SimW78C51Chip(const SimW78C51Config& config) : mCfg(config), mCode(config.codeSize, 0xFF) {}

bool SimW78C51Chip::Powered(const SimSocket& s) const
{
    const double vcc = s.PinVolts(kVccPin);
    return vcc >= kVccMin && vcc <= kVccMax && s.PinGrounded(kGndPin) && !s.Line(kPsenRst) &&
           (s.Line(kEnx1) || s.Line(kEnx2));
}

uint8_t SimW78C51Chip::Mode(const SimSocket& s) const
{
    return static_cast<uint8_t>((s.Line(kP3_0) ? 4 : 0) | (s.Line(kP3_1) ? 2 : 0) | (s.Line(kP3_2) ? 1 : 0));
}

bool SimW78C51Chip::OutputsOn(const SimSocket& s) const
{
    const uint8_t m = Mode(s);
    return Powered(s) && !s.Line(kP3_7) && !s.Line(kP3_3) && (m == kProgram || m == kId);
}

void SimW78C51Chip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    const bool contending = OutputsOn(s) && s.DataDriven();
    if (contending && !mContending)
        ++mContentions;
    mContending = contending;
    if (e.kind == SimEvent::PulseStart && s.PulseOutput() == 1 && s.PulseActiveLow())
        Apply(s, s.PulseWidthNs());
}

void SimW78C51Chip::Apply(const SimSocket& s, uint64_t lengthNs)
{
    const double vpp = s.PinVolts(kVppPin);
    const uint8_t m = Mode(s);
    const auto a = static_cast<uint16_t>(s.Address() & 0xFFFF);
    const uint8_t data = s.DataDriven() ? static_cast<uint8_t>(s.DataRegister()) : 0xFF;
    if (m == kProgram) {
        if (!Powered(s) || vpp < mCfg.vppMin || vpp > mCfg.vppMax || lengthNs < mCfg.pulseMinNs ||
            lengthNs > mCfg.pulseMaxNs) {
            ++mRefused;
            return;
        }
        ++mWrites;
        if (a == kSecurity)
            mSecurity &= data;
        else if ((mSecurity & 1) != 0 && !mStuck.contains(a % mCode.size()))
            mCode[a % mCode.size()] &= data;
    } else if (m == kId) {
        if (!Powered(s) || vpp < mCfg.eraseMin || vpp > mCfg.eraseMax || lengthNs < mCfg.eraseMinNs) {
            ++mRefused;
            return;
        }
        ++mErases;
        if (++mEraseCount < mCfg.erasePulsesNeeded)
            return;
        mEraseCount = 0;
        for (uint32_t i = 0; i < mCode.size(); ++i)
            if (!mEraseStuck.contains(i))
                mCode[i] = 0xFF;
        mSecurity = 0xFF;
    }
}

std::optional<uint16_t> SimW78C51Chip::Output(const SimSocket& s)
{
    if (!OutputsOn(s))
        return std::nullopt;
    const auto a = static_cast<uint16_t>(s.Address() & 0xFFFF);
    const bool locked = (mSecurity & 1) == 0;
    if (Mode(s) == kId && s.PinVolts(kVppPin) < mCfg.eraseMin) {
        if (locked || a > 1)
            return 0xFF;
        return mCfg.id[a];
    }
    if (locked)
        return 0xFF;
    return a == kSecurity ? mSecurity : mCode[a % mCode.size()];
}
