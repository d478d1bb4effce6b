#include "I28FxxxP.h"

#include "HdwTiming.h"

namespace {

constexpr I28BlockLayout kLayouts[] = {
    {{0x897C, 0x317C}, 4, {{2344, 0x00000}, {2345, 0x20000}, {2347, 0x38000}, {2385, 0x3A000}, {2311, 0x3C000}}},
    {{0x897D, 0x317D}, 0, {{2311, 0x00000}, {2344, 0x04000}, {2345, 0x24000}, {2347, 0x3C000}, {2385, 0x3E000}}},
};
constexpr int kBlocks = 5;
constexpr uint64_t kWeTimeOutMs = 2000;
constexpr uint64_t kReadyTimeOutMs = 4000;
constexpr int kMsgVerify = 2346;
constexpr int kMsgBlankCheck = 2349;
constexpr int kMsgBootLeftOut = 2329;
constexpr int kMsgPassedWithoutBoot = 2330;
constexpr int kMsgErasedWithoutBoot = 2331;

} // namespace

I28FxxxP::I28FxxxP(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : I_BaseClass(hdw, devicePara, ui)
{
    if (ICfg() != nullptr)
        Layout = LayoutOf(ICfg()->DeviceCode);
}

const I28BlockLayout* I28FxxxP::LayoutOf(uint32_t id)
{
    for (const I28BlockLayout& l : kLayouts) {
        if (l.Id[0] == id || l.Id[1] == id)
            return &l;
    }
    return nullptr;
}

int I28FxxxP::Init()
{
    // Without a block layout the erase table and the boot range would be undefined.
    if (Layout == nullptr || pHdw == nullptr)
        return 0;
    return I_BaseClass::Init() != 0 ? 1 : 0;
}

void I28FxxxP::PulseWE()
{
    pHdw->Reset_Cel();
    StopClock.Start();
    pHdw->StartPgmImpuls();
    pHdw->SetReadbackChannel(6);
    while (pHdw->Busy() != 0 && StopClock.End() <= kWeTimeOutMs && Cancel() == 0) {
    }
    pHdw->Set_Cel();
}

void I28FxxxP::Write(unsigned char b)
{
    pHdw->LoadDataReg(b);
    PulseWE();
}

unsigned char I28FxxxP::ReadDataByteFLASH(unsigned long adr)
{
    pHdw->SetAdress(adr);
    pHdw->Reset_Cel();
    pHdw->ResetOE();
    cpu.delay(0);
    const unsigned char b = static_cast<unsigned char>(pHdw->ReadEpromData() & 0xFF);
    pHdw->SetOE();
    pHdw->Set_Cel();
    return b;
}

void I28FxxxP::Setup(float vcc, float vpp)
{
    const auto& blocks = Layout->Blocks;
    if (Layout->BootIndex == 0) {
        BootFirst = blocks[0].Start;
        BootLast = blocks[1].Start - 1;
    } else {
        BootFirst = blocks[Layout->BootIndex].Start;
        BootLast = ICfg()->LastAddr;
    }
    pHdw->LedBusyOn();
    pHdw->ResetEndo();
    pHdw->SelectPgmImpPin(1);
    SetVcc(vcc);
    SetVpp(vpp);
    cpu.delay(100);
    pHdw->SetGnd_OE();
    cpu.delay(1);
    pHdw->Reset_Oel();
    pHdw->SetOetri();
    cpu.delay(1);
    pHdw->SetLvpp();
    SetVcc_OE();
    SetVpp_OE();
    cpu.delay(10);
    pHdw->Set_Cel();
    pHdw->SetPgmImpLOW_Activ();
    pHdw->SetOE();
    cpu.delay(10);
    pHdw->Set_Oel();
    pHdw->LoadTimerSerReg(pHdw->CalcTimerWert(2));
    cpu.delay(220);
    pHdw->SetEndo();
    Write(0x90);
    pHdw->ResetEndo();
    const unsigned long m = ReadDataByteFLASH(0);
    const unsigned long d = ReadDataByteFLASH(1);
    ShowDeviceID(m << 8 | d, 2);
    pHdw->SetEndo();
    Write(0xFF);
    pHdw->ResetEndo();
}

void I28FxxxP::ShutDown()
{
    pHdw->ResetEndo();
    ResetVpp_OE();
    ResetVcc_OE();
    pHdw->ResetLvpp();
    pHdw->ResetOE();
    pHdw->SetPgmImpHIGH_Activ();
    pHdw->Reset_Cel();
    pHdw->Reset_Oel();
    pHdw->SetAdress(0);
    pHdw->SelectPgmImpPin(0);
    SetVpp(5.0f);
    SetVcc(5.0f);
    pHdw->ResetGnd_OE();
    pHdw->LedReadyOn();
}

void I28FxxxP::VerifySetup()
{
    Setup(ICfg()->Voltage0, ICfg()->Voltage0);
    pHdw->SetReadbackChannel(0);
}

short I28FxxxP::wait_for_READY(unsigned long n)
{
    if (n != 0) {
        ShortT.SetDelayCount(n);
        ShortT.delay();
    }
    StopClock.Start();
    unsigned char status = 0;
    short r = 0;
    for (;;) {
        pHdw->Reset_Cel();
        pHdw->ResetOE();
        cpu.delay(0);
        status = static_cast<unsigned char>(pHdw->ReadEpromData() & 0xFF);
        pHdw->SetOE();
        pHdw->Set_Cel();
        if (status & 0x80)
            break;
        if (StopClock.End() > kReadyTimeOutMs || Cancel() != 0) {
            r = -1;
            break;
        }
    }
    return (status & 0x38) ? -1 : r;
}

short I28FxxxP::WriteDataByteFLASH(unsigned long adr, unsigned char b)
{
    pHdw->SetAdress(adr);
    pHdw->SetEndo();
    for (unsigned char c :
         {static_cast<unsigned char>(0x50), static_cast<unsigned char>(0x40), b, static_cast<unsigned char>(0x70)})
        Write(c);
    pHdw->ResetEndo();
    return wait_for_READY(2);
}

void I28FxxxP::AddPin11()
{
    ConfigVppDriverReg(GetPinVpp() | GetLogPinVpp(static_cast<unsigned short>(ICfg()->DriverSelect & 0xFF), 11));
    cpu.delay(120);
}

void I28FxxxP::RestoreVppPins()
{
    ConfigVppDriverReg(GetPinVpp());
    cpu.delay(120);
}

short I28FxxxP::ProgramLoopFLASH(unsigned char* buffer)
{
    short result = 0;
    BootSkipped = false;
    const bool pin11 = BootIncluded();
    if (pin11)
        AddPin11();
    while (SetNextAdr() != 0) {
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            result = -1;
            break;
        }
        ShowAdr(1, 0xFFFFFFFFu, 0);
        const unsigned long adr = GetEpAdr();
        if (InBoot(adr) && !BootIncluded()) {
            BootSkipped = true;
            continue;
        }
        const short r = WriteDataByteFLASH(adr, buffer[GetPufferAdr()]);
        if (r != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            result = r;
            break;
        }
    }
    if (pin11)
        RestoreVppPins();
    return result;
}

