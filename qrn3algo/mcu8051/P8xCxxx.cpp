#include "Algostrc.h"
#include "P8xCxxx.h"

#include "HdwTiming.h"
#include "McuGenerationHdw.h"

QRN_MCU_NAMESPACE_BEGIN

namespace {

constexpr int kMsgRead = 2610, kMsgProgram = 2605, kMsgVerify = 2607, kMsgBlank = 2608;
constexpr int kMsgLockBits = 2606, kMsgTable = 2624, kMsg6Clock = 2626;

// Mode-word bits and the pins they drive (P8xCxxx: all seven; MX10FMAXD: not P3.6).
struct ModePin {
    uint16_t bit;
    void (P8xCxxx_HDWInterface::*set)();
    void (P8xCxxx_HDWInterface::*reset)();
};
constexpr ModePin kModePins[] = {
    {0x8000, &P8xCxxx_HDWInterface::SetP3_7, &P8xCxxx_HDWInterface::ResetP3_7},
    {0x4000, &P8xCxxx_HDWInterface::SetP3_6, &P8xCxxx_HDWInterface::ResetP3_6},
    {0x2000, &P8xCxxx_HDWInterface::SetP3_3, &P8xCxxx_HDWInterface::ResetP3_3},
    {0x0800, &P8xCxxx_HDWInterface::SetP3_1, &P8xCxxx_HDWInterface::ResetP3_1},
    {0x0100, &P8xCxxx_HDWInterface::SetP3_0, &P8xCxxx_HDWInterface::ResetP3_0},
    {0x0080, &P8xCxxx_HDWInterface::SetP2_7, &P8xCxxx_HDWInterface::ResetP2_7},
    {0x0040, &P8xCxxx_HDWInterface::SetP2_6, &P8xCxxx_HDWInterface::ResetP2_6},
};

void DriveModePins(P8xCxxx_HDWInterface& p, uint16_t word, uint16_t driven)
{
    for (const ModePin& m : kModePins) {
        if ((driven & m.bit) != 0)
            (word & m.bit) != 0 ? (p.*m.set)() : (p.*m.reset)();
    }
    ShortT.SetDelayCount(14);
    ShortT.delay();
    p.InvalidateAddr();
}

} // namespace

// ---- pin classes -----------------------------------------------------------------

void P8xCxxx_HDWInterface::Initialize(HDW_CFG_STRUCT* cfg) { InitializeSocket(cfg); }

void P8xCxxx_HDWInterface::SetAddr(unsigned long adr)
{
    const auto a = static_cast<uint32_t>(adr);
    if (a == mLastAddr)
        return;
    if (a == mLastAddr + 1)
        pHdw->LoadAddrReg(0, 3);
    else
        pHdw->LoadAddrReg(a & 0xFFFF, 0);
    mLastAddr = a;
}

void P8xCxxx_HDWInterface::SetLVcc() { pHdw->SetL1_Q61(); }
void P8xCxxx_HDWInterface::ResetLVcc() { pHdw->ResetL1_Q61(); }
void P8xCxxx_HDWInterface::SetLVpp() { pHdw->SetL1_Q70(); }
void P8xCxxx_HDWInterface::ResetLVpp() { pHdw->ResetL1_Q70(); }
void P8xCxxx_HDWInterface::SetRST() { pHdw->SetL1_Q71(); }
void P8xCxxx_HDWInterface::ResetRST() { pHdw->ResetL1_Q71(); }
void P8xCxxx_HDWInterface::SetP3_7() { pHdw->SetL1_Q60(); }
void P8xCxxx_HDWInterface::ResetP3_7() { pHdw->ResetL1_Q60(); }
void P8xCxxx_HDWInterface::SetP3_6() { pHdw->SetL1_Q51(); }
void P8xCxxx_HDWInterface::ResetP3_6() { pHdw->ResetL1_Q51(); }
void P8xCxxx_HDWInterface::SetP3_3() { pHdw->SetL2_Q50(); }
void P8xCxxx_HDWInterface::ResetP3_3() { pHdw->ResetL2_Q50(); }
void P8xCxxx_HDWInterface::SetP3_1() { pHdw->SetL2_Q41(); }
void P8xCxxx_HDWInterface::ResetP3_1() { pHdw->ResetL2_Q41(); }
void P8xCxxx_HDWInterface::SetP3_0() { pHdw->SetL2_Q40(); }
void P8xCxxx_HDWInterface::ResetP3_0() { pHdw->ResetL2_Q40(); }
void P8xCxxx_HDWInterface::SetP2_7() { pHdw->SetL1_Q21(); }
void P8xCxxx_HDWInterface::ResetP2_7() { pHdw->ResetL1_Q21(); }
void P8xCxxx_HDWInterface::SetP2_6() { pHdw->SetL1_Q20(); }
void P8xCxxx_HDWInterface::ResetP2_6() { pHdw->ResetL1_Q20(); }
void P8xCxxx_HDWInterface::RunQuarz() { pHdw->SetL2_Q51(); }
void P8xCxxx_HDWInterface::StopQuarz() { pHdw->ResetL2_Q51(); }
void P8xCxxx_HDWInterface::SetEnA15() { pHdw->SetL2_Q61(); }
void P8xCxxx_HDWInterface::ResetEnA15() { pHdw->ResetL2_Q61(); }

