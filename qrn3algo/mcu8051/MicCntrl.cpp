#include "MicCntrl.h"

#include "AlgoAddressManager.h"
#include "HdwTiming.h"

namespace {

constexpr unsigned long kCurrent = 0xFFFFFFFFu;
constexpr unsigned long kVcp1Vcc = 0x200; // pin 40
constexpr unsigned long kVcp2Vpp = 0x10;  // pin 31
constexpr unsigned short kGnd = 0x800;    // pin 20
constexpr uint16_t kWatchdogAddress = 0xFC;

// Mode strings (P2.6 P2.7 P3.3 P3.6 P3.7).
constexpr const char* kIdle = "00000";
constexpr const char* kProgram = "01111";
constexpr const char* kRead = "01011";
constexpr const char* kEncTable = "01101";
constexpr const char* kLockRead = "00001";
constexpr const char* kWatchdog = "01100";
constexpr const char* kLockModes[] = {"11111", "11100", "10110"};
constexpr uint8_t kLockReadBits[] = {0x80, 0x40, 0x08};
constexpr uint32_t kLockAreas[] = {kMicLock1, kMicLock2, kMicLock3};

uint16_t Low16(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }

} // namespace

MicCntrl::MicCntrl(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : AlgoBaseEp(hdw, devicePara, ui)
{
    if (devicePara != nullptr) {
        mpHdw = hdw;
        mpCfg = CfgRecordAs<MicCntrl_CFG_STRUCT>(devicePara->CfgStruct);
        mTableFailed = 0;
        mPostPulseWait = 200.0f;
        mEncTableSize = 32;
    }
}

int MicCntrl::Config() { return 1; }

unsigned short MicCntrl::GetEpNumber() { return mTableFailed != 0 ? 0 : AlgoBaseEp::GetEpNumber(); }

void MicCntrl::ZeroWait() { cpu.delay(0); }

void MicCntrl::SetBitMask(const char* mode)
{
    if (mode == nullptr || mpHdw == nullptr)
        return;
    Hdw& h = *mpHdw;
    for (int i = 0; i < 5; ++i) {
        const char c = mode[i];
        if (c != '0' && c != '1') {
            if (c == 'X')
                continue;
            return; // stops here; in the last position it only leaves P3.7
        }
        const bool set = c == '1';
        switch (i) {
        case 0:
            set ? h.SetP2_6() : h.ResetP2_6();
            break;
        case 1:
            set ? h.SetP2_7() : h.ResetP2_7();
            break;
        case 2:
            set ? h.SetP3_3() : h.ResetP3_3();
            break;
        case 3:
            set ? h.SetP3_6() : h.ResetP3_6();
            break;
        default:
            set ? h.SetP3_7() : h.ResetP3_7();
            break;
        }
    }
}

void MicCntrl::QuarzOn()
{
    Hdw& h = *mpHdw;
    const uint32_t mode = mpCfg->FeatureCode;
    const uint32_t out = mode & 0xF000;
    switch (mode & 0xF) {
    case 1:
        h.ResetEnx2();
        h.SetSlx1();
        h.SetXtal1();
        h.SetEnx1();
        if (out == 0x2000) {
            h.ResetXtal2();
            h.SetEnx2();
        }
        break;
    case 2:
        h.ResetEnx1();
        h.SetSlx2();
        h.SetXtal2();
        h.SetEnx2();
        if (out == 0x1000) {
            h.ResetXtal1();
            h.SetEnx1();
        }
        break;
    default:
        h.ResetXtal1();
        h.ResetXtal2();
        h.ResetSlx1();
        h.ResetSlx2();
        if (out == 0x1000) {
            h.ResetEnx2();
            h.SetEnx1();
        } else if (out == 0x2000) {
            h.ResetEnx1();
            h.SetEnx2();
        } else {
            h.ResetEnx1();
            h.ResetEnx2();
        }
        break;
    }
}

void MicCntrl::QuarzOff()
{
    mpHdw->ResetEnx2();
    mpHdw->ResetEnx1();
    mpHdw->ResetSlx2();
    mpHdw->ResetSlx1();
}

void MicCntrl::ProgramSetup()
{
    Hdw& h = *mpHdw;
    h.LedBusyOn();
    h.LoadTimerSerReg(Low16(h.CalcTimerWert(mpCfg->PulseTime)));
    h.ConfigVcp1DriverReg(kVcp1Vcc);
    h.SetVcp1(mpCfg->Voltage3);
    cpu.delay(10);
    h.ConfigVcp2DriverReg(kVcp2Vpp);
    h.SetVcp2(mpCfg->Voltage2);
    cpu.delay(10);
    h.SetGnd_OE();
    h.SetAdress(0);
    SetBitMask(kIdle);
    h.SelectPgmImpPin(1);
    h.SetPgmImpLOW_Activ();
    h.SetLvpp();
    h.SetEnLvpp();
    QuarzOn();
    h.SetVcp1_OE();
    cpu.delay(10);
    SetBitMask(kProgram);
    h.SetVcp2_OE();
    h.ResetEnLvpp();
    cpu.delay(200);
    h.SetEndo();
}

void MicCntrl::ToIdle()
{
    Hdw& h = *mpHdw;
    h.ResetVcp2_OE();
    h.ResetEndo();
    h.SetAdress(0);
    SetBitMask(kIdle);
    h.ResetVcp1_OE();
    h.ResetEnLvpp();
    QuarzOff();
}

void MicCntrl::AfterProgramSetup()
{
    Hdw& h = *mpHdw;
    ToIdle();
    h.SetVcp2(mpCfg->Voltage0);
    cpu.delay(10);
    h.SetVcp1(mpCfg->Voltage0);
    cpu.delay(200);
    h.LedReadyOn();
}

void MicCntrl::ReadSetup()
{
    Hdw& h = *mpHdw;
    h.ResetVcp2_OE();
    h.ConfigVcp1DriverReg(kVcp1Vcc);
    h.SetVcp1(mpCfg->Voltage0);
    cpu.delay(10);
    h.LedBusyOn();
    h.ResetEndo();
    h.SetGnd_OE();
    h.SetAdress(0);
    SetBitMask(kIdle);
    h.SetLvpp();
    h.SetEnLvpp();
    h.SelectPgmImpPin(1);
    h.SetPgmImpLOW_Activ();
    QuarzOn();
    h.SetVcp1_OE();
    cpu.delay(10);
    SetBitMask(kRead);
    h.ResetP3_3();
    cpu.delay(200);
}

void MicCntrl::AfterReadSetup()
{
    ToIdle();
    mpHdw->LedReadyOn();
}

short MicCntrl::AB_ReadLoop(unsigned char* buffer, Hdw* hdw)
{
    while (SetNextAdr() != 0) {
        const unsigned long offset = GetPufferAdr();
        hdw->SetAdress(GetEpAdr());
        hdw->ResetP2_7();
        ZeroWait();
        const auto value = static_cast<unsigned char>(hdw->ReadEpromData());
        hdw->SetP2_7();
        buffer[offset] = value;
        ZeroWait();
        if (Cancel() != 0) {
            ShowAdr(0, kCurrent, 0);
            return -1;
        }
        ShowAdr(1, kCurrent, 0);
    }
    return 0;
}

short MicCntrl::AB_VerifyLoop(unsigned char* buffer, Hdw* hdw)
{
    while (SetNextAdr() != 0) {
        const unsigned long offset = GetPufferAdr();
        const unsigned long address = GetEpAdr();
        hdw->SetAdress(address);
        hdw->ResetP2_7();
        ZeroWait();
        hdw->LoadDataReg(buffer[offset]);
        if (hdw->DataIsEqual() == 0) {
            RecordCompareError(static_cast<uint32_t>(address), buffer[offset], hdw->ReadEpromData());
            hdw->SetP2_7();
            ShowAdr(0, kCurrent, 0);
            return -1;
        }
        hdw->SetP2_7();
        ZeroWait();
        if (Cancel() != 0) {
            ShowAdr(0, kCurrent, 0);
            return -1;
        }
        ShowAdr(1, kCurrent, 0);
    }
    return 0;
}

short MicCntrl::AB_BlankCheckLoop(Hdw* hdw)
{
    while (SetNextAdr() != 0) {
        const unsigned long address = GetEpAdr();
        hdw->SetAdress(address);
        hdw->ResetP2_7();
        ZeroWait();
        if (hdw->DataIsEqual() == 0) {
            RecordCompareError(static_cast<uint32_t>(address), mpCfg->BlankValue, hdw->ReadEpromData());
            hdw->SetP2_7();
            ShowAdr(0, kCurrent, 0);
            return 0;
        }
        hdw->SetP2_7();
        if (Cancel() != 0) {
            // A cancelled check has not shown the device blank.
            ShowAdr(0, kCurrent, 0);
            return kBlankCancelled;
        }
        ShowAdr(1, kCurrent, 0);
        ZeroWait();
    }
    return 1;
}

bool MicCntrl::PulseTrain()
{
    const uint16_t count = Low16(mpCfg->PulseCount);
    for (uint16_t i = 0; i < count; ++i) {
        ZeroWait();
        mpHdw->StartPgmImpuls();
        if (!WaitPulseEnd(mpHdw)) {
            ShowAdr(0, kCurrent, 0);
            return false;
        }
        ZeroWait();
    }
    cpu.delay(static_cast<unsigned long>(mPostPulseWait));
    return true;
}

short MicCntrl::ProgByte(short mode)
{
    Hdw& h = *mpHdw;
    h.SetReadbackChannel(6);
    if (mode != -2 && !PulseTrain())
        return -1;
    if (mode != 0 && mode != -2)
        return 0;
    h.ResetEndo();
    h.SetEnLvpp();
    h.ResetVcp2_OE();
    if (!ByteReadsBack())
        return -1;
    h.SetEndo();
    h.SetVcp2_OE();
    h.ResetEnLvpp();
    return 0;
}

bool MicCntrl::ByteReadsBack()
{
    Hdw& h = *mpHdw;
    ZeroWait();
    h.ResetP2_7();
    h.ResetP3_3();
    ZeroWait();
    const bool equal = h.DataIsEqual() != 0;
    h.SetP2_7();
    h.SetP3_3();
    if (!equal)
        ShowAdr(0, kCurrent, 0);
    return equal;
}

short MicCntrl::ProgramLoop(unsigned char* buffer)
{
    unsigned short data = 0;
    while (SetNextAdr() != 0) {
        const unsigned long address = GetEpAdr();
        if (buffer != nullptr)
            data = buffer[GetPufferAdr()];
        mpHdw->SetAdress(address);
        mpHdw->LoadDataReg(data);
        ZeroWait();
        const short r = ProgByte(data == mpCfg->BlankValue ? -2 : 0);
        ZeroWait();
        if (Cancel() != 0 || r != 0) {
            ShowAdr(0, kCurrent, 0);
            return -1;
        }
        ShowAdr(1, kCurrent, 0);
    }
    return 0;
}

bool MicCntrl::TableFitsBuffer() const
{
    const int32_t size = pUiData != nullptr ? pUiData->BufSize : 0;
    const uint64_t end = static_cast<uint64_t>(mpCfg->LastAddr) + 1 + static_cast<uint64_t>(mEncTableSize);
    return size > 0 && end <= static_cast<uint64_t>(size);
}

short MicCntrl::ProgEncryTab(unsigned char* buffer)
{
    if (buffer != nullptr && !TableFitsBuffer()) {
        // The table lies behind the code memory; a buffer that stops short of it has none.
        Q4ShowMessage(kMsgBufferOutsideRange);
        ReportFailedStep(ErrorInfo, kMsgBufferOutsideRange);
        mTableFailed = 1;
        return -1;
    }
    const uint32_t pulses = mpCfg->PulseCount;
    ProgramSetup();
    mpCfg->PulseCount = mLockPulseCount;
    SetBitMask(kEncTable);
    unsigned short data = 0;
    for (int i = 0; i < mEncTableSize; ++i) {
        if (buffer != nullptr)
            data = buffer[mpCfg->LastAddr + 1 + static_cast<uint32_t>(i)];
        mpHdw->SetAdress(static_cast<unsigned long>(i));
        mpHdw->LoadDataReg(data);
        ZeroWait();
        const short r = ProgByte(-1);
        ZeroWait();
        ShowAdr(1, kCurrent, 0);
        if (Cancel() != 0 || r != 0) {
            ShowAdr(0, kCurrent, 0);
            mTableFailed = 1;
            AfterProgramSetup();
            mpCfg->PulseCount = pulses;
            return -1;
        }
    }
    AfterProgramSetup();
    mpCfg->PulseCount = pulses;
    return 0;
}

short MicCntrl::ProgSecBit(short n)
{
    if (n < 1 || n > 3) {
        AfterProgramSetup();
        return -1;
    }
    const uint32_t pulses = mpCfg->PulseCount;
    ProgramSetupLB();
    mpCfg->PulseCount = mLockPulseCount;
    SetBitMask(kLockModes[n - 1]);
    const short r = ProgByte(-1);
    AfterProgramSetup();
    mpCfg->PulseCount = pulses;
    return r;
}

uint8_t MicCntrl::ReadLockByte()
{
    SetBitMask(kLockRead);
    mpHdw->ResetP2_7();
    ZeroWait();
    const auto b = static_cast<uint8_t>(mpHdw->ReadEpromData());
    mpHdw->SetP2_7();
    return b;
}

void MicCntrl::ReadLockBits()
{
    const uint8_t b = ReadLockByte();
    for (int i = 0; i < 3; ++i) {
        if ((mpCfg->AvailOptions & kLockAreas[i]) == 0)
            continue;
        if ((b & kLockReadBits[i]) == 0)
            mpCfg->SelectedOptions |= kLockAreas[i];
        else
            mpCfg->SelectedOptions &= ~kLockAreas[i];
    }
}

short MicCntrl::BCheckLockBits()
{
    const uint8_t b = ReadLockByte();
    uint8_t blank = b;
    for (int i = 0; i < 3; ++i) {
        if (mpCfg->AvailOptions & kLockAreas[i])
            blank |= kLockReadBits[i];
    }
    if (b == blank)
        return 1;
    Q4ShowMessage(kMsgLockBitsFailed);
    ReportControlByte(ErrorInfo, mpCfg->LastAddr + 1, blank, b);
    return 0;
}

short MicCntrl::VerifyLockBits()
{
    const uint8_t b = ReadLockByte();
    uint8_t expected = b;
    for (int i = 0; i < 3; ++i) {
        if ((mpCfg->AvailOptions & kLockAreas[i]) == 0)
            continue;
        // A programmed lock bit reads 0.
        if (mpCfg->SelectedOptions & kLockAreas[i])
            expected &= static_cast<uint8_t>(~kLockReadBits[i]);
        else
            expected |= kLockReadBits[i];
    }
    if (b == expected)
        return 0;
    Q4ShowMessage(kMsgLockBitsFailed);
    ReportControlByte(ErrorInfo, mpCfg->LastAddr + 1, expected, b);
    return -1;
}

uint8_t MicCntrl::ReadWatchdogByte()
{
    SetBitMask(kIdle);
    ZeroWait();
    mpHdw->SetAdress(kWatchdogAddress);
    ZeroWait();
    mpHdw->ResetP2_7();
    ZeroWait();
    const auto b = static_cast<uint8_t>(mpHdw->ReadEpromData());
    mpHdw->SetP2_7();
    ZeroWait();
    return b;
}

void MicCntrl::ReadWDogBit()
{
    if ((ReadWatchdogByte() & 0x08) == 0)
        mpCfg->SelectedOptions |= kMicWatchdog;
    else
        mpCfg->SelectedOptions &= ~kMicWatchdog;
}

short MicCntrl::VerifyWDogBit()
{
    const uint8_t b = ReadWatchdogByte();
    const bool programmed = (b & 0x08) == 0;
    if (programmed == ((mpCfg->SelectedOptions & kMicWatchdog) != 0))
        return 0;
    Q4ShowMessage(kMsgWatchdogFailed);
    ReportControlByte(ErrorInfo, kWatchdogAddress, b ^ 0x08u, b);
    return -1;
}

short MicCntrl::ProgWDogBit()
{
    const uint32_t pulses = mpCfg->PulseCount;
    ProgramSetup();
    mpCfg->PulseCount = mLockPulseCount;
    SetBitMask(kWatchdog);
    mpHdw->SetAdress(kWatchdogAddress);
    mpHdw->LoadDataReg(0xF7);
    ZeroWait();
    short r = ProgByte(-1);
    AfterProgramSetup();
    mpCfg->PulseCount = pulses;
    ReadSetup();
    SetBitMask(kIdle);
    mpHdw->SetP2_7();
    mpHdw->SetAdress(kWatchdogAddress);
    ZeroWait();
    mpHdw->ResetP2_7();
    ZeroWait();
    const auto b = static_cast<uint8_t>(mpHdw->ReadEpromData());
    mpHdw->SetP2_7();
    ZeroWait();
    if ((b & 0x08) != 0) {
        Q4ShowMessage(kMsgWatchdogFailed);
        ReportControlByte(ErrorInfo, kWatchdogAddress, b & 0xF7u, b);
        r = -1;
    }
    AfterReadSetup();
    return r;
}

unsigned long MicCntrl::Signature()
{
    if (!Usable())
        return 0;
    ReadSetup();
    SetBitMask(kIdle);
    uint8_t bytes[2] = {};
    for (int i = 0; i < 2; ++i) {
        mpHdw->SetP2_7();
        ZeroWait();
        mpHdw->SetAdress(0x30u + static_cast<unsigned>(i));
        ZeroWait();
        mpHdw->ResetP2_7();
        ZeroWait();
        bytes[i] = static_cast<uint8_t>(mpHdw->ReadEpromData() & 0xFF);
        mpHdw->SetP2_7();
        ZeroWait();
    }
    AfterReadSetup();
    ShowDeviceID(static_cast<unsigned long>(bytes[0]) << 8 | bytes[1], 2);
    return static_cast<unsigned long>(bytes[0]) | static_cast<unsigned long>(bytes[1]) << 8;
}

short MicCntrl::Read(unsigned char* buffer)
{
    if (!Usable() || buffer == nullptr)
        return -1;
    ReadSetup();
    const short r = AB_ReadLoop(buffer, mpHdw);
    if (mpCfg->FeatureCode & kMicLockReadable)
        ReadLockBits();
    if (mpCfg->AvailOptions & kMicWatchdog)
        ReadWDogBit();
    AfterReadSetup();
    return r;
}

short MicCntrl::BlankCheck()
{
    if (!Usable())
        return -1;
    ReadSetup();
    const uint32_t end = mpCfg->LastAddr;
    const bool cont = ErrorInfo.ErrWord != 0;
    short r = 1;
    if (!(cont && ErrorInfo.ErrAddr >= end)) {
        mpHdw->LoadDataReg(mpCfg->BlankValue);
        r = AB_BlankCheckLoop(mpHdw);
    }
    if (r == 1 && (mpCfg->FeatureCode & kMicLockReadable) && !(cont && ErrorInfo.ErrAddr >= end + 1)) {
        ErrorInfo.ErrAddr = end + 1;
        r = BCheckLockBits();
        if (r == 0)
            SetEpNumber(1);
    }
    AfterReadSetup();
    if (r == 1) {
        SetEpNumber(0);
        return 1;
    }
    return -1;
}

short MicCntrl::Verify(unsigned char* buffer)
{
    if (!Usable() || buffer == nullptr)
        return -1;
    ReadSetup();
    short r = 0;
    if (ErrorInfo.ErrWord == 0 || ErrorInfo.ErrAddr < mpCfg->LastAddr)
        r = AB_VerifyLoop(buffer, mpHdw);
    AfterReadSetup();
    if (r != 0)
        return -1;
    SetEpNumber(0);
    return 0;
}

short MicCntrl::Program(unsigned char* buffer)
{
    if (!Usable())
        return -1;
    ErrorInfo.ErrWord = 0;
    const uint32_t mask = mpCfg->SelectedOptions;
    if (mask & kMicCode) {
        if (buffer == nullptr)
            return -1;
        ProgramSetup();
        mpHdw->SetP2_7();
        const unsigned short device = GetEpNumber();
        const short r = ProgramLoop(buffer);
        SetEpNumber(device);
        AfterProgramSetup();
        if (r != 0)
            return r;
        cpu.delay(500);
        if (const short v = Verify(buffer); v != 0)
            return v;
    }
    if (mask & kMicEncTable) {
        if (const short r = ProgEncryTab(buffer); r != 0)
            return r;
    }
    if (mpCfg->AvailOptions & kMicFuse) {
        if (const short r = ProgFuseBit((mask & kMicFuse) ? 0 : 1); r != 0)
            return r;
    }
    if (mask & kMicWatchdog) {
        if (const short r = ProgWDogBit(); r != 0)
            return r;
    }
    for (int i = 0; i < 3; ++i) {
        if (mask & kLockAreas[i]) {
            if (const short r = ProgSecBit(static_cast<short>(i + 1)); r != 0)
                return r;
        }
    }
    if (mpCfg->FeatureCode & kMicLockReadable) {
        ReadSetup();
        const short r = VerifyLockBits();
        AfterReadSetup();
        if (r != 0)
            return r;
    }
    SetEpNumber(0);
    return 0;
}

// ---- Mic8751 -------------------------------------------------------------

void Mic8751::Setup()
{
    if (mpHdw != nullptr) {
        Hdw& h = *mpHdw;
        h.ResetVcp1_OE();
        h.ResetVcp2_OE();
        h.ConfigVcp1DriverReg(kVcp1Vcc);
        h.ConfigGndDriverReg(kGnd);
        h.ResetEnLvpp();
        h.SetLvpp();
        h.SetAdress(0);
        SetBitMask(kIdle);
    }
    if (mpCfg == nullptr)
        return;
    mPostPulseWait = 0.02f;
    mEncTableSize = ((mpCfg->FeatureCode >> 8) & 0xF) == 2 ? 64 : 32;
    mLockPulseCount = Low16(mpCfg->PulseCount);
}

void Mic8751::Prepare()
{
    if (mpCfg->ExpectedSignature != 0)
        Signature();
    else
        IdleSetup();
}

unsigned long Mic8751::Signature()
{
    if (!Usable())
        return 0;
    IdleSetup();
    return MicCntrl::Signature();
}

short Mic8751::Read(unsigned char* buffer) { return Usable() ? (Prepare(), MicCntrl::Read(buffer)) : -1; }

short Mic8751::BlankCheck() { return Usable() ? (Prepare(), MicCntrl::BlankCheck()) : -1; }

short Mic8751::Verify(unsigned char* buffer) { return Usable() ? (Prepare(), MicCntrl::Verify(buffer)) : -1; }

short Mic8751::Program(unsigned char* buffer) { return Usable() ? (Prepare(), MicCntrl::Program(buffer)) : -1; }

// ---- AT89C51 -------------------------------------------------------------

void AT89C51::Setup()
{
    if (mpHdw == nullptr)
        return;
    Hdw& h = *mpHdw;
    h.ResetVcp1_OE();
    h.ResetVcp2_OE();
    h.ConfigGndDriverReg(kGnd);
    h.ConfigVcp1DriverReg(kVcp1Vcc);
    h.ResetEnLvpp();
    h.SetLvpp();
    h.SetAdress(0);
    SetBitMask(kIdle);
    mPostPulseWait = 2.0f;
}

void AT89C51::IdleSetup()
{
    Mic8751::Setup();
    Setup();
}

short AT89C51::Erase()
{
    if (!Usable())
        return -1;
    IdleSetup();
    ProgramSetup();
    mpHdw->LoadTimerSerReg(mpHdw->CalcTimerWert(10000));
    SetBitMask("10000");
    cpu.delay(1);
    const short r = ProgByte(-1);
    cpu.delay(15);
    AfterProgramSetup();
    if (r != 0)
        return -1;
    if (mpCfg->AvailOptions & kMicFuse) {
        if (const short f = ProgFuseBit(0); f != 0)
            return f;
    }
    return BlankCheck() == 1 ? 0 : -1;
}

// ---- At89C51RC, At87F51RC ------------------------------------------------

void At89C51RC::ProgramSetupLB()
{
    const float vcc = mpCfg->Voltage3;
    const uint32_t width = mpCfg->PulseTime;
    mpCfg->Voltage3 = mpCfg->Voltage4;
    mpCfg->PulseTime = 100000;
    ProgramSetup();
    mpCfg->Voltage3 = vcc;
    mpCfg->PulseTime = width;
}

void At89C51RC::EraseSetup()
{
    const float vcc = mpCfg->Voltage3;
    mpCfg->Voltage3 = mpCfg->Voltage4;
    ProgramSetup();
    mpCfg->Voltage3 = vcc;
}

short At89C51RC::Erase()
{
    if (!Usable())
        return -1;
    for (int pass = 0; pass < 2; ++pass) {
        IdleSetup();
        EraseSetup();
        mpHdw->LoadTimerSerReg(mpHdw->CalcTimerWert_ns(500));
        SetBitMask("10100");
        cpu.delay(1);
        const short r = ProgByte(-1);
        cpu.delay(150);
        AfterProgramSetup();
        if (r != 0)
            return -1;
    }
    return BlankCheck() == 1 ? 0 : -1;
}

short At87F51RC::ProgSecBit(short n)
{
    if (n < 1 || n > 3) {
        AfterProgramSetup();
        return -1;
    }
    const uint32_t pulses = mpCfg->PulseCount;
    ProgramSetupLB();
    mpCfg->PulseCount = mLockPulseCount;
    SetBitMask(kLockModes[n - 1]);
    ZeroWait();
    mpHdw->SetPgmImpHIGH_Activ();
    cpu.delay(100);
    mpHdw->SetPgmImpLOW_Activ();
    cpu.delay(2);
    AfterProgramSetup();
    mpCfg->PulseCount = pulses;
    return 0;
}

// ---- AT89S8252 -----------------------------------------------------------

void AT89S8252::ReadSetup()
{
    MicCntrl::ReadSetup();
    mpHdw->ResetEnLvpp();
    mpHdw->SetVcp2(mpCfg->Voltage2);
    mpHdw->ConfigVcp2DriverReg(kVcp2Vpp);
    mpHdw->SetVcp2_OE();
    cpu.delay(200);
}

short AT89S8252::ProgByte(short mode)
{
    Hdw& h = *mpHdw;
    h.SetReadbackChannel(6);
    if (mode != -2 && !PulseTrain())
        return -1;
    if (mode != 0 && mode != -2)
        return 0;
    h.ResetEndo();
    if (!ByteReadsBack())
        return -1;
    h.SetEndo();
    return 0;
}

short AT89S8252::ProgSecBit(short n)
{
    static constexpr unsigned short kData[] = {0xFF7F, 0xFFBF, 0xFFDF};
    ProgramSetup();
    if (n < 1 || n > 3) {
        AfterProgramSetup();
        return -1;
    }
    SetBitMask("10110");
    mpHdw->LoadDataReg(kData[n - 1]);
    mpHdw->SetEndo();
    const short r = ProgByte(-1);
    mpHdw->ResetEndo();
    AfterProgramSetup();
    return r;
}

short AT89S8252::ProgFuseBit(short value)
{
    Hdw& h = *mpHdw;
    ProgramSetup();
    SetBitMask(kEncTable);
    h.LoadDataReg(static_cast<unsigned short>(0xFE | (value & 1)));
    h.SetEndo();
    h.SetReadbackChannel(6);
    ZeroWait();
    h.StartPgmImpuls();
    const bool inTime = WaitPulseEnd(mpHdw);
    ZeroWait();
    h.ResetEndo();
    SetBitMask("11101");
    ZeroWait();
    const auto read = static_cast<uint8_t>(h.ReadEpromData());
    const bool same = (read & 1) == static_cast<unsigned>(value & 1);
    if (!same)
        ReportControlByte(ErrorInfo, mpCfg->LastAddr + 1, (read & 0xFEu) | (value & 1u), read);
    if (!inTime || !same) {
        ShowAdr(0, kCurrent, 0);
        AfterProgramSetup();
        return -1;
    }
    AfterProgramSetup();
    return 0;
}

// ---- MicP8751, Mic87XTPulse, Mic87C575 -----------------------------------

short MicP8751::Program(unsigned char* buffer)
{
    if (!Usable())
        return -1;
    static constexpr uint8_t kListed[] = {0xCA, 0xCB, 0xCC, 0xCD, 0xB1, 0xB2, 0xB3, 0x92, 0x97, 0x98, 0xBB, 0xBD};
    const uint32_t width = mpCfg->PulseTime, pulses = mpCfg->PulseCount;
    const uint16_t lockPulses = mpCfg->AlgoOptions;
    Mic8751::Setup();
    ReadSetup();
    SetBitMask(kIdle);
    auto readAt = [this](unsigned long a) {
        mpHdw->SetAdress(a);
        mpHdw->ResetP2_7();
        ZeroWait();
        const auto b = static_cast<uint8_t>(mpHdw->ReadEpromData());
        mpHdw->SetP2_7();
        ZeroWait();
        return b;
    };
    const uint8_t high = readAt(0x30), low = readAt(0x31);
    const uint32_t code = static_cast<uint32_t>(high) << 8 | low;
    if (high == 0x15) {
        bool listed = false;
        for (uint8_t l : kListed)
            listed = listed || l == low;
        if (!listed) {
            ErrorInfo.ErrExpected = mpCfg->ExpectedSignature;
            ErrorInfo.ErrRead = code;
            ErrorInfo.ErrKind = 1;
            ErrorInfo.ErrCode = 1;
            AfterReadSetup();
            return -1;
        }
        const uint8_t b60 = readAt(0x60);
        if ((b60 >= 0xC0 && b60 <= 0xC3) || code == 0x1598) {
            mpCfg->PulseTime = 50;
            mpCfg->PulseCount = 5;
            mpCfg->AlgoOptions = 5;
        }
    }
    AfterReadSetup();
    mLockPulseCount = mpCfg->AlgoOptions;
    const short r = MicCntrl::Program(buffer);
    mpCfg->PulseTime = width;
    mpCfg->PulseCount = pulses;
    mpCfg->AlgoOptions = lockPulses;
    return r;
}

short Mic87XTPulse::Program(unsigned char* buffer)
{
    if (!Usable())
        return -1;
    const uint32_t mask = mpCfg->SelectedOptions, pulses = mpCfg->PulseCount;
    if (mpCfg->ExpectedSignature != 0) {
        if ((Mic8751::Signature() & 0xFFFF) == 0x5789) {
            mpCfg->SelectedOptions &= ~kMicLock3;
            mpCfg->PulseCount = 25;
            mEncTableSize = 32;
        }
    } else {
        Mic8751::Setup();
    }
    mLockPulseCount = mpCfg->AlgoOptions;
    const short r = MicCntrl::Program(buffer);
    mpCfg->SelectedOptions = mask;
    mpCfg->PulseCount = pulses;
    return r;
}

void Mic87C575::ProgramSetup()
{
    Hdw& h = *mpHdw;
    h.LedBusyOn();
    h.SetGnd_OE();
    h.ResetEnLvpp();
    QuarzOn();
    h.SelectPgmImpPin(1);
    h.SetPgmImpLOW_Activ();
    h.LoadTimerSerReg(Low16(h.CalcTimerWert(mpCfg->PulseTime)));
    SetBitMask(kProgram);
    h.SetAdress(0);
    h.SetPsen();
    h.SetVcp1(mpCfg->Voltage3);
    cpu.delay(10);
    h.ConfigVcp1DriverReg(kVcp1Vcc);
    h.SetVcp1_OE();
    h.ResetEnLvpp();
    h.SetVcp2(mpCfg->Voltage2);
    h.ConfigVcp2DriverReg(kVcp2Vpp);
    h.SetVcp2_OE();
    cpu.delay(200);
    h.ResetPsen();
    h.SetEndo();
}

void Mic87C575::ReadSetup()
{
    Hdw& h = *mpHdw;
    h.LedBusyOn();
    h.ResetEndo();
    h.SetGnd_OE();
    SetBitMask(kRead);
    h.SetAdress(0);
    h.ResetEnLvpp();
    QuarzOn();
    h.SelectPgmImpPin(1);
    h.SetPgmImpLOW_Activ();
    h.SetPsen();
    h.ConfigVcp1DriverReg(kVcp1Vcc);
    h.SetVcp1(mpCfg->Voltage0);
    cpu.delay(10);
    h.SetVcp1_OE();
    h.ResetVcp2_OE();
    h.ResetP3_3();
    h.SetEnLvpp();
    cpu.delay(200);
    h.ResetPsen();
}
