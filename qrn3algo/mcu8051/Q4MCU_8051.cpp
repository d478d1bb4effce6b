#include "Algostrc.h"
#include "Q4MCU_8051.h"

#include <cstring>

#include "McuGenerationHdw.h"
#include "HdwTiming.h"

QRN_MCU_NAMESPACE_BEGIN

namespace {

// Action messages of the memory loops.
constexpr int kMsgReading = 2610;
constexpr int kMsgVerifying = 2607;
constexpr int kMsgBlankCheck = 2608;

constexpr int kWriteAttempts = 20;
constexpr int kEraseAttempts = 100;

} // namespace

Q4MCU_8051::Q4MCU_8051(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : MCUAlgo(hdw, devicePara, ui)
{
    if (devicePara != nullptr)
        mpCfg = CfgRecordAs<Record>(devicePara->CfgStruct);
}

Q4MCU_8051::~Q4MCU_8051() { ShutDownIfPowered(); }

int Q4MCU_8051::Init()
{
    if (mpCfg != nullptr && pHdw != nullptr) {
        if (BindWalk(mpCfg->DataWidth, mpCfg->LastAddr) == 0)
            return 0;
        switch (mpCfg->PinClassSelect & 0xFFFF) {
        case 1:
            mpPins = std::make_unique<Q4MCU_8051HDWInterface>(pHdw);
            break;
        case 2:
            mpPins = std::make_unique<Q4MCU_8051Rx2HDWInterface>(pHdw);
            break;
        default:
            mpPins.reset();
            break;
        }
    }
    if (mpPins == nullptr)
        return 0;
    mpPins->Initialize(&mpCfg->Hdw);
    return 1;
}

bool Q4MCU_8051::NotCancelled()
{
    if (McuCtrlManager.Q4Cancel() == 0)
        return true;
    Fail();
    return false;
}

void Q4MCU_8051::ShortDelay(unsigned long count)
{
    ShortT.SetDelayCount(count);
    ShortT.delay();
}

void Q4MCU_8051::WaitMs(unsigned long ms) { cpu.delay(ms); }

void Q4MCU_8051::SetPulseLength(unsigned long us) { mpPins->GetWritePin().SetImpulseLength(us); }

void Q4MCU_8051::Pulse() { mpPins->GetWritePin().Pulse(); }

void Q4MCU_8051::PulseLong() { mpPins->GetWritePin().PulseLong(); }

template <class Steps>
short Q4MCU_8051::RunAction(unsigned char* buffer, bool needsBuffer, Steps steps)
{
    if (!Ready() || (needsBuffer && buffer == nullptr))
        return -1;
    McuWord = 0;
    mpBuffer = buffer;
    steps();
    ShutDown();
    return Result();
}

short Q4MCU_8051::RunSteps(unsigned char* buffer, bool needsBuffer, std::initializer_list<Step> steps)
{
    return RunAction(buffer, needsBuffer, [this, steps] {
        for (Step step : steps) {
            if (!Good())
                break;
            (this->*step)();
        }
    });
}

short Q4MCU_8051::Read(unsigned char* buffer)
{
    // clang-format off
    return RunSteps(buffer, true, {&Q4MCU_8051::Setup, &Q4MCU_8051::ReadDeviceData, &Q4MCU_8051::ReadMemory,
                                   &Q4MCU_8051::ReadLockBits});
    // clang-format on
}

short Q4MCU_8051::Verify(unsigned char* buffer)
{
    // clang-format off
    return RunSteps(buffer, true, {&Q4MCU_8051::Setup, &Q4MCU_8051::ReadDeviceData, &Q4MCU_8051::VerifyMemory,
                                   &Q4MCU_8051::VerifyLockBits});
    // clang-format on
}

short Q4MCU_8051::BlankCheck()
{
    // clang-format off
    return RunSteps(nullptr, false, {&Q4MCU_8051::Setup, &Q4MCU_8051::ReadDeviceData, &Q4MCU_8051::BCheckMemory,
                                     &Q4MCU_8051::BCheckLockBits});
    // clang-format on
}

short Q4MCU_8051::Erase()
{
    return RunAction(nullptr, false, [this] {
        // The erase may walk the device itself: the blank check walks it again from the start.
        const unsigned short number = GetEpNumber();
        Setup();
        if (Good())
            ReadDeviceData();
        if (Good())
            EraseDevice();
        if (Good()) {
            SetEpNumber(number);
            BCheckMemory();
        }
        if (Good())
            BCheckLockBits();
    });
}

short Q4MCU_8051::Program(unsigned char* buffer)
{
    return RunAction(buffer, true, [this] {
        const unsigned short number = GetEpNumber();
        Setup();
        if (Good())
            ReadDeviceData();
        if (Good() && (mpCfg->OptSelected & 0x1) != 0) {
            ProgrMemory();
            if (Good()) {
                SetEpNumber(number);
                VerifyMemory();
            }
        }
        if (Good())
            ProgrLockBits();
    });
}

void Q4MCU_8051::Setup()
{
    SetupDone = 1;
    Q4MCU_8051HDWInterface& p = *mpPins;
    p.SelectPgmImpPin(1);
    p.SetLVpp();
    p.SetVcc(mpCfg->Voltage0);
    p.SetVpp(mpCfg->Voltage2);
    p.SetGnd_OE();
    WaitMs(100);
    p.SetVcc_OE();
    p.SetQuarz(1);
    p.SetRST();
    p.SetVpp_OE();
    p.Set_CE();
    p.Set_OE();
    p.SetPgmImpLOW_Activ();
    WaitMs(40);
}

void Q4MCU_8051::ShutDown()
{
    Q4MCU_8051HDWInterface& p = *mpPins;
    p.ResetVpp_OE();
    p.ResetLVpp();
    p.ResetQuarz();
    p.ResetVcc_OE();
    p.ResetRST();
    SetDeviceMode("0000000");
    p.SetAddr(0);
    p.Reset_OE();
    p.SetPgmImpHIGH_Activ();
    p.Reset_CE();
    p.SelectPgmImpPin(0);
    p.SetVpp(5.0f);
    p.SetVcc(5.0f);
    p.ResetGnd_OE();
    SetupDone = 0;
}

void Q4MCU_8051::SetDeviceMode(const char* mode)
{
    // A string shorter than seven characters (the empty one among them) drives nothing.
    if (mode == nullptr || strnlen(mode, 7) < 7)
        return;
    Q4MCU_8051HDWInterface& p = *mpPins;
    for (int i = 0; i < 7; ++i) {
        if (mode[i] != '0' && mode[i] != '1')
            continue;
        const bool on = mode[i] == '1';
        switch (i) {
        case 0:
            on ? p.SetP2_6() : p.ResetP2_6();
            break;
        case 1:
            on ? p.SetP2_7() : p.ResetP2_7();
            break;
        case 2:
            on ? p.SetP3_0() : p.ResetP3_0();
            break;
        case 3:
            on ? p.SetP3_1() : p.ResetP3_1();
            break;
        case 4:
            on ? p.SetP3_3() : p.ResetP3_3();
            break;
        case 5:
            on ? p.SetP3_6() : p.ResetP3_6();
            break;
        default:
            on ? p.SetP3_7() : p.ResetP3_7();
            break;
        }
    }
}

void Q4MCU_8051::SetReadMode()
{
    SetDeviceMode("0x00xx0");
    mpPins->SetReadbackChannel(0);
    mpPins->SetDirComp();
}

void Q4MCU_8051::SetProgrMode()
{
    SetPulseLength(20);
    mpPins->AddPinVpp(31);
    WaitMs(10);
}

void Q4MCU_8051::ResetProgrMode()
{
    mpPins->RepairVpp();
    WaitMs(10);
}

unsigned char Q4MCU_8051::ReadDataByte(unsigned long adr)
{
    Q4MCU_8051HDWInterface& p = *mpPins;
    p.SetAddr(adr);
    p.Reset_CE();
    p.Reset_OE();
    const auto d = static_cast<unsigned char>(p.ReadDataRegister() & 0xFF);
    p.Set_OE();
    p.Set_CE();
    return d;
}

void Q4MCU_8051::VerifyDataByte(unsigned long adr, unsigned char data)
{
    mpPins->SetAddr(adr);
    mpPins->SetData(data);
    Q4MCU_8051HDWInterface& p = *mpPins;
    p.Reset_CE();
    p.Reset_OE();
    if (p.Busy() == 0)
        Fail();
    p.Set_OE();
    p.Set_CE();
}

void Q4MCU_8051::VerifyDataByte(unsigned long adr)
{
    Q4MCU_8051HDWInterface& p = *mpPins;
    p.SetAddr(adr);
    p.Reset_CE();
    p.Reset_OE();
    if (p.Busy() == 0)
        Fail();
    p.Set_OE();
    p.Set_CE();
}

void Q4MCU_8051::WriteDataByte(unsigned long adr, unsigned char data)
{
    Q4MCU_8051HDWInterface& p = *mpPins;
    p.SetAddr(adr);
    p.Reset_CE();
    p.SetData(data);
    p.SetEndo();
    ShortDelay(2);
    Pulse();
    ShortDelay(2);
    p.Set_CE();
}

void Q4MCU_8051::ProgrDataByte(unsigned long adr, unsigned char data)
{
    Q4MCU_8051HDWInterface& p = *mpPins;
    p.SetAddr(adr);
    p.SetData(data);
    p.SetReadbackChannel(0);
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        SetDeviceMode("0x11xx0");
        p.Reset_CE();
        p.SetDirLS();
        p.SetEndo();
        ShortDelay(2);
        Pulse();
        ShortDelay(2);
        p.ResetEndo();
        p.Set_CE();
        ShortDelay(2);

        SetDeviceMode("0x10xx1");
        p.Reset_CE();
        p.SetDirComp();
        ShortDelay(2);
        p.Reset_OE();
        const unsigned char r = p.Busy();
        p.Set_OE();
        p.Set_CE();
        if (r != 0)
            return;
    }
    Fail();
}

