#include "EpDevices.h"

#include "Hdw.h"
#include "HdwTiming.h"

// ---- ground-cycling loops ------------------------------------------------------------------

template <class Base>
void GroundCycling<Base>::Address(Hdw* hdw, unsigned long mask)
{
    hdw->Set_Oel();
    hdw->SetAdress(this->GetEpAdr() | mask);
    hdw->Reset_Oel();
    hdw->ResetGnd_OE();
    hdw->SetGnd_OE();
}

template <class Base>
short GroundCycling<Base>::AB_ReadLoop(unsigned char* buffer, Hdw* hdw, unsigned long mask)
{
    const bool wide = this->RecordDataWidth() > 8;
    while (this->SetNextAdr() != 0) {
        Address(hdw, mask);
        const unsigned short word = hdw->ReadEpromData();
        buffer[this->PufferAdr] = static_cast<unsigned char>(word & 0xFF);
        if (wide)
            buffer[this->PufferAdr + 1] = static_cast<unsigned char>(word >> 8);
        if (this->Cancel() != 0) {
            this->ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        this->ShowAdr(1, 0xFFFFFFFFu, 0);
    }
    return static_cast<short>(this->GetEpNumber());
}

template <class Base>
short GroundCycling<Base>::AB_VerifyLoop(unsigned char* buffer, Hdw* hdw, unsigned long mask)
{
    const bool wide = this->RecordDataWidth() > 8;
    while (this->SetNextAdr() != 0) {
        const unsigned short expected = this->BufferWord(buffer, wide);
        hdw->LoadDataReg(expected);
        Address(hdw, mask);
        if (hdw->DataIsEqual() == 0) {
            this->RecordCompareError(static_cast<uint32_t>(this->GetEpAdr()), expected, hdw->ReadEpromData());
            this->ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        if (this->Cancel() != 0) {
            this->ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        this->ShowAdr(1, 0xFFFFFFFFu, 0);
    }
    return static_cast<short>(this->GetEpNumber());
}

template <class Base>
short GroundCycling<Base>::AB_BlankCheckLoop(Hdw* hdw, unsigned long mask)
{
    while (this->SetNextAdr() != 0) {
        Address(hdw, mask);
        if (hdw->DataIsEqual() == 0) {
            this->RecordCompareError(static_cast<uint32_t>(this->GetEpAdr()), this->EpCfg()->BlankValue,
                                     hdw->ReadEpromData());
            this->ShowAdr(0, 0xFFFFFFFFu, 0);
            return 0;
        }
        if (this->Cancel() != 0) {
            this->ShowAdr(0, 0xFFFFFFFFu, 0);
            return kBlankCheckCancelled;
        }
        this->ShowAdr(1, 0xFFFFFFFFu, 0);
    }
    return 1;
}

template class GroundCycling<EpBC1001>;
template class GroundCycling<EpBC2001>;
template class GroundCycling<EpBC4001>;

// ---- margin mode ---------------------------------------------------------------------------

float EpM27C512::MarginVolts() const
{
    const auto* cfg = static_cast<const EP2_CFG_STRUCT*>(EpCfg());
    return cfg != nullptr ? cfg->MarginLevel : 0.0f;
}

void EpM27C512::ProgramSetup() { MarginProgramSetup(true, 0x800, false); }

void EpM27C512::MarginProgramSetup(bool holdA17, unsigned long vcp1Mask, bool addressZero)
{
    const EP_CFG_STRUCT* cfg = EpCfg();
    mHdw->LedBusyOn();
    mHdw->LoadTimerSerReg(mHdw->CalcTimerWert(cfg->PulseTime));
    mHdw->ConfigGndDriverReg(0x800);
    mHdw->SetGnd_OE();
    mHdw->SetOetri();
    if (holdA17)
        mHdw->SetA17();
    mHdw->SetVcp1(cfg->Voltage3);
    cpu.delay(10);
    mHdw->ConfigVcp1DriverReg(vcp1Mask);
    mHdw->SetVcp1_OE();
    if (MarginVolts() > 0.0f)
        MarginMode(1);
    if (addressZero)
        mHdw->SetAdress(0);
    mHdw->SetPgmImpLOW_Activ();
    mHdw->SelectPgmImpPin(3);
    mHdw->SetVcp2(cfg->Voltage2);
    mHdw->ConfigVcp2DriverReg(0x80);
    cpu.delay(10);
}

short EpM27C512::AB_ProgramLoop(unsigned char* buffer, Hdw* hdw, unsigned long mask)
{
    return PulseVcp2Loop(buffer, hdw, mask, false, 1);
}

short EpM27C512::Program(unsigned char* buffer)
{
    if (!ProgrammingEnabled())
        return static_cast<short>(GetEpNumber());
    if (mHdw == nullptr || buffer == nullptr)
        return -1;
    const unsigned short n = GetEpNumber();
    ProgramSetup();
    if (AB_ProgramLoop(buffer, mHdw, 0x20000) < 0) {
        AfterProgramSetup();
        return -1;
    }
    SetEpNumber(n);
    if (MarginVolts() > 0.0f)
        MarginMode(0);
    return VerifyAfterProgram(buffer);
}

void EpM27C512::MarginPulse()
{
    mHdw->StartPgmImpuls();
    mHdw->SetReadbackChannel(6);
    while (mHdw->Busy() != 0 && StopClock.End() <= kPulseTimeOutMs && Cancel() == 0) {
    }
}

void EpM27C512::MarginMode(short mode)
{
    mHdw->Set_Oel();
    mHdw->Set_Cel();
    mHdw->ResetAco_Ld();
    mHdw->SwitchInterfaceMode(0);
    static constexpr unsigned char kEnter[] = {0x13, 0x17, 0x13};
    static constexpr unsigned char kLeave[] = {0x17, 0x13, 0x17};
    if (mode == 1 || mode == 0) {
        for (unsigned char b : mode == 1 ? kEnter : kLeave)
            mHdw->DataOut(b);
    }
    mHdw->SetVcp2(MarginVolts());
    cpu.delay(10);
    mHdw->ConfigVcp2DriverReg(0x20);
    mHdw->SetVcp2_OE();
    mHdw->ConfigVcp2DriverReg(0xA0);
    mHdw->Reset_Cel();
    mHdw->ResetAco_Ld();
    mHdw->SwitchInterfaceMode(0);
    mHdw->DataOut(0x10);
    mHdw->SelectPgmImpPin(0);
    StopClock.Start();
    MarginPulse();
    mHdw->Set_Cel();
    MarginPulse();
    mHdw->ResetAco_Ld();
    mHdw->SwitchInterfaceMode(0);
    mHdw->DataOut(0x10);
    mHdw->ConfigVcp2DriverReg(0x20);
    MarginPulse();
    mHdw->ResetVcp2_OE();
    mHdw->Reset_Cel();
    mHdw->SwitchInterfaceMode(0);
    mHdw->DataOut(0x10);
    mHdw->DataOut(0x10);
}

void EpM27C801::ReadSetup()
{
    mHdw->LedBusyOn();
    mHdw->ResetEndo();
    mHdw->ConfigGndDriverReg(0x800);
    mHdw->SetGnd_OE();
    mHdw->SetOetri();
    mHdw->SetVcp1(EpCfg()->Voltage0);
    mHdw->ConfigVcp1DriverReg(0x400);
    cpu.delay(10);
    mHdw->SetVcp1_OE();
    mHdw->SetPgmImpHIGH_Activ();
    mHdw->Reset_Cel();
    mHdw->Reset_Oel();
}

// ---- two-pass TMS programming --------------------------------------------------------------

template <class Base, bool ShortDelays>
void TwoPassEp<Base, ShortDelays>::ShortDelay()
{
    if (ShortDelays)
        ShortT.delay();
}

template <class Base, bool ShortDelays>
short TwoPassEp<Base, ShortDelays>::Program(unsigned char* buffer)
{
    if (!this->ProgrammingEnabled())
        return static_cast<short>(this->GetEpNumber());
    if (this->mHdw == nullptr || buffer == nullptr)
        return -1;
    const unsigned short n = this->GetEpNumber();
    this->ProgramSetup();
    this->mHdw->Reset_Cel();
    // A failed or cancelled first pass ends the action: the second pass would run on a
    // programmer the first pass has already powered down, or against the user's cancel.
    if (AB_ProgramLoop(buffer, this->mHdw, 0x40000) < 0) {
        this->AfterProgramSetup();
        return -1;
    }
    this->SetEpNumber(n);
    if (IntacProgramMode(buffer) < 0) {
        this->AfterProgramSetup();
        return -1;
    }
    this->SetEpNumber(n);
    return this->VerifyAfterProgram(buffer);
}

template <class Base, bool ShortDelays>
short TwoPassEp<Base, ShortDelays>::AB_ProgramLoop(unsigned char* buffer, Hdw* hdw, unsigned long mask)
{
    if (ShortDelays)
        ShortT.SetDelayCount(2);
    while (this->SetNextAdr() != 0) {
        const unsigned short word = this->BufferWord(buffer, true);
        hdw->ResetEndo();
        hdw->SetAdress(this->GetEpAdr() | mask);
        hdw->LoadDataReg(word);
        hdw->SetEndo();
        ShortDelay();
        hdw->StartPgmImpuls();
        hdw->SetReadbackChannel(6);
        if (!this->WaitPulseEnd(hdw)) {
            this->ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        ShortDelay();
        if (this->Cancel() != 0) {
            this->ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        this->ShowAdr(1, 0xFFFFFFFFu, 0);
    }
    return static_cast<short>(this->GetEpNumber());
}

template <class Base, bool ShortDelays>
short TwoPassEp<Base, ShortDelays>::IntacProgramMode(unsigned char* buffer)
{
    Hdw* hdw = this->mHdw;
    hdw->ResetEndo();
    hdw->Reset_Oel();
    if (ShortDelays)
        ShortT.SetDelayCount(2);
    const int maxPulses = this->EpCfg()->MaxPulses;
    while (this->SetNextAdr() != 0) {
        const unsigned short word = this->BufferWord(buffer, true);
        hdw->SetAdress(this->GetEpAdr() | 0x40000);
        hdw->LoadDataReg(word);
        ShortDelay();
        int i = 0;
        while (i < maxPulses) {
            if (hdw->DataIsEqual() != 0)
                break;
            ++i;
            hdw->Set_Oel();
            hdw->SetEndo();
            ShortDelay();
            hdw->StartPgmImpuls();
            hdw->SetReadbackChannel(6);
            if (!this->WaitPulseEnd(hdw)) {
                this->ShowAdr(0, 0xFFFFFFFFu, 0);
                return -1;
            }
            ShortDelay();
            hdw->ResetEndo();
            hdw->Reset_Oel();
        }
        if (i >= maxPulses) {
            this->ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        if (this->Cancel() != 0) {
            this->ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        this->ShowAdr(1, 0xFFFFFFFFu, 0);
    }
    return static_cast<short>(this->GetEpNumber());
}

template class TwoPassEp<EpBC1024, false>;
template class TwoPassEp<EpBC4002, true>;

// ---- CY7C2xx PROM --------------------------------------------------------------------------

namespace {
constexpr unsigned long kPromOr = 0x2400;
}

PromBCCY7C2::PromBCCY7C2(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : AlgoBaseEp(hdw, devicePara, ui), mHdw(devicePara ? hdw : nullptr)
{
}

void PromBCCY7C2::ReadSetup()
{
    mHdw->LedBusyOn();
    mHdw->ResetEndo();
    mHdw->ConfigGndDriverReg(0x800);
    mHdw->SetGnd_OE();
    mHdw->SetOetri();
    mHdw->SetAdress(kPromOr);
    mHdw->SetVcp1(EpCfg()->Voltage0);
    cpu.delay(10);
    mHdw->ConfigVcp1DriverReg(0x1000);
    mHdw->SetVcp1_OE();
    mHdw->ResetVcp2_OE();
    mHdw->Set_Cel();
    mHdw->Reset_Oel();
}

void PromBCCY7C2::AfterReadSetup()
{
    mHdw->ResetVcp2_OE();
    mHdw->ResetVcp1_OE();
    mHdw->SetAdress(0);
    mHdw->LedReadyOn();
    mHdw->Reset_Cel();
}

short PromBCCY7C2::Read(unsigned char* buffer)
{
    if (mHdw == nullptr || buffer == nullptr)
        return -1;
    ReadSetup();
    const short r = AB_ReadLoop(buffer, mHdw, kPromOr);
    AfterReadSetup();
    return r;
}

short PromBCCY7C2::Verify(unsigned char* buffer)
{
    if (mHdw == nullptr || buffer == nullptr)
        return -1;
    ReadSetup();
    const short r = AB_VerifyLoop(buffer, mHdw, kPromOr);
    AfterReadSetup();
    return r;
}

short PromBCCY7C2::BlankCheck()
{
    if (mHdw == nullptr)
        return -1;
    ReadSetup();
    mHdw->LoadDataReg(EpCfg()->BlankValue);
    const short r = AB_BlankCheckLoop(mHdw, kPromOr);
    AfterReadSetup();
    return r == 1 ? 1 : -1;
}
