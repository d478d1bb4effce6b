// The T89C51xx2 parallel programming protocol.
#include "mcT89ProgrInterface.h"

#include "HdwTiming.h"
#include "McuGenerationHdw.h"
#include "T89C51.h"

QRN_MCU_NAMESPACE_BEGIN

namespace {

constexpr unsigned long kShortPulseUs = 14;
constexpr unsigned long kLongPulseUs = 10000;
constexpr uint64_t kReadyTimeOutMs = 6000;
constexpr unsigned char kReadyChannel = 14;

// The mode pins in the order they are driven, with their bit in the mode word. P3.5 (bit 13)
// follows after the address is invalidated, since it becomes address bit 15.
struct ModePin {
    uint16_t bit;
    void (T89C51_HDWInterface::*set)();
    void (T89C51_HDWInterface::*reset)();
};

// clang-format off
constexpr ModePin kModePins[] = {
    {0x8000, &T89C51_HDWInterface::SetP3_7, &T89C51_HDWInterface::ResetP3_7},
    {0x4000, &T89C51_HDWInterface::SetP3_6, &T89C51_HDWInterface::ResetP3_6},
    {0x0800, &T89C51_HDWInterface::SetP3_3, &T89C51_HDWInterface::ResetP3_3},
    {0x0100, &T89C51_HDWInterface::SetP3_0, &T89C51_HDWInterface::ResetP3_0},
    {0x0080, &T89C51_HDWInterface::SetP2_7, &T89C51_HDWInterface::ResetP2_7},
    {0x0040, &T89C51_HDWInterface::SetP2_6, &T89C51_HDWInterface::ResetP2_6},
};
// clang-format on
constexpr ModePin kP3_5{0x2000, &T89C51_HDWInterface::SetP3_5, &T89C51_HDWInterface::ResetP3_5};

} // namespace

void mcT89_ProgrInterface::Initialize(T89C51_HDWInterface* pins, T89C51_CFG_STRUCT* cfg)
{
    mpPins = pins;
    mpCfg = cfg;
    // A page size of 0 would gather a whole area into one page: taken as 1.
    mPageMask = cfg == nullptr || cfg->HalfWord == 0 ? 0 : cfg->HalfWord - 1u;
}

// ---- the parallel protocol ---------------------------------------------------------

void mcT89_PI_Parallel::Initialize(T89C51_HDWInterface* pins, T89C51_CFG_STRUCT* cfg)
{
    mcT89_ProgrInterface::Initialize(pins, cfg);
    xWriteImpulsePin::SetHDW(pins);
}

void mcT89_PI_Parallel::ShortWait(unsigned long us)
{
    ShortT.SetDelayCount(us);
    ShortT.delay();
}

void mcT89_PI_Parallel::PowerOn()
{
    mpPins->SetVcc(mpCfg->Voltage0);
    mpPins->SetGnd_OE();
    cpu.delay(100);
    mpPins->SetRST();
    mpPins->SetLVcc();
    mpPins->SetVcc_OE();
    mpPins->SetLVpp();
    mPulse.Select(1, 0);
    mpPins->RunQuarz();
    cpu.delay(40);
}

void mcT89_PI_Parallel::PowerOff()
{
    mpPins->SetAddr(0);
    SetDeviceMode(0);
    mpPins->StopQuarz();
    mpPins->ResetLVpp();
    mPulse.Select(0, 0);
    mpPins->ResetVcc_OE();
    mpPins->ResetLVcc();
    mpPins->ResetRST();
    mpPins->SetVcc(5.0f);
    mpPins->SetVpp(5.0f);
    mpPins->LoadDataRegister(0);
    cpu.delay(100);
    mpPins->ResetGnd_OE();
}

void mcT89_PI_Parallel::SetDeviceMode(unsigned short mode)
{
    const uint16_t mask = mpCfg->T89ConfigWord;
    const auto drive = [&](const ModePin& p) {
        if ((mask & p.bit) != 0)
            ((*mpPins).*((mode & p.bit) != 0 ? p.set : p.reset))();
    };
    for (const ModePin& p : kModePins)
        drive(p);
    mpPins->InvalidateAddr();
    drive(kP3_5);
    switch (mode) {
    case 0x8180:
    case 0xA080:
    case 0x8080:
        SetPulseLength(kShortPulseUs);
        break;
    case 0x81C0:
    case 0xC180:
    case 0xC080:
    case 0xE080:
        SetPulseLength(kLongPulseUs);
        break;
    default:
        break;
    }
}

void mcT89_PI_Parallel::SetWriteModes(uint16_t load, uint16_t page)
{
    SetDeviceMode(load);
    mLoadMode = load;
    mPageMode = page;
}

void mcT89_PI_Parallel::VerifyMode(uint16_t readMode)
{
    SetDeviceMode(readMode);
    mpPins->SetReadbackChannel(0);
}

void mcT89_PI_Parallel::BlankMode(uint16_t readMode)
{
    SetDeviceMode(readMode);
    mpPins->LoadDataRegister(mpCfg->Mcu.BlankValue);
    mpPins->SetReadbackChannel(0);
}

unsigned char mcT89_PI_Parallel::StrobeRead()
{
    ShortWait(14);
    mpPins->ResetOE();
    ShortWait(4);
    const auto value = static_cast<unsigned char>(mpPins->ReadDataRegister() & 0xFF);
    mpPins->SetOE();
    return value;
}

