#include "SimC505Chip.h"

#include "SimSocket.h"

namespace {

constexpr SimLine kReset{1, 2, 1};
constexpr SimLine kPsel{1, 2, 0};
constexpr SimLine kMsel0{1, 5, 1};
constexpr SimLine kMsel1{1, 6, 0};
constexpr SimLine kPrd{1, 7, 1};
constexpr SimLine kPale{2, 6, 1};
// The two clock selections of the adapter.
constexpr SimLine kClock1a{2, 5, 1};
constexpr SimLine kClock1b{2, 3, 1};
constexpr SimLine kClock2a{2, 6, 0};
constexpr SimLine kClock2b{2, 4, 0};
constexpr SimPackage kPackage{40, 40, 31, 0, 4.5, 11.4, 11.5};
constexpr uint64_t kMinPulseNs = 100'000;

} // namespace

SimC505Chip::SimC505Chip(uint32_t codeSize, std::array<uint8_t, 3> signature)
    : SimParallelChip(codeSize, 8, kPackage, 0xFF), mSignature(signature)
{
}

bool SimC505Chip::Clocked(const SimSocket& s) const
{
    return (s.Line(kClock1a) && s.Line(kClock1b)) || (s.Line(kClock2a) && s.Line(kClock2b));
}

SimC505Chip::Select SimC505Chip::SelectOf(const SimSocket& s) const
{
    const bool m1 = s.Line(kMsel1), m0 = s.Line(kMsel0);
    if (m1 && m0)
        return Select::Code;
    if (m1)
        return Select::LockBits;
    if (m0)
        return Select::Signature;
    return Select::None;
}

uint32_t SimC505Chip::Address(const SimSocket& s) const
{
    return ((static_cast<uint32_t>(mHighByte) << 8) | (s.Address() & 0xFF)) & (Words() - 1);
}

void SimC505Chip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    const bool reset = s.Line(kReset), psel = s.Line(kPsel), ale = s.Line(kPale);
    if (!VccOk(s) || !reset)
        mMode = false;
    else if (mPrevPsel && !psel && Clocked(s))
        mMode = true;
    mPrevPsel = psel;
    if (mPrevAle && !ale)
        mHighByte = static_cast<uint8_t>(s.Address() & 0xFF);
    mPrevAle = ale;
    if (e.kind != SimEvent::PulseStart)
        return;
    if (!mMode || !VppOk(s) || !s.DataDriven() || s.PulseWidthNs() < kMinPulseNs) {
        ++mIgnored;
        return;
    }
    const uint8_t d = static_cast<uint8_t>(s.DataRegister() & 0xFF);
    switch (SelectOf(s)) {
    case Select::Code:
        if (mLocks.count(1) != 0)
            ++mIgnored;
        else
            ProgramCell(Address(s), d);
        break;
    case Select::LockBits:
        if ((d & 1) == 0)
            mLocks.insert(1);
        if ((d & 2) == 0)
            mLocks.insert(2);
        break;
    case Select::Signature:
    case Select::None:
        ++mIgnored;
        break;
    }
}

std::optional<uint16_t> SimC505Chip::Output(const SimSocket& s)
{
    if (!mMode || s.Line(kPrd))
        return std::nullopt;
    const uint32_t a = Address(s);
    switch (SelectOf(s)) {
    case Select::Code:
        return mLocks.count(2) != 0 ? 0xFF : mCells[a];
    case Select::Signature:
        if (a >= 0xFC && a <= 0xFE)
            return mSignature[a - 0xFC];
        return 0xFF;
    case Select::LockBits:
        return static_cast<uint16_t>(0xFC | (mLocks.count(1) ? 0 : 1) | (mLocks.count(2) ? 0 : 2));
    case Select::None:
        return std::nullopt;
    }
    return std::nullopt;
}
