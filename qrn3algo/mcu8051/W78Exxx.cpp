#include "W78Exxx.h"

#include "HdwTiming.h"

// ---- pin object ----------------------------------------------------------

void HDWINTERFACE_W78Exxx::_SetRst() { pHdw->SetL2_Q61(); }
void HDWINTERFACE_W78Exxx::_ResetRst() { pHdw->ResetL2_Q61(); }
void HDWINTERFACE_W78Exxx::_Set_Cel() { pHdw->SetL1_Q61(); }
void HDWINTERFACE_W78Exxx::_Reset_Cel() { pHdw->ResetL1_Q61(); }
void HDWINTERFACE_W78Exxx::_Set_Oel() { pHdw->SetL1_Q70(); }
void HDWINTERFACE_W78Exxx::_Reset_Oel() { pHdw->ResetL1_Q70(); }
void HDWINTERFACE_W78Exxx::_SetP3_0() { pHdw->SetL1_Q20(); }
void HDWINTERFACE_W78Exxx::_ResetP3_0() { pHdw->ResetL1_Q20(); }
void HDWINTERFACE_W78Exxx::_SetP3_1() { pHdw->SetL1_Q21(); }
void HDWINTERFACE_W78Exxx::_ResetP3_1() { pHdw->ResetL1_Q21(); }
void HDWINTERFACE_W78Exxx::_SetP3_2() { pHdw->SetL1_Q51(); }
void HDWINTERFACE_W78Exxx::_ResetP3_2() { pHdw->ResetL1_Q51(); }
void HDWINTERFACE_W78Exxx::_SetP3_3() { pHdw->SetL1_Q71(); }
void HDWINTERFACE_W78Exxx::_ResetP3_3() { pHdw->ResetL1_Q71(); }
void HDWINTERFACE_W78Exxx::_SetP3_6() { pHdw->SetL2_Q60(); }
void HDWINTERFACE_W78Exxx::_ResetP3_6() { pHdw->ResetL2_Q60(); }
void HDWINTERFACE_W78Exxx::_SetP3_7() { pHdw->SetL1_Q60(); }
void HDWINTERFACE_W78Exxx::_ResetP3_7() { pHdw->ResetL1_Q60(); }
void HDWINTERFACE_W78Exxx::_SetEnx1() { pHdw->SetL2_Q31(); }
void HDWINTERFACE_W78Exxx::_ResetEnx1() { pHdw->ResetL2_Q31(); }
void HDWINTERFACE_W78Exxx::_SetSlx1() { pHdw->SetL2_Q40(); }
void HDWINTERFACE_W78Exxx::_ResetSlx1() { pHdw->ResetL2_Q40(); }
void HDWINTERFACE_W78Exxx::_SetSlce() { pHdw->SetL2_Q41(); }
void HDWINTERFACE_W78Exxx::_ResetSlce() { pHdw->ResetL2_Q41(); }
void HDWINTERFACE_W78Exxx::_SetEnCnfgPins() { pHdw->SetL2_Q50(); }
void HDWINTERFACE_W78Exxx::_ResetEnCnfgPins() { pHdw->ResetL2_Q50(); }

// ---- algorithm -------------------------------------------------------------

namespace {

constexpr int kTextMain = 2260, kTextLdrom = 2261, kTextControl = 2266;
constexpr int kTextRead = 2342, kTextProgram = 2343, kTextVerify = 2346, kTextErase = 2348, kTextBlank = 2349;
constexpr uint32_t kControlAddress = 0xFFFF;
constexpr uint32_t kOptMain = 0x1, kOptLdrom = 0x2;
// Options bits 2-5 and the control-byte bits they stand for (0 = programmed).
constexpr struct {
    uint32_t option;
    uint8_t bit;
} kControlBits[] = {{0x04, 0x01}, {0x08, 0x02}, {0x10, 0x04}, {0x20, 0x80}};

} // namespace

