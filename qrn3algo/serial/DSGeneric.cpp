#include "DSGeneric.h"

#include "Hdw.h"
#include "HdwTiming.h"

namespace {

constexpr int kMsgProgramAction = 2343;
constexpr unsigned long kCurrent = 0xFFFFFFFFu;
// Highest register of the clock image.
constexpr unsigned long kLastRegister = 13;
// Result of a DS1687 step whose bank could not be selected or whose write pulse failed.
constexpr short kMsgBankFailure = 2369;
constexpr unsigned char kBankBit = 0x10;

// clang-format off
constexpr unsigned char kBank0Mask[14] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xDF, 0xFF, 0x00, 0x00};
constexpr unsigned char kBank1Mask[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x3F, 0xFF, 0, 0, 0, 0};
constexpr unsigned char kBank1Image[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x38, 0x40, 0, 0, 0, 0};
// clang-format on

void WaitMs(unsigned long ms) { cpu.delay(ms); }

} // namespace

// ---- pin objects ----------------------------------------------------------------------------

void HDWAPI_DS1286::FloatVccPin() { pHdw->ResetL2_Q50(); }
void HDWAPI_DS1286::ResetVccPin() { pHdw->SetL2_Q50(); }
void HDWAPI_DS1286::Set_Oel() { pHdw->SetL1_Q20(); }
void HDWAPI_DS1286::Reset_Oel() { pHdw->ResetL1_Q20(); }
void HDWAPI_DS1286::Set_Cel() { pHdw->SetL1_Q21(); }
void HDWAPI_DS1286::Reset_Cel() { pHdw->ResetL1_Q21(); }
void HDWAPI_DS12887::SetRst() { pHdw->SetL1_Q70(); }
void HDWAPI_DS12887::ResetRst() { pHdw->ResetL1_Q70(); }
void HDWAPI_DS12887::SetAS() { pHdw->SetL1_Q71(); }
void HDWAPI_DS12887::ResetAS() { pHdw->ResetL1_Q71(); }

// The address goes out on the data lines and is latched by a pulse on AS.
void HDWAPI_DS12887::SetAdress(unsigned long address)
{
    LoadDataReg(static_cast<unsigned short>(address & 0xFFFF));
    SetEndo();
    SetAS();
    ResetAS();
    ResetEndo();
}

// ---- DSGeneric --------------------------------------------------------------------------------

const unsigned char DSGeneric::RegData[14] = {};
const unsigned char DS1286::RegData[14] = {0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01,
                                           0x01, 0x01, 0xC1, 0x00, 0x0C, 0x00, 0x00};
const unsigned char DS12887::RegData[14] = {0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01,
                                            0x01, 0x01, 0x00, 0x00, 0x80, 0x00, 0x00};