bool I28FxxxP::Equal()
{
    pHdw->Reset_Cel();
    pHdw->ResetOE();
    cpu.delay(0);
    const bool equal = (pHdw->DataIsEqual() & 0xFF) != 0;
    pHdw->SetOE();
    pHdw->Set_Cel();
    return equal;
}

short I28FxxxP::CompareLoopFLASH(unsigned char* buffer)
{
    while (SetNextAdr() != 0) {
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        ShowAdr(1, 0xFFFFFFFFu, 0);
        const unsigned long adr = GetEpAdr();
        if (InBoot(adr) && !BootIncluded())
            continue;
        const unsigned char b = buffer[GetPufferAdr()];
        pHdw->SetAdress(adr);
        pHdw->LoadDataReg(b);
        if (!Equal()) {
            RecordCompareError(static_cast<uint32_t>(adr), b, ReadDataByteFLASH(adr));
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
    }
    return 0;
}

void I28FxxxP::FinishAction()
{
    if (GetEpNumber() != 0 && GetEpNumber() == StartDevice) {
        while (SetNextAdr() != 0) {
        }
    }
}

short I28FxxxP::Read(unsigned char* buffer)
{
    if (Layout == nullptr || buffer == nullptr)
        return -1;
    StartDevice = GetEpNumber();
    Setup(ICfg()->Voltage0, ICfg()->Voltage0);
    short r = 0;
    while (SetNextAdr() != 0) {
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            r = -1;
            break;
        }
        ShowAdr(1, 0xFFFFFFFFu, 0);
        buffer[GetPufferAdr()] = ReadDataByteFLASH(GetEpAdr());
    }
    ShutDown();
    if (r == 0)
        FinishAction();
    return r;
}

