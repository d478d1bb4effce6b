#include "SimEpromChip.h"

#include <cmath>

#include "SimSocket.h"

SimEpromChip::SimEpromChip(uint32_t words, int width, SimPackage package, SimEpromOptions options)
    : SimParallelChip(words, width, package, 0xFFFF), mOptions(options)
{
}

namespace {
constexpr SimLine kPgminv{1, 3, 1};
}

void SimEpromChip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    if (e.kind == SimEvent::Latch && mOptions.eraseByLevel && e.latch == 1 && e.cell == 3) {
        const bool inv = s.Line(kPgminv);
        const bool conditions = VccOk(s) && VppOk(s) && mOptions.erasePin != 0 &&
                                s.PinVolts(SocketPin(mOptions.erasePin)) >= mOptions.eraseVolts;
        if (!inv && mPgminv)
            mLevelErase = conditions;
        else if (inv && !mPgminv && mLevelErase) {
            mLevelErase = false;
            ++mErasePulses;
            if (++mEraseCount >= mOptions.erasePulses) {
                mEraseCount = 0;
                EraseAll();
            }
        }
        mPgminv = inv;
        return;
    }
    if (e.kind != SimEvent::PulseStart || !mOptions.programmable)
        return;
    if (!VccOk(s) || mPackage.vppPin == 0 || !VppOk(s)) {
        ++mIgnored;
        return;
    }
    if (mOptions.erasePin != 0 && s.PinVolts(SocketPin(mOptions.erasePin)) >= mOptions.eraseVolts) {
        // A part erased by a level takes no timed pulse as its erase.
        if (mOptions.eraseByLevel) {
            ++mIgnored;
            return;
        }
        ++mErasePulses;
        if (++mEraseCount >= mOptions.erasePulses) {
            mEraseCount = 0;
            EraseAll();
        }
        return;
    }
    if (!s.DataDriven()) {
        ++mIgnored;
        return;
    }
    if (!PulseConditionsOk(s)) {
        ++mWrong;
        return;
    }
    const double us = static_cast<double>(s.PulseWidthNs()) / 1000.0;
    const auto near = [&](double want) { return std::abs(us - want) <= want * mOptions.widthTolerance; };
    if (mOptions.pulseUs == 0 || near(mOptions.pulseUs)) {
        ProgramCell(CellAddress(s), s.DataRegister());
        return;
    }
    if (mOptions.overPulseUs != 0) {
        const double n = mOptions.overPulseMultiples ? std::round(us / mOptions.overPulseUs) : 1.0;
        if (n >= 1 && near(n * mOptions.overPulseUs)) {
            ++mOver;
            return;
        }
    }
    ++mWrong;
}

bool SimEpromChip::PulseConditionsOk(const SimSocket& s) const
{
    if (mOptions.pulseOutput >= 0 &&
        (s.PulseOutput() != mOptions.pulseOutput || s.PulseActiveLow() != mOptions.pulseActiveLow))
        return false;
    if (mOptions.oeHighWhilePulsing && s.OeLow())
        return false;
    if (mOptions.maxOtherVolts > 0.0) {
        for (int pin = 1; pin <= mPackage.pins; ++pin) {
            if (pin == mPackage.vccPin || pin == mPackage.vppPin || pin == mOptions.erasePin)
                continue;
            if (s.PinVolts(SocketPin(pin)) > mOptions.maxOtherVolts)
                return false;
        }
    }
    return true;
}

std::optional<uint16_t> SimEpromChip::Output(const SimSocket& s)
{
    if (!VccOk(s) || !s.OeLow())
        return std::nullopt;
    if (IdMode(s))
        return SignatureWord(s);
    return mCells[CellAddress(s)];
}
