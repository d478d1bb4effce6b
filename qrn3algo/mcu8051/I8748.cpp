#include "I8748.h"

#include "Algostrc.h"
#include "BasicIo.h"
#include "HdwTiming.h"
#include "McuGenerationHdw.h"

QRN_MCU_NAMESPACE_BEGIN

namespace {

constexpr int kMsgBlank = 2267, kMsgVerify = 2346;

void WaitMs(unsigned long ms) { cpu.delay(ms); }

} // namespace

void PrivateShortTime::delay()
{
    ShortT.SetDelayCount(mCount);
    ShortT.delay();
}

// ---- pin classes -----------------------------------------------------------------

void I8748_HDWInterface::Initialize(HDW_CFG_STRUCT* cfg) { InitializeSocket(cfg); }

void I8748_HDWInterface::SetRST() { pHdw->SetL1_Q20(); }
void I8748_HDWInterface::ResetRST() { pHdw->ResetL1_Q20(); }
void I8748_HDWInterface::SetT0() { pHdw->SetL1_Q21(); }
void I8748_HDWInterface::ResetT0() { pHdw->ResetL1_Q21(); }
void I8748_HDWInterface::SetEA() { pHdw->SetL1_Q51(); }
void I8748_HDWInterface::ResetEA() { pHdw->ResetL1_Q51(); }
void I8748_HDWInterface::SetVDD() { pHdw->SetL1_Q60(); }
void I8748_HDWInterface::ResetVDD() { pHdw->ResetL1_Q60(); }
void I8748_HDWInterface::SetQuarz() { pHdw->SetL2_Q31(); }
void I8748_HDWInterface::ResetQuarz() { pHdw->ResetL2_Q31(); }
void I8748_HDWInterface::SetA8() { pHdw->SetL1_Q61(); }
void I8748_HDWInterface::ResetA8() { pHdw->ResetL1_Q61(); }
void I8748_HDWInterface::SetA9() { pHdw->SetL1_Q70(); }
void I8748_HDWInterface::ResetA9() { pHdw->ResetL1_Q70(); }
void I8748_HDWInterface::SetA10() { pHdw->SetL1_Q71(); }
void I8748_HDWInterface::ResetA10() { pHdw->ResetL1_Q71(); }
void NEC8748_HDWInterface::SetPROG() { pHdw->SetL2_Q40(); }
void NEC8748_HDWInterface::ResetPROG() { pHdw->ResetL2_Q40(); }

// ---- algorithm -------------------------------------------------------------------

