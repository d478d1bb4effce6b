#include "Q4Zilog.h"

#include "Algostrc.h"
#include "HdwTiming.h"
#include "Q4Hdw.h"
#include "RecordHandle.h"
#include "Z8PinText.h"

namespace q4 {

namespace {

constexpr int kMaxPulses = 25;
constexpr uint16_t kBlankOptions = 0xC000;
constexpr uint32_t kFlagArray = 0x1;
constexpr uint32_t kFlagBit15 = 0x4;
constexpr uint32_t kFlagBit14 = 0x8;
constexpr int kOptionReads = 5;
constexpr uint32_t kPinLogic = 0x80000;

constexpr int kMsgVerifying = 2346;
constexpr int kMsgOptionMismatch = 2341;
constexpr int kMsgOptionValues = 2409;
constexpr int kMsgOptionsZero = 2366;

} // namespace

int Zilog::sOptionRetries = 0;

// ---- pin interface ----------------------------------------------------------------

void HDWINTERFACE_Z8PExxx::Initialize(HDW_CFG_STRUCT* config)
{
    HDWInterface::Initialize(config);
    pHdw->SetCpdPinsActive(2, 4096, kPinLogic);
    ConfigPowerPins();
    cpu.delay(100);
}

void HDWINTERFACE_Z8PExxx::SetPGM() { pHdw->SetL1_Q51(); }
void HDWINTERFACE_Z8PExxx::ResetPGM() { pHdw->ResetL1_Q51(); }
void HDWINTERFACE_Z8PExxx::SetADCLK() { pHdw->SetL1_Q60(); }
void HDWINTERFACE_Z8PExxx::ResetADCLK() { pHdw->ResetL1_Q60(); }
void HDWINTERFACE_Z8PExxx::SetCLK() { pHdw->SetL1_Q61(); }
void HDWINTERFACE_Z8PExxx::ResetCLK() { pHdw->ResetL1_Q61(); }
void HDWINTERFACE_Z8PExxx::SetLVpp() { pHdw->SetL1_Q70(); }
void HDWINTERFACE_Z8PExxx::ResetLVpp() { pHdw->ResetL1_Q70(); }
void HDWINTERFACE_Z8PExxx::LoadDataReg(unsigned short value) { pHdw->LoadDataReg(value, 0); }
unsigned short HDWINTERFACE_Z8PExxx::ReadEpromData() { return static_cast<unsigned short>(pHdw->ReadPinData(0)); }

unsigned char HDWINTERFACE_Z8PExxx::DataIsEqual()
{
    SetReadbackChannel(0);
    return Busy();
}

// ---- algorithm --------------------------------------------------------------------

Zilog::Zilog(Q4Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : MCUAlgo(hdw, devicePara, ui), mpCfg(devicePara != nullptr ? CfgRecordAs<Record>(devicePara->CfgStruct) : nullptr)
{
    sOptionRetries = 0;
}

Zilog::~Zilog() { ShutDownIfPowered(); }

int Zilog::Init()
{
    if (mpCfg == nullptr || pHdw == nullptr)
        return 0;
    if (BindWalk(mpCfg->DataWidth, mpCfg->LastAddr) == 0)
        return 0;
    // The device's counter holds 0-1023: a higher address would be counted for ever.
    if (mpCfg->LastAddr >= kCounterSize)
        return 0;
    mpPins.reset();
    if ((mpCfg->PinClassSelect & 0xFFFF) == 0)
        mpPins = std::make_unique<HDWINTERFACE_Z8PExxx>(pHdw);
    if (!mpPins)
        return 0;
    if (!SetPinWordsOfTexts(mpCfg->Hdw)) {
        mpPins.reset();
        return 0;
    }
    return 1;
}

void Zilog::Clocks(int n)
{
    for (int i = 0; i < n; ++i) {
        mpPins->SetCLK();
        mpPins->ResetCLK();
    }
}

void Zilog::PgmPulse(unsigned long ms)
{
    mpPins->SetPGM();
    mpPins->SetEndo();
    Clocks(4);
    if (ms != 0)
        cpu.delay(ms);
    mpPins->ResetPGM();
    mpPins->ResetEndo();
    Clocks(4);
}

void Zilog::Setup()
{
    mpPins->LedBusyOn();
    mpPins->SetVcc(mpCfg->Voltage0);
    mpPins->SetVpp(mpCfg->Voltage2);
    mpPins->SetGnd_OE();
    cpu.delay(100);
    mpPins->SetVcc_OE();
    cpu.delay(10);
    mMode = 0;
    SetupDone = 1;
}

void Zilog::ExitMode()
{
    mpPins->SetPGM();
    mpPins->SetEndo();
    Clocks(4);
    mpPins->ResetPGM();
    mpPins->ResetEndo();
    mpPins->ResetLVpp();
    cpu.delay(10);
}

void Zilog::ShutDown()
{
    mpPins->LoadDataReg(0xFF);
    ExitMode();
    mpPins->ResetVcc_OE();
    mpPins->SetVpp(5.0f);
    mpPins->SetVcc(5.0f);
    mpPins->LoadDataReg(0);
    cpu.delay(10);
    mpPins->ResetGnd_OE();
    mpPins->LedReadyOn();
    cpu.delay(100);
    pHdw->EndKrnlOperation();
    SetupDone = 0;
}

void Zilog::SetDeviceMode(int mode)
{
    if (mode == 0 || static_cast<uint32_t>(mode) == mMode)
        return;
    mpPins->LoadDataReg(0xFF);
    mpPins->SetDirLS();
    if (mMode != 0)
        ExitMode();
    mpPins->SetLVpp();
    mpPins->SetEndo();
    Clocks(10);
    Clocks(118);
    mpPins->SetVpp_OE();
    cpu.delay(10);
    if ((mode & 0x10) != 0)
        mpPins->SetPGM();
    if ((mode & 0x01) != 0)
        mpPins->SetADCLK();
    Clocks(7);
    mpPins->ResetPGM();
    mpPins->ResetADCLK();
    mpPins->ResetEndo();
    Clocks(1);
    Clocks(16);
    mpPins->ResetVpp_OE();
    cpu.delay(10);
    // The counter wraps through all its values back to where it was.
    for (uint32_t i = 0; i < kCounterSize; ++i)
        IncAddr();
    mCounter = 0;
    mMode = static_cast<uint32_t>(mode);
}

void Zilog::IncAddr()
{
    mpPins->SetADCLK();
    Clocks(4);
    mpPins->ResetADCLK();
    Clocks(4);
    mCounter = (mCounter + 1) % kCounterSize;
}

void Zilog::SetDeviceAddr(long address)
{
    // Init refuses a range beyond the counter; an address outside it would count for ever.
    if (address < 0 || static_cast<unsigned long>(address) >= kCounterSize) {
        Fail();
        return;
    }
    while (mCounter != static_cast<uint32_t>(address))
        IncAddr();
}

template <class Step>
void Zilog::Walk(Step step, bool firstTaken)
{
    unsigned long last = 0xFFFFFFFFu;
    for (bool more = firstTaken || AddrManager.SetNextAddr() != 0; more; more = AddrManager.SetNextAddr() != 0) {
        if (McuCtrlManager.Q4Cancel() != 0) {
            AddrManager.ShowAddr(0, 0xFFFFFFFFu);
            Fail();
            return;
        }
        last = AddrManager.GetDevAddr();
        AddrManager.ShowAddr(2, 0xFFFFFFFFu);
        if (!step(last, AddrManager.GetBufAddr()))
            break;
    }
    AddrManager.ShowAddr(0, last);
}

void Zilog::ReadArray(unsigned char* buffer)
{
    SetDeviceMode(kModeArray);
    mpPins->SetDirComp();
    Walk(
        [&](unsigned long a, unsigned long b) {
            SetDeviceAddr(static_cast<long>(a));
            buffer[b] = static_cast<unsigned char>(mpPins->ReadEpromData() & 0xFF);
            return !Failed();
        },
        false);
}

void Zilog::CompareArray(const unsigned char* buffer)
{
    // An empty range enters no mode.
    if (AddrManager.SetNextAddr() == 0)
        return;
    SetDeviceMode(kModeArray);
    mpPins->SetDirComp();
    const auto blank = static_cast<unsigned char>(mpCfg->BlankValue & 0xFF);
    if (buffer == nullptr)
        mpPins->LoadDataReg(blank);
    Walk(
        [&](unsigned long a, unsigned long b) {
            SetDeviceAddr(static_cast<long>(a));
            const unsigned char expected = buffer != nullptr ? buffer[b] : blank;
            if (buffer != nullptr)
                mpPins->LoadDataReg(expected);
            if (mpPins->DataIsEqual() == 0) {
                TAG_ALGO_ERRORINFO* e = ErrorBlock();
                e->ErrAddr = static_cast<uint32_t>(b);
                e->ErrExpected = expected;
                e->ErrRead = mpPins->ReadEpromData() & 0xFFu;
                e->ErrKind = 0;
                e->ErrCode = 1;
                Fail();
            }
            return !Failed();
        },
        true);
}

void Zilog::VerifyArray(unsigned char* buffer) { CompareArray(buffer); }

void Zilog::BCheckArray() { CompareArray(nullptr); }

void Zilog::ProgrDataByte(unsigned char data)
{
    mpPins->LoadDataReg(data);
    mpPins->ResetEndo();
    for (unsigned long pulses = 1; pulses <= kMaxPulses; ++pulses) {
        PgmPulse(1);
        if (mpPins->DataIsEqual() != 0) {
            PgmPulse(3 * pulses);
            return;
        }
    }
    Fail();
}

void Zilog::ProgrArray(unsigned char* buffer)
{
    SetDeviceMode(kModeArray);
    mpPins->SetDirLS();
    mpPins->SetVcc(mpCfg->Voltage3);
    cpu.delay(10);
    mpPins->SetVpp_OE();
    cpu.delay(10);
    Walk(
        [&](unsigned long a, unsigned long b) {
            SetDeviceAddr(static_cast<long>(a));
            if (!Failed())
                ProgrDataByte(buffer[b]);
            return !Failed();
        },
        false);
    mpPins->SetVcc(mpCfg->Voltage0);
    cpu.delay(10);
    mpPins->ResetVpp_OE();
    cpu.delay(10);
}

void Zilog::ReadOptionsWord()
{
    SetDeviceMode(kModeOption);
    mpPins->SetDirComp();
    SetDeviceAddr(0);
    mOptions = mpPins->ReadEpromData() & 0xFF;
    SetDeviceAddr(1);
    mOptions = static_cast<uint16_t>(mOptions | (mpPins->ReadEpromData() & 0xFF) << 8);
    if (mOptions != 0) {
        sOptionRetries = 0;
        return;
    }
    // An option area that reads 0 is read again after a new power-up, five reads in all.
    if (++sOptionRetries < kOptionReads) {
        ShutDown();
        Setup();
        ReadOptionsWord();
        return;
    }
    sOptionRetries = 0;
    McuCtrlManager.Q4ShowMessage(kMsgOptionsZero);
    Fail();
}

void Zilog::OptionMismatch(uint16_t expected)
{
    McuCtrlManager.Q4ShowMessage(kMsgOptionMismatch);
    McuCtrlManager.Q4ShowMessage(kMsgOptionValues, static_cast<long>(expected), static_cast<long>(mOptions));
    Fail();
}

void Zilog::ProgrOptionsWord()
{
    uint16_t target = kBlankOptions;
    if ((Flags() & kFlagBit15) != 0)
        target &= 0x7FFF;
    if ((Flags() & kFlagBit14) != 0)
        target &= 0xBFFF;
    target &= mOptions;
    if (target == mOptions)
        return;
    SetDeviceMode(kModeOption);
    mpPins->SetDirLS();
    SetDeviceAddr(1);
    mpPins->SetVcc(mpCfg->Voltage3);
    cpu.delay(10);
    mpPins->SetVpp_OE();
    cpu.delay(10);
    // Bit 14 first, with bit 15 still 1; bit 15 last. The second pass writes whatever still
    // differs from the word read before, so bit 14 alone is written twice.
    target |= 0x8000;
    if (target != mOptions)
        ProgrDataByte(static_cast<unsigned char>(target >> 8));
    if ((Flags() & kFlagBit15) != 0)
        target &= 0x7FFF;
    if (!Failed() && target != mOptions)
        ProgrDataByte(static_cast<unsigned char>(target >> 8));
    mpPins->SetVcc(mpCfg->Voltage0);
    cpu.delay(10);
    mpPins->ResetVpp_OE();
    cpu.delay(10);
    if (Failed()) {
        ReadOptionsWord();
        OptionMismatch(target);
    }
}

void Zilog::VerifyOptionsWord()
{
    uint16_t target = kBlankOptions;
    if ((Flags() & kFlagBit15) != 0)
        target &= 0x7FFF;
    if ((Flags() & kFlagBit14) != 0)
        target &= 0xBFFF;
    if (target != mOptions)
        OptionMismatch(target);
}

void Zilog::BCheckOptionsWord()
{
    if (mOptions != kBlankOptions)
        OptionMismatch(kBlankOptions);
}

// ---- actions ----------------------------------------------------------------------

bool Zilog::Begin()
{
    McuWord = 0;
    // Without a successful Init nothing may touch the socket.
    if (!mpPins) {
        Fail();
        return false;
    }
    mpPins->Initialize(&mpCfg->Hdw);
    AddrManager.Init();
    Setup();
    ReadOptionsWord();
    if (Failed()) {
        ShutDown();
        return false;
    }
    return true;
}

short Zilog::End()
{
    ShutDown();
    return Result();
}

short Zilog::Read(unsigned char* buffer)
{
    if (buffer == nullptr || !Begin())
        return -1;
    ReadArray(buffer);
    return End();
}

short Zilog::Verify(unsigned char* buffer)
{
    if (buffer == nullptr || !Begin())
        return -1;
    VerifyArray(buffer);
    if (!Failed())
        VerifyOptionsWord();
    return End();
}

short Zilog::BlankCheck()
{
    if (!Begin())
        return -1;
    BCheckArray();
    if (!Failed())
        BCheckOptionsWord();
    return End();
}

short Zilog::Program(unsigned char* buffer)
{
    const bool array = mpCfg != nullptr && (Flags() & kFlagArray) != 0;
    if ((buffer == nullptr && array && mArrayPending) || !Begin())
        return -1;
    const unsigned short device = GetEpNumber();
    if (mArrayPending) {
        if (array) {
            ProgrArray(buffer);
            // A failed or cancelled array programs no protection bits.
            if (Failed())
                return End();
        }
        SetEpNumber(device);
        if (array) {
            McuCtrlManager.Q4ShowMessage(kMsgVerifying);
            VerifyArray(buffer);
            if (Failed())
                return End();
        }
        mArrayPending = false;
    }
    ProgrOptionsWord();
    return End();
}

} // namespace q4