W78Exxx::W78Exxx(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : AlgoBaseEp(hdw, devicePara, ui)
{
    if (devicePara != nullptr) {
        mpCfg = CfgRecordAs<W78Exxx_CFG_STRUCT>(devicePara->CfgStruct);
        mpHdw = hdw;
        mControlBitsPending = 1;
        mArraysPending = 1;
        mCheckIdent = 1;
    }
}

W78Exxx::~W78Exxx()
{
    if (mPowered != 0 && mpPins)
        ShutDown();
}

int W78Exxx::Init()
{
    if (mpCfg == nullptr || mpHdw == nullptr)
        return 0;
    if ((mpCfg->PinClassSelect & 0xFFFF) != 0) {
        mpPins.reset();
        return 0;
    }
    mpPins = std::make_unique<HDWAPI_W78Exxx>(mpHdw);
    return mDc.Init(mpHdw, &mpCfg->Dc) != 0 ? 1 : 0;
}

void W78Exxx::Wait(unsigned long ms) const { cpu.delay(ms); }

void W78Exxx::SetDeviceMode(const char* mode)
{
    if (mode == nullptr)
        return;
    HDWAPI_W78Exxx& p = *mpPins;
    using Line = void (HDWAPI_W78Exxx::*)();
    const Line set[] = {&HDWAPI_W78Exxx::SetP3_3, &HDWAPI_W78Exxx::SetP3_2, &HDWAPI_W78Exxx::SetP3_1,
                        &HDWAPI_W78Exxx::SetP3_0};
    const Line reset[] = {&HDWAPI_W78Exxx::ResetP3_3, &HDWAPI_W78Exxx::ResetP3_2, &HDWAPI_W78Exxx::ResetP3_1,
                          &HDWAPI_W78Exxx::ResetP3_0};
    for (int i = 0; i < 4 && mode[i] != '\0'; ++i) {
        if (mode[i] == '1')
            (p.*set[i])();
        else if (mode[i] == '0')
            (p.*reset[i])();
    }
}

void W78Exxx::SelectMemory(int n) { n == 0 ? mpPins->ResetP3_6() : mpPins->SetP3_6(); }

void W78Exxx::SetQuarz()
{
    mpPins->SetSlx1();
    mpPins->SetEnx1();
}

void W78Exxx::ResetQuarz()
{
    mpPins->ResetEnx1();
    mpPins->ResetSlx1();
}

void W78Exxx::Setup()
{
    if (mPowered != 0)
        ShutDown();
    HDWAPI_W78Exxx& p = *mpPins;
    p.LedBusyOn();
    p.ResetEndo();
    p.LoadTimerSerReg(p.CalcTimerWert(mpCfg->ExtWord1));
    p.SelectPgmImpPin(1);
    p.SetPgmImpLOW_Activ();
    p.ResetSlce();
    mDc.SetVcc(mpCfg->Voltage0);
    mDc.SetGnd_OE();
    Wait(100);
    p.SetEnCnfgPins();
    p.SetRst();
    p.SetAdress(0xC000);
    p.Set_Cel();
    p.Set_Oel();
    p.SetP3_7();
    p.SetP3_6();
    mDc.SetVcc_OE();
    SetQuarz();
    Wait(330);
    p.ResetRst();
    Wait(33);
    mPowered = 1;
}

void W78Exxx::ShutDown()
{
    if (mPowered == 0)
        return;
    HDWAPI_W78Exxx& p = *mpPins;
    SetDeviceMode("0000");
    Wait(10);
    p.ResetP3_6();
    Wait(10);
    p.SetAdress(0);
    p.ResetEndo();
    p.SetRst();
    Wait(330);
    ResetQuarz();
    mDc.ResetVcc_OE();
    p.ResetP3_7();
    p.Reset_Oel();
    p.Reset_Cel();
    p.ResetRst();
    p.ResetEnCnfgPins();
    mDc.SetVpp(5.0f);
    mDc.SetVcc(5.0f);
    mDc.ResetGnd_OE();
    p.LoadDataReg(0);
    p.SelectPgmImpPin(0);
    p.SetPgmImpHIGH_Activ();
    mPowered = 0;
    p.LedReadyOn();
}

uint8_t W78Exxx::ReadData(uint32_t adr)
{
    HDWAPI_W78Exxx& p = *mpPins;
    p.SetAdress(adr);
    p.Reset_Cel();
    ShortT.SetDelayCount(2);
    ShortT.delay();
    const auto b = static_cast<uint8_t>(p.ReadEpromData() & 0xFF);
    p.Set_Cel();
    return b;
}

unsigned char W78Exxx::CompData(uint32_t adr)
{
    HDWAPI_W78Exxx& p = *mpPins;
    p.SetAdress(adr);
    p.Reset_Cel();
    ShortT.SetDelayCount(2);
    ShortT.delay();
    const unsigned char equal = p.Busy() != 0 ? 1 : 0;
    p.Set_Cel();
    return equal;
}

short W78Exxx::ProgrImpulse()
{
    StopClock.Start();
    mpPins->StartPgmImpuls();
    mpPins->SetReadbackChannel(6);
    while (mpPins->Busy() != 0) {
        if (StopClock.End() > kPulseTimeOutMs || Cancel() != 0)
            return -1;
    }
    return 0;
}

short W78Exxx::ProgrData(uint32_t adr, uint8_t byte)
{
    HDWAPI_W78Exxx& p = *mpPins;
    p.SetAdress(adr);
    p.LoadDataReg(byte);
    p.SetEndo();
    Wait(0);
    const short r = ProgrImpulse();
    p.ResetEndo();
    return r;
}

short W78Exxx::CheckSignature()
{
    HDWAPI_W78Exxx& p = *mpPins;
    auto readOne = [&](const char* mode) {
        SetDeviceMode(mode);
        Wait(10);
        p.Reset_Cel();
        p.Reset_Oel();
        Wait(0);
        const unsigned b = p.ReadEpromData() & 0xFF;
        p.Set_Oel();
        p.Set_Cel();
        Wait(10);
        return b;
    };
    const unsigned first = readOne("1011");
    const unsigned second = readOne("1100");
    const uint32_t value = first << 8 | second;
    if (value == 0xFFFF && ErrorInfo.ErrTail == kEraseRunning)
        return 0;
    ShowDeviceID(value, 2);
    if (value != (mpCfg->DeviceId & 0xFFFF) && mCheckIdent == 1) {
        ErrorInfo.ErrExpected = mpCfg->DeviceId;
        ErrorInfo.ErrRead = value;
        ErrorInfo.ErrKind = 2;
        ErrorInfo.ErrCode = 1;
        mCheckIdent = 0;
        return -1;
    }
    return 0;
}

void W78Exxx::ShowAdr(unsigned short granularity)
{
    const auto a = static_cast<uint32_t>(GetEpAdr());
    if (granularity == 0 || (granularity == 1 && a % 16 == 0) || (granularity == 2 && a % 256 == 0))
        Q4ShowAdr(static_cast<int>(a));
}

int W78Exxx::ForceAdrAt(uint32_t adr)
{
    if ((EpSet & 0x0F) == 0 || adr < GetEpAdr())
        return 0;
    return ForceAdr(adr);
}

short W78Exxx::ArrayPass(Pass pass, bool ldrom, unsigned char* buffer)
{
    HDWAPI_W78Exxx& p = *mpPins;
    SetActionText(ldrom ? kTextLdrom : kTextMain);
    const bool compare = pass == Pass::Verify || pass == Pass::Blank;
    if (compare && ErrorInfo.ErrWord != 0 && SetNextAdr() == 0)
        return 0;
    if (pass == Pass::Program) {
        p.SetSlce();
        SetDeviceMode("0001");
    } else {
        if (compare)
            p.SetReadbackChannel(0);
        if (pass == Pass::Blank)
            p.LoadDataReg(mpCfg->BlankValue);
        SetDeviceMode("0000");
    }
    Wait(10);
    SelectMemory(ldrom ? 1 : 0);
    Wait(10);
    if (pass != Pass::Program)
        p.Reset_Oel();
    const uint32_t l0 = Ldrom0();
    for (;;) {
        if (Cancel() != 0) {
            ShowAdr(0);
            return -1;
        }
        ShowAdr(2);
        const auto device = static_cast<uint32_t>(GetEpAdr()) - (ldrom ? l0 : 0);
        const auto at = static_cast<uint32_t>(GetPufferAdr());
        bool ok = true;
        uint32_t expected = 0;
        switch (pass) {
        case Pass::Read:
            buffer[at] = ReadData(device);
            break;
        case Pass::Verify:
            expected = buffer[at];
            p.LoadDataReg(buffer[at]);
            ok = CompData(device) != 0;
            break;
        case Pass::Blank:
            expected = mpCfg->BlankValue;
            ok = CompData(device) != 0;
            break;
        case Pass::Program:
        default:
            if (ProgrData(device, buffer[at]) != 0) {
                ErrorInfo.ErrAddr = at;
                return -1;
            }
            break;
        }
        if (!ok) {
            ErrorInfo.ErrAddr = at;
            ErrorInfo.ErrExpected = expected;
            ErrorInfo.ErrRead = ReadData(device);
            ErrorInfo.ErrKind = 0;
            ErrorInfo.ErrCode = 1;
            ShowAdr(0);
            return -1;
        }
        if (!ldrom && at >= MainEnd()) {
            ShowAdr(0);
            break;
        }
        if (SetNextAdr() == 0)
            break;
    }
    if (pass == Pass::Program)
        p.ResetSlce();
    else
        p.Set_Oel();
    return 0;
}

uint8_t W78Exxx::ReadControl()
{
    HDWAPI_W78Exxx& p = *mpPins;
    SetDeviceMode("0000");
    Wait(10);
    p.SetP3_6();
    Wait(10);
    p.Reset_Oel();
    const uint8_t b = ReadData(kControlAddress);
    p.Set_Oel();
    return b;
}

void W78Exxx::GetControlBits() { mControlByte = ReadControl(); }

void W78Exxx::SetControlOptions()
{
    for (const auto& c : kControlBits) {
        if ((mControlByte & c.bit) == 0)
            mpCfg->OptSelected |= c.option;
        else
            mpCfg->OptSelected &= ~c.option;
    }
}

uint8_t W78Exxx::Target() const
{
    uint8_t t = 0xFF;
    for (const auto& c : kControlBits)
        if (mpCfg->OptSelected & c.option)
            t = static_cast<uint8_t>(t & ~c.bit);
    return t;
}

short W78Exxx::WriteControl(uint8_t value)
{
    HDWAPI_W78Exxx& p = *mpPins;
    p.SetSlce();
    SetDeviceMode("0001");
    Wait(10);
    p.SetP3_6();
    Wait(10);
    const short r = ProgrData(kControlAddress, value);
    p.ResetSlce();
    return r;
}

short W78Exxx::ProgrControlBits()
{
    const uint8_t t = Target();
    if (t == mControlByte)
        return 0;
    SetActionText(kTextControl);
    auto mismatch = [this](uint8_t expected, uint8_t read) {
        ErrorInfo.ErrExpected = expected;
        ErrorInfo.ErrRead = read;
        ErrorInfo.ErrKind = 10;
        ErrorInfo.ErrCode = kControlMismatch;
        return short{-1};
    };
    const auto unlocked = static_cast<uint8_t>(t | 1);
    if (WriteControl(unlocked) != 0)
        return -1;
    if (const uint8_t b = ReadControl(); b != unlocked)
        return mismatch(unlocked, b);
    if (t & 1)
        return 0;
    if (WriteControl(t) != 0)
        return -1;
    if (const uint8_t b = ReadControl(); b != 0xFF)
        return mismatch(0xFF, b);
    return 0;
}

short W78Exxx::VerifyControlBits()
{
    SetActionText(kTextControl);
    const uint8_t t = Target();
    if (t == mControlByte)
        return 0;
    ErrorInfo.ErrExpected = t;
    ErrorInfo.ErrRead = mControlByte;
    ErrorInfo.ErrKind = 10;
    ErrorInfo.ErrCode = kControlMismatch;
    return -1;
}

short W78Exxx::BCheckControlBits()
{
    SetActionText(kTextControl);
    if (mControlByte == 0xFF)
        return 0;
    ErrorInfo.ErrExpected = 0xFF;
    ErrorInfo.ErrRead = mControlByte;
    ErrorInfo.ErrKind = 10;
    ErrorInfo.ErrCode = kControlMismatch;
    return -1;
}

void W78Exxx::EraseDevice()
{
    SetDeviceMode("0110");
    Wait(10);
    mpPins->SetP3_6();
    Wait(10);
    mpPins->Reset_Cel();
    Wait(1500);
    mpPins->Set_Cel();
    Wait(10);
}

void W78Exxx::Begin(int text)
{
    SetActionText(text);
    // Each action walks the device from its start, also on an object that ran one before.
    InitFIRST();
    mDc.ConfigVxx();
    Setup();
}

short W78Exxx::End(short result)
{
    ShutDown();
    if (result == 0)
        FinishEpAction();
    return result;
}

short W78Exxx::Read(unsigned char* buffer)
{
    if (!mpPins || mpCfg == nullptr || buffer == nullptr)
        return -1;
    Begin(kTextRead);
    short r = CheckSignature();
    if (r == 0) {
        GetControlBits();
        SetControlOptions();
        ErrorInfo.ErrKind = 0;
        ErrorInfo.ErrCode = 0;
        if (ErrorInfo.ErrWord == 0)
            SetNextAdr();
        ForceAdrAt(mpCfg->MainStart);
        r = ArrayPass(Pass::Read, false, buffer);
        if (r == 0 && HasLdrom()) {
            ForceAdrAt(Ldrom0() + mpCfg->ExtraStart);
            r = ArrayPass(Pass::Read, true, buffer);
        }
    }
    return End(r) == 0 ? 0 : -1;
}

short W78Exxx::Verify(unsigned char* buffer)
{
    if (!mpPins || mpCfg == nullptr || buffer == nullptr)
        return -1;
    Begin(kTextVerify);
    const unsigned short device = GetEpNumber();
    short r = CheckSignature();
    if (r == 0) {
        ErrorInfo.ErrKind = 0;
        ErrorInfo.ErrCode = 0;
        if (ErrorInfo.ErrWord == 0)
            SetNextAdr();
        if ((mpCfg->OptSelected & kOptMain) && ForceAdrAt(mpCfg->MainStart) >= 0 && GetPufferAdr() <= MainEnd())
            r = ArrayPass(Pass::Verify, false, buffer);
        if (r == 0 && (mpCfg->OptSelected & kOptLdrom)) {
            ForceAdrAt(Ldrom0() + mpCfg->ExtraStart);
            if (GetPufferAdr() <= mpCfg->LastAddr)
                r = ArrayPass(Pass::Verify, true, buffer);
        }
        if (r == 0 && mControlBitsPending != 0) {
            SetEpNumber(device);
            GetControlBits();
            r = VerifyControlBits();
            mControlBitsPending = 0;
        }
    }
    return End(r) == 0 ? 0 : -1;
}

short W78Exxx::Program(unsigned char* buffer)
{
    if (!mpPins || mpCfg == nullptr || buffer == nullptr)
        return -1;
    Begin(kTextProgram);
    // Every Program writes and verifies the arrays it is asked for.
    mArraysPending = 1;
    const unsigned short device = GetEpNumber();
    short r = CheckSignature();
    if (r == 0) {
        GetControlBits();
        ErrorInfo.ErrKind = 0;
        ErrorInfo.ErrCode = 0;
        auto arrays = [&](Pass pass) {
            short s = 0;
            SetNextAdr();
            if (ErrorInfo.ErrWord != 0)
                ForceAdrAt(ErrorInfo.ErrAddr);
            if ((mpCfg->OptSelected & kOptMain) && (ForceAdrAt(mpCfg->MainStart), GetPufferAdr() <= MainEnd())) {
                s = ArrayPass(pass, false, buffer);
                if (s == 0)
                    ErrorInfo.ErrWord = 0;
            }
            if (s == 0 && (mpCfg->OptSelected & kOptLdrom)) {
                ForceAdrAt(Ldrom0() + mpCfg->ExtraStart);
                if (GetPufferAdr() <= mpCfg->LastAddr) {
                    s = ArrayPass(pass, true, buffer);
                    if (s == 0)
                        ErrorInfo.ErrWord = 0;
                }
            }
            return s;
        };
        if (mArraysPending != 0) {
            r = arrays(Pass::Program);
            if (r == 0) {
                SetActionText(kTextVerify);
                Setup();
                SetEpNumber(device);
                r = arrays(Pass::Verify);
            }
            mArraysPending = 0;
        }
        if (r == 0) {
            SetActionText(kTextProgram);
            r = ProgrControlBits();
        }
    }
    return End(r) == 0 ? 0 : -1;
}

short W78Exxx::BlankCheck()
{
    if (!mpPins || mpCfg == nullptr)
        return -1;
    Begin(kTextBlank);
    const unsigned short device = GetEpNumber();
    short r = CheckSignature();
    if (r == 0) {
        GetControlBits();
        ErrorInfo.ErrKind = 0;
        ErrorInfo.ErrCode = 0;
        if (ErrorInfo.ErrWord == 0)
            SetNextAdr();
        ForceAdrAt(mpCfg->MainStart);
        if (GetPufferAdr() <= MainEnd())
            r = ArrayPass(Pass::Blank, false, nullptr);
        if (r == 0 && HasLdrom()) {
            ForceAdrAt(Ldrom0());
            if (GetPufferAdr() <= mpCfg->LastAddr)
                r = ArrayPass(Pass::Blank, true, nullptr);
        }
        if (r == 0 && mControlBitsPending != 0) {
            SetEpNumber(device);
            r = BCheckControlBits();
            mControlBitsPending = 0;
        }
    }
    return End(r) == 0 ? 1 : -1;
}

short W78Exxx::Erase()
{
    if (!mpPins || mpCfg == nullptr)
        return -1;
    SetActionText(kTextErase);
    // Each action walks the device from its start, also on an object that ran one before.
    InitFIRST();
    mDc.ConfigVxx();
    const unsigned short device = GetEpNumber();
    ErrorInfo.ErrTail = kEraseRunning;
    Setup();
    short r = CheckSignature();
    if (r == 0) {
        EraseDevice();
        SetActionText(kTextBlank);
        Setup();
        SetNextAdr();
        ForceAdrAt(mpCfg->MainStart);
        r = ArrayPass(Pass::Blank, false, nullptr);
        if (r == 0 && ForceAdrAt(Ldrom0()) != 0)
            r = ArrayPass(Pass::Blank, true, nullptr);
        if (r == 0) {
            SetEpNumber(device);
            GetControlBits();
            r = BCheckControlBits();
        }
    }
    ShutDown();
    // The marker lets only this erase's own checks accept an empty signature.
    ErrorInfo.ErrTail = 0;
    return r == 0 ? 1 : -1;
}
