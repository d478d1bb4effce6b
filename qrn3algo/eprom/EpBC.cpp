#include "EpBC.h"

#include "Hdw.h"
#include "HdwTiming.h"

EpBC::EpBC(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui, const EpMember& member)
    : AlgoBaseEp(hdw, devicePara, ui), mHdw(devicePara ? hdw : nullptr), mMember(member)
{
}

void EpBC::ProgramSetup() { Run(mMember.ProgramSetup); }
void EpBC::AfterProgramSetup() { Run(mMember.AfterProgramSetup); }
void EpBC::ReadSetup() { Run(mMember.ReadSetup); }
void EpBC::AfterReadSetup() { Run(mMember.AfterReadSetup); }

short EpBC::Read(unsigned char* buffer)
{
    if (mHdw == nullptr || buffer == nullptr)
        return -1;
    ReadSetup();
    const short r = AB_ReadLoop(buffer, mHdw, ReadOr());
    AfterReadSetup();
    return r;
}

short EpBC::Verify(unsigned char* buffer)
{
    if (mHdw == nullptr || buffer == nullptr)
        return -1;
    ReadSetup();
    const short r = AB_VerifyLoop(buffer, mHdw, ReadOr());
    AfterReadSetup();
    return r;
}

short EpBC::BlankCheck()
{
    if (mHdw == nullptr)
        return -1;
    ReadSetup();
    mHdw->LoadDataReg(EpCfg()->BlankValue);
    const short r = AB_BlankCheckLoop(mHdw, ReadOr());
    AfterReadSetup();
    // Only a finished walk without a filled cell is blank; a cancel is not.
    return r == 1 ? 1 : -1;
}

short EpBC::Program(unsigned char* buffer)
{
    if (!ProgrammingEnabled())
        return static_cast<short>(GetEpNumber());
    if (mHdw == nullptr || buffer == nullptr)
        return -1;
    const unsigned short n = GetEpNumber();
    ProgramSetup();
    if (mMember.Flow == EpFlow::OutputHigh)
        mHdw->Set_Oel();
    else if (mMember.Flow == EpFlow::ChipEnable || mMember.Flow == EpFlow::PowerCycle)
        mHdw->Reset_Cel();
    const short r = AB_ProgramLoop(buffer, mHdw, ProgramOr());
    if (mMember.Flow == EpFlow::PowerCycle) {
        AfterProgramSetup();
        if (r < 0)
            return -1;
        ReadSetup();
    } else if (r < 0) {
        AfterProgramSetup();
        return -1;
    }
    SetEpNumber(n);
    return VerifyAfterProgram(buffer);
}

short EpBC::VerifyAfterProgram(unsigned char* buffer)
{
    SetActionText(kMsgVerifyAfterProgram);
    Run(mMember.VerifySetup);
    const short r = AB_VerifyLoop(buffer, mHdw, ReadOr());
    Run(mMember.AfterVerify);
    AfterReadSetup();
    return r;
}

short EpBC::AB_ProgramLoop(unsigned char* buffer, Hdw* hdw, unsigned long mask)
{
    switch (mMember.Loop) {
    case EpLoop::PulseVcp2:
        return PulseVcp2Loop(buffer, hdw, mask, false, 2);
    case EpLoop::PulseVcp2Over:
        return PulseVcp2Loop(buffer, hdw, mask, true, 2);
    case EpLoop::Framework:
        break;
    }
    return AlgoBaseEp::AB_ProgramLoop(buffer, hdw, mask);
}

short EpBC::PulseVcp2Loop(unsigned char* buffer, Hdw* hdw, unsigned long mask, bool over, unsigned short step)
{
    const EP_CFG_STRUCT* cfg = EpCfg();
    if (cfg == nullptr)
        return -1;
    const bool wide = RecordDataWidth() > 8;
    // Counted as wide as the record's field, so every pulse count it holds is reached.
    const int maxPulses = cfg->MaxPulses;
    auto pulse = [&] {
        hdw->Set_Oel();
        hdw->SetVcp2_OE();
        hdw->StartPgmImpuls();
        hdw->SetReadbackChannel(6);
        return WaitPulseEnd(hdw);
    };
    while (SetNextAdr() != 0) {
        const unsigned short word = BufferWord(buffer, wide);
        hdw->SetAdress(GetEpAdr() | mask);
        hdw->LoadDataReg(word);
        hdw->SetEndo();
        int i = 0;
        bool equal = false;
        while (i < maxPulses) {
            if (!pulse()) {
                ShowAdr(0, 0xFFFFFFFFu, 0);
                return -1;
            }
            hdw->ResetVcp2_OE();
            hdw->ResetEndo();
            hdw->Reset_Oel();
            hdw->SetPgmImpHIGH_Activ();
            equal = hdw->DataIsEqual() != 0;
            hdw->SetPgmImpLOW_Activ();
            if (equal)
                break;
            hdw->SetEndo();
            ++i;
        }
        if (!equal && (!over || i > 0)) {
            // Say where and which bits stayed: the verify that would follow never runs.
            RecordCompareError(static_cast<uint32_t>(GetEpAdr()), word, hdw->ReadEpromData());
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        if (over && i > 0 && cfg->OverPulseTime != 0) {
            hdw->LoadTimerSerReg(hdw->CalcTimerWert(cfg->OverPulseTime));
            hdw->SetPgmImpLOW_Activ();
            hdw->SetEndo();
            for (int k = 0; k < i; ++k) {
                if (!pulse()) {
                    ShowAdr(0, 0xFFFFFFFFu, 0);
                    return -1;
                }
                hdw->ResetVcp2_OE();
                hdw->Reset_Oel();
            }
            hdw->LoadTimerSerReg(hdw->CalcTimerWert(cfg->PulseTime));
        }
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        ShowAdr(step, 0xFFFFFFFFu, 0);
    }
    return static_cast<short>(GetEpNumber());
}
