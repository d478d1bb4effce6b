#include "HN28F101.h"

#include "HdwTiming.h"

namespace {
constexpr int kMsgProgramVerify = 2346;
constexpr int kMsgEraseAttempt = 2348;
constexpr int kMsgEraseBlankCheck = 2349;
} // namespace

HN28F101::HN28F101(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : I_BaseClass(hdw, devicePara, ui)
{
}

void HN28F101::Setup(float vcc, float vpp)
{
    pHdw->LedBusyOn();
    pHdw->ResetEndo();
    IdleAddress = kHnIdleAddress;
    SetVcc(vcc);
    SetVpp(vcc);
    pHdw->SetGnd_OE();
    pHdw->SetL2_Q50();
    cpu.delay(100);
    pHdw->SelectPgmImpPin(2);
    pHdw->SetOetri();
    pHdw->Set_Cel();
    pHdw->ResetL2_Q50();
    SetVcc_OE();
    pHdw->SetAdress(kHnIdleAddress);
    SetVpp_OE();
    pHdw->SetPgmImpLOW_Activ();
    pHdw->Set_Oel();
    ShortT.SetDelayCount(6);
    cpu.delay(300);
    SetVpp(vpp);
    cpu.delay(30);
}

void HN28F101::ShutDown()
{
    pHdw->ResetEndo();
    pHdw->Set_Cel();
    cpu.delay(10);
    pHdw->Reset_Oel();
    pHdw->SelectPgmImpPin(0);
    ResetVpp_OE();
    pHdw->SetAdress(0);
    ResetVcc_OE();
    pHdw->SetL2_Q50();
    pHdw->Reset_Cel();
    pHdw->LoadDataReg(0);
    SetVpp(5.0f);
    SetVcc(5.0f);
    pHdw->ResetGnd_OE();
    pHdw->LedReadyOn();
}

void HN28F101::VerifySetup()
{
    Setup(HnCfg()->Voltage0, HnCfg()->Voltage0);
    pHdw->SetReadbackChannel(0);
    pHdw->Reset_Cel();
}

unsigned char HN28F101::ReadDataByte(unsigned long adr)
{
    pHdw->SetAdress(adr | IdleAddress);
    pHdw->Reset_Oel();
    const unsigned char b = static_cast<unsigned char>(pHdw->ReadEpromData() & 0xFF);
    pHdw->Set_Oel();
    return b;
}

short HN28F101::WriteDataByte(unsigned long adr, unsigned char b)
{
    for (unsigned pass = 0; pass < HnCfg()->HnWriteParam; ++pass) {
        pHdw->SetEndo();
        pHdw->SetAdress(IdleAddress);
        pHdw->LoadDataReg(0x40);
        if (ProgrImpulse() < 0)
            return -1;
        pHdw->SetAdress(adr | IdleAddress);
        pHdw->LoadDataReg(b);
        if (ProgrImpulse() < 0)
            return -1;
        cpu.delay(0);
        pHdw->LoadDataReg(0xC0);
        if (ProgrImpulse() < 0)
            return -1;
        ShortT.SetDelayCount(6);
        ShortT.delay();
        pHdw->ResetEndo();
        pHdw->LoadDataReg(b);
        pHdw->Reset_Oel();
        pHdw->SetReadbackChannel(0);
        const bool equal = (pHdw->DataIsEqual() & 0xFF) != 0;
        pHdw->Set_Oel();
        if (equal)
            return 0;
    }
    return -1;
}

bool HN28F101::Cancelled()
{
    if (Cancel() == 0)
        return false;
    ShowAdr(0, 0xFFFFFFFFu, 0);
    return true;
}

void HN28F101::FinishAction()
{
    if (GetEpNumber() != 0 && GetEpNumber() == StartDevice) {
        while (SetNextAdr() != 0) {
        }
    }
}

short HN28F101::CompareLoop(unsigned char* buffer)
{
    while (SetNextAdr() != 0) {
        if (Cancelled())
            return -1;
        ShowAdr(1, 0xFFFFFFFFu, 0);
        const unsigned long adr = GetEpAdr();
        const unsigned char b = buffer[GetPufferAdr()];
        pHdw->SetAdress(adr | IdleAddress);
        pHdw->LoadDataReg(b);
        pHdw->Reset_Oel();
        if ((pHdw->DataIsEqual() & 0xFF) == 0) {
            RecordCompareError(static_cast<uint32_t>(adr), b, pHdw->ReadEpromData() & 0xFF);
            pHdw->Set_Oel();
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        pHdw->Set_Oel();
    }
    return 0;
}

short HN28F101::Read(unsigned char* buffer)
{
    if (HnCfg() == nullptr || buffer == nullptr)
        return -1;
    StartDevice = GetEpNumber();
    Setup(HnCfg()->Voltage0, HnCfg()->Voltage0);
    pHdw->Reset_Cel();
    short r = 0;
    while (SetNextAdr() != 0) {
        if (Cancelled()) {
            r = -1;
            break;
        }
        ShowAdr(1, 0xFFFFFFFFu, 0);
        buffer[GetPufferAdr()] = ReadDataByte(GetEpAdr());
    }
    ShutDown();
    if (r == 0)
        FinishAction();
    return r;
}

short HN28F101::Verify(unsigned char* buffer)
{
    if (HnCfg() == nullptr || buffer == nullptr)
        return -1;
    StartDevice = GetEpNumber();
    VerifySetup();
    const short r = CompareLoop(buffer);
    ShutDown();
    if (r == 0)
        FinishAction();
    return r;
}

short HN28F101::Program(unsigned char* buffer)
{
    if (HnCfg() == nullptr || buffer == nullptr)
        return -1;
    StartDevice = GetEpNumber();
    Setup(HnCfg()->Voltage3, HnCfg()->Voltage2);
    pHdw->LoadTimerSerReg(pHdw->CalcTimerWert(2));
    pHdw->Reset_Cel();
    short r = 0;
    while (SetNextAdr() != 0) {
        if (Cancelled()) {
            r = -1;
            break;
        }
        ShowAdr(1, 0xFFFFFFFFu, 0);
        r = WriteDataByte(GetEpAdr(), buffer[GetPufferAdr()]);
        if (r != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            break;
        }
    }
    ShutDown();
    if (r == 0) {
        cpu.delay(200);
        SetEpNumber(StartDevice);
        SetActionText(kMsgProgramVerify);
        r = Verify(buffer);
    }
    if (r == 0)
        FinishAction();
    return r;
}

short HN28F101::BlankCheck()
{
    if (HnCfg() == nullptr)
        return -1;
    StartDevice = GetEpNumber();
    VerifySetup();
    pHdw->LoadDataReg(HnCfg()->BlankValue);
    bool failed = false;
    while (!failed && SetNextAdr() != 0) {
        if (Cancelled()) {
            failed = true;
            break;
        }
        ShowAdr(1, 0xFFFFFFFFu, 0);
        const unsigned long adr = GetEpAdr();
        pHdw->SetAdress(adr | IdleAddress);
        pHdw->Reset_Oel();
        const bool equal = (pHdw->DataIsEqual() & 0xFF) != 0;
        pHdw->Set_Oel();
        if (!equal) {
            RecordCompareError(static_cast<uint32_t>(adr), HnCfg()->BlankValue, ReadDataByte(adr));
            ShowAdr(0, 0xFFFFFFFFu, 0);
            failed = true;
        }
    }
    ShutDown();
    if (failed)
        return -1;
    FinishEpAction();
    return 1;
}

short HN28F101::Erase()
{
    const MX26CxxxP_CFG_STRUCT* cfg = HnCfg();
    if (cfg == nullptr)
        return -1;
    StartDevice = GetEpNumber();
    Setup(cfg->Voltage3, cfg->Voltage2);
    pHdw->LoadTimerSerReg(pHdw->CalcTimerWert(2));
    pHdw->Reset_Cel();
    short r = 0;
    while (SetNextAdr() != 0) {
        if (Cancelled()) {
            r = -1;
            break;
        }
        ShowAdr(1, 0xFFFFFFFFu, 0);
        r = WriteDataByte(GetEpAdr(), 0x00);
        if (r != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            break;
        }
    }
    ShutDown();
    if (r != 0)
        return r;
    cpu.delay(100);
    SetEpNumber(StartDevice);
    for (uint32_t attempt = 0; attempt < cfg->ErasePulses; ++attempt) {
        ShowAdr(0, 0xFFFFFFFFu, 0);
        SetActionText(kMsgEraseAttempt);
        Setup(cfg->Voltage4, cfg->Voltage2);
        pHdw->LoadTimerSerReg(pHdw->CalcTimerWert(2));
        pHdw->Reset_Cel();
        pHdw->SetAdress(IdleAddress);
        if (Cancel() != 0) {
            ShutDown();
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        pHdw->SetEndo();
        pHdw->LoadDataReg(0x20);
        if (ProgrImpulse() < 0) {
            ShutDown();
            return -1;
        }
        cpu.delay(0);
        if (ProgrImpulse() < 0) {
            ShutDown();
            return -1;
        }
        cpu.delay(0);
        pHdw->ResetEndo();
        cpu.delay(240);
        ShutDown();
        cpu.delay(200);
        SetActionText(kMsgEraseBlankCheck);
        if (BlankCheck() != -1)
            return 0;
        r = -1;
        SetEpNumber(StartDevice);
        cpu.delay(200);
    }
    return r;
}

unsigned long HN28F101::Signature()
{
    const MX26CxxxP_CFG_STRUCT* cfg = HnCfg();
    if (cfg == nullptr)
        return 0;
    Setup(cfg->Voltage0, 0.0f);
    pHdw->SetAdress(IdleAddress | 0x200);
    ConfigVppDriverReg(GetLogPinVpp(static_cast<unsigned short>(cfg->DriverSelect & 0xFF), 30));
    SetVpp(cfg->Voltage2);
    cpu.delay(40);
    pHdw->Reset_Cel();
    const unsigned long low = ReadDataByte(0x200);
    const unsigned long high = ReadDataByte(0x201);
    ShutDown();
    // The Vpp drivers go back to the record's pins: left at pin 30, the next action's
    // programming voltage would reach A9 instead of the device's Vpp pin.
    ConfigVppDriverReg(GetPinVpp());
    return low | high << 8;
}
