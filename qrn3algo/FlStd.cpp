#include "FlStd.h"

#include "Hdw.h"
#include "HdwTiming.h"

void FlStd328::WE_Set() { mHdw->SetA18(); }
void FlStd328::WE_Reset() { mHdw->ResetA18(); }
void FlStd328::OE_Set() { mHdw->Set_Oel(); }
void FlStd328::OE_Reset() { mHdw->Reset_Oel(); }

void FlStd328::ResetWriteLines()
{
    mHdw->Reset_WEA11();
    mHdw->Reset_WEA14();
    mHdw->Reset_WEA15();
}

void FlStd328::ReadSetup()
{
    const FlBC_CFG_STRUCT *cfg = FlCfg();
    mHdw->LedBusyOn();
    mHdw->ResetEndo();
    mHdw->ConfigGndDriverReg(0x800);
    mHdw->SetGnd_OE();
    mHdw->SetOetri();
    mHdw->Set_Cel();
    Rd_SetAdress(0);
    mHdw->Reset_Oel();
    mHdw->SetVcp1(cfg->Voltage0);
    cpu.delay(10);
    mHdw->ConfigVcp1DriverReg(0x400);
    mHdw->SetVcp1_OE();
    mHdw->LoadDataReg(0);
    mHdw->Reset_Cel();
}

void FlStd328::AfterReadSetup()
{
    mHdw->Set_Cel();
    mHdw->ResetVcp1_OE();
    mHdw->SetAdress(0);
    mHdw->ResetEndo();
    ResetWriteLines();
    mHdw->LedReadyOn();
}

void FlStd328::ProgramSetup()
{
    const FlBC_CFG_STRUCT *cfg = FlCfg();
    mHdw->LedBusyOn();
    LoadPulseTimer(cfg->PulseTime);
    mHdw->SelectPgmImpPin(2);
    mHdw->SetPgmImpHIGH_Activ();
    mHdw->ResetEndo();
    mHdw->ConfigGndDriverReg(0x800);
    mHdw->SetGnd_OE();
    mHdw->SetOetri();
    mHdw->Set_Cel();
    mHdw->Set_Oel();
    Wr_SetAdress(0);
    mHdw->SetVcp1(cfg->Voltage3);
    cpu.delay(10);
    mHdw->ConfigVcp1DriverReg(0x400);
    mHdw->SetVcp1_OE();
    cpu.delay(20);
    if (cfg->Voltage2 > 0.0f) {
        mHdw->SetVcp2(cfg->Voltage2);
        cpu.delay(10);
        mHdw->ConfigVcp2DriverReg(0x40000);
        mHdw->SetVcp2_OE();
    }
    mHdw->LoadDataReg(0);
}

void FlStd328::AfterProgramSetup()
{
    mHdw->Set_Cel();
    mHdw->Reset_Oel();
    mHdw->SetVcp2(FlCfg()->Voltage0);
    cpu.delay(10);
    mHdw->ResetVcp2_OE();
    mHdw->ResetVcp1_OE();
    mHdw->ResetEndo();
    mHdw->SetAdress(0);
    ResetWriteLines();
    mHdw->LedReadyOn();
}

unsigned long FlStd328::Signature() { return SignatureOn(0x20); }

unsigned long FlStd328::SignatureOn(unsigned long idPinMask)
{
    const FlBC_CFG_STRUCT *cfg = FlCfg();
    if (cfg == nullptr)
        return 0;
    if (!(cfg->FlashConfig & kSelectorIdentify))
        return cfg->DeviceId;
    mHdw->SetVcp2(cfg->IdVoltage);
    cpu.delay(50);
    mHdw->ConfigVcp2DriverReg(idPinMask);
    cpu.delay(10);
    ReadSetup();
    Rd_SetAdress(0x200);
    mHdw->SetVcp2_OE();
    const unsigned long maker = mHdw->ReadEpromData() & 0xFF;
    Rd_SetAdress(0x201);
    const unsigned long device = mHdw->ReadEpromData();
    mHdw->ResetVcp2_OE();
    mHdw->SetVcp2(cfg->Voltage0);
    AfterReadSetup();
    return maker | device << 8;
}

void Fl_CAT28F010::Cycle(unsigned char data)
{
    mHdw->LoadDataReg(data);
    mHdw->Reset_Cel();
    WE_Reset();
    WE_Set();
    mHdw->Set_Cel();
}

