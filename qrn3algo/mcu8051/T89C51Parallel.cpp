// The T89C51 parallel programming family: mode words on seven port pins, address and data on
// the programmer's registers, programming pulses from the pulse timer.
#include "McuGenerationHdw.h"
#include "HdwTiming.h"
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

constexpr ModePin kModePins[] = {
    {0x8000, &T89C51_HDWInterface::SetP3_7, &T89C51_HDWInterface::ResetP3_7},
    {0x4000, &T89C51_HDWInterface::SetP3_6, &T89C51_HDWInterface::ResetP3_6},
    {0x0800, &T89C51_HDWInterface::SetP3_3, &T89C51_HDWInterface::ResetP3_3},
    {0x0100, &T89C51_HDWInterface::SetP3_0, &T89C51_HDWInterface::ResetP3_0},
    {0x0080, &T89C51_HDWInterface::SetP2_7, &T89C51_HDWInterface::ResetP2_7},
    {0x0040, &T89C51_HDWInterface::SetP2_6, &T89C51_HDWInterface::ResetP2_6},
};
constexpr ModePin kP3_5{0x2000, &T89C51_HDWInterface::SetP3_5, &T89C51_HDWInterface::ResetP3_5};

} // namespace

T89C51Parallel::T89C51Parallel(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : T89C51(hdw, devicePara, ui)
{
}

T89C51Parallel::~T89C51Parallel() = default;

int T89C51Parallel::Init()
{
    if (T89C51::Init() == 0)
        return 0;
    xWriteImpulsePin::SetHDW(mpPins.get());
    return 1;
}

void T89C51Parallel::ShortDelay(unsigned long count)
{
    ShortT.SetDelayCount(count);
    ShortT.delay();
}

void T89C51Parallel::Setup()
{
    mpPins->LedBusyOn();
    mpPins->SetVcc(mpCfg->Voltage0);
    mpPins->SetGnd_OE();
    cpu.delay(100);
    mpPins->SetRST();
    mpPins->SetLVcc();
    mpPins->SetVcc_OE();
    mpPins->SetLVpp();
    mpPins->GetWritePin().Select(1, 0);
    mpPins->RunQuarz();
    cpu.delay(40);
}

void T89C51Parallel::ShutDown()
{
    mpPins->SetAddr(0);
    SetDeviceMode(0);
    mpPins->StopQuarz();
    mpPins->ResetLVpp();
    mpPins->GetWritePin().Select(0, 0);
    mpPins->ResetVcc_OE();
    mpPins->ResetLVcc();
    mpPins->ResetRST();
    mpPins->SetVcc(5.0f);
    mpPins->SetVpp(5.0f);
    mpPins->LoadDataRegister(0);
    cpu.delay(100);
    mpPins->ResetGnd_OE();
    mpPins->LedReadyOn();
    // The power-down reaches the socket now, not with whatever runs next.
    pHdw->EndKrnlOperation();
}

void T89C51Parallel::SetDeviceMode(uint16_t word)
{
    const auto drive = [&](const ModePin& p) {
        if ((ModePinMask() & p.bit) != 0)
            ((*mpPins).*((word & p.bit) != 0 ? p.set : p.reset))();
    };
    for (const ModePin& p : kModePins)
        drive(p);
    mpPins->InvalidateAddr();
    drive(kP3_5);
    switch (word) {
    case 0xA080:
    case 0x8180:
    case 0x8080:
        SetPulseLength(kShortPulseUs);
        break;
    case 0xC180:
    case 0xC080:
    case 0xE080:
    case 0x81C0:
        SetPulseLength(kLongPulseUs);
        break;
    default:
        break;
    }
}

uint8_t T89C51Parallel::StrobeRead()
{
    ShortDelay(14);
    mpPins->ResetOE();
    ShortDelay(4);
    const auto value = static_cast<uint8_t>(mpPins->ReadDataRegister() & 0xFF);
    mpPins->SetOE();
    return value;
}

uint8_t T89C51Parallel::ReadDataByte(uint32_t address)
{
    mpPins->SetAddr(static_cast<unsigned short>(address));
    return StrobeRead();
}

bool T89C51Parallel::VerifyDataByte(uint32_t address, uint8_t value)
{
    mpPins->LoadDataRegister(value);
    return VerifyDataByte(address);
}

bool T89C51Parallel::VerifyDataByte(uint32_t address)
{
    mpPins->SetAddr(static_cast<unsigned short>(address));
    ShortDelay(14);
    mpPins->ResetOE();
    ShortDelay(4);
    const bool match = mpPins->Busy() != 0;
    mpPins->SetOE();
    return match;
}

void T89C51Parallel::WriteDataByte(uint32_t address, uint8_t value)
{
    mpPins->LoadDataRegister(value);
    mpPins->SetAddr(static_cast<unsigned short>(address));
    mpPins->SetEndo();
    ShortDelay(14);
    mWritePulse.Pulse();
    mpPins->ResetEndo();
}

void T89C51Parallel::WriteTCode(unsigned char code)
{
    mpPins->LoadDataRegister(code);
    mpPins->SetEndo();
    ShortDelay(14);
    mWritePulse.Pulse();
    mpPins->ResetEndo();
}

void T89C51Parallel::WritePage()
{
    ShortDelay(14);
    mWritePulse.Pulse();
    ShortDelay(48);
    mWritePulse.Pulse();
    Wait4Ready();
}

void T89C51Parallel::Wait4Ready()
{
    mpPins->SetReadbackChannel(kReadyChannel);
    StopClock.Start();
    while (mpPins->Busy() == 0) {
        if (StopClock.End() > kReadyTimeOutMs) {
            Fail();
            return;
        }
    }
}

uint8_t T89C51Parallel::ReadHSB()
{
    SetDeviceMode(0x8980);
    return StrobeRead();
}

void T89C51Parallel::WriteHSB(uint8_t value)
{
    mpPins->LoadDataRegister(value);
    SetPulseLength(kShortPulseUs);
    SetDeviceMode(0x01C0);
    mpPins->SetEndo();
    ShortDelay(14);
    mWritePulse.Pulse();
    mpPins->ResetEndo();
    SetPulseLength(kLongPulseUs);
    SetDeviceMode(0x89C0);
    ShortDelay(14);
    mWritePulse.Pulse();
    Wait4Ready();
}

void T89C51Parallel::LockDevice()
{
    SetDeviceMode(0x4840);
    SetPulseLength(kShortPulseUs);
    mWritePulse.Pulse();
}

void T89C51Parallel::UnLockDevice()
{
    SetDeviceMode(0x4040);
    SetPulseLength(kShortPulseUs);
    WriteDataByte(0, 0x55);
    WriteDataByte(0, 0xAA);
}

void T89C51Parallel::EraseArea(uint16_t codeWord, uint16_t pulseWord)
{
    SetPulseLength(kShortPulseUs);
    SetDeviceMode(codeWord);
    ShortDelay(14);
    WriteTCode(0xFF);
    SetPulseLength(kLongPulseUs);
    SetDeviceMode(pulseWord);
    ShortDelay(14);
    mWritePulse.Pulse();
    Wait4Ready();
}

void T89C51Parallel::EraseChip()
{
    UnLockDevice();
    if ((SelectedAreas() & kT89C51EraseFlash) != 0) {
        EraseArea(0x4100, 0x0140);
        // A failed erase skips the rest but still locks the device again.
        if (!Failed())
            WriteHSB(static_cast<uint8_t>(mHsb | (~HSBReserved() & 0xFF)));
        if (!Failed())
            WriteXAFDefault();
    }
    if (!Failed() && (SelectedAreas() & kT89C51EraseEeprom) != 0)
        EraseArea(0x4000, 0x0040);
    LockDevice();
}

void T89C51Parallel::CheckSignature()
{
    if (DeviceIdent() == 0)
        return;
    SetDeviceMode(0x0880);
    mSignature = 0;
    for (uint32_t a : {0x30u, 0x31u, 0x60u, 0x61u})
        mSignature = (mSignature << 8) | ReadDataByte(a);
    ShowDeviceID(mSignature, 4);
    if (McuFlag != 0 && mSignature != DeviceIdent()) {
        TAG_ALGO_ERRORINFO* e = ErrorBlock();
        e->ErrExpected = DeviceIdent();
        e->ErrRead = mSignature;
        e->ErrKind = 2;
        e->ErrCode = 1;
        Fail();
    }
    McuFlag = 0;
}

// ---- the xx2 family and the leaves -------------------------------------------------

T89C51Parallel_xx2::T89C51Parallel_xx2(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : T89C51Parallel(hdw, devicePara, ui)
{
}

T89C51Parallel_xx2::~T89C51Parallel_xx2() = default;

void T89C51Parallel_xx2::Disable32KHzOscillator()
{
    SetDeviceMode(0x08C0);
    SetPulseLength(kShortPulseUs);
    WriteTCode(0x69);
    WriteTCode(0x96);
}

void T89C51Parallel_xx2::WriteShadowHSB()
{
    UnLockDevice();
    SetDeviceMode(0x48C0);
    SetPulseLength(kShortPulseUs);
    WriteTCode(static_cast<unsigned char>(mHsb | 0x20));
    LockDevice();
}

T89C51CC01::T89C51CC01(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : T89C51Parallel(hdw, devicePara, ui)
{
}

T89C51CC01::~T89C51CC01() = default;

void T89C51CC01::Wait4Ready() { ShortDelay(48); }

T89C51AC2::T89C51AC2(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : T89C51Parallel_xx2(hdw, devicePara, ui)
{
}

T89C51AC2::~T89C51AC2() = default;

QRN_MCU_NAMESPACE_END