short I28FxxxP::Program(unsigned char* buffer)
{
    if (Layout == nullptr || buffer == nullptr)
        return -1;
    StartDevice = GetEpNumber();
    Setup(ICfg()->Voltage3, ICfg()->Voltage2);
    short r = ProgramLoopFLASH(buffer);
    if (r == 0) {
        SetEpNumber(StartDevice);
        pHdw->LoadDataReg(0xFF);
        PulseWE();
        SetActionText(kMsgVerify);
        r = CompareLoopFLASH(buffer);
    }
    ShutDown();
    if (r != 0)
        return r;
    FinishAction();
    if (BootSkipped)
        Q4ShowMessage(kMsgBootLeftOut);
    return 0;
}

short I28FxxxP::Verify(unsigned char* buffer)
{
    if (Layout == nullptr || buffer == nullptr)
        return -1;
    StartDevice = GetEpNumber();
    VerifySetup();
    const short r = CompareLoopFLASH(buffer);
    ShutDown();
    if (r != 0)
        return r;
    FinishAction();
    if (!BootIncluded())
        Q4ShowMessage(kMsgPassedWithoutBoot);
    return 0;
}

short I28FxxxP::BlankCheck()
{
    if (Layout == nullptr)
        return -1;
    StartDevice = GetEpNumber();
    VerifySetup();
    pHdw->LoadDataReg(ICfg()->BlankValue);
    bool failed = false;
    while (SetNextAdr() != 0) {
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            failed = true;
            break;
        }
        ShowAdr(1, 0xFFFFFFFFu, 0);
        const unsigned long adr = GetEpAdr();
        if (InBoot(adr) && !BootIncluded())
            continue;
        pHdw->SetAdress(adr);
        if (!Equal()) {
            RecordCompareError(static_cast<uint32_t>(adr), ICfg()->BlankValue, ReadDataByteFLASH(adr));
            ShowAdr(0, 0xFFFFFFFFu, 0);
            failed = true;
            break;
        }
    }
    ShutDown();
    if (failed)
        return -1;
    FinishEpAction();
    if (!BootIncluded())
        Q4ShowMessage(kMsgPassedWithoutBoot);
    return 1;
}

short I28FxxxP::Erase()
{
    if (Layout == nullptr)
        return -1;
    short r = 0;
    StartDevice = GetEpNumber();
    Setup(ICfg()->Voltage4, ICfg()->Voltage2);
    for (int i = 0; i < kBlocks; ++i) {
        Q4ShowMessage(static_cast<int>(Layout->Blocks[i].Message));
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            r = -1;
            break;
        }
        const bool boot = i == Layout->BootIndex;
        if (boot && !BootIncluded())
            continue;
        if (boot)
            AddPin11();
        pHdw->SetAdress(Layout->Blocks[i].Start);
        pHdw->SetEndo();
        for (unsigned char c : {0x50, 0x20, 0xD0, 0x70})
            Write(c);
        pHdw->ResetEndo();
        r = wait_for_READY(2);
        if (boot)
            RestoreVppPins();
        if (r != 0)
            break;
    }
    ShutDown();
    if (r == 0) {
        SetActionText(kMsgBlankCheck);
        if (BlankCheck() == -1)
            r = -1;
        else if (!BootIncluded())
            Q4ShowMessage(kMsgErasedWithoutBoot);
    }
    return r;
}