short Fl_CAT28F010::ProgramLoop(unsigned char *buffer)
{
    const FlBC_CFG_STRUCT *cfg = FlCfg();
    mHdw->ResetEndo();
    while (SetNextAdr() != 0) {
        const unsigned long address = GetEpAdr();
        const unsigned short data = buffer != nullptr ? GetDataWord(buffer) : 0;
        int failures = 0;
        for (;;) {
            Wr_SetAdress(address);
            Disable();
            mHdw->LoadDataReg(0x40);
            mHdw->SetEndo();
            mHdw->Reset_Cel();
            WE_Reset();
            WE_Set();
            mHdw->Set_Cel();
            Cycle(static_cast<unsigned char>(data));
            mHdw->ResetEndo();
            ShortT.SetDelayCount(10);
            ShortT.delay();
            mHdw->SetEndo();
            Cycle(0xC0);
            mHdw->ResetEndo();
            Enable();
            ShortT.SetDelayCount(6);
            ShortT.delay();
            ShowAdr(1, 0xFFFFFFFFu, 0);
            mHdw->LoadDataReg(data);
            mHdw->Reset_Cel();
            OE_Reset();
            const bool equal = mHdw->DataIsEqual() != 0;
            OE_Set();
            mHdw->Set_Cel();
            if (equal)
                break;
            if (++failures >= cfg->MaxPulses) {
                ShowAdr(0, 0xFFFFFFFFu, 0);
                return -1;
            }
        }
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
    }
    mHdw->SetEndo();
    Cycle(0x00);
    mHdw->ResetEndo();
    return static_cast<short>(GetEpNumber());
}

void FlStd4016::WE_Set() { mHdw->SetA17(); }
void FlStd4016::WE_Reset() { mHdw->ResetA17(); }

void FlStd4016::ReadSetup()
{
    const FlBC_CFG_STRUCT *cfg = FlCfg();
    mHdw->LedBusyOn();
    mHdw->ResetEndo();
    mHdw->ConfigGndDriverReg(0x4040);
    mHdw->SetGnd_OE();
    mHdw->SetOetri();
    mHdw->Set_Cel();
    Rd_SetAdress(0);
    mHdw->Reset_Oel();
    mHdw->SetVcp1(cfg->Voltage0);
    cpu.delay(10);
    mHdw->ConfigVcp1DriverReg(0x200);
    mHdw->SetVcp1_OE();
    mHdw->LoadDataReg(0);
    mHdw->Reset_Cel();
    cpu.delay(1);
}

void FlStd4016::ProgramSetup()
{
    const FlBC_CFG_STRUCT *cfg = FlCfg();
    LoadPulseTimer(cfg->PulseTime);
    mHdw->SelectPgmImpPin(1);
    mHdw->SetPgmImpHIGH_Activ();
    mHdw->ResetEndo();
    mHdw->ConfigGndDriverReg(0x4040);
    mHdw->SetGnd_OE();
    mHdw->SetOetri();
    mHdw->Set_Cel();
    mHdw->Set_Oel();
    Wr_SetAdress(0);
    mHdw->SetVcp1(cfg->Voltage3);
    cpu.delay(10);
    mHdw->ConfigVcp1DriverReg(0x200);
    mHdw->SetVcp1_OE();
    mHdw->SetVcp2(cfg->Voltage2);
    cpu.delay(10);
    mHdw->ConfigVcp2DriverReg(0x80000);
    mHdw->SetVcp2_OE();
    mHdw->LoadDataReg(0);
    cpu.delay(1);
}

short FlStd4016::ProgramLoop(unsigned char *buffer)
{
    const FlBC_CFG_STRUCT *cfg = FlCfg();
    mHdw->Reset_Cel();
    mHdw->ResetEndo();
    bool failed = false;
    while (!failed && SetNextAdr() != 0) {
        const unsigned long address = GetEpAdr();
        const unsigned short data = buffer != nullptr ? GetDataWord(buffer) : 0;
        int pulses = 0;
        for (;;) {
            WE_Reset();
            mHdw->LoadDataReg(0x40);
            mHdw->SetEndo();
            WE_Set();
            mHdw->ResetEndo();
            Wr_SetAdress(address);
            WE_Reset();
            mHdw->LoadDataReg(data);
            mHdw->SetEndo();
            mHdw->SetReadbackChannel(6);
            Disable();
            mHdw->StartPgmImpuls();
            mHdw->ResetEndo();
            mHdw->LoadDataReg(0xC0);
            const bool ended = WaitPulseEnd(mHdw);
            mHdw->SetEndo();
            WE_Set();
            Enable();
            mHdw->ResetEndo();
            OE_Reset();
            mHdw->LoadDataReg(data);
            const bool equal = ended && mHdw->DataIsEqual() != 0;
            OE_Set();
            ++pulses;
            if (!ended || (!equal && pulses >= cfg->MaxPulses)) {
                RecordCompareError(static_cast<uint32_t>(address), data, mHdw->ReadEpromData());
                failed = true;
            } else if (Cancel() != 0) {
                failed = true;
            }
            ShowAdr(failed ? 0 : 2, 0xFFFFFFFFu, 0);
            if (failed || equal)
                break;
        }
    }
    ReadCommand(0);
    return failed ? -1 : static_cast<short>(GetEpNumber());
}