void Q4MCU_8051::ProgrMemory()
{
    SetProgrMode();
    unsigned long a = AddrManager.GetDevAddr();
    while (Good() && AddrManager.SetNextAddr() == 1) {
        if (!NotCancelled())
            break;
        a = AddrManager.GetDevAddr();
        Report(a);
        ProgrDataByte(a, BufferByte());
    }
    ReportLast(a);
    ResetProgrMode();
}

void Q4MCU_8051::ReadMemory()
{
    McuCtrlManager.Q4ShowMessage(kMsgReading);
    SetReadMode();
    unsigned long a = AddrManager.GetDevAddr();
    while (AddrManager.SetNextAddr() == 1) {
        if (!NotCancelled())
            break;
        a = AddrManager.GetDevAddr();
        Report(a);
        mpBuffer[AddrManager.GetBufAddr()] = ReadDataByte(a);
    }
    ReportLast(a);
}

void Q4MCU_8051::VerifyMemory()
{
    McuCtrlManager.Q4ShowMessage(kMsgVerifying);
    SetReadMode();
    unsigned long a = AddrManager.GetDevAddr();
    while (AddrManager.SetNextAddr() == 1) {
        if (!NotCancelled())
            break;
        a = AddrManager.GetDevAddr();
        Report(a);
        const unsigned char d = BufferByte();
        VerifyDataByte(a, d);
        if (!Good()) {
            TAG_ALGO_ERRORINFO* e = ErrorBlock();
            e->ErrAddr = static_cast<uint32_t>(a);
            e->ErrExpected = d;
            e->ErrRead = ReadDataByte(a);
            e->ErrCode = 1;
            e->ErrKind = 0;
            break;
        }
    }
    ReportLast(a);
}