I8748::I8748(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : MCUAlgo(hdw, devicePara, ui)
{
    if (devicePara != nullptr)
        mpCfg = CfgRecordAs<Record>(devicePara->CfgStruct);
}

// The pin object is the algorithm's: it goes with it.
I8748::~I8748() = default;

int I8748::Init()
{
    mpPins.reset();
    if (mpCfg == nullptr || pHdw == nullptr)
        return 0;
    if (BindWalk(mpCfg->DataWidth, mpCfg->LastAddr) == 0)
        return 0;
    switch (mpCfg->PinClassSelect & 0xFFFF) {
    case 1:
        mpPins = std::make_unique<Intel8748_HDWInterface>(pHdw);
        break;
    case 2:
        mpPins = std::make_unique<NEC8748_HDWInterface>(pHdw);
        break;
    default:
        return 0;
    }
    mpPins->Initialize(&mpCfg->Hdw);
    return 1;
}

void I8748::Setup(float vcc, float vpp)
{
    I8748_HDWInterface& p = *mpPins;
    p.SetReadbackChannel(0);
    p.ResetEndo();
    mSettle.SetDelayCount(30);
    p.SetVcc(vcc);
    p.SetVpp(vpp);
    p.SetGnd_OE();
    WaitMs(100);
    p.SetT0();
    p.SetEA();
    p.SetQuarz();
    p.SetVcc_OE();
    p.SetVDD();
    p.SetPROG();
    p.ResetT0();
    Settle();
    p.SetVpp_OE();
    WaitMs(0);
    p.SetRST();
    p.SetT0();
    WaitMs(40);
    SetupDone = 1;
}

void I8748::ShutDown()
{
    if (!mpPins)
        return;
    I8748_HDWInterface& p = *mpPins;
    p.ResetRST();
    WaitMs(0);
    p.ResetVpp_OE();
    WaitMs(0);
    p.ResetPROG();
    p.ResetVDD();
    p.ResetVcc_OE();
    p.ResetQuarz();
    p.ResetEA();
    p.ResetT0();
    p.SetVpp(5.0f);
    p.SetVcc(5.0f);
    p.SetData(0);
    p.ResetGnd_OE();
    SetupDone = 0;
}

void I8748::LatchAddress(unsigned long adr)
{
    I8748_HDWInterface& p = *mpPins;
    p.SetData(static_cast<unsigned short>(adr & 0xFF));
    (adr & 0x100) ? p.SetA8() : p.ResetA8();
    (adr & 0x200) ? p.SetA9() : p.ResetA9();
    (adr & 0x400) ? p.SetA10() : p.ResetA10();
    p.SetEndo();
    Settle();
    p.SetRST();
    Settle();
}

void I8748::LoadAddress(unsigned long adr)
{
    I8748_HDWInterface& p = *mpPins;
    p.ResetT0();
    p.ResetRST();
    LatchAddress(adr);
    p.ResetEndo();
    p.SetT0();
    Settle();
}

uint8_t I8748::ReadDataByteEPROM(unsigned long adr)
{
    LoadAddress(adr);
    return static_cast<uint8_t>(mpPins->ReadDataRegister() & 0xFF);
}

void I8748::VerifyDataByteEPROM(unsigned long adr, uint8_t byte)
{
    LoadAddress(adr);
    mpPins->SetData(byte);
    Settle();
    if (mpPins->Busy() == 0)
        Fail();
}

void I8748::WriteDataByteEPROM(unsigned long adr, uint8_t byte)
{
    I8748_HDWInterface& p = *mpPins;
    p.ResetT0();
    p.ResetRST();
    p.ResetPROG();
    LatchAddress(adr);
    p.SetData(byte);
    Settle();
    Disable();
    // The pulse: the programming voltage on pin 25 for 55 ms.
    p.SetVpp2_OE();
    p.SetPROG();
    p.AddPinVpp(kProgramPin);
    WaitMs(kProgramPulseMs);
    p.RepairVpp();
    p.ResetPROG();
    p.ResetVpp2_OE();
    Settle();
    p.ResetEndo();
    Enable();
    // The byte just written must read back equal to the data register.
    p.SetPROG();
    p.SetT0();
    Settle();
    if (p.Busy() == 0)
        Fail();
}

template <class Steps>
short I8748::RunAction(unsigned char* buffer, Steps steps)
{
    if (mpCfg == nullptr || !mpPins)
        return -1;
    McuWord = 0;
    mpBuffer = buffer;
    // Each action walks the device from its start.
    AddrManager.Init();
    Setup(mpCfg->Voltage0, mpCfg->Voltage2);
    if (Good() && AddrManager.SetNextAddr() != 1)
        Fail();
    if (Good())
        steps();
    ShutDown();
    return Good() ? 0 : -1;
}

template <class Body>
void I8748::Pass(int granularity, Body body)
{
    unsigned long a = AddrManager.GetDevAddr();
    do {
        if (McuCtrlManager.Q4Cancel() != 0) {
            Fail();
            break;
        }
        a = AddrManager.GetDevAddr();
        AddrManager.ShowAddr(granularity, a);
        body(a, AddrManager.GetBufAddr());
    } while (Good() && AddrManager.SetNextAddr() == 1);
    AddrManager.ShowAddr(0, a);
}

void I8748::Compare(unsigned long adr, uint8_t expected)
{
    VerifyDataByteEPROM(adr, expected);
    if (Good())
        return;
    const uint8_t read = ReadDataByteEPROM(adr);
    TAG_ALGO_ERRORINFO* e = ErrorBlock();
    e->ErrAddr = static_cast<uint32_t>(adr);
    e->ErrExpected = expected;
    e->ErrRead = read;
    e->ErrCode = 1;
}

void I8748::ReadEPROM()
{
    Pass(2, [this](unsigned long a, unsigned long b) { mpBuffer[b] = ReadDataByteEPROM(a); });
}

void I8748::VerifyEPROM()
{
    Pass(2, [this](unsigned long a, unsigned long b) { Compare(a, mpBuffer[b]); });
}

void I8748::BCheckEPROM()
{
    Pass(2, [this](unsigned long a, unsigned long) { Compare(a, Blank()); });
}

void I8748::ProgramEPROM()
{
    Pass(0, [this](unsigned long a, unsigned long b) {
        // Blank bytes need no pulse.
        if (mpBuffer[b] != Blank())
            WriteDataByteEPROM(a, mpBuffer[b]);
    });
}

short I8748::Read(unsigned char* buffer)
{
    if (buffer == nullptr)
        return -1;
    return RunAction(buffer, [this] { ReadEPROM(); });
}

short I8748::Verify(unsigned char* buffer)
{
    if (buffer == nullptr)
        return -1;
    return RunAction(buffer, [this] {
        if (mpCfg->OptSelected & kOptEprom)
            VerifyEPROM();
    });
}

short I8748::BlankCheck()
{
    return RunAction(nullptr, [this] {
        McuCtrlManager.Q4ShowMessage(kMsgBlank);
        BCheckEPROM();
    });
}

short I8748::Program(unsigned char* buffer)
{
    if (buffer == nullptr || !mpPins)
        return -1;
    const unsigned short number = GetEpNumber();
    mpPins->SetVpp2(mpCfg->Q4ExtraVoltage);
    return RunAction(buffer, [this, number] {
        if ((mpCfg->OptSelected & kOptEprom) == 0)
            return;
        ProgramEPROM();
        if (!Good())
            return;
        McuCtrlManager.Q4ShowMessage(kMsgVerify);
        AddrManager.Init();
        SetEpNumber(number);
        if (AddrManager.SetNextAddr() != 1) {
            Fail();
            return;
        }
        VerifyEPROM();
    });
}

QRN_MCU_NAMESPACE_END
