// The option-driven program loop of AlgoBaseEp.
#include "AlgoBaseEp.h"
#include "Hdw.h"
#include "HdwTiming.h"

short AlgoBaseEp::AB_ProgramLoop1(unsigned char* buffer, Hdw* hdw, unsigned long mask)
{
    const EP_CFG_STRUCT* cfg = EpCfg();
    if (cfg == nullptr)
        return -1;
    const uint16_t opt = cfg->AlgoOptions;
    const bool vcp2 = (opt & kOptVcp2PerPulse) != 0;
    const bool wide = cfg->DataWidth == 16;
    const unsigned short erased = cfg->DataWidth <= 8 ? 0xFF : 0xFFFF;

    // Every way out of a word switches the VCP2 outputs off.
    auto fail = [&](bool resetEndo) -> short {
        ShowAdr(0, 0xFFFFFFFFu, 0);
        if (resetEndo)
            hdw->ResetEndo();
        hdw->ResetVcp2_OE();
        return -1;
    };
    auto compare = [&]() -> bool {
        hdw->Reset_Oel();
        if (vcp2)
            hdw->SetPgmImpHIGH_Activ();
        ShortT.delay();
        const bool equal = hdw->DataIsEqual() != 0;
        return equal;
    };
    auto endCompare = [&]() {
        if (vcp2)
            hdw->SetPgmImpLOW_Activ();
        hdw->Set_Oel();
    };

    ShortT.SetDelayCount(2);
    while (SetNextAdr() != 0) {
        const uint32_t address = static_cast<uint32_t>(GetEpAdr());
        const unsigned short word = BufferWord(buffer, wide);
        if ((opt & kOptSkipErased) && word == erased)
            continue;
        hdw->SetAdress(address | mask);
        hdw->LoadDataReg(word);
        uint16_t pulses = 0;
        bool equal = false;
        hdw->Set_Oel();
        for (;;) {
            if (vcp2)
                hdw->SetVcp2_OE();
            hdw->SetEndo();
            ShortT.delay();
            hdw->StartPgmImpuls();
            hdw->SetReadbackChannel(6);
            if (!WaitPulseEnd(hdw))
                return fail(true);
            ShortT.delay();
            hdw->ResetEndo();
            if (vcp2) {
                hdw->ResetVcp2_OE();
                ShortT.delay();
            }
            ++pulses;
            if (pulses >= cfg->MaxPulses)
                break;
            equal = compare();
            endCompare();
            if (equal)
                break;
        }
        if (opt & kOptOverProgram) {
            const uint32_t width = (opt & kOptOverWidthByPulses) ? cfg->OverPulseTime * pulses : cfg->OverPulseTime;
            const uint16_t count = (opt & kOptOverCountByPulses) ? pulses : 1;
            if (vcp2)
                hdw->SetVcp2_OE();
            hdw->LoadTimerSerReg(hdw->CalcTimerWert(width));
            hdw->SetEndo();
            ShortT.delay();
            for (uint16_t i = 0; i < count; ++i) {
                hdw->StartPgmImpuls();
                hdw->SetReadbackChannel(6);
                if (!WaitPulseEnd(hdw))
                    return fail(true);
            }
            ShortT.delay();
            hdw->ResetEndo();
            if (vcp2) {
                hdw->ResetVcp2_OE();
                ShortT.delay();
            }
            hdw->LoadTimerSerReg(hdw->CalcTimerWert(cfg->PulseTime));
        }
        if ((opt & kOptOverProgram) || !equal) {
            equal = compare();
            if (!equal)
                RecordCompareError(address, word, hdw->ReadEpromData());
            endCompare();
        }
        if (!equal || Cancel() != 0)
            return fail(false);
        ShowAdr(1, 0xFFFFFFFFu, 0);
    }
    hdw->ResetVcp2_OE();
    return static_cast<short>(GetEpNumber());
}
