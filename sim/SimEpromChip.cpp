#include "SimEpromChip.h"

#include "SimQ3Socket.h"

SimEpromChip::SimEpromChip(uint32_t words, int width, SimPackage package, SimEpromOptions options)
    : SimParallelChip(words, width, package, 0xFFFF), mOptions(options)
{
}

namespace {
constexpr SimLine kPgminv{1, 3, 1};
}

void SimEpromChip::OnEvent(const SimEvent& e, const SimQ3Socket& s)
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
    ProgramCell(CellAddress(s), s.DataRegister());
}

std::optional<uint16_t> SimEpromChip::Output(const SimQ3Socket& s)
{
    if (!VccOk(s) || !s.OeLow())
        return std::nullopt;
    if (IdMode(s))
        return SignatureWord(s);
    return mCells[CellAddress(s)];
}
