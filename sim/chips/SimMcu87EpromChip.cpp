#include "SimMcu87EpromChip.h"

#include "SimSocket.h"

namespace {

constexpr SimLine kP26{1, 2, 0};
constexpr SimLine kP27{1, 2, 1};
constexpr SimLine kP33{1, 7, 1};
constexpr SimLine kP36{1, 5, 1};
constexpr SimLine kP37{1, 6, 0};
constexpr SimLine kCrystal{2, 5, 1};
// 40-pin package: Vcc 40, EA/Vpp 31.
constexpr SimPackage kPackage{40, 40, 31, 0, 4.5, 12.0, 11.5};

} // namespace

SimMcu87EpromChip::SimMcu87EpromChip(uint32_t codeSize, std::array<uint8_t, 4> signature)
    : SimParallelChip(codeSize, 8, kPackage, 0xFF), mSignature(signature)
{
    mKey.fill(0xFF);
}

void SimMcu87EpromChip::UvErase()
{
    EraseAll();
    mKey.fill(0xFF);
    mLocks.clear();
}

bool SimMcu87EpromChip::Running(const SimSocket& s) const { return VccOk(s) && s.Line(kCrystal); }

SimMcu87EpromChip::Mode SimMcu87EpromChip::ModeOf(const SimSocket& s) const
{
    const bool p26 = s.Line(kP26), p27 = s.Line(kP27), p33 = s.Line(kP33), p36 = s.Line(kP36), p37 = s.Line(kP37);
    if (!p26) {
        if (p33 && !p36 && p37)
            return Mode::ProgramKey;
        if (p36 && p37)
            return p27 ? Mode::ProgramCode : Mode::VerifyCode;
        if (!p36 && !p37 && !p27)
            return Mode::Signature;
        return Mode::None;
    }
    if (p27 && p36 && p37)
        return Mode::Lock1;
    if (p27 && !p36 && !p37)
        return Mode::Lock2;
    if (!p27 && p36 && !p37)
        return Mode::Lock3;
    return Mode::None;
}

void SimMcu87EpromChip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    if (e.kind != SimEvent::PulseStart)
        return;
    if (!Running(s) || !VppOk(s)) {
        ++mIgnored;
        return;
    }
    const uint32_t a = CellAddress(s);
    const uint8_t d = static_cast<uint8_t>(s.DataRegister() & 0xFF);
    switch (ModeOf(s)) {
    case Mode::ProgramCode:
        if (mLocks.empty() && s.DataDriven())
            ProgramCell(a, d);
        else
            ++mIgnored;
        break;
    case Mode::ProgramKey:
        if (mLocks.empty() && s.DataDriven())
            mKey[a & 63] &= d;
        else
            ++mIgnored;
        break;
    case Mode::Lock1:
        mLocks.insert(1);
        break;
    case Mode::Lock2:
        mLocks.insert(2);
        break;
    case Mode::Lock3:
        mLocks.insert(3);
        break;
    case Mode::VerifyCode:
    case Mode::Signature:
    case Mode::None:
        ++mIgnored;
        break;
    }
}

std::optional<uint16_t> SimMcu87EpromChip::Output(const SimSocket& s)
{
    if (!Running(s) || s.Line(kP27))
        return std::nullopt;
    const uint32_t a = CellAddress(s);
    switch (ModeOf(s)) {
    case Mode::VerifyCode:
        if (mLocks.count(2) || mLocks.count(3))
            return 0xFF;
        return static_cast<uint16_t>(~(mCells[a] ^ mKey[a & 63]) & 0xFF);
    case Mode::Signature:
        switch (a) {
        case 0x30:
            return mSignature[0];
        case 0x31:
            return mSignature[1];
        case 0x60:
            return mSignature[2];
        case 0x61:
            return mSignature[3];
        default:
            return 0xFF;
        }
    case Mode::ProgramCode:
    case Mode::ProgramKey:
    case Mode::Lock1:
    case Mode::Lock2:
    case Mode::Lock3:
    case Mode::None:
        return std::nullopt;
    }
    return std::nullopt;
}
