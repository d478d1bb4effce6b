#include "At89C1051.h"

#include "HdwTiming.h"

namespace {

constexpr unsigned long kCurrent = 0xFFFFFFFFu;
constexpr unsigned long kVcp2Vcc = 0x20;    // socket pin 30, the device's Vcc
constexpr unsigned long kVcp1Vpp = 0x80000; // socket pin 11, RST/VPP
constexpr unsigned short kGnd = 0x800;      // socket pin 20
constexpr uint32_t kCode = 0x1, kLock1 = 0x20, kLock2 = 0x40;

} // namespace

At89C1051::At89C1051(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : AlgoBaseEp(hdw, devicePara, ui)
{
    if (hdw != nullptr && devicePara != nullptr) {
        mpHdw = hdw;
        mpCfg = CfgRecordAs<MicCntrl_CFG_STRUCT>(devicePara->CfgStruct);
        mCheckIdent = 1;
    }
}

void At89C1051::ShortDelay()
{
    ShortT.SetDelayCount(2);
    ShortT.delay();
}

void At89C1051::Setup()
{
    Hdw& h = *mpHdw;
    h.LedBusyOn();
    h.ResetVcp1_OE();
    h.ResetVcp2_OE();
    h.ResetRstVpp();
    h.ResetXtal1();
    h.ResetEnRstVpp();
    h.SetEn_Xtal1();
    h.ConfigVcp2DriverReg(kVcp2Vcc);
    h.ConfigVcp1DriverReg(kVcp1Vpp);
    h.ConfigGndDriverReg(kGnd);
    h.SelectPgmImpPin(1);
    h.SetVcp2(mpCfg->Voltage0);
    h.SetVcp1(mpCfg->Voltage2);
    h.SetGnd_OE();
    cpu.delay(200);
    h.SetVcp2_OE();
    h.SetEnRstVpp();
    h.ResetEn_Xtal1();
    h.SetRstVpp();
    h.SetPgmImpLOW_Activ();
    h.SetP3_4();
    ShortDelay();
}

void At89C1051::ShutDown()
{
    Hdw& h = *mpHdw;
    h.ResetVcp1_OE();
    cpu.delay(100);
    h.ResetP3_3();
    h.ResetP3_5();
    h.ResetP3_7();
    h.ResetP3_4();
    h.SetPgmImpHIGH_Activ();
    h.ResetRstVpp();
    h.ResetVcp2_OE();
    h.ResetEnRstVpp();
    h.SetEn_Xtal1();
    h.SetVcp1(mpCfg->Voltage0);
    h.SetVcp2(mpCfg->Voltage0);
    cpu.delay(100);
    h.ResetGnd_OE();
    h.SelectPgmImpPin(0);
    h.LoadDataReg(0);
    h.LedReadyOn();
}

void At89C1051::ReadSetup()
{
    mpHdw->ResetP3_3();
    mpHdw->SetP3_5();
    mpHdw->SetP3_7();
    mpHdw->SetP3_4();
    cpu.delay(1);
}

void At89C1051::ProgramSetup()
{
    mpHdw->LoadTimerSerReg(mpHdw->CalcTimerWert(mpCfg->PulseTime));
    ReadSetup();
    mpHdw->SetVcp1_OE();
    cpu.delay(10);
}

void At89C1051::EraseSetup()
{
    Hdw& h = *mpHdw;
    h.LoadTimerSerReg(h.CalcTimerWert(10000));
    h.SetP3_3();
    h.ResetP3_4();
    h.ResetP3_5();
    h.ResetP3_7();
    cpu.delay(1);
    h.SetVcp1_OE();
    cpu.delay(10);
}

void At89C1051::ResetDevice()
{
    cpu.delay(40);
    mpHdw->ResetRstVpp();
    mpHdw->SetRstVpp();
    cpu.delay(10);
}

void At89C1051::NextAdress()
{
    mpHdw->SetXtal1();
    ShortDelay();
    mpHdw->ResetXtal1();
    ShortDelay();
}

void At89C1051::SetMCUAdress(unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i)
        NextAdress();
}

void At89C1051::ProgByte(short)
{
    mpHdw->SetReadbackChannel(6);
    mpHdw->StartPgmImpuls();
    if (!WaitPulseEnd(mpHdw)) {
        ShowAdr(0, kCurrent, 0);
        mStatus = -1;
    }
    cpu.delay(2);
}

short At89C1051::AB_ReadLoop(unsigned char* buffer)
{
    if (SetNextAdr() == 0)
        return mStatus;
    SetMCUAdress(GetEpAdr());
    do {
        if (Cancel() != 0) {
            ShowAdr(0, kCurrent, 0);
            mStatus = -1;
            break;
        }
        const unsigned long offset = GetPufferAdr();
        mpHdw->ResetP3_4();
        ShortDelay();
        const auto b = static_cast<unsigned char>(mpHdw->ReadEpromData());
        mpHdw->SetP3_4();
        ShortDelay();
        buffer[offset] = b;
        ShowAdr(1, kCurrent, 0);
        NextAdress();
    } while (SetNextAdr() != 0);
    return mStatus;
}

