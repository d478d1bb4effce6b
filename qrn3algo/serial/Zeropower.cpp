#include "Zeropower.h"

#include "Hdw.h"
#include "HdwTiming.h"

namespace {

constexpr unsigned long kCurrent = 0xFFFFFFFFu;

void WaitMs(unsigned long ms) { cpu.delay(ms); }

void ShortWait(unsigned long count)
{
    ShortT.SetDelayCount(count);
    ShortT.delay();
}

} // namespace

Zeropower::Zeropower(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : AlgoBaseEp(hdw, devicePara, ui)
{
    if (devicePara != nullptr)
        mpCfg = devicePara->CfgStruct;
    if (hdw != nullptr) {
        mpHdw = hdw;
        mpHdw->ConfigVcp1DriverReg(0);
        mpHdw->ConfigVcp2DriverReg(0);
        mpHdw->ConfigGndDriverReg(0);
        mpHdw->ResetPin36();
    }
}

bool Zeropower::RecordFits() const
{
    const Zeropower_CFG_STRUCT* rec = Rec();
    return rec != nullptr && rec->DataWidth == 8 && rec->LastAddr <= 0x7FFFF &&
           (rec->ZpWordA == 32 || rec->ZpWordA == 34 || rec->ZpWordA == 36) &&
           (rec->ZpWordB == 29 || rec->ZpWordB == 33);
}

uint32_t Zeropower::AddressLines(uint32_t a) const
{
    uint32_t lines = mFixedLines | (a & 0x33FFF);
    if (a & 0x4000)
        lines |= 0x8000;
    if (a & 0x8000)
        lines |= 0x40000;
    if (a & 0x40000)
        lines |= 0x80000;
    return lines;
}

void Zeropower::SetAdress(uint32_t address) { mpHdw->SetAdress(AddressLines(address)); }

void Zeropower::AccessSetup()
{
    const Zeropower_CFG_STRUCT* rec = Rec();
    mpHdw->LedBusyOn();
    mpHdw->SelectPgmImpPin(0);
    mpHdw->ResetEndo();
    mpHdw->ConfigGndDriverReg(0x800);
    mpHdw->SetGnd_OE();
    mpHdw->SetOetri();
    mpHdw->SetVcp1(rec->Voltage0);
    WaitMs(10);
    mpHdw->ConfigVcp2DriverReg(0);
    mpHdw->ResetVcp2_OE();
    uint32_t vccMask = 0;
    switch (PinCount()) {
    case 32:
        mFixedLines = 0x2000;
        vccMask = 0x1000;
        break;
    case 34:
        mFixedLines = 0x22000 & ~rec->LastAddr;
        vccMask = 0x800;
        break;
    case 36:
        mFixedLines = 0;
        vccMask = 0x400;
        mpHdw->FloatPin36();
        break;
    default:
        break;
    }
    mpHdw->ConfigVcp1DriverReg(vccMask);
    mpHdw->Set_Cel();
    mpHdw->Set_Oel();
    if (WePin() == 29) {
        mpHdw->Set_WEA11();
    } else if (WePin() == 33) {
        mpHdw->Set_WEA14();
        mpHdw->Reset_WEA11();
    }
    mpHdw->Reset_WEA15();
    mpHdw->SetAdress(mFixedLines);
    mpHdw->SetVcp1_OE();
    const uint32_t up = rec->ZpLongB;
    for (uint32_t i = 0; i < up / 1000; ++i)
        ShortWait(1000);
    ShortWait(up % 1000);
}

void Zeropower::AfterAccessCleanup()
{
    const Zeropower_CFG_STRUCT* rec = Rec();
    mpHdw->Set_Cel();
    mpHdw->Set_Oel();
    mpHdw->ResetEndo();
    if (rec->ZpLevel != 0.0f) {
        mpHdw->SetAdress(0);
        mpHdw->SetVcp1(rec->ZpLevel);
    } else {
        SetAdress(0);
    }
    ShortWait(rec->ZpLongA & 0xFFFF);
    mpHdw->ResetVcp1_OE();
    mpHdw->ResetPin36();
    mpHdw->SetAdress(0);
    mpHdw->Reset_Cel();
    mpHdw->Reset_Oel();
    if (WePin() == 29)
        mpHdw->Reset_WEA11();
    else if (WePin() == 33)
        mpHdw->Reset_WEA14();
    mpHdw->ResetGnd_OE();
    mpHdw->LedReadyOn();
}

short Zeropower::ReadAction(unsigned char* buffer, unsigned short mode)
{
    const int32_t size = pUiData != nullptr ? pUiData->BufSize : 0;
    ShortT.SetDelayCount(1);
    mpHdw->Reset_Cel();
    mpHdw->Reset_Oel();
    bool failed = false;
    while (!failed && SetNextAdr() != 0) {
        const unsigned long p = GetPufferAdr();
        const bool inBuffer = buffer != nullptr && size > 0 && p < static_cast<unsigned long>(size);
        SetAdress(static_cast<uint32_t>(GetEpAdr()));
        ShortT.delay();
        const unsigned short d = mpHdw->ReadEpromData();
        if (mode == 0) {
            if (inBuffer)
                buffer[p] = static_cast<unsigned char>(d);
        } else {
            const unsigned expected = mode == 1 ? (inBuffer ? buffer[p] : BlankValue() & 0xFFu) : BlankValue();
            if (d != expected) {
                RecordCompareError(static_cast<uint32_t>(p), expected, d);
                ErrorInfo.BatchSub = static_cast<uint32_t>(p + 1);
                failed = true;
            }
        }
        ShowAdr(1, kCurrent, 0);
        if (Cancel() != 0)
            failed = true;
        if (failed)
            ShowAdr(0, kCurrent, 0);
    }
    mpHdw->Set_Oel();
    mpHdw->Set_Cel();
    return failed ? 1 : 0;
}

void Zeropower::WritePulse()
{
    if (WePin() == 29) {
        mpHdw->Reset_WEA11();
        mpHdw->Set_WEA11();
    } else if (WePin() == 33) {
        mpHdw->Reset_WEA14();
        mpHdw->Set_WEA14();
    }
}

short Zeropower::WriteAction(unsigned char* buffer, unsigned short mode)
{
    const int32_t size = pUiData != nullptr ? pUiData->BufSize : 0;
    ShortT.SetDelayCount(1);
    mpHdw->Reset_Cel();
    mpHdw->SetEndo();
    if (mode == 1)
        mpHdw->LoadDataReg(BlankValue());
    bool stopped = false;
    while (!stopped && SetNextAdr() != 0) {
        const unsigned long p = GetPufferAdr();
        SetAdress(static_cast<uint32_t>(GetEpAdr()));
        ShortT.delay();
        if (mode == 0)
            mpHdw->LoadDataReg(buffer != nullptr && size > 0 && p < static_cast<unsigned long>(size) ? buffer[p]
                                                                                                     : BlankValue());
        WritePulse();
        if (Cancel() != 0) {
            stopped = true;
            ShowAdr(0, kCurrent, 0);
        }
        ShowAdr(1, kCurrent, 0);
    }
    mpHdw->ResetEndo();
    mpHdw->Set_Cel();
    return stopped ? 1 : 0;
}

short Zeropower::Read(unsigned char* buffer)
{
    if (!RecordFits() || mpHdw == nullptr)
        return -1;
    AccessSetup();
    const short r = ReadAction(buffer, 0);
    AfterAccessCleanup();
    return r == 0 ? 0 : -1;
}

short Zeropower::Verify(unsigned char* buffer)
{
    if (!RecordFits() || mpHdw == nullptr)
        return -1;
    AccessSetup();
    const short r = ReadAction(buffer, 1);
    AfterAccessCleanup();
    return r == 0 ? 0 : -1;
}

short Zeropower::BlankCheck()
{
    if (!RecordFits() || mpHdw == nullptr)
        return -1;
    AccessSetup();
    const short r = ReadAction(nullptr, 2);
    AfterAccessCleanup();
    return r == 0 ? 1 : -1;
}

short Zeropower::WriteThenCheck(unsigned char* buffer, unsigned short writeMode, unsigned short checkMode)
{
    if (!RecordFits() || mpHdw == nullptr)
        return -1;
    AccessSetup();
    short r = WriteAction(buffer, writeMode);
    AfterAccessCleanup();
    WaitMs(10);
    if (r != 0)
        return -1;
    SetActionText(kMsgVerifyAction);
    SetEpNumber(1);
    AccessSetup();
    r = ReadAction(buffer, checkMode);
    AfterAccessCleanup();
    return r == 0 ? 0 : -1;
}

short Zeropower::Program(unsigned char* buffer) { return WriteThenCheck(buffer, 0, 1); }

short Zeropower::Erase() { return WriteThenCheck(nullptr, 1, 2); }
