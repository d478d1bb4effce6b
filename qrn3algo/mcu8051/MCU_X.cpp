#include "MCU_X.h"

#include "HdwTiming.h"
#include "McuXPins.h"

namespace {

constexpr unsigned long kCurrent = 0xFFFFFFFFu;
constexpr int kMsgVerifyVcc = 2386;
constexpr int kMsgEncTable = 2237;
constexpr int kTextProgram = 2343, kTextVerify = 2346, kTextBlank = 2349;

// Mode-word bits from the top and the pin each drives.
struct ModePin {
    uint16_t bit;
    void (HDWAPI::*set)();
    void (HDWAPI::*reset)();
};
constexpr ModePin kModePins[] = {
    {0x8000, &HDWAPI::SetP3_7, &HDWAPI::ResetP3_7}, {0x4000, &HDWAPI::SetP3_6, &HDWAPI::ResetP3_6},
    {0x2000, &HDWAPI::SetP3_5, &HDWAPI::ResetP3_5}, {0x1000, &HDWAPI::SetP3_4, &HDWAPI::ResetP3_4},
    {0x0800, &HDWAPI::SetP3_3, &HDWAPI::ResetP3_3}, {0x0200, &HDWAPI::SetP3_1, &HDWAPI::ResetP3_1},
    {0x0100, &HDWAPI::SetP3_0, &HDWAPI::ResetP3_0}, {0x0080, &HDWAPI::SetP2_7, &HDWAPI::ResetP2_7},
    {0x0040, &HDWAPI::SetP2_6, &HDWAPI::ResetP2_6},
};

} // namespace

// ---- MCU_X -------------------------------------------------------------------

