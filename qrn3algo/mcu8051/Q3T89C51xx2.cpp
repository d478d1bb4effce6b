#include "Q3T89C51xx2.h"

#include "Hdw.h"
#include "HdwTiming.h"
#include "Q3T89C51xx2Options.h"

namespace {

constexpr unsigned long kLoadPulseUs = 14;
constexpr unsigned long kProgramPulseUs = 10000;
constexpr unsigned long kAllOnes = 0xFFFFFFFFu;
constexpr uint32_t kSignatureAddresses[] = {0x30, 0x31, 0x60, 0x61};
constexpr uint32_t kRowByte0 = 0, kRowByte1 = 1, kRowByte4 = 4, kRowByte5 = 5;

} // namespace

Q3T89C51xx2::Q3T89C51xx2(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : AlgoBaseEp(hdw, devicePara, ui), mpCfg(devicePara ? CfgRecordAs<Record>(devicePara->CfgStruct) : nullptr),
      mpHdw(devicePara ? hdw : nullptr)
{
}

int Q3T89C51xx2::Init()
{
    if (mpCfg == nullptr || mpHdw == nullptr)
        return 0;
    return mDc.Init(mpHdw, &mpCfg->Dc) != 0 ? 1 : 0;
}

// ---- line and pulse steps -----------------------------------------------------------------

void Q3T89C51xx2::Short(unsigned long n)
{
    ShortT.SetDelayCount(n);
    ShortT.delay();
}

void Q3T89C51xx2::ShortAgain() { ShortT.delay(); }

void Q3T89C51xx2::Timer(unsigned long us) { mpHdw->LoadTimerSerReg(mpHdw->CalcTimerWert(us)); }

void Q3T89C51xx2::SetDeviceMode(unsigned short mode)
{
    (mode & 8) ? mpHdw->SetP3_7() : mpHdw->ResetP3_7();
    (mode & 4) ? mpHdw->SetP3_6() : mpHdw->ResetP3_6();
    (mode & 2) ? mpHdw->SetP3_3() : mpHdw->ResetP3_3();
    (mode & 1) ? mpHdw->SetP2_6() : mpHdw->ResetP2_6();
}

void Q3T89C51xx2::Setup()
{
    mpHdw->ResetEndo();
    mpHdw->SetAdress(0);
    mpHdw->LedBusyOn();
    mpHdw->SelectPgmImpPin(1);
    mDc.ConfigVxx();
    mDc.SetVcc(mpCfg->Voltage0);
    mDc.SetGnd_OE();
    cpu.delay(100);
    SetDeviceMode(kModeIdle);
    mpHdw->SetRst();
    mpHdw->SetQuarz(1);
    mDc.SetVcc_OE();
    mpHdw->SetP3_1();
    mpHdw->SetP3_0();
    mpHdw->SetPgmImpLOW_Activ();
    mpHdw->Set_Oel();
    cpu.delay(10);
}

void Q3T89C51xx2::ShutDown()
{
    mpHdw->ResetEndo();
    mpHdw->SetAdress(0);
    SetDeviceMode(kModeIdle);
    mpHdw->Reset_Oel();
    mpHdw->SetPgmImpHIGH_Activ();
    mpHdw->ResetP3_1();
    mpHdw->ResetP3_0();
    mDc.ResetVcc_OE();
    mpHdw->ResetQuarz();
    mpHdw->ResetRst();
    mpHdw->SelectPgmImpPin(0);
    mDc.SetVpp(5.0f);
    mDc.SetVcc(5.0f);
    mpHdw->LoadDataReg(0);
    cpu.delay(100);
    mDc.ResetGnd_OE();
    mpHdw->LedReadyOn();
}

void Q3T89C51xx2::ProgrImpulse()
{
    mpHdw->StartPgmImpuls();
    mpHdw->SetReadbackChannel(6);
    if (!WaitPulseEnd(mpHdw))
        mStatus = -1;
}

unsigned char Q3T89C51xx2::ReadDataByte(uint32_t address)
{
    mpHdw->SetAdress(address);
    Short(14);
    mpHdw->Reset_Oel();
    ShortAgain();
    const auto value = static_cast<unsigned char>(mpHdw->ReadEpromData() & 0xFF);
    mpHdw->Set_Oel();
    return value;
}

void Q3T89C51xx2::WriteDataByte(uint32_t address, unsigned char data)
{
    mpHdw->SetAdress(address);
    mpHdw->LoadDataReg(data);
    mpHdw->SetEndo();
    Short(14);
    ProgrImpulse();
    Short(14);
    mpHdw->ResetEndo();
}

unsigned char Q3T89C51xx2::ReadHSB()
{
    SetDeviceMode(kModeReadHsb);
    Short(24);
    mpHdw->Reset_Oel();
    Short(14);
    const auto value = static_cast<unsigned char>(mpHdw->ReadEpromData() & 0xFF);
    Short(14);
    mpHdw->Set_Oel();
    return value;
}

void Q3T89C51xx2::UnLockDevice()
{
    Timer(kLoadPulseUs);
    SetDeviceMode(kModeUnlock);
    mpHdw->Reset_Oel();
    Short(24);
    mpHdw->SetEndo();
    for (unsigned char key : {0x55, 0xAA}) {
        mpHdw->LoadDataReg(key);
        Short(14);
        ProgrImpulse();
        Short(14);
    }
    mpHdw->ResetEndo();
    mpHdw->Set_Oel();
}

void Q3T89C51xx2::LockDevice()
{
    Timer(kLoadPulseUs);
    SetDeviceMode(kModeLock);
    mpHdw->Reset_Oel();
    Short(24);
    ProgrImpulse();
    Short(14);
    mpHdw->Set_Oel();
}

void Q3T89C51xx2::ReadSignature()
{
    SetDeviceMode(kModeSignature);
    Short(24);
    mSignature = 0;
    for (uint32_t a : kSignatureAddresses)
        mSignature = (mSignature << 8) | ReadDataByte(a);
}

void Q3T89C51xx2::CheckSignature()
{
    ReadSignature();
    ShowDeviceID(mSignature, 4);
    const uint32_t ident = mSignature >> 8;
    if (mCheckIdent != 0 && ident != mpCfg->DeviceId) {
        ErrorInfo.ErrExpected = mpCfg->DeviceId;
        ErrorInfo.ErrRead = ident;
        ErrorInfo.ErrKind = 2;
        ErrorInfo.ErrCode = 1;
        mStatus = -1;
    }
    mCheckIdent = 0;
}

void Q3T89C51xx2::EraseHSB()
{
    unsigned char value = static_cast<unsigned char>(mHsb | HSBEmptyMask());
    SetSizeBit(value);
    WriteHSB(value);
    mHsb = value;
}

void Q3T89C51xx2::Opening(bool checkIdent)
{
    Setup();
    Disable32KHzOscillator();
    if (Good())
        mHsb = ReadHSB();
    if (Good())
        UnLockDevice();
    if (Good())
        WriteShadowHSB();
    if (Good())
        LockDevice();
    if (checkIdent && Good())
        CheckSignature();
}

// ---- targets and the extra row ------------------------------------------------------------

Q3T89C51xx2::Targets Q3T89C51xx2::ComputeTargets()
{
    const uint32_t selected = mpCfg->OptSelected;
    const uint32_t offered = mpCfg->OptAvail;
    const unsigned char empty = HSBEmptyMask();
    Targets t{};
    t.Hsb = static_cast<unsigned char>((empty | (mHsb & ~empty)) & ~HSBLockBit());
    for (const T89OptionBit& o : kT89HsbOptions)
        if ((selected & o.Option) != 0 && (!o.OfferedOnly || (offered & o.Option) != 0))
            t.Hsb = static_cast<unsigned char>(t.Hsb & ~o.Bit);
    t.Byte5 = 0xFF;
    for (const T89OptionBit& o : kT89Byte5Options)
        if ((selected & o.Option) != 0)
            t.Byte5 = static_cast<unsigned char>(t.Byte5 & ~o.Bit);
    t.Byte1 = kT89Byte1Default;
    t.Byte0 = kT89Byte0Default;
    for (const OptionEntry& item : T89OptionItems(*mpCfg)) {
        if (item.OptionBit == kT89OptByte1)
            t.Byte1 = item.DefaultValue;
        else if (item.OptionBit == kT89OptByte0)
            t.Byte0 = item.DefaultValue;
    }
    return t;
}

void Q3T89C51xx2::LoadSignatureCopy()
{
    for (int i = 0; i < 4 && Good(); ++i)
        WriteDataByte(kSignatureAddresses[i], static_cast<unsigned char>(mSignature >> (24 - 8 * i)));
}

bool Q3T89C51xx2::ProgramRow()
{
    Timer(kProgramPulseUs);
    SetDeviceMode(kModeProgramRow);
    Short(24);
    if (EraseImpulseOnProgram()) {
        ProgrImpulse();
        if (!Good())
            return false;
        Short(14);
    }
    ProgrImpulse();
    if (!Good())
        return false;
    Short(24);
    LockDevice();
    return Good();
}

Q3T89C51xx2::RowImage Q3T89C51xx2::ReadRow()
{
    SetDeviceMode(kModeIdle);
    Short(24);
    RowImage r{};
    for (uint32_t a : kSignatureAddresses)
        r.SignatureCopy = (r.SignatureCopy << 8) | ReadDataByte(a);
    r.Byte1 = ReadDataByte(kRowByte1);
    r.Byte0 = ReadDataByte(kRowByte0);
    r.Byte5 = ReadDataByte(kRowByte5);
    r.Byte4 = ReadDataByte(kRowByte4);
    return r;
}

bool Q3T89C51xx2::FirstMismatch(std::span<const RowCheck> checks, bool postEach)
{
    for (const RowCheck& c : checks) {
        if (postEach)
            Q4ShowMessage(c.Message);
        if (!c.Equal) {
            if (!postEach)
                Q4ShowMessage(c.Message);
            return false;
        }
    }
    return true;
}

short Q3T89C51xx2::Succeed(short result)
{
    ShutDown();
    FinishEpAction();
    return result;
}

short Q3T89C51xx2::FailAction()
{
    FinishEpAction();
    ShutDown();
    mStatus = -1;
    return -1;
}

void Q3T89C51xx2::ReadOptions()
{
    for (OptionEntry& item : T89OptionItems(*mpCfg)) {
        if (item.OptionBit == kT89OptByte1)
            item.DefaultValue = ReadDataByte(kRowByte1);
        else if (item.OptionBit == kT89OptByte0)
            item.DefaultValue = ReadDataByte(kRowByte0);
    }
    const unsigned char byte5 = ReadDataByte(kRowByte5);
    uint32_t options = mpCfg->OptSelected;
    const auto put = [&options](uint32_t bit, bool on) { options = on ? (options | bit) : (options & ~bit); };
    for (const T89OptionBit& o : kT89Byte5Options)
        put(o.Option, (byte5 & o.Bit) == 0);
    for (const T89OptionBit& o : kT89HsbOptions)
        if (!o.OfferedOnly || (mpCfg->OptAvail & o.Option) != 0)
            put(o.Option, (mHsb & o.Bit) == 0);
    mpCfg->OptSelected = options;
}

// ---- walks ---------------------------------------------------------------------------------

void Q3T89C51xx2::ReadLoop(unsigned char* buffer)
{
    SetDeviceMode(kModeReadCode);
    Short(24);
    while (SetNextAdr() != 0) {
        if (Cancel()) {
            ShowAdr(0, kAllOnes, 0);
            mStatus = -1;
            return;
        }
        ShowAdr(1, kAllOnes, 0);
        buffer[GetPufferAdr()] = ReadDataByte(static_cast<uint32_t>(GetEpAdr()));
    }
}

void Q3T89C51xx2::CompareLoop(const unsigned char* buffer) { CompareWalk(buffer); }

void Q3T89C51xx2::CompareWalk(const unsigned char* buffer)
{
    mpHdw->SetReadbackChannel(0);
    SetDeviceMode(kModeReadCode);
    Short(24);
    const uint16_t blank = mpCfg->BlankValue;
    if (buffer == nullptr)
        mpHdw->LoadDataReg(blank);
    while (Good()) {
        if (SetNextAdr() == 0)
            return;
        if (Cancel()) {
            ShowAdr(0, kAllOnes, 0);
            mStatus = -1;
            return;
        }
        ShowAdr(1, kAllOnes, 0);
        const auto address = static_cast<uint32_t>(GetEpAdr());
        const uint32_t expected = buffer ? buffer[GetPufferAdr()] : blank;
        mpHdw->SetAdress(address);
        if (buffer != nullptr)
            mpHdw->LoadDataReg(static_cast<unsigned short>(expected));
        Short(14);
        mpHdw->Reset_Oel();
        ShortAgain();
        if ((mpHdw->Busy() & 0xFF) == 0) {
            RecordCompareError(address, expected, mpHdw->ReadEpromData() & 0xFFFF);
            ShowAdr(0, kAllOnes, 0);
            mStatus = -1;
        }
        mpHdw->Set_Oel();
    }
}

void Q3T89C51xx2::ProgramLoop(unsigned char* buffer)
{
    if (SetNextAdr() == 0)
        return;
    // Offset in the 128-byte page; it turns negative after offset 127.
    auto counter = static_cast<int8_t>(GetEpAdr() & 0x7F);
    UnLockDevice();
    bool last = false;
    while (!last) {
        Timer(kLoadPulseUs);
        SetDeviceMode(kModeLoad);
        Short(24);
        while (counter >= 0) {
            if (Cancel()) {
                ShowAdr(0, kAllOnes, 0);
                mStatus = -1;
                return;
            }
            ShowAdr(1, kAllOnes, 0);
            WriteDataByte(static_cast<uint32_t>(GetEpAdr()), buffer[GetPufferAdr()]);
            if (!Good()) {
                ShowAdr(0, kAllOnes, 0);
                last = true;
                break;
            }
            if (SetNextAdr() == 0) {
                last = true;
                break;
            }
            counter = static_cast<int8_t>(counter + 1);
        }
        // A failed load still gets one pulse on its page.
        Timer(kProgramPulseUs);
        SetDeviceMode(kModeProgramPage);
        Short(24);
        if (EraseImpulseOnProgram()) {
            ProgrImpulse();
            if (!Good())
                break;
            Short(14);
        }
        ProgrImpulse();
        if (!Good())
            break;
        Short(24);
        counter = 0;
    }
    LockDevice();
    ShutDown();
}

// ---- actions -------------------------------------------------------------------------------

bool Q3T89C51xx2::Ready() const { return mpCfg != nullptr && mpHdw != nullptr; }

bool Q3T89C51xx2::CodeSelected() const { return (mpCfg->OptSelected & kT89OptCode) != 0; }

short Q3T89C51xx2::Read(unsigned char* buffer)
{
    if (!Ready() || buffer == nullptr)
        return -1;
    mStatus = 0;
    Opening(true);
    if (Good())
        ReadLoop(buffer);
    if (Good()) {
        SetDeviceMode(kModeIdle);
        Short(24);
        ReadOptions();
    }
    ShutDown();
    if (Good())
        FinishEpAction();
    return mStatus;
}

short Q3T89C51xx2::Verify(unsigned char* buffer)
{
    if (!Ready() || (buffer == nullptr && CodeSelected()))
        return -1;
    mStatus = 0;
    Opening(true);
    if (Good() && CodeSelected())
        CompareLoop(buffer);
    if (!Good()) {
        ShutDown();
        return -1;
    }
    const Targets t = ComputeTargets();
    const RowImage r = ReadRow();
    const RowCheck checks[] = {
        {kMsgSignatureCopy, r.SignatureCopy == mSignature},
        {kMsgRowByte1, r.Byte1 == t.Byte1},
        {kMsgRowByte0, r.Byte0 == t.Byte0},
        {kMsgRowByte5, r.Byte5 == t.Byte5},
        {kMsgHsb, t.Hsb == mHsb},
        {kMsgRowByte4, r.Byte4 == t.Hsb},
    };
    if (!FirstMismatch(checks, false))
        return FailAction();
    return Succeed(0);
}

short Q3T89C51xx2::BlankCheck()
{
    if (!Ready())
        return -1;
    mStatus = 0;
    Opening(true);
    if (Good())
        CompareWalk(nullptr);
    if (!Good()) {
        ShutDown();
        return -1;
    }
    const auto empty = static_cast<unsigned char>(HSBEmptyMask() & ~HSBLockBit());
    const RowCheck hsb[] = {{kMsgHsb, (mHsb & empty) == empty}};
    if (!FirstMismatch(hsb, false))
        return FailAction();
    const RowImage r = ReadRow();
    const RowCheck checks[] = {
        {kMsgSignatureCopy, r.SignatureCopy == mSignature || r.SignatureCopy == 0xFFFFFFFFu},
        {kMsgRowByte1, r.Byte1 == 0xFF},
        {kMsgRowByte0, r.Byte0 == 0xFF},
        {kMsgRowByte5, r.Byte5 == 0xFF},
        {kMsgRowByte4, r.Byte4 == 0xFF},
    };
    if (!FirstMismatch(checks, false))
        return FailAction();
    return Succeed(1);
}

short Q3T89C51xx2::Program(unsigned char* buffer)
{
    if (!Ready() || (buffer == nullptr && CodeSelected()))
        return -1;
    mStatus = 0;
    const unsigned short number = GetEpNumber();
    const bool code = CodeSelected();

    Opening(true);
    if (Good() && code)
        ProgramLoop(buffer);
    ShutDown();
    if (!Good())
        return -1;

    if (code) {
        SetEpNumber(number);
        SetActionText(kMsgVerifyAction);
        Opening(false);
        if (Good())
            CompareLoop(buffer);
        ShutDown();
        if (!Good())
            return -1;
    }

    // Extra row and HSB.
    Opening(false);
    if (!Good())
        return FailAction();
    const Targets t = ComputeTargets();
    SetDeviceMode(kModeIdle);
    Short(24);
    const unsigned char byte5 = ReadDataByte(kRowByte5);
    const unsigned char byte1 = ReadDataByte(kRowByte1);
    const unsigned char byte0 = ReadDataByte(kRowByte0);
    SetActionText(kTextWriteRow);
    UnLockDevice();
    Timer(kLoadPulseUs);
    SetDeviceMode(PGXL());
    Short(24);
    Q4ShowMessage(kMsgSignatureCopy);
    LoadSignatureCopy();
    const struct {
        bool differs;
        int message;
        uint32_t address;
        unsigned char value;
    } writes[] = {
        {byte1 != t.Byte1, kMsgRowByte1, kRowByte1, t.Byte1},
        {byte0 != t.Byte0, kMsgRowByte0, kRowByte0, t.Byte0},
        {byte5 != t.Byte5, kMsgRowByte5, kRowByte5, t.Byte5},
        {true, kMsgRowByte4, kRowByte4, t.Hsb},
    };
    for (const auto& w : writes) {
        if (!Good())
            break;
        if (w.differs) {
            Q4ShowMessage(w.message);
            WriteDataByte(w.address, w.value);
        }
    }
    if (!Good() || !ProgramRow())
        return FailAction();

    SetActionText(kMsgVerifyAction);
    const RowImage r = ReadRow();
    const RowCheck checks[] = {
        {kMsgSignatureCopy, r.SignatureCopy == mSignature},
        {kMsgRowByte1, r.Byte1 == t.Byte1},
        {kMsgRowByte0, r.Byte0 == t.Byte0},
        {kMsgRowByte5, r.Byte5 == t.Byte5},
        {kMsgRowByte4, r.Byte4 == t.Hsb},
    };
    if (!FirstMismatch(checks, true))
        return FailAction();

    if (t.Hsb != mHsb) {
        SetActionText(kTextWriteRow);
        Q4ShowMessage(kMsgHsb);
        UnLockDevice();
        WriteHSB(t.Hsb);
        LockDevice();
        if (!Good())
            return FailAction();
        SetActionText(kMsgVerifyAction);
        mHsb = ReadHSB();
        if (mHsb != t.Hsb)
            return FailAction();
    }
    return Succeed(0);
}

short Q3T89C51xx2::Erase()
{
    if (!Ready())
        return -1;
    mStatus = 0;
    ErrorInfo.ErrWord = 0;
    Opening(true);
    if (Good())
        UnLockDevice();
    if (Good())
        TestPageLoad();
    if (Good()) {
        Timer(kProgramPulseUs);
        SetDeviceMode(kModeChipErase);
        mpHdw->Reset_Oel();
        Short(24);
        ProgrImpulse();
        Short(24);
        mpHdw->Set_Oel();
        ShortAgain();
    }
    if (Good())
        EraseHSB();
    if (Good())
        WriteShadowHSB();
    if (Good()) {
        ReadSignature();
        Timer(kLoadPulseUs);
        SetDeviceMode(PGXL());
        Short(24);
        LoadSignatureCopy();
    }
    if (Good())
        ProgramRow();
    ShutDown();
    if (Good()) {
        SetActionText(kMsgBlankCheckAction);
        if (BlankCheck() != 1)
            mStatus = -1;
    }
    return mStatus;
}

// ---- Q3T89C51RD2 ---------------------------------------------------------------------------

void Q3T89C51RD2::WriteHSB(unsigned char value)
{
    Timer(kProgramPulseUs);
    SetDeviceMode(kModeChipErase);
    Short(24);
    mpHdw->LoadDataReg(value);
    mpHdw->SetEndo();
    Short(14);
    ProgrImpulse();
    Short(24);
    mpHdw->ResetEndo();
}

// ---- Q3T89C51xB2 ---------------------------------------------------------------------------

Q3T89C51xB2::Q3T89C51xB2(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : Q3T89C51xx2(hdw, devicePara, ui)
{
}

void Q3T89C51xB2::WriteHSB(unsigned char value)
{
    Timer(kLoadPulseUs);
    SetDeviceMode(kModeChipErase);
    Short(24);
    mpHdw->LoadDataReg(value);
    mpHdw->SetEndo();
    Short(14);
    ProgrImpulse();
    Short(14);
    mpHdw->ResetEndo();
    if (!Good())
        return;
    Timer(kProgramPulseUs);
    SetDeviceMode(kModeRowLoadOrHsb);
    Short(24);
    ProgrImpulse();
    Short(24);
}

void Q3T89C51xB2::WriteShadowHSB()
{
    SetDeviceMode(kModeLock);
    Short(24);
    Timer(kLoadPulseUs);
    WriteDataByte(0, static_cast<unsigned char>(mHsb | 0x20));
    Short(14);
}

void Q3T89C51xB2::Disable32KHzOscillator()
{
    SetDeviceMode(kModeOscillator);
    Short(24);
    Timer(kLoadPulseUs);
    WriteDataByte(0, 0x69);
    Short(14);
    WriteDataByte(0, 0x96);
    Short(14);
}

void Q3T89C51xB2::TestPageLoad()
{
    Timer(kLoadPulseUs);
    SetDeviceMode(kModePageLoadTest);
    mpHdw->Reset_Oel();
    Short(24);
    ProgrImpulse();
    Short(14);
    mpHdw->Set_Oel();
    ShortAgain();
}