unsigned char mcT89_PI_Parallel::ReadDataByte(unsigned long address)
{
    mpPins->SetAddr(static_cast<unsigned short>(address));
    return StrobeRead();
}

bool mcT89_PI_Parallel::VerifyDataByte(unsigned long address, unsigned char expected)
{
    mpPins->LoadDataRegister(expected);
    return VerifyDataByte(address);
}

bool mcT89_PI_Parallel::VerifyDataByte(unsigned long address)
{
    mpPins->SetAddr(static_cast<unsigned short>(address));
    ShortWait(14);
    mpPins->ResetOE();
    ShortWait(4);
    const bool match = mpPins->Busy() != 0;
    mpPins->SetOE();
    return match;
}

void mcT89_PI_Parallel::WriteTCode(unsigned char code)
{
    mpPins->LoadDataRegister(code);
    mpPins->SetEndo();
    ShortWait(14);
    mPulse.Pulse();
    mpPins->ResetEndo();
}

void mcT89_PI_Parallel::LoadDataByte(unsigned long address, unsigned char data)
{
    mpPins->LoadDataRegister(data);
    mpPins->SetAddr(static_cast<unsigned short>(address));
    mpPins->SetEndo();
    ShortWait(14);
    mPulse.Pulse();
    mpPins->ResetEndo();
}

void mcT89_PI_Parallel::WriteDataByte(unsigned long address, unsigned char data)
{
    LoadDataByte(address, data);
    if ((address & mPageMask) == mPageMask) {
        WritePage(address);
        SetDeviceMode(mLoadMode);
    }
}

void mcT89_PI_Parallel::WritePage(unsigned long address)
{
    if (address == mLastPageAddr)
        return;
    mLastPageAddr = static_cast<uint32_t>(address);
    SetDeviceMode(mPageMode);
    PagePulses();
}

void mcT89_PI_Parallel::PagePulses()
{
    ShortWait(14);
    mPulse.Pulse();
    ShortWait(48);
    mPulse.Pulse();
    wait_4_Ready();
}

void mcT89_PI_Parallel::wait_4_Ready()
{
    mpPins->SetReadbackChannel(kReadyChannel);
    StopClock.Start();
    while (mpPins->Busy() == 0) {
        if (StopClock.End() > kReadyTimeOutMs || CancelRequested()) {
            mError = 0xFFFF;
            return;
        }
    }
}

uint32_t mcT89_PI_Parallel::ReadSignature()
{
    SetDeviceMode(0x0880);
    uint32_t signature = 0;
    for (unsigned long a : {0x30ul, 0x31ul, 0x60ul, 0x61ul})
        signature = (signature << 8) | ReadDataByte(a);
    return signature;
}

unsigned char mcT89_PI_Parallel::ReadHSB()
{
    SetDeviceMode(0x8980);
    return StrobeRead();
}

void mcT89_PI_Parallel::WriteHSB(unsigned char value)
{
    mpPins->LoadDataRegister(value);
    SetPulseLength(kShortPulseUs);
    SetDeviceMode(0x01C0);
    mpPins->SetEndo();
    ShortWait(14);
    mPulse.Pulse();
    mpPins->ResetEndo();
    SetPulseLength(kLongPulseUs);
    SetDeviceMode(0x89C0);
    ShortWait(14);
    mPulse.Pulse();
    wait_4_Ready();
}

void mcT89_PI_Parallel::ChipErase(uint16_t codeMode, uint16_t pulseMode)
{
    SetPulseLength(kShortPulseUs);
    SetDeviceMode(codeMode);
    ShortWait(14);
    WriteTCode(0xFF);
    SetPulseLength(kLongPulseUs);
    SetDeviceMode(pulseMode);
    ShortWait(14);
    mPulse.Pulse();
    wait_4_Ready();
}

void mcT89_PI_Parallel::LockDevice()
{
    SetDeviceMode(0x4840);
    SetPulseLength(kShortPulseUs);
    mPulse.Pulse();
}

void mcT89_PI_Parallel::UnLockDevice()
{
    SetDeviceMode(0x4040);
    SetPulseLength(kShortPulseUs);
    LoadDataByte(0, 0x55);
    LoadDataByte(0, 0xAA);
}

// ---- variants ----------------------------------------------------------------------

void mcT89_PI_Parallel_xx2::Disable32KHzOscillator()
{
    SetDeviceMode(0x08C0);
    SetPulseLength(kShortPulseUs);
    WriteTCode(0x69);
    WriteTCode(0x96);
}

void mcT89_PI_Parallel_xx2::WriteShadowHSB(unsigned char hsb)
{
    UnLockDevice();
    SetDeviceMode(0x48C0);
    SetPulseLength(kShortPulseUs);
    WriteTCode(static_cast<unsigned char>(hsb | 0x20));
    LockDevice();
}

void mcT89_PI_Parallel_CC01::wait_4_Ready() { ShortWait(48); }

std::unique_ptr<mcT89_PI_Parallel> MakeT89ProgrInterface(mcT89_PI_Kind kind, uint16_t& error)
{
    switch (kind) {
    case mcT89_PI_Kind::xx2:
        return std::make_unique<mcT89_PI_Parallel_xx2>(error);
    case mcT89_PI_Kind::CC01:
        return std::make_unique<mcT89_PI_Parallel_CC01>(error);
    case mcT89_PI_Kind::OldRD2:
        break;
    }
    return std::make_unique<mcT89_PI_Parallel_oldRD2>(error);
}

QRN_MCU_NAMESPACE_END
