#include "PH89C51RX.h"

#include "HdwTiming.h"

namespace {

constexpr unsigned long kCurrent = 0xFFFFFFFFu;
constexpr uint32_t kCode = 0x1, kLock1 = 0x20, kLock2 = 0x40, kLock3 = 0x80, kTwelveClock = 0x20000;
constexpr int kMsgEraseCheck = 2317;
constexpr int kActionVerify = 2346, kActionErase = 2348, kActionBlankCheck = 2349;

// A write step tried until it passes, at most times times: 0 or -1.
template <class Step>
short Retried(int times, Step step)
{
    for (int i = 0; i < times; ++i)
        if (step() == 0)
            return 0;
    return -1;
}

} // namespace

PH89C51RX::PH89C51RX(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : I_BaseClass2(hdw, devicePara, ui), mpHdw(hdw)
{
    if (devicePara != nullptr)
        mpCfg = CfgRecordAs<PH89C51RX_CFG_STRUCT>(devicePara->CfgStruct);
}

int PH89C51RX::Init()
{
    mReady = false;
    if (mpCfg == nullptr || mpHdw == nullptr || I_BaseClass2::Init() == 0 || GetPinVcc() == 0 || GetPinGnd() == 0)
        return 0;
    mSettleCount = 2;
    const bool fast = (mpCfg->DeviceCode & 0xFF) == 1;
    mPulseMicros = fast ? 9 : 30;
    mEraseMicros = fast ? 330000 : 500000;
    mReady = true;
    return 1;
}

void PH89C51RX::Short(unsigned long n)
{
    ShortT.SetDelayCount(n);
    ShortT.delay();
}

void PH89C51RX::Mode(uint16_t mode, bool pause)
{
    mpHdw->SetDeviceMode_(mode);
    cpu.delay(pause ? 0 : 1);
}

void PH89C51RX::Setup(uint32_t pair)
{
    static constexpr int kPairIndex[] = {0, 1, 3, 5};
    Hdw& h = *mpHdw;
    h.LedBusyOn();
    h.ResetEndo();
    h.SetAdress(0);
    float vcc = 0.0f, vpp = 0.0f;
    if (pair <= 3) {
        vcc = mpCfg->VoltagePair[kPairIndex[pair]].Vcc;
        vpp = mpCfg->VoltagePair[kPairIndex[pair]].Vpp;
    }
    h.SelectPgmImpPin(1);
    if (vcc != 0.0f)
        SetVcc(vcc);
    if (vpp != 0.0f)
        SetVpp(vpp);
    h.SetGnd_OE();
    cpu.delay(100);
    h.SetDeviceMode_(0);
    h.SetP3_6();
    h.SetQuarz(1);
    h.SetRst();
    SetVcc_OE();
    h.SetLvpp();
    h.SetPgmImpLOW_Activ();
    h.Set_Cel();
    h.Set_Oel();
    if (vpp != 0.0f)
        SetVpp_OE();
    cpu.delay(10);
}

void PH89C51RX::ShutDown()
{
    Hdw& h = *mpHdw;
    h.ResetEndo();
    h.SetAdress(0);
    h.SetDeviceMode_(0);
    cpu.delay(0);
    h.SetPgmImpHIGH_Activ();
    h.Reset_Oel();
    h.Reset_Cel();
    ResetVpp_OE();
    h.ResetLvpp();
    ResetVcc_OE();
    h.ResetRst();
    h.ResetQuarz();
    h.ResetP3_6();
    h.SelectPgmImpPin(0);
    SetVpp(5.0f);
    SetVcc(5.0f);
    h.LoadDataReg(0);
    cpu.delay(100);
    h.ResetGnd_OE();
    h.LedReadyOn();
}

void PH89C51RX::VerifySetup()
{
    Setup(0);
    mpHdw->SetReadbackChannel(0);
}

void PH89C51RX::ProgramSetup()
{
    Setup(2);
    mpHdw->LoadTimerSerReg(mpHdw->CalcTimerWert(mPulseMicros));
}

void PH89C51RX::EraseSetup()
{
    Setup(1);
    mpHdw->LoadTimerSerReg(mpHdw->CalcTimerWert(mPulseMicros));
}

short PH89C51RX::ProgrImpulse()
{
    StopClock.Start();
    mpHdw->StartPgmImpuls();
    mpHdw->SetReadbackChannel(6);
    while (mpHdw->Busy() != 0) {
        if (StopClock.End() > kPulseTimeOutMs || Cancel() != 0)
            return -1;
    }
    return 0;
}

uint8_t PH89C51RX::ReadDataByte(uint32_t address)
{
    Hdw& h = *mpHdw;
    h.SetAdress(address);
    h.Reset_Cel();
    Short(2);
    h.Reset_Oel();
    cpu.delay(0);
    const auto v = static_cast<uint8_t>(h.ReadEpromData() & 0xFF);
    h.Set_Oel();
    h.Set_Cel();
    return v;
}

uint8_t PH89C51RX::ModeByte(uint32_t address) { return ReadDataByte(address); }

short PH89C51RX::WriteAndCheck(uint16_t writeMode, uint32_t writeAddress, uint8_t data, uint16_t checkMode,
                               uint32_t checkAddress, bool twelveClock)
{
    Hdw& h = *mpHdw;
    const bool code = writeMode == 3;
    if (writeMode == 10) {
        h.SetAdress(writeAddress);
        h.LoadDataReg(data);
    }
    Mode(writeMode, code);
    h.SetAdress(writeAddress);
    h.LoadDataReg(data);
    h.SetEndo();
    h.Reset_Cel();
    Short(2);
    const short pulse = ProgrImpulse();
    Short(2);
    h.Set_Cel();
    h.ResetEndo();
    Short(mSettleCount);
    if (code && pulse != 0)
        return -1;
    Mode(checkMode, code);
    h.SetAdress(checkAddress);
    h.Reset_Cel();
    Short(2);
    h.Reset_Oel();
    cpu.delay(0);
    const bool ok = twelveClock ? (h.ReadEpromData() & 0x80) != 0 : h.DataIsEqual() != 0;
    h.Set_Oel();
    h.Set_Cel();
    return ok ? 0 : -1;
}

short PH89C51RX::WriteDataByte(uint16_t writeMode, uint16_t checkMode, uint32_t address, uint8_t data)
{
    return WriteAndCheck(writeMode, address, data, checkMode, address, false);
}

short PH89C51RX::WriteLockBits(uint32_t address, uint8_t value)
{
    return WriteAndCheck(6, address, value, 11, 0, false);
}

short PH89C51RX::WriteBVectorByte(uint8_t value) { return WriteAndCheck(10, 1, value, 11, 2, false); }

short PH89C51RX::WriteStatusByte(uint8_t value) { return WriteAndCheck(10, 0, value, 11, 1, false); }

short PH89C51RX::Write12Clock() { return WriteAndCheck(13, 1, 0x80, 11, 3, true); }

short PH89C51RX::Signature_()
{
    Mode(15, false);
    const uint32_t id =
        static_cast<uint32_t>(ModeByte(0)) << 16 | static_cast<uint32_t>(ModeByte(1)) << 8 | ModeByte(2);
    ShowDeviceID(id, 3);
    const uint32_t expected = mpCfg->DeviceCode >> 8;
    if (id != expected && mCheckIdent != 0) {
        ErrorInfo.ErrExpected = expected;
        ErrorInfo.ErrRead = id;
        ErrorInfo.ErrKind = 2;
        ErrorInfo.ErrCode = 1;
        mCheckIdent = 0;
        return -1;
    }
    mCheckIdent = 0;
    return 0;
}

short PH89C51RX::ReadLoop(unsigned char* buffer)
{
    Mode(0, false);
    while (SetNextAdr() != 0) {
        if (Cancel() != 0) {
            ShowAdr(0, kCurrent, 0);
            return -1;
        }
        ShowAdr(1, kCurrent, 0);
        buffer[GetPufferAdr()] = ReadDataByte(static_cast<uint32_t>(GetEpAdr()));
    }
    return 0;
}

short PH89C51RX::CompareLoop(unsigned char* buffer)
{
    Hdw& h = *mpHdw;
    Mode(0, false);
    if (buffer == nullptr)
        h.LoadDataReg(mpCfg->BlankValue);
    while (SetNextAdr() != 0) {
        if (Cancel() != 0) {
            ShowAdr(0, kCurrent, 0);
            return -1;
        }
        const auto address = static_cast<uint32_t>(GetEpAdr());
        const uint32_t expected = buffer != nullptr ? buffer[GetPufferAdr()] : mpCfg->BlankValue;
        h.SetAdress(address);
        if (buffer != nullptr)
            h.LoadDataReg(static_cast<unsigned short>(expected));
        h.Reset_Cel();
        Short(2);
        h.Reset_Oel();
        cpu.delay(0);
        if (h.DataIsEqual() == 0) {
            RecordCompareError(address, expected, h.ReadEpromData() & 0xFFFF);
            ShowAdr(0, kCurrent, 0);
            h.Set_Oel();
            h.Set_Cel();
            return -1;
        }
        h.Set_Oel();
        h.Set_Cel();
        ShowAdr(1, kCurrent, 0);
    }
    return 0;
}

short PH89C51RX::ProgramLoop(unsigned char* buffer)
{
    while (SetNextAdr() != 0) {
        if (Cancel() != 0) {
            ShowAdr(0, kCurrent, 0);
            return -1;
        }
        ShowAdr(1, kCurrent, 0);
        const auto address = static_cast<uint32_t>(GetEpAdr());
        const uint8_t data = buffer[GetPufferAdr()];
        bool done = false;
        for (int i = 0; i < 25 && !done; ++i)
            done = WriteDataByte(3, 5, address, data) == 0;
        if (!done) {
            ShowAdr(0, kCurrent, 0);
            return -1;
        }
    }
    return 0;
}

void PH89C51RX::LongPulse()
{
    Hdw& h = *mpHdw;
    h.Reset_Cel();
    Short(2);
    h.SetPgmImpHIGH_Activ();
    cpu.delay(mEraseMicros / 1000);
    h.SetPgmImpLOW_Activ();
    cpu.delay(mEraseMicros / 1000);
    h.Set_Cel();
    ++mSettleCount;
    Short(mSettleCount);
}

short PH89C51RX::EraseBVSBytes()
{
    bool erased = false;
    for (int pass = 0; pass < 21 && !erased; ++pass) {
        Mode(8, false);
        LongPulse();
        Mode(9, false);
        erased = ModeByte(1) == 0 && ModeByte(2) == 0;
    }
    if (!erased)
        return -1;
    Mode(8, false);
    LongPulse();
    LongPulse();
    return 0;
}

short PH89C51RX::Read(unsigned char* buffer)
{
    if (!Usable() || buffer == nullptr)
        return -1;
    ReadSetup();
    short r = Signature_();
    if (r == 0)
        r = ReadLoop(buffer);
    ShutDown();
    if (r != 0)
        return -1;
    ProgramSetup();
    Mode(11, false);
    const uint8_t locks = ModeByte(0);
    uint32_t& selected = mpCfg->SelectedOptions;
    selected &= ~(kLock1 | kLock2 | kLock3);
    if (locks & 0x02)
        selected |= kLock1;
    if (locks & 0x04)
        selected |= kLock2;
    if (locks & 0x08)
        selected |= kLock3;
    mpCfg->StatusByte = ModeByte(1);
    mpCfg->BootVector = ModeByte(2);
    if (mpCfg->AvailOptions & kTwelveClock)
        mpCfg->BootWord = (ModeByte(3) & 0x80) != 0 ? 1 : 0;
    ShutDown();
    FinishEpAction();
    return 0;
}

short PH89C51RX::Program(unsigned char* buffer)
{
    if (!Usable() || buffer == nullptr)
        return -1;
    uint32_t& options = mpCfg->SelectedOptions;
    const unsigned short device = GetEpNumber();
    ProgramSetup();
    short r = Signature_();
    if (r == 0 && (options & kCode))
        r = ProgramLoop(buffer);
    if (r == 0) {
        Mode(11, false);
        const uint8_t bv = ModeByte(2), sb = ModeByte(1);
        if (bv != mpCfg->BootVector || sb != mpCfg->StatusByte) {
            if (bv != 0 || sb != 0)
                r = EraseBVSBytes();
            if (r == 0)
                r = Retried(26, [&] { return WriteBVectorByte(mpCfg->BootVector); });
            if (r == 0)
                r = Retried(26, [&] { return WriteStatusByte(mpCfg->StatusByte); });
        }
    }
    if (r == 0 && (mpCfg->AvailOptions & kTwelveClock) && (options & kTwelveClock))
        r = Retried(26, [&] { return Write12Clock(); });
    ShutDown();
    if (r == 0 && (options & kCode)) {
        SetEpNumber(device);
        SetActionText(kActionVerify);
        r = Verify(buffer);
    }
    if (r == 0) {
        ProgramSetup();
        Mode(11, false);
        const bool kept = ModeByte(1) == mpCfg->StatusByte && ModeByte(2) == mpCfg->BootVector;
        if (!kept) {
            ShutDown();
            return -1;
        }
        if (options & (kLock1 | kLock2 | kLock3)) {
            if (options & kLock3)
                options |= kLock2;
            if (options & kLock2)
                options |= kLock1;
            uint8_t v = 0;
            const uint32_t bits[] = {kLock1, kLock2, kLock3};
            for (uint32_t i = 0; i < 3 && r == 0; ++i) {
                if ((options & bits[i]) == 0)
                    continue;
                v = static_cast<uint8_t>(v | (2u << i));
                r = Retried(21, [&] { return WriteLockBits(i, v); });
            }
        }
        ShutDown();
    }
    if (r != 0)
        return -1;
    FinishEpAction();
    return 0;
}

short PH89C51RX::Verify(unsigned char* buffer)
{
    if (!Usable() || buffer == nullptr)
        return -1;
    VerifySetup();
    short r = Signature_();
    if (r == 0)
        r = CompareLoop(buffer);
    ShutDown();
    if (r != 0)
        return -1;
    FinishEpAction();
    return 0;
}

short PH89C51RX::BlankCheck()
{
    if (!Usable())
        return -1;
    EraseSetup();
    if (Signature_() != 0) {
        ShutDown();
        return -1;
    }
    Mode(9, false);
    if (ModeByte(0) != 0) {
        // Not blank. The 0 stays this check's answer (Erase reads it); the error block makes it a
        // failure wherever the result is judged by -1 alone.
        ReportFailedStep(ErrorInfo, kMsgEraseCheck);
        Q4ShowMessage(kMsgEraseCheck);
        ShutDown();
        return 0;
    }
    ShutDown();
    BlankCheckSetup();
    const short r = CompareLoop(nullptr);
    ShutDown();
    if (r != 0)
        return -1;
    FinishEpAction();
    return 1;
}

short PH89C51RX::Erase()
{
    if (!Usable())
        return -1;
    const unsigned short device = GetEpNumber();
    EraseSetup();
    short r = Signature_();
    bool erased = false;
    for (int pass = 0; pass < 20 && r == 0 && !erased; ++pass) {
        SetActionText(kActionErase);
        ShowAdr(0, kCurrent, 0);
        if (Cancel() != 0) {
            r = -1;
            break;
        }
        Mode(14, false);
        LongPulse();
        Mode(9, false);
        erased = ModeByte(0) == 0 && ModeByte(1) == 0 && ModeByte(2) == 0;
    }
    if (r == 0 && !erased)
        r = -1;
    if (r == 0)
        r = EraseBVSBytes();
    if (r == 0)
        r = Retried(26, [&] { return WriteBVectorByte(0xFC); });
    if (r == 0)
        r = Retried(26, [&] { return WriteStatusByte(0xFF); });
    ShutDown();
    if (r != 0)
        return -1;
    SetActionText(kActionBlankCheck);
    // Only a blank device is erased: the erase check's 0 is a failure too.
    if (BlankCheck() != 1) {
        SetEpNumber(device);
        return -1;
    }
    return 0;
}