void Q4MCU_8051::BCheckMemory()
{
    McuCtrlManager.Q4ShowMessage(kMsgBlankCheck);
    SetReadMode();
    mpPins->SetData(BlankByte());
    unsigned long a = AddrManager.GetDevAddr();
    while (AddrManager.SetNextAddr() == 1) {
        if (!NotCancelled())
            break;
        a = AddrManager.GetDevAddr();
        Report(a);
        VerifyDataByte(a);
        if (!Good()) {
            TAG_ALGO_ERRORINFO* e = ErrorBlock();
            e->ErrAddr = static_cast<uint32_t>(a);
            e->ErrExpected = mpCfg->BlankValue;
            e->ErrRead = ReadDataByte(a);
            e->ErrCode = 1;
            e->ErrKind = 0;
            break;
        }
    }
    ReportLast(a);
}

void Q4MCU_8051::EraseDevice()
{
    Q4MCU_8051HDWInterface& p = *mpPins;
    SetPulseLength(500000);
    SetDeviceMode("0x10xx0");
    p.SetReadbackChannel(0);
    p.SetDirComp();
    p.AddPinVpp(31);
    WaitMs(10);
    p.SetData(BlankByte());
    p.SetDirComp();

    unsigned long a = AddrManager.GetDevAddr();
    bool erased = false;
    // A byte that failed the compare is compared again after the next pulse.
    bool recheck = false;
    for (int attempt = 0; attempt < kEraseAttempts && Good() && !erased; ++attempt) {
        SetDeviceMode("0x10xx0");
        p.Reset_CE();
        ShortDelay(2);
        PulseLong();
        ShortDelay(2);
        p.Set_CE();

        for (;;) {
            if (!recheck && AddrManager.SetNextAddr() != 1) {
                erased = true;
                break;
            }
            recheck = false;
            a = AddrManager.GetDevAddr();
            if (!NotCancelled())
                break;
            Report(a);
            SetDeviceMode("0x00xx1");
            p.SetAddr(a);
            p.Reset_CE();
            ShortDelay(2);
            p.Reset_OE();
            const unsigned char r = p.Busy();
            p.Set_OE();
            p.Set_CE();
            if (r == 0) {
                recheck = true;
                break;
            }
        }
    }
    if (Good() && !erased)
        Fail();
    ReportLast(a);
    p.RepairVpp();
    WaitMs(10);
}

QRN_MCU_NAMESPACE_END
