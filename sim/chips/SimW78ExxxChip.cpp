#include "SimW78ExxxChip.h"

#include <algorithm>

#include "SimSocket.h"

namespace {

constexpr SimLine kRst{2, 6, 1};
constexpr SimLine kCe{1, 6, 1};
constexpr SimLine kOe{1, 7, 0};
constexpr SimLine kP3_0{1, 2, 0};
constexpr SimLine kP3_1{1, 2, 1};
constexpr SimLine kP3_2{1, 5, 1};
constexpr SimLine kP3_3{1, 7, 1};
constexpr SimLine kP3_6{2, 6, 0};
constexpr SimLine kEnx1{2, 3, 1};
constexpr SimLine kSlx1{2, 4, 0};
constexpr SimLine kSlce{2, 4, 1};
constexpr SimLine kCnfg{2, 5, 0};
constexpr double kVccMin = 4.5, kVccMax = 5.5;
constexpr uint16_t kControl = 0xFFFF;

} // namespace

SimW78ExxxChip::SimW78ExxxChip(const SimW78ExxxConfig& config)
    : mCfg(config), mMain(config.mainSize, 0xFF), mLdrom(std::max<uint32_t>(config.ldromSize, 1), 0xFF)
{
}

bool SimW78ExxxChip::Powered(const SimSocket& s) const
{
    const double vcc = s.PinVolts(mCfg.vccPin);
    return vcc >= kVccMin && vcc <= kVccMax && s.PinGrounded(mCfg.gndPin) && s.Line(kEnx1) && s.Line(kSlx1) &&
           s.Line(kCnfg) && !s.Line(kRst);
}

uint8_t SimW78ExxxChip::Mode(const SimSocket& s) const
{
    return static_cast<uint8_t>((s.Line(kP3_3) ? 8 : 0) | (s.Line(kP3_2) ? 4 : 0) | (s.Line(kP3_1) ? 2 : 0) |
                                (s.Line(kP3_0) ? 1 : 0));
}

bool SimW78ExxxChip::OutputsOn(const SimSocket& s) const
{
    const uint8_t m = Mode(s);
    return Powered(s) && !s.Line(kCe) && !s.Line(kOe) && (m == 0b0000 || m == 0b1011 || m == 0b1100);
}

void SimW78ExxxChip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    const bool contending = OutputsOn(s) && s.DataDriven();
    if (contending && !mContending)
        ++mContentions;
    mContending = contending;
    if (e.kind == SimEvent::PulseStart) {
        if (s.PulseOutput() == 1 && s.PulseActiveLow())
            Pulse(s);
        return;
    }
    if (e.kind != SimEvent::Latch)
        return;
    const bool ceLow = !s.Line(kCe);
    if (ceLow && !mCeLow)
        mCeSince = s.NowNs();
    if (!ceLow && mCeLow && Mode(s) == 0b0110 && s.Line(kP3_6)) {
        if (Powered(s) && s.NowNs() - mCeSince >= mCfg.eraseMinNs) {
            ++mErases;
            std::fill(mMain.begin(), mMain.end(), uint8_t{0xFF});
            std::fill(mLdrom.begin(), mLdrom.end(), uint8_t{0xFF});
            mControl = 0xFF;
        } else {
            ++mRefused;
        }
    }
    mCeLow = ceLow;
}

void SimW78ExxxChip::Pulse(const SimSocket& s)
{
    if (Mode(s) != 0b0001 || !s.Line(kSlce))
        return;
    const uint64_t width = s.PulseWidthNs();
    if (!Powered(s) || width < mCfg.pulseMinNs || width > mCfg.pulseMaxNs) {
        ++mRefused;
        return;
    }
    ++mWrites;
    const uint8_t data = s.DataDriven() ? static_cast<uint8_t>(s.DataRegister()) : 0xFF;
    const auto a = static_cast<uint16_t>(s.Address() & 0xFFFF);
    if ((mControl & 1) == 0)
        return; // locked
    if (!s.Line(kP3_6)) {
        if (!mStuck.contains(a % mMain.size()))
            mMain[a % mMain.size()] &= data;
    } else if (a == kControl) {
        mControl &= data;
    } else {
        mLdrom[a % mLdrom.size()] &= data;
    }
}

std::optional<uint16_t> SimW78ExxxChip::Output(const SimSocket& s)
{
    if (!OutputsOn(s))
        return std::nullopt;
    switch (Mode(s)) {
    case 0b1011:
        return mCfg.signature[0];
    case 0b1100:
        return mCfg.signature[1];
    default:
        break;
    }
    if ((mControl & 1) == 0)
        return uint8_t{0xFF};
    const auto a = static_cast<uint16_t>(s.Address() & 0xFFFF);
    if (!s.Line(kP3_6))
        return mMain[a % mMain.size()];
    return a == kControl ? mControl : mLdrom[a % mLdrom.size()];
}