MCU_X::MCU_X(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : AlgoBaseEp(hdw, devicePara, ui) {}

MCU_X::~MCU_X()
{
    if (mPowered != 0 && mpPins)
        ShutDown();
}

void MCU_X::Wait(unsigned long ms) { cpu.delay(ms); }

void MCU_X::ShortWait(unsigned long count)
{
    ShortT.SetDelayCount(count);
    ShortT.delay();
}

bool MCU_X::WaitChannel(unsigned char channel, bool level)
{
    StopClock.Start();
    mpPins->SetReadbackChannel(channel);
    while ((mpPins->Busy() != 0) != level) {
        if (StopClock.End() > static_cast<uint64_t>(kPulseTimeOutMs) || Cancel() != 0)
            return false;
    }
    return true;
}

void MCU_X::ProgrImpulse()
{
    mpPins->StartPgmImpuls();
    if (!WaitChannel(6, false))
        mStatus = -1;
}

void MCU_X::Setup(float vcc, float vpp)
{
    if (mPowered != 0)
        ShutDown();
    mpPins->LedBusyOn();
    mDc.ConfigVxx();
    if (vcc != 0.0f)
        mDc.SetVcc(vcc);
    if (vpp != 0.0f)
        mDc.SetVpp(vpp);
    mDc.SetGnd_OE();
    Wait(100);
    PowerOn();
    mPowered = 1;
}

void MCU_X::ShutDown()
{
    if (mPowered == 0)
        return;
    PowerOff();
    mDc.SetVpp(5.0f);
    mDc.SetVcc(5.0f);
    mDc.ResetGnd_OE();
    mPowered = 0;
    Wait(40);
    mpPins->LedReadyOn();
}

void MCU_X::SetDeviceMode(uint16_t mode)
{
    HDWAPI& p = *mpPins;
    for (const ModePin& m : kModePins) {
        if ((mModePinMask & m.bit) == 0)
            continue;
        (mode & m.bit) != 0 ? (p.*m.set)() : (p.*m.reset)();
    }
}

// ---- MCU_XX ------------------------------------------------------------------

MCU_XX::MCU_XX(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : MCU_X(hdw, devicePara, ui)
{
    if (devicePara != nullptr) {
        mpCfg = CfgRecordAs<XX_Q3CFG_STRUCT>(devicePara->CfgStruct);
        mpHdw = hdw;
    }
}

MCU_XX::~MCU_XX()
{
    if (mPowered != 0 && mpPins)
        ShutDown();
    mpPins.reset();
}

int MCU_XX::Init()
{
    mpPins.reset();
    if (mpCfg == nullptr || mpHdw == nullptr)
        return 0;
    switch (mpCfg->PinClassSelect & 0xFFFF) {
    case 1:
        mpPins = std::make_unique<HDWAPI_AT89C51RC>(mpHdw);
        break;
    case 2:
        mpPins = std::make_unique<HDWAPI_GMS97C2051>(mpHdw);
        break;
    case 3:
        mpPins = std::make_unique<HDWAPI_P89C5xB>(mpHdw);
        break;
    case 4:
        mpPins = std::make_unique<HDWAPI_DS89C420>(mpHdw);
        break;
    case 5:
        mpPins = std::make_unique<HDWAPI_IS89C51>(mpHdw);
        break;
    default:
        return 0;
    }
    if (mDc.Init(mpHdw, &mpCfg->Dc) != 0)
        return 1;
    mpPins.reset();
    return 0;
}

bool MCU_XX::StartAction(bool clearContinue)
{
    if (!mpPins)
        return false;
    if (clearContinue)
        ErrorInfo.ErrWord = 0;
    BeginAction();
    Setup(VccVoltage(), VppVoltage());
    CheckSignature();
    return true;
}

void MCU_XX::BeginAction()
{
    mStatus = 0;
    // Each action walks the device from its start and runs its steps again, also on an
    // object that ran one before; only a continue after a failure resumes.
    if (!ContinueFlag()) {
        InitFIRST();
        mMemoryPending = 1;
        mEncrPending = 1;
        mConfigPending = 1;
        mVccPass = 0;
    }
}

short MCU_XX::EndAction(short good)
{
    ShutDown();
    if (mStatus != 0)
        return -1;
    FinishEpAction();
    return good;
}

bool MCU_XX::BufferByte(const unsigned char* buffer, uint32_t offset, uint8_t& value)
{
    const int32_t size = pUiData != nullptr ? pUiData->BufSize : 0;
    if (buffer == nullptr || size <= 0 || offset >= static_cast<uint32_t>(size)) {
        mStatus = -1;
        return false;
    }
    value = buffer[offset];
    return true;
}

void MCU_XX::ReadLoop(unsigned char* buffer)
{
    ReadSetup();
    Walk([&](uint32_t address, uint32_t offset) {
        uint8_t unused = 0;
        if (BufferByte(buffer, offset, unused))
            buffer[offset] = ReadDataByte(address);
    });
}

void MCU_XX::CompareLoop(unsigned char* buffer)
{
    HDWAPI& p = *mpPins;
    p.SetReadbackChannel(0);
    ReadSetup();
    // Without a buffer every byte is compared with the blank value, loaded once.
    if (buffer == nullptr)
        p.LoadDataReg(mpCfg->BlankValue);
    Walk([&](uint32_t address, uint32_t offset) {
        uint8_t expected = static_cast<uint8_t>(mpCfg->BlankValue);
        if (buffer != nullptr && !BufferByte(buffer, offset, expected))
            return;
        uint16_t actual = 0;
        if (!CompareAt(address, buffer != nullptr, expected, actual)) {
            ErrorInfo.ErrAddr = address;
            ErrorInfo.ErrExpected = buffer != nullptr ? expected : mpCfg->BlankValue;
            ErrorInfo.ErrRead = actual;
            ErrorInfo.ErrCode = 1;
            ShowAdr(0, kCurrent, 0);
            mStatus = -1;
        }
    });
}

bool MCU_XX::CompareAt(uint32_t address, bool load, uint8_t expected, uint16_t& actual)
{
    HDWAPI& p = *mpPins;
    SetAddress(address);
    if (load)
        p.LoadDataReg(expected);
    p.Reset_Oel();
    ShortWait(14);
    const bool equal = p.DataIsEqual() != 0;
    if (!equal)
        actual = p.ReadEpromData();
    p.Set_Oel();
    return equal;
}

void MCU_XX::VerifyLoop(unsigned char* buffer)
{
    if (buffer == nullptr) {
        mStatus = -1;
        return;
    }
    CompareLoop(buffer);
}

void MCU_XX::BCheckLoop() { CompareLoop(nullptr); }

void MCU_XX::ProgrSetup() { mpPins->LoadTimerSerReg(mpPins->CalcTimerWert(PulseWidth())); }

void MCU_XX::ProgramLoop(unsigned char* buffer)
{
    ProgrSetup();
    Walk([&](uint32_t address, uint32_t offset) {
        uint8_t value = 0;
        if (!BufferByte(buffer, offset, value))
            return;
        WriteDataByte(address, value);
        if (mStatus != 0) {
            ErrorInfo.ErrAddr = address;
            ShowAdr(0, kCurrent, 0);
        }
    });
}

short MCU_XX::Read(unsigned char* buffer)
{
    if (!StartAction(false))
        return -1;
    if (mStatus == 0)
        ReadConfigBits();
    if (mStatus == 0)
        ReadLoop(buffer);
    if (mStatus == 0)
        UpdateOptions();
    return EndAction(0);
}

void MCU_XX::ExtraVerifyPasses(unsigned char* buffer, unsigned short device)
{
    for (const float vcc : {VerifyVcc2(), VerifyVcc3()}) {
        if (mStatus != 0 || vcc == 0.0f)
            continue;
        SetEpNumber(device);
        Q4ShowMessage(kMsgVerifyVcc, vcc);
        MarginSetup(vcc);
        VerifyLoop(buffer);
    }
}

void MCU_XX::ReadSignatureAt(uint32_t third)
{
    mSignature = static_cast<uint32_t>(ReadDataByte(0x30)) << 16 | static_cast<uint32_t>(ReadDataByte(0x31)) << 8 |
                 ReadDataByte(third);
    ShowDeviceID(mSignature, 3);
    if (mCheckIdent != 0 && (mSignature & 0xFFFF00) != mpCfg->DeviceId) {
        ErrorInfo.ErrExpected = mpCfg->DeviceId >> 8;
        ErrorInfo.ErrRead = mSignature >> 8;
        ErrorInfo.ErrKind = 2;
        ErrorInfo.ErrCode = 1;
        mStatus = -1;
    }
}

void MCU_XX::ControlByteDiffers(uint8_t expected, uint8_t read)
{
    ReportControlByte(ErrorInfo, mpCfg->LastAddr + 1, expected, read);
    mStatus = -1;
}

void MCU_XX::SetVppHigh()
{
    if (mHighVpp == 0)
        return;
    mDc.SetVpp(12.0f);
    Wait(40);
}

void MCU_XX::SetVppLow()
{
    if (mHighVpp == 0)
        return;
    mDc.SetVpp(VppVoltage());
    Wait(100);
}

int MCU_XX::SelectedLockLevel(uint32_t options)
{
    return (options & kOptLock3) ? 3 : (options & kOptLock2) ? 2 : (options & kOptLock1) ? 1 : 0;
}

void MCU_XX::MarginSetup(float vcc)
{
    mMarginVcc = vcc;
    Setup(vcc, VppVoltage());
    mMarginVcc = 0.0f;
}

short MCU_XX::Verify(unsigned char* buffer)
{
    if (!StartAction(false))
        return -1;
    const unsigned short device = GetEpNumber();
    if (mStatus == 0)
        ReadConfigBits();
    if (mStatus == 0 && mMemoryPending != 0 && (Options() & kOptCode) != 0) {
        const float passVcc[] = {0.0f, VerifyVcc2(), VerifyVcc3()};
        while (mStatus == 0 && mVccPass < 3) {
            const float vcc = passVcc[mVccPass];
            if (mVccPass != 0 && vcc == 0.0f) {
                ++mVccPass;
                continue;
            }
            if (mVccPass != 0) {
                SetEpNumber(device);
                Q4ShowMessage(kMsgVerifyVcc, vcc);
                MarginSetup(vcc);
            }
            VerifyLoop(buffer);
            if (mStatus == 0 && !ContinueFlag()) {
                ++mVccPass;
                SetEpNumber(device);
            }
            if (ContinueFlag())
                break;
        }
        mMemoryPending = 0;
    }
    if (mStatus == 0 && mConfigPending != 0) {
        SetEpNumber(device);
        VerifyConfigBits();
        mConfigPending = 0;
    }
    return EndAction(0);
}

short MCU_XX::BlankCheck()
{
    if (!StartAction(false))
        return -1;
    const unsigned short device = GetEpNumber();
    if (mStatus == 0)
        ReadConfigBits();
    if (mStatus == 0 && mMemoryPending != 0) {
        if (mVccPass == 0) {
            Setup(VccVoltage(), VppVoltage());
            BCheckLoop();
            if (mStatus == 0 && !ContinueFlag()) {
                ++mVccPass;
                SetEpNumber(device);
            }
        }
        mMemoryPending = 0;
    }
    if (mStatus == 0 && mConfigPending != 0) {
        SetEpNumber(device);
        Setup(VccVoltage(), VppVoltage());
        BCheckConfigBits();
        mConfigPending = 0;
    }
    return EndAction(1);
}

short MCU_XX::Program(unsigned char* buffer)
{
    if (!StartAction(true))
        return -1;
    const unsigned short device = GetEpNumber();
    if (mStatus == 0)
        ReadConfigBits();
    if (mStatus == 0 && mMemoryPending != 0 && (Options() & kOptCode) != 0) {
        ProgramLoop(buffer);
        if (mStatus == 0) {
            SetActionText(kTextVerify);
            SetEpNumber(device);
            Setup(VccVoltage(), VppVoltage());
            VerifyLoop(buffer);
        }
        ExtraVerifyPasses(buffer, device);
        mDc.SetVcc(VccVoltage());
        Wait(10);
        mMemoryPending = 0;
    }
    if (mStatus == 0 && mEncrPending != 0 && (Options() & kOptEncTable) != 0) {
        SetActionText(kTextProgram);
        Q4ShowMessage(kMsgEncTable);
        Setup(VccVoltage(), VppVoltage());
        ProgrEncrTable(buffer);
        mEncrPending = 0;
    }
    if (mStatus == 0 && mConfigPending != 0) {
        ProgrConfigBits();
        if (mStatus == 0) {
            Setup(VccVoltage(), VppVoltage());
            ReadConfigBits();
        }
        if (mStatus == 0)
            VerifyConfigBits();
        mConfigPending = 0;
    }
    return EndAction(0);
}

short MCU_XX::Erase()
{
    if (!StartAction(true))
        return -1;
    if (mStatus == 0)
        EraseChip();
    ShutDown();
    if (mStatus != 0)
        return -1;
    SetActionText(kTextBlank);
    if (BlankCheck() != 1)
        return -1;
    return 0;
}