DSGeneric::DSGeneric(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : AlgoBaseEp(hdw, devicePara, ui)
{
    if (devicePara != nullptr)
        mpCfg = devicePara->CfgStruct;
    mpHdw = hdw;
}

bool DSGeneric::RecordFits() const
{
    const ST62Txx_Q3CFG_STRUCT* rec = Rec();
    return rec != nullptr && rec->DataWidth == 8 && rec->LastAddr >= kLastRegister && rec->LastAddr <= 0xFFFF;
}

int DSGeneric::Init()
{
    mReady = false;
    if (!RecordFits() || mpHdw == nullptr || mpPins == nullptr)
        return 0;
    mReady = mDc.Init(mpHdw, &Rec()->Dc) != 0;
    return mReady ? 1 : 0;
}

const unsigned char* DSGeneric::GetRegData() { return RegData; }

void DSGeneric::RestartWalk()
{
    if (GetEpNumber() == 0)
        SetEpNumber(1);
}

template <class Steps>
short DSGeneric::Frame(Steps steps)
{
    if (!mReady)
        return -1;
    RestartWalk();
    mDc.ConfigVxx();
    short r = Setup(Rec()->Voltage0, Rec()->Voltage2);
    ErrorInfo.ErrCode = 0;
    ErrorInfo.ErrKind = 0;
    if (r == 0)
        r = steps();
    ShutDown();
    if (r == 0) {
        FinishEpAction();
    } else if (r > 0) {
        ErrorInfo.ErrKind = 9;
        ErrorInfo.ErrCode = static_cast<uint16_t>(r);
        r = -1;
    }
    return r;
}

short DSGeneric::Read(unsigned char* buffer)
{
    return Frame([&] {
        if (ErrorInfo.ErrWord == 0)
            SetNextAdr();
        return ReadArray(buffer);
    });
}

short DSGeneric::Verify(unsigned char* buffer)
{
    return Frame([&] {
        if (ErrorInfo.ErrWord == 0)
            SetNextAdr();
        return VerifyArray(buffer);
    });
}

short DSGeneric::BlankCheck()
{
    const short r = Frame([&] {
        if (ErrorInfo.ErrWord == 0)
            SetNextAdr();
        return BCheckArray();
    });
    return r == 0 ? 1 : -1;
}

// Freeze, program, verify and unfreeze run in every Program: a second Program of the same
// object writes the device again.
short DSGeneric::Program(unsigned char* buffer)
{
    const unsigned long f = GetFreezeAdr();
    const int32_t size = pUiData != nullptr ? pUiData->BufSize : 0;
    if (!mReady || buffer == nullptr || size <= 0 || f >= static_cast<unsigned long>(size))
        return -1;
    RestartWalk();
    const unsigned short device = GetEpNumber();
    SetUnFreezeVal(buffer[f]);
    buffer[f] = GetFreezeVal();
    const short r = Frame([&] {
        short s = FreezeDevice();
        if (s != 0)
            return s;
        SetNextAdr();
        s = ProgrArray(buffer);
        if (s == 0) {
            ErrorInfo.ErrWord = 0;
            SetEpNumber(device);
            SetNextAdr();
            s = VerifyArray(buffer);
        }
        const short u = UnFreezeDevice();
        return s != 0 ? s : u;
    });
    buffer[f] = GetUnFreezeVal();
    return r;
}

short DSGeneric::Erase()
{
    if (!mReady)
        return -1;
    RestartWalk();
    const unsigned short device = GetEpNumber();
    return Frame([&] {
        short s = FreezeDevice();
        if (s == 0)
            s = EraseArray();
        if (s == 0) {
            ErrorInfo.ErrWord = 0;
            SetEpNumber(device);
            SetNextAdr();
            s = BCheckArray();
        }
        return s;
    });
}

short DSGeneric::ReadDataByte(unsigned long address, unsigned char& data)
{
    mpPins->SetAdress(address);
    mpPins->Reset_Cel();
    mpPins->Reset_Oel();
    data = static_cast<unsigned char>(mpPins->ReadEpromData() & 0xFF);
    mpPins->Set_Oel();
    mpPins->Set_Cel();
    return 0;
}

short DSGeneric::ProgrDataByte(unsigned long address, unsigned char data)
{
    mpPins->SetAdress(address);
    mpPins->LoadDataReg(data);
    mpPins->SetEndo();
    mpPins->Reset_Cel();
    const short r = ProgrImpulse();
    mpPins->Set_Cel();
    mpPins->ResetEndo();
    return r;
}

short DSGeneric::ProgrImpulse()
{
    StopClock.Start();
    mpPins->StartPgmImpuls();
    mpPins->SetReadbackChannel(6);
    while ((mpPins->Busy() & 0xFF) != 0) {
        if (StopClock.End() > kPulseTimeOutMs || Cancel() != 0)
            return -1;
    }
    return 0;
}

void DSGeneric::ShowAddress(unsigned short mode)
{
    const unsigned long a = GetEpAdr();
    if (mode == 0 || (mode == 1 && a % 16 == 0) || (mode == 2 && a % 256 == 0))
        Q4ShowAdr(static_cast<int>(a));
}

short DSGeneric::FreezeDevice() { return ProgrDataByte(GetFreezeAdr(), GetFreezeVal()); }

short DSGeneric::UnFreezeDevice()
{
    short r = ProgrDataByte(GetFreezeAdr(), GetUnFreezeVal());
    if (r == 0) {
        unsigned char back = 0;
        ReadDataByte(GetFreezeAdr(), back);
        if (back != GetUnFreezeVal())
            r = -1;
    }
    return r;
}

unsigned char DSGeneric::BufferByte(const unsigned char* buffer, unsigned long p) const
{
    const int32_t size = pUiData != nullptr ? pUiData->BufSize : 0;
    if (buffer == nullptr || size <= 0 || p >= static_cast<unsigned long>(size))
        return static_cast<unsigned char>(BlankValue());
    return buffer[p];
}

void DSGeneric::StoreByte(unsigned char* buffer, unsigned long p, unsigned char value) const
{
    const int32_t size = pUiData != nullptr ? pUiData->BufSize : 0;
    if (buffer != nullptr && size > 0 && p < static_cast<unsigned long>(size))
        buffer[p] = value;
}

void DSGeneric::Difference(unsigned long p, unsigned expected, unsigned read)
{
    ErrorInfo.ErrAddr = static_cast<uint32_t>(p);
    ErrorInfo.ErrExpected = expected;
    ErrorInfo.ErrRead = read;
    ErrorInfo.ErrKind = 0;
    ErrorInfo.ErrCode = 1;
}

short DSGeneric::ReadArray(unsigned char* buffer)
{
    do {
        if (Cancel() != 0) {
            ShowAddress(0);
            return -1;
        }
        ShowAdr(1, kCurrent, 0);
        unsigned char d = 0;
        ReadDataByte(GetEpAdr(), d);
        StoreByte(buffer, GetPufferAdr(), d);
    } while (SetNextAdr() != 0);
    return 0;
}

short DSGeneric::VerifyArray(unsigned char* buffer)
{
    SetActionText(kMsgVerifyAction);
    if (ErrorInfo.ErrWord != 0 && SetNextAdr() == 0)
        return 0;
    do {
        if (Cancel() != 0) {
            ShowAdr(0, kCurrent, 0);
            return -1;
        }
        ShowAddress(1);
        const unsigned long a = GetEpAdr();
        const unsigned long p = GetPufferAdr();
        if (IgnoreAdr(a) == 0) {
            unsigned char d = 0;
            ReadDataByte(a, d);
            if (d != BufferByte(buffer, p)) {
                Difference(p, BufferByte(buffer, p), d);
                ShowAddress(0);
                return -1;
            }
        }
    } while (SetNextAdr() != 0);
    return 0;
}

short DSGeneric::ProgrArray(unsigned char* buffer)
{
    SetActionText(kMsgProgramAction);
    while (Cancel() == 0) {
        ShowAddress(1);
        const unsigned long a = GetEpAdr();
        const unsigned long p = GetPufferAdr();
        if (IgnoreAdr(a) == 0) {
            const unsigned char v = BufferByte(buffer, p);
            if (const short r = ProgrDataByte(a, v); r != 0) {
                // A write pulse that never ends names the byte and carries a code.
                ErrorInfo.ErrAddr = static_cast<uint32_t>(p);
                ErrorInfo.ErrExpected = v;
                ErrorInfo.ErrCode = 1;
                return r;
            }
        }
        if (SetNextAdr() == 0)
            return 0;
    }
    ShowAdr(0, kCurrent, 0);
    return -1;
}

short DSGeneric::BCheckArray()
{
    const unsigned char* reg = GetRegData();
    SetActionText(kMsgBlankCheckAction);
    if (ErrorInfo.ErrWord != 0 && SetNextAdr() == 0)
        return 0;
    do {
        if (Cancel() != 0) {
            ShowAdr(0, kCurrent, 0);
            return -1;
        }
        ShowAddress(1);
        const unsigned long a = GetEpAdr();
        const unsigned long p = GetPufferAdr();
        const bool registerArea = a <= kLastRegister;
        if (!registerArea || IgnoreAdr(a) == 0) {
            unsigned char d = 0;
            ReadDataByte(a, d);
            const unsigned char expected = registerArea ? reg[a] : static_cast<unsigned char>(BlankValue());
            if (d != expected) {
                Difference(p, expected, d);
                ShowAdr(0, kCurrent, 0);
                return -1;
            }
        }
    } while (SetNextAdr() != 0);
    return 0;
}

short DSGeneric::EraseArray()
{
    const unsigned char* reg = GetRegData();
    short r = 0;
    for (unsigned long a = 0; a <= Rec()->LastAddr && r == 0; ++a) {
        if (Cancel() != 0) {
            r = -1;
            break;
        }
        r = ProgrDataByte(a, a <= kLastRegister ? reg[a] : static_cast<unsigned char>(BlankValue()));
    }
    mpPins->ResetEndo();
    return r;
}

void DSGeneric::PowerUp(float vcc, bool ds12887, unsigned long waitMs)
{
    mpPins->LedBusyOn();
    mpPins->LoadTimerSerReg(mpPins->CalcTimerWert(2));
    mDc.SetGnd_OE();
    if (!ds12887)
        mpPins->SetAdress(0);
    mpPins->ResetVccPin();
    mDc.SetVcc(vcc);
    WaitMs(100);
    mpPins->SelectPgmImpPin(1);
    if (ds12887)
        mpPins->SetRst();
    mpPins->Set_Cel();
    mpPins->FloatVccPin();
    mDc.SetVcc_OE();
    WaitMs(0);
    mpPins->SetPgmImpLOW_Activ();
    mpPins->Set_Oel();
    WaitMs(waitMs);
}

void DSGeneric::PowerDown(bool ds12887)
{
    if (!ds12887)
        mpPins->SetAdress(0);
    mpPins->SelectPgmImpPin(0);
    mpPins->Reset_Oel();
    mDc.ResetVcc_OE();
    mpPins->ResetVccPin();
    mpPins->Reset_Cel();
    WaitMs(0);
    if (ds12887)
        mpPins->ResetRst();
    mDc.SetVpp(5.0f);
    mDc.SetVcc(5.0f);
    mpPins->LoadDataReg(0);
    mDc.ResetGnd_OE();
    WaitMs(100);
    mpPins->LedReadyOn();
}

// ---- DS1286 and DS12887 ----------------------------------------------------------------------

DS1286::DS1286(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : DSGeneric(hdw, devicePara, ui)
{
    if (hdw != nullptr)
        mpPins = std::make_unique<HDWAPI_DS1286>(hdw);
}

short DS1286::Setup(float vcc, float)
{
    PowerUp(vcc, false, 200);
    return 0;
}

void DS1286::ShutDown() { PowerDown(false); }

DS12887::DS12887(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : DSGeneric(hdw, devicePara, ui)
{
    if (hdw != nullptr)
        mpPins = std::make_unique<HDWAPI_DS12887>(hdw);
}

short DS12887::Setup(float vcc, float)
{
    PowerUp(vcc, true, 300);
    return 0;
}

void DS12887::ShutDown() { PowerDown(true); }

// ---- DS1687 ---------------------------------------------------------------------------------

DS1687::DS1687(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : DS12887(hdw, devicePara, ui) {}

// Registers C and D, and bank-1 0x40-0x47 (serial number), 0x4C-0x4D (reserved, read as 0) and
// 0x4E-0x4F: read-only, passed over by all but a Read.
int DS1687::IgnoreAdr(unsigned long a)
{
    return a == 12 || a == 13 || (a >= 128 && a <= 135) || (a >= 140 && a <= 143);
}

short DS1687::SelectBank(unsigned char a, bool bank1)
{
    const unsigned char v =
        bank1 ? static_cast<unsigned char>(a | kBankBit) : static_cast<unsigned char>(a & ~kBankBit);
    if (ProgrDataByte(10, v) != 0)
        return kMsgBankFailure;
    unsigned char back = 0;
    ReadDataByte(10, back);
    return ((back & kBankBit) != 0) == bank1 ? 0 : kMsgBankFailure;
}

short DS1687::RestoreRegisterA(unsigned char a, short result)
{
    if (result != 0) {
        ProgrDataByte(10, a);
        return result;
    }
    unsigned char back = 0;
    if (ProgrDataByte(10, a) == 0) {
        ReadDataByte(10, back);
        if (back == a)
            return 0;
    }
    ProgrDataByte(10, a);
    return kMsgBankFailure;
}

short DS1687::Visit(unsigned char* buffer, Pass pass, unsigned long a, unsigned char registerA)
{
    const unsigned long p = GetPufferAdr();
    unsigned char mask = 0xFF;
    unsigned char expected =
        pass == Pass::BlankCheck ? static_cast<unsigned char>(BlankValue()) : BufferByte(buffer, p);
    unsigned long device = a;
    // A Read takes the read-only registers too: their value is what the chip holds.
    const bool passedOver = pass != Pass::Read && IgnoreAdr(a) != 0;
    if (a <= 127) {
        if (a <= kLastRegister) {
            if (passedOver)
                return 0;
            mask = kBank0Mask[a];
            if (pass == Pass::BlankCheck)
                expected = GetRegData()[a];
        }
    } else if (a <= 143) {
        if (passedOver)
            return 0;
        device = a - 64;
        mask = kBank1Mask[a - 128];
        if (pass == Pass::BlankCheck)
            expected = kBank1Image[a - 128];
    } else {
        if (ProgrDataByte(0x50, static_cast<unsigned char>((a + 0x70) & 0xFF)) != 0)
            return kMsgBankFailure;
        device = 0x53;
    }
    if (pass == Pass::Program) {
        // Register A keeps the bank selected while bank 0 is written.
        const unsigned char v = a == 10 ? static_cast<unsigned char>(expected & ~kBankBit) : expected;
        return ProgrDataByte(device, v) != 0 ? kMsgBankFailure : 0;
    }
    unsigned char d = registerA;
    if (a != 10)
        ReadDataByte(device, d);
    if (pass == Pass::Read) {
        StoreByte(buffer, p, d);
        return 0;
    }
    if (((d ^ expected) & mask) == 0)
        return 0;
    if (a >= 128 && a <= 143)
        Difference(p, expected & mask, d & mask);
    else
        Difference(p, expected, d);
    if (pass == Pass::BlankCheck)
        ShowAdr(0, kCurrent, 0);
    else
        ShowAddress(0);
    return -1;
}

short DS1687::Walk(unsigned char* buffer, Pass pass)
{
    if (pass == Pass::Verify)
        SetActionText(kMsgVerifyAction);
    else if (pass == Pass::Program)
        SetActionText(kMsgProgramAction);
    else if (pass == Pass::BlankCheck)
        SetActionText(kMsgBlankCheckAction);
    if ((pass == Pass::Verify || pass == Pass::BlankCheck) && ErrorInfo.ErrWord != 0 && SetNextAdr() == 0)
        return 0;
    unsigned char registerA = 0;
    if (pass == Pass::Program)
        registerA = BufferByte(buffer, 10);
    else
        ReadDataByte(10, registerA);
    short r = 0;
    bool done = false;
    bool bank1 = GetEpAdr() > 127;
    r = SelectBank(registerA, bank1);
    while (r == 0 && !done) {
        if (Cancel() != 0) {
            // Register A stays as it is from here on.
            if (pass == Pass::Read)
                ShowAddress(0);
            else
                ShowAdr(0, kCurrent, 0);
            return -1;
        }
        if (pass == Pass::Read)
            ShowAdr(1, kCurrent, 0);
        else
            ShowAddress(1);
        const unsigned long a = GetEpAdr();
        if (a > 127 && !bank1) {
            bank1 = true;
            r = SelectBank(registerA, true);
            if (r != 0)
                break;
        }
        r = Visit(buffer, pass, a, registerA);
        done = SetNextAdr() == 0;
    }
    return RestoreRegisterA(registerA, r);
}

short DS1687::ReadArray(unsigned char* buffer) { return Walk(buffer, Pass::Read); }
short DS1687::VerifyArray(unsigned char* buffer) { return Walk(buffer, Pass::Verify); }
short DS1687::ProgrArray(unsigned char* buffer) { return Walk(buffer, Pass::Program); }
short DS1687::BCheckArray() { return Walk(nullptr, Pass::BlankCheck); }

// Every register of both banks and all 256 bytes of the extended RAM.
short DS1687::EraseArray()
{
    const unsigned char* reg = GetRegData();
    const unsigned char registerA = reg[10];
    short r = SelectBank(registerA, false);
    const auto erase = [&](unsigned long device, unsigned char value) {
        if (r != 0)
            return;
        if (Cancel() != 0)
            r = -1;
        else if (ProgrDataByte(device, value) != 0)
            r = kMsgBankFailure;
    };
    for (unsigned long a = 0; a <= 127; ++a)
        if (a > kLastRegister || IgnoreAdr(a) == 0)
            erase(a, a <= kLastRegister ? reg[a] : static_cast<unsigned char>(BlankValue()));
    if (r == 0)
        r = SelectBank(registerA, true);
    for (unsigned long a = 128; a <= 143; ++a)
        if (IgnoreAdr(a) == 0)
            erase(a - 64, kBank1Image[a - 128]);
    for (unsigned long i = 0; i < 256; ++i) {
        erase(0x50, static_cast<unsigned char>(i));
        erase(0x53, static_cast<unsigned char>(BlankValue()));
    }
    mpPins->ResetEndo();
    return RestoreRegisterA(registerA, r);
}
