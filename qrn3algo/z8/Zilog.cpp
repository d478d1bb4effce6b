#include "Zilog.h"

#include "Hdw.h"
#include "HdwTiming.h"

Zilog::Zilog(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : AlgoBaseEp(hdw, devicePara, ui), pZHdw(hdw),
      pZCfg(devicePara ? CfgRecordAs<Record>(devicePara->CfgStruct) : nullptr), ArrayPending(devicePara ? 1 : 0)
{
}

Zilog::~Zilog() = default;

int Zilog::Init()
{
    InitDone = false;
    if (pZCfg == nullptr)
        return 0;
    if (pPins == nullptr && static_cast<int16_t>(pZCfg->PinClassSelect & 0xFFFF) == 0)
        pPins = std::make_unique<HDWAPI_Z8PE003>(pZHdw);
    if (pPins == nullptr)
        return 0;
    // The address counter cannot reach beyond its 1024 addresses.
    if (pZCfg->LastAddr >= kZ8CounterSize)
        return 0;
    InitDone = Power.Init(pZHdw, &pZCfg->Dc) != 0;
    return InitDone ? 1 : 0;
}

void Zilog::Clocks(int n)
{
    for (int i = 0; i < n; ++i) {
        pPins->SetCLK();
        pPins->ResetCLK();
    }
}

void Zilog::PgmPulse(unsigned long ms)
{
    pPins->SetPGM();
    pPins->SetEndo();
    Clocks(4);
    if (ms != 0)
        cpu.delay(ms);
    pPins->ResetPGM();
    pPins->ResetEndo();
}

void Zilog::Setup()
{
    pPins->LedBusyOn();
    Power.SetVcc(pZCfg->Voltage0);
    Power.SetVpp(pZCfg->Voltage2);
    Power.SetGnd_OE();
    cpu.delay(100);
    Power.SetVcc_OE();
    cpu.delay(10);
    DeviceMode = 0;
}

void Zilog::ShutDown()
{
    pPins->LoadDataReg(0xFF);
    PgmPulse(0);
    pPins->ResetLVpp();
    cpu.delay(10);
    Power.ResetVcc_OE();
    Power.SetVpp(5.0f);
    Power.SetVcc(5.0f);
    pPins->LoadDataReg(0);
    cpu.delay(10);
    Power.ResetGnd_OE();
    pPins->LedReadyOn();
    cpu.delay(100);
    DeviceMode = 0;
}

void Zilog::SetDeviceMode(int mode)
{
    if (mode == 0 || static_cast<uint32_t>(mode) == DeviceMode)
        return;
    pPins->LoadDataReg(0xFF);
    if (DeviceMode != 0) {
        PgmPulse(0);
        pPins->ResetLVpp();
        cpu.delay(10);
    }
    pPins->SetLVpp();
    pPins->SetEndo();
    Clocks(10);
    Clocks(118);
    Power.SetVpp_OE();
    cpu.delay(10);
    if (mode & 0x10)
        pPins->SetPGM();
    if (mode & 0x01)
        pPins->SetADCLK();
    Clocks(7);
    pPins->ResetPGM();
    pPins->ResetADCLK();
    pPins->ResetEndo();
    Clocks(1);
    Clocks(16);
    Power.ResetVpp_OE();
    cpu.delay(10);
    for (uint32_t i = 0; i < kZ8CounterSize; ++i)
        IncAddr();
    AdrCounter = 0;
    DeviceMode = static_cast<uint32_t>(mode);
    pPins->LoadDataReg(0);
}

void Zilog::IncAddr()
{
    pPins->SetADCLK();
    Clocks(4);
    pPins->ResetADCLK();
    Clocks(4);
    AdrCounter = (AdrCounter + 1) % kZ8CounterSize;
}

void Zilog::SetDeviceAddr(long address)
{
    // An address the counter never holds would count forever.
    if (address < 0 || static_cast<unsigned long>(address) >= kZ8CounterSize) {
        Status = -1;
        return;
    }
    while (AdrCounter != static_cast<uint32_t>(address))
        IncAddr();
}

void Zilog::StopOnCancel()
{
    ShowAdr(0, 0xFFFFFFFFu, 0);
    Status = -1;
}

void Zilog::ReadArray(unsigned char* buffer)
{
    SetDeviceMode(kZ8ModeArray);
    const uint32_t failures = Hdw::LinkFailureCount();
    while (SetNextAdr() != 0) {
        if (Cancel() != 0) {
            StopOnCancel();
            return;
        }
        SetDeviceAddr(static_cast<long>(GetEpAdr()));
        ShowAdr(2, 0xFFFFFFFFu, 0);
        const auto value = static_cast<unsigned char>(pPins->ReadEpromData() & 0xFF);
        // A byte that never came from the device leaves the buffer as it was.
        if (LinkFailedAt(static_cast<uint32_t>(GetEpAdr()), failures)) {
            Status = -1;
            return;
        }
        buffer[GetPufferAdr()] = value;
    }
}

void Zilog::CompareArray(const unsigned char* buffer)
{
    SetDeviceMode(kZ8ModeArray);
    const uint16_t blank = static_cast<uint16_t>(pZCfg->BlankValue & 0xFF);
    if (buffer == nullptr)
        pPins->LoadDataReg(blank);
    if (SetNextAdr() == 0)
        return;
    while (Cancel() == 0) {
        SetDeviceAddr(static_cast<long>(GetEpAdr()));
        ShowAdr(2, 0xFFFFFFFFu, 0);
        const uint16_t expected = buffer ? buffer[GetPufferAdr()] : blank;
        if (buffer != nullptr)
            pPins->LoadDataReg(expected);
        if (pPins->DataIsEqual() == 0) {
            RecordCompareError(static_cast<uint32_t>(GetPufferAdr()), expected, pPins->ReadEpromData() & 0xFF);
            ErrorInfo.ErrKind = 0;
            ShowAdr(0, 0xFFFFFFFFu, 0);
            Status = -1;
            return;
        }
        if (SetNextAdr() == 0)
            return;
    }
    StopOnCancel();
}

void Zilog::VerifyArray(unsigned char* buffer) { CompareArray(buffer); }

void Zilog::BCheckArray() { CompareArray(nullptr); }

void Zilog::ProgrDataByte(unsigned char data)
{
    pPins->LoadDataReg(data);
    pPins->ResetEndo();
    for (unsigned long pulses = 1;; ++pulses) {
        PgmPulse(1);
        Clocks(4);
        if (pPins->DataIsEqual() != 0) {
            PgmPulse(3 * pulses);
            Clocks(4);
            return;
        }
        if (pulses >= kZ8MaxPulses) {
            Status = -1;
            return;
        }
    }
}

void Zilog::ProgrArray(unsigned char* buffer)
{
    SetDeviceMode(kZ8ModeArray);
    Power.SetVcc(pZCfg->Voltage3);
    cpu.delay(10);
    Power.SetVpp_OE();
    cpu.delay(10);
    while (Status == 0) {
        if (SetNextAdr() == 0)
            break;
        if (Cancel() != 0) {
            StopOnCancel();
            break;
        }
        SetDeviceAddr(static_cast<long>(GetEpAdr()));
        ShowAdr(2, 0xFFFFFFFFu, 0);
        ProgrDataByte(buffer[GetPufferAdr()]);
    }
    Power.SetVcc(pZCfg->Voltage0);
    cpu.delay(10);
    Power.ResetVpp_OE();
    cpu.delay(10);
}

void Zilog::ReadOptionsWord()
{
    SetDeviceMode(kZ8ModeOption);
    SetDeviceAddr(0);
    const uint16_t low = pPins->ReadEpromData() & 0xFF;
    SetDeviceAddr(1);
    const uint16_t high = pPins->ReadEpromData() & 0xFF;
    OptionWord = static_cast<uint16_t>(low | high << 8);
}

void Zilog::ProgrOptionsWord()
{
    const uint32_t sel = Selection();
    uint16_t target = kZ8BlankOptionWord;
    if (sel & kZ8SelOption15)
        target &= 0x7FFF;
    if (sel & kZ8SelOption14)
        target &= 0xBFFF;
    target &= OptionWord;
    if (target == OptionWord)
        return;
    SetDeviceMode(kZ8ModeOption);
    SetDeviceAddr(1);
    Power.SetVcc(pZCfg->Voltage3);
    cpu.delay(10);
    Power.SetVpp_OE();
    cpu.delay(10);
    // Bit 14 first, with bit 15 still 1; bit 15 last.
    target |= 0x8000;
    if (target != OptionWord)
        ProgrDataByte(static_cast<unsigned char>(target >> 8));
    if (sel & kZ8SelOption15) {
        target &= 0x7FFF;
        if (Status == 0 && target != OptionWord)
            ProgrDataByte(static_cast<unsigned char>(target >> 8));
    }
    Power.SetVcc(pZCfg->Voltage0);
    cpu.delay(10);
    Power.ResetVpp_OE();
    cpu.delay(10);
    if (Status != 0) {
        ReadOptionsWord();
        Q4ShowMessage(kMsgZ8OptionWordError);
        Q4ShowMessage(kMsgZ8OptionWordValues, static_cast<long>(target), static_cast<long>(OptionWord));
    }
}

void Zilog::VerifyOptionsWord()
{
    const uint32_t sel = Selection();
    uint16_t expected = (sel & kZ8SelOption15) ? 0x4000 : kZ8BlankOptionWord;
    if (sel & kZ8SelOption14)
        expected &= 0xBFFF;
    if (OptionWord != expected) {
        Q4ShowMessage(kMsgZ8OptionWordError);
        Q4ShowMessage(kMsgZ8OptionWordValues, static_cast<long>(expected), static_cast<long>(OptionWord));
        Status = -1;
    }
}

void Zilog::BCheckOptionsWord()
{
    if (OptionWord != kZ8BlankOptionWord) {
        Q4ShowMessage(kMsgZ8OptionWordError);
        Q4ShowMessage(kMsgZ8OptionWordValues, static_cast<long>(kZ8BlankOptionWord), static_cast<long>(OptionWord));
        Status = -1;
    }
}

bool Zilog::BeginAction(bool reading)
{
    Status = 0;
    if (!InitDone) {
        Status = -1;
        return false;
    }
    Power.ConfigVxx();
    Setup();
    ReadOptionsWord();
    if (OptionWord == kZ8NoDeviceOptionWord) {
        Q4ShowMessage(kMsgZ8NoDevice);
        if (!reading) {
            Status = -1;
            return false;
        }
    }
    ErrorInfo.ErrKind = 0;
    ErrorInfo.ErrCode = 0;
    return true;
}

short Zilog::EndAction(short success)
{
    // Without a successful Init nothing was powered.
    if (InitDone)
        ShutDown();
    if (Status == 0) {
        FinishEpAction();
        return success;
    }
    if (Status > 0) {
        ErrorInfo.ErrKind = 9;
        ErrorInfo.ErrCode = static_cast<uint16_t>(Status);
    }
    return -1;
}

short Zilog::Read(unsigned char* buffer)
{
    if (buffer == nullptr)
        return -1;
    if (BeginAction(true))
        ReadArray(buffer);
    return EndAction(0);
}

short Zilog::Verify(unsigned char* buffer)
{
    // Without a buffer the compare would be a blank check.
    if (buffer == nullptr)
        return -1;
    if (BeginAction(false)) {
        VerifyArray(buffer);
        if (Status == 0)
            VerifyOptionsWord();
    }
    return EndAction(0);
}

short Zilog::BlankCheck()
{
    if (BeginAction(false)) {
        BCheckArray();
        if (Status == 0)
            BCheckOptionsWord();
    }
    return EndAction(1);
}

short Zilog::Program(unsigned char* buffer)
{
    // The option word alone needs no buffer.
    if (buffer == nullptr && ArrayPending != 0 && (Selection() & kZ8SelArray) != 0)
        return -1;
    const unsigned short device = GetEpNumber();
    if (!BeginAction(false))
        return EndAction(0);
    const bool array = (Selection() & kZ8SelArray) != 0;
    if (ArrayPending != 0) {
        if (array) {
            ProgrArray(buffer);
            if (Status != 0)
                return EndAction(0);
            ErrorInfo.ErrWord = 0;
        }
        SetEpNumber(device);
        if (array) {
            Q4ShowMessage(kMsgVerifyAction);
            VerifyArray(buffer);
            if (Status != 0)
                return EndAction(0);
            ErrorInfo.ErrWord = 0;
        }
        ArrayPending = 0;
    }
    ProgrOptionsWord();
    return EndAction(0);
}