// ---- shared frame --------------------------------------------------------------

OtpMcuAlgo::OtpMcuAlgo(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : MCUAlgo(hdw, devicePara, ui)
{
    McuFlag = 1;
    if (devicePara != nullptr)
        mpCfg = CfgRecordAs<Record>(devicePara->CfgStruct);
}

// The pin object is the algorithm's: it goes with it.
OtpMcuAlgo::~OtpMcuAlgo() = default;

int OtpMcuAlgo::Init()
{
    mpPins.reset();
    if (mpCfg == nullptr || pHdw == nullptr)
        return 0;
    if (BindWalk(mpCfg->DataWidth, mpCfg->LastAddr) == 0)
        return 0;
    mpPins = MakePins(mpCfg->AdapterSelect);
    if (mpPins == nullptr)
        return 0;
    mpPins->Initialize(&mpCfg->Hdw);
    return 1;
}

void OtpMcuAlgo::ShortDelay(unsigned long count)
{
    ShortT.SetDelayCount(count);
    ShortT.delay();
}

void OtpMcuAlgo::WaitMs(unsigned long ms) { cpu.delay(ms); }

void OtpMcuAlgo::Pulses(int count)
{
    for (int i = 0; i < count; ++i) {
        mpPins->GetWritePin().Pulse();
        ShortDelay(10);
    }
}

void OtpMcuAlgo::Setup(float vcc, float vpp)
{
    if (SetupDone != 0)
        ShutDown();
    P8xCxxx_HDWInterface& p = *mpPins;
    p.LedBusyOn();
    if (vcc != 0.0f)
        p.SetVcc(vcc);
    if (vpp != 0.0f)
        p.SetVpp(vpp);
    p.SetGnd_OE();
    WaitMs(100);
    PowerOn();
    SetupDone = 1;
}

void OtpMcuAlgo::PowerOn()
{
    P8xCxxx_HDWInterface& p = *mpPins;
    p.SetLVcc();
    p.SetVcc_OE();
    p.RunQuarz();
    p.SetRST();
    if (HoldsP2_6())
        p.SetP2_6();
    p.SetLVpp();
    p.GetWritePin().Select(1, 0);
    WaitMs(40);
}

void OtpMcuAlgo::PowerOff()
{
    P8xCxxx_HDWInterface& p = *mpPins;
    p.SetAddr(0);
    SetDeviceMode(0x0000);
    p.StopQuarz();
    p.ResetLVpp();
    p.GetWritePin().Select(0, 0);
    if (HoldsP2_6())
        p.ResetP2_6();
    p.ResetRST();
    p.ResetVcc_OE();
    p.ResetLVcc();
}

void OtpMcuAlgo::ShutDown()
{
    if (SetupDone == 0 || !mpPins)
        return;
    PowerOff();
    mpPins->ResetGnd_OE();
    SetupDone = 0;
    WaitMs(40);
    mpPins->LedReadyOn();
}

void OtpMcuAlgo::IdentityMismatch(uint32_t expected, uint32_t read)
{
    TAG_ALGO_ERRORINFO* e = ErrorBlock();
    e->ErrExpected = expected;
    e->ErrRead = read;
    e->ErrKind = 2;
    e->ErrCode = 1;
    McuFlag = 0;
    Fail();
}

template <class Steps>
short OtpMcuAlgo::RunAction(unsigned char* buffer, Steps steps)
{
    if (mpCfg == nullptr || !mpPins)
        return -1;
    McuWord = 0;
    mpBuffer = buffer;
    // Each action walks the device from its start.
    AddrManager.Init();
    Setup(mpCfg->Voltage0, mpCfg->Voltage2);
    if (Good())
        CheckSignature();
    if (Good() && AddrManager.SetNextAddr() != 1)
        Fail();
    if (Good())
        steps();
    ShutDown();
    return Good() ? 0 : -1;
}

template <class Body>
void OtpMcuAlgo::Pass(Body body)
{
    unsigned long a = AddrManager.GetDevAddr();
    do {
        if (McuCtrlManager.Q4Cancel() != 0) {
            Fail();
            break;
        }
        a = AddrManager.GetDevAddr();
        AddrManager.ShowAddr(1, a);
        body(a, AddrManager.GetBufAddr());
    } while (Good() && AddrManager.SetNextAddr() == 1 && a < mpCfg->LastAddr);
    AddrManager.ShowAddr(0, a);
}

void OtpMcuAlgo::RestartWalk(unsigned short number)
{
    AddrManager.Init();
    SetEpNumber(number);
    if (AddrManager.SetNextAddr() != 1)
        Fail();
}

void OtpMcuAlgo::Mismatch(unsigned long adr, uint32_t expected)
{
    const uint8_t read = ReadDataByte(adr);
    TAG_ALGO_ERRORINFO* e = ErrorBlock();
    e->ErrAddr = static_cast<uint32_t>(adr);
    e->ErrExpected = expected;
    e->ErrRead = read;
    e->ErrCode = 1;
    e->ErrKind = 0;
}

void OtpMcuAlgo::ReadMemory()
{
    SetDeviceMode(ModeWords().read);
    Pass([this](unsigned long a, unsigned long b) { mpBuffer[b] = ReadDataByte(a); });
}

void OtpMcuAlgo::VerifyMemory()
{
    SetDeviceMode(ModeWords().read);
    mpPins->SetReadbackChannel(0);
    Pass([this](unsigned long a, unsigned long b) {
        VerifyDataByte(a, true, mpBuffer[b]);
        if (!Good())
            Mismatch(a, mpBuffer[b]);
    });
}

void OtpMcuAlgo::BCheckMemory()
{
    SetDeviceMode(ModeWords().read);
    mpPins->SetData(mpCfg->BlankValue);
    mpPins->SetReadbackChannel(0);
    Pass([this](unsigned long a, unsigned long) {
        VerifyDataByte(a, false, 0);
        if (!Good())
            Mismatch(a, mpCfg->BlankValue);
    });
}

void OtpMcuAlgo::ProgrMemory()
{
    mpPins->GetWritePin().SetImpulseLength(mpCfg->P8xWord1);
    SetDeviceMode(ModeWords().program);
    mpPins->SetVpp_OE();
    WaitMs(40);
    Pass([this](unsigned long a, unsigned long b) { ProgrDataByte(a, mpBuffer[b]); });
    mpPins->ResetVpp_OE();
    WaitMs(80);
}

void OtpMcuAlgo::ProgrLockBits()
{
    uint32_t& o = mpCfg->P8xSelected;
    // A lock bit brings the ones below it.
    if (o & kOptLock3)
        o |= kOptLock2 | kOptLock1;
    if (o & kOptLock2)
        o |= kOptLock1;
    mpPins->GetWritePin().SetImpulseLength(mpCfg->P8xWord1);
    mpPins->SetVpp_OE();
    WaitMs(40);
    const uint32_t bits[] = {kOptLock1, kOptLock2, kOptLock3};
    for (int n = 0; n < 3 && Good(); ++n) {
        if ((o & bits[n]) == 0)
            continue;
        if (McuCtrlManager.Q4Cancel() != 0) {
            Fail();
            break;
        }
        SetDeviceMode(ModeWords().lock[n]);
        Pulses(PulseCount());
    }
    mpPins->ResetVpp_OE();
    WaitMs(80);
}

short OtpMcuAlgo::Read(unsigned char* buffer)
{
    if (buffer == nullptr)
        return -1;
    return RunAction(buffer, [this] {
        if (mpCfg->P8xAvail & kOptCode) {
            ActionMessage(kMsgRead);
            ReadMemory();
        }
    });
}

short OtpMcuAlgo::Verify(unsigned char* buffer)
{
    if (buffer == nullptr)
        return -1;
    return RunAction(buffer, [this] {
        if (mpCfg->P8xSelected & kOptCode) {
            ActionMessage(kMsgVerify);
            VerifyMemory();
        }
    });
}

short OtpMcuAlgo::BlankCheck()
{
    return RunAction(nullptr, [this] {
        ActionMessage(kMsgBlank);
        BCheckMemory();
    });
}

short OtpMcuAlgo::Program(unsigned char* buffer)
{
    if (buffer == nullptr)
        return -1;
    return RunAction(buffer, [this, buffer] {
        const unsigned short number = GetEpNumber();
        if (mpCfg->P8xSelected & kOptCode) {
            ActionMessage(kMsgProgram);
            ProgrMemory();
            if (Good())
                RestartWalk(number);
            if (Good()) {
                ActionMessage(kMsgVerify);
                VerifyMemory();
            }
        }
        if (Good())
            RestartWalk(number);
        if (!Good())
            return;
        ProgrExtras(buffer);
        if (Good() && (mpCfg->P8xSelected & (kOptLock1 | kOptLock2 | kOptLock3)) != 0) {
            ActionMessage(kMsgLockBits);
            ProgrLockBits();
        }
    });
}

// ---- P8xCxxx -------------------------------------------------------------------

P8xCxxx::~P8xCxxx() { ShutDownIfPowered(); }

std::unique_ptr<P8xCxxx_HDWInterface> P8xCxxx::MakePins(uint16_t variant)
{
    if (variant == 2)
        return std::make_unique<P87C51RA2HDWInterface>(pHdw);
    if (variant == 3)
        return std::make_unique<P87C51RD2HDWInterface>(pHdw);
    return nullptr;
}

const OtpMcuAlgo::Modes& P8xCxxx::ModeWords() const
{
    static constexpr Modes kModes{0xC000, 0xC080, {0xC0C0, 0x00C0, 0x4040}};
    return kModes;
}

void P8xCxxx::SetDeviceMode(uint16_t word) { DriveModePins(*mpPins, word, 0xE9C0); }

uint8_t P8xCxxx::ReadDataByte(unsigned long adr)
{
    mpPins->SetAddr(adr);
    ShortDelay(14);
    return static_cast<uint8_t>(mpPins->ReadDataRegister() & 0xFF);
}

void P8xCxxx::VerifyDataByte(unsigned long adr, bool load, uint8_t byte)
{
    mpPins->SetAddr(adr);
    if (load)
        mpPins->SetData(byte);
    ShortDelay(14);
    if (mpPins->Busy() == 0)
        Fail();
}

void P8xCxxx::ProgrDataByte(unsigned long adr, uint8_t byte)
{
    P8xCxxx_HDWInterface& p = *mpPins;
    p.SetAddr(adr);
    p.SetData(byte);
    p.SetEndo();
    ShortDelay(14);
    Pulses(PulseCount());
    p.ResetEndo();
}

void P8xCxxx::CheckSignature()
{
    SetDeviceMode(0x0000);
    const uint32_t id = static_cast<uint32_t>(ReadDataByte(0x30)) << 16 |
                        static_cast<uint32_t>(ReadDataByte(0x31)) << 8 | ReadDataByte(0x60);
    ShowDeviceID(id, 3);
    // The byte at 0x60 does not count.
    const uint32_t expected = mpCfg->DeviceCode;
    if (McuFlag != 0 && id != expected && (id & 0xFFFF00) != (expected & 0xFFFF00))
        IdentityMismatch(expected, id);
}

void P8xCxxx::ProgrExtras(unsigned char* buffer)
{
    if (mpCfg->P8xSelected & kOptTable) {
        ActionMessage(kMsgTable);
        ProgrEncrArray(buffer);
    }
    if (Good() && (mpCfg->P8xSelected & kOpt6Clock)) {
        ActionMessage(kMsg6Clock);
        Progr6Clock();
    }
}

void P8xCxxx::ProgrEncrArray(unsigned char* buffer)
{
    const auto size = static_cast<uint32_t>(static_cast<uint16_t>(mpCfg->HalfWord));
    const uint64_t first = uint64_t{mpCfg->LastAddr} + 1;
    // The array lies behind the code memory; a buffer that stops short of it has none.
    const int32_t bufSize = pStdUiData != nullptr ? pStdUiData->BufSize : 0;
    if (size != 0 && (bufSize <= 0 || first + size > static_cast<uint64_t>(bufSize))) {
        Fail();
        return;
    }
    mpPins->GetWritePin().SetImpulseLength(mpCfg->P8xWord1);
    SetDeviceMode(0x8080);
    mpPins->SetVpp_OE();
    WaitMs(40);
    for (uint32_t i = 0; i < size && Good(); ++i) {
        if (McuCtrlManager.Q4Cancel() != 0) {
            Fail();
            break;
        }
        ProgrDataByte(i, buffer[first + i]);
    }
    mpPins->ResetVpp_OE();
    WaitMs(80);
}

void P8xCxxx::Progr6Clock()
{
    mpPins->GetWritePin().SetImpulseLength(mpCfg->P8xWord1);
    SetDeviceMode(0xE0C0);
    mpPins->SetVpp_OE();
    WaitMs(40);
    Pulses(PulseCount());
    mpPins->ResetVpp_OE();
    WaitMs(80);
}

// ---- MX10FMAXD -----------------------------------------------------------------

MX10FMAXD::~MX10FMAXD() { ShutDownIfPowered(); }

std::unique_ptr<P8xCxxx_HDWInterface> MX10FMAXD::MakePins(uint16_t variant)
{
    if (variant == 1)
        return std::make_unique<MX10FMAXD_HDWInterface>(pHdw);
    return nullptr;
}

const OtpMcuAlgo::Modes& MX10FMAXD::ModeWords() const
{
    static constexpr Modes kModes{0xA0C0, 0x29C0, {0xA9C0, 0xA8C0, 0xA0C0}};
    return kModes;
}

void MX10FMAXD::SetDeviceMode(uint16_t word) { DriveModePins(*mpPins, word, 0xA9C0); }

uint8_t MX10FMAXD::ReadDataByte(unsigned long adr)
{
    MX10FMAXD_HDWInterface& p = Pins();
    p.SetAddr(adr);
    p.ResetCE();
    p.ResetOE();
    const auto d = static_cast<uint8_t>(p.ReadDataRegister() & 0xFF);
    p.SetOE();
    return d;
}

void MX10FMAXD::VerifyDataByte(unsigned long adr, bool load, uint8_t byte)
{
    MX10FMAXD_HDWInterface& p = Pins();
    p.SetAddr(adr);
    if (load)
        p.SetData(byte);
    p.ResetCE();
    p.ResetOE();
    if (p.Busy() == 0)
        Fail();
    p.SetOE();
}

void MX10FMAXD::ProgrDataByte(unsigned long adr, uint8_t byte)
{
    P8xCxxx_HDWInterface& p = *mpPins;
    p.SetAddr(adr);
    p.SetData(byte);
    p.SetEndo();
    ShortDelay(2);
    Pulses(PulseCount());
    p.ResetEndo();
}

void MX10FMAXD::CheckSignature()
{
    SetDeviceMode(0x20C0);
    const uint32_t id = static_cast<uint32_t>(ReadDataByte(0)) << 8 | ReadDataByte(1);
    ShowDeviceID(id, 2);
    if (McuFlag != 0 && id != mpCfg->DeviceCode)
        IdentityMismatch(mpCfg->DeviceCode, id);
}

QRN_MCU_NAMESPACE_END