short At89C1051::CompareLoop(const unsigned char* buffer)
{
    if (SetNextAdr() == 0)
        return mStatus;
    if (buffer == nullptr)
        mpHdw->LoadDataReg(mpCfg->BlankValue);
    SetMCUAdress(GetEpAdr());
    do {
        if (Cancel() != 0) {
            ShowAdr(0, kCurrent, 0);
            mStatus = -1;
            break;
        }
        const unsigned short expected = buffer != nullptr ? buffer[GetPufferAdr()] : mpCfg->BlankValue;
        if (buffer != nullptr)
            mpHdw->LoadDataReg(expected);
        mpHdw->ResetP3_4();
        ShortDelay();
        if (mpHdw->DataIsEqual() == 0) {
            RecordCompareError(static_cast<uint32_t>(GetEpAdr()), expected, mpHdw->ReadEpromData());
            mpHdw->SetP3_4();
            ShortDelay();
            ShowAdr(0, kCurrent, 0);
            mStatus = -1;
            break;
        }
        mpHdw->SetP3_4();
        ShortDelay();
        ShowAdr(1, kCurrent, 0);
        NextAdress();
    } while (SetNextAdr() != 0);
    return mStatus;
}

short At89C1051::ReadInto(const unsigned char*) { return AB_ReadLoop(mReadTarget); }

short At89C1051::AB_VerifyLoop(unsigned char* buffer) { return CompareLoop(buffer); }

short At89C1051::AB_BlankCheckLoop() { return CompareLoop(nullptr); }

short At89C1051::AB_ProgramLoop(unsigned char* buffer)
{
    if (SetNextAdr() == 0)
        return mStatus;
    mpHdw->SetEndo();
    SetMCUAdress(GetEpAdr());
    do {
        if (Cancel() != 0) {
            ShowAdr(0, kCurrent, 0);
            mStatus = -1;
            break;
        }
        mpHdw->LoadDataReg(buffer[GetPufferAdr()]);
        ShortDelay();
        ProgByte(0);
        ShowAdr(1, kCurrent, 0);
        NextAdress();
    } while (mStatus == 0 && SetNextAdr() != 0);
    mpHdw->ResetEndo();
    return mStatus;
}

unsigned long At89C1051::Signature()
{
    if (!Usable())
        return 0;
    Hdw& h = *mpHdw;
    h.ResetP3_3();
    h.ResetP3_5();
    h.ResetP3_7();
    h.ResetP3_4();
    cpu.delay(1);
    ShortDelay();
    const unsigned first = h.ReadEpromData() & 0xFF;
    NextAdress();
    ShortDelay();
    const unsigned second = h.ReadEpromData() & 0xFF;
    const unsigned long code = first << 8 | second;
    h.SetP3_4();
    ShortDelay();
    ShowDeviceID(code, 2);
    if (mCheckIdent != 0 && code != (mpCfg->ExpectedSignature & 0xFFFF)) {
        ErrorInfo.ErrExpected = mpCfg->ExpectedSignature;
        ErrorInfo.ErrRead = static_cast<uint32_t>(code);
        ErrorInfo.ErrKind = 2;
        ErrorInfo.ErrCode = 1;
        mStatus = -1;
    }
    NextAdress();
    mCheckIdent = 0;
    return 0;
}

void At89C1051::ProgSecBit(short n)
{
    Setup();
    ResetDevice();
    ProgramSetup();
    if (n == 1) {
        mpHdw->SetP3_3();
        mpHdw->SetP3_4();
        mpHdw->SetP3_5();
        mpHdw->SetP3_7();
    } else if (n == 2) {
        mpHdw->SetP3_3();
        mpHdw->SetP3_4();
        mpHdw->ResetP3_5();
        mpHdw->ResetP3_7();
    } else {
        ShutDown();
        mStatus = -1;
        return;
    }
    ProgByte(-1);
    ShutDown();
}

bool At89C1051::Begin()
{
    mStatus = 0;
    Setup();
    Signature();
    if (mStatus == 0)
        return true;
    ShutDown();
    return false;
}

short At89C1051::ReadPass(short (At89C1051::*loop)(const unsigned char*), const unsigned char* buffer)
{
    if (!Usable() || !Begin())
        return -1;
    ResetDevice();
    ReadSetup();
    (this->*loop)(buffer);
    ShutDown();
    return mStatus;
}

short At89C1051::Read(unsigned char* buffer)
{
    if (buffer == nullptr)
        return -1;
    mReadTarget = buffer;
    return ReadPass(&At89C1051::ReadInto, nullptr);
}

short At89C1051::Verify(unsigned char* buffer)
{
    return buffer != nullptr ? ReadPass(&At89C1051::CompareLoop, buffer) : -1;
}

short At89C1051::BlankCheck() { return ReadPass(&At89C1051::CompareLoop, nullptr) != 0 ? -1 : 1; }

short At89C1051::Program(unsigned char* buffer)
{
    if (!Usable() || !Begin()) {
        SetEpNumber(100);
        return -1;
    }
    const uint32_t mask = mpCfg->SelectedOptions;
    short result = 0;
    if (mask & kCode) {
        if (buffer == nullptr) {
            ShutDown();
            SetEpNumber(100);
            return -1;
        }
        ResetDevice();
        ProgramSetup();
        const unsigned short device = GetEpNumber();
        AB_ProgramLoop(buffer);
        SetEpNumber(device);
        ShutDown();
        result = mStatus != 0 ? -1 : Verify(buffer);
    }
    if (result == 0 && (mask & kLock1)) {
        ProgSecBit(1);
        result = mStatus;
    }
    if (result == 0 && (mask & kLock2)) {
        ProgSecBit(2);
        result = mStatus;
    }
    SetEpNumber(100);
    return result != 0 ? -1 : 0;
}

short At89C1051::Erase()
{
    if (!Usable() || !Begin())
        return -1;
    ResetDevice();
    EraseSetup();
    ProgByte(-1);
    cpu.delay(15);
    ShutDown();
    if (mStatus != 0)
        return -1;
    return BlankCheck() == 1 ? 1 : -1;
}
