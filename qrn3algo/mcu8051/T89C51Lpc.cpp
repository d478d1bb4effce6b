// T89C51LPC: the low-pin-count members of the line on their serial link.
#include "McuGenerationHdw.h"
#include "HdwTiming.h"
#include "T89C51.h"

QRN_MCU_NAMESPACE_BEGIN

namespace {

constexpr int kMsgLinkError = 2014;
constexpr int kMsgHsb = 2391;
constexpr unsigned char kDataChannel = 12;
constexpr unsigned char kAckChannel = 14;
constexpr int kStartBitSearch = 128;
constexpr unsigned long kStrobeGuardClocks = 24;
constexpr unsigned long kCommitSlowClocks = 2500;

// Mode words that choose the commands of a read or a write mode.
struct LpcMode {
    uint16_t word;
    uint8_t read; // 0: none
    uint8_t load; // 0: none
    uint8_t commit;
    uint8_t send; // command sent at once, 0: none
};

// clang-format off
constexpr LpcMode kLpcModes[] = {
    {0x8180, 0, 0x11, 0x13, 0}, {0xA080, 0, 0x91, 0x93, 0}, {0x8080, 0, 0x51, 0x53, 0},
    {0x89C0, 0, 0xD1, 0xDE, 0}, {0x01C0, 0, 0x17, 0x18, 0}, {0xC980, 0x10, 0, 0, 0},
    {0xE880, 0x90, 0, 0, 0},    {0xC880, 0x50, 0, 0, 0},    {0x0180, 0x14, 0, 0, 0},
    {0x8980, 0, 0, 0, 0x16},    {0x0880, 0, 0, 0, 0x0B},    {0x4100, 0, 0, 0, 0x19},
    {0x0140, 0, 0, 0, 0x1B},    {0x4000, 0, 0, 0, 0x99},    {0x0040, 0, 0, 0, 0x9B},
};
// clang-format on

} // namespace

T89C51LPC::T89C51LPC(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : T89C51(hdw, devicePara, ui)
{
}

T89C51LPC::~T89C51LPC() = default;

void T89C51LPC::LinkError()
{
    PostMessage(kMsgLinkError);
    Fail();
}

void T89C51LPC::PulseXTAL1()
{
    mpPins->SetXTAL1();
    mpPins->ResetXTAL1();
}

void T89C51LPC::DriveTestLines()
{
    mpPins->SetDirLS();
    mpPins->SetEnTest1();
    mpPins->SetEnTest0();
}

void T89C51LPC::ReleaseTestLines()
{
    mpPins->ResetEnTest1();
    mpPins->ResetEnTest0();
    mpPins->SetDirComp();
}

void T89C51LPC::ShiftIn(unsigned char value, int command)
{
    DriveTestLines();
    if (command == 1) {
        mpPins->ResetTest1();
        mLastCmd = value;
    }
    mpPins->ResetTest0();
    PulseXTAL1();
    mpPins->SetTest1();
    for (int bit = 0; bit < 8; ++bit) {
        ((value >> bit) & 1) != 0 ? mpPins->SetTest0() : mpPins->ResetTest0();
        PulseXTAL1();
    }
    mpPins->SetTest0();
    PulseXTAL1();
    ReleaseTestLines();
}

unsigned char T89C51LPC::ShiftOut()
{
    mpPins->SetReadbackChannel(kDataChannel);
    if (mpPins->Busy() == 0) {
        LinkError();
        return 0;
    }
    bool started = false;
    for (int i = 0; i < kStartBitSearch && !started; ++i) {
        PulseXTAL1();
        started = mpPins->Busy() == 0;
    }
    if (!started) {
        LinkError();
        return 0;
    }
    unsigned char value = 0;
    for (int bit = 0; bit < 8; ++bit) {
        PulseXTAL1();
        value = static_cast<unsigned char>((value << 1) | (mpPins->Busy() != 0 ? 1 : 0));
    }
    PulseXTAL1();
    if (mpPins->Busy() == 0)
        LinkError();
    PulseXTAL1();
    PulseXTAL1();
    return value;
}

void T89C51LPC::Check4Acknowledge()
{
    mpPins->SetReadbackChannel(kAckChannel);
    for (int i = 0; i < 3; ++i)
        PulseXTAL1();
    for (int i = 0; i < 9; ++i) {
        PulseXTAL1();
        if (mpPins->Busy() != 0) {
            LinkError();
            return;
        }
    }
    PulseXTAL1();
    if (mpPins->Busy() == 0)
        LinkError();
    PulseXTAL1();
}

void T89C51LPC::WritePulse(unsigned long clocks)
{
    DriveTestLines();
    for (unsigned long i = 0; i < kStrobeGuardClocks; ++i)
        PulseXTAL1();
    mpPins->ResetTest1();
    for (unsigned long i = 0; i < clocks; ++i)
        PulseXTAL1();
    mpPins->SetTest1();
    for (unsigned long i = 0; i < kStrobeGuardClocks; ++i)
        PulseXTAL1();
    ReleaseTestLines();
}

void T89C51LPC::SlowClock()
{
    mpPins->SetXTAL1();
    ShortT.delay();
    mpPins->ResetXTAL1();
    ShortT.delay();
}

void T89C51LPC::WritePulseT(unsigned long n)
{
    ShortT.SetDelayCount(2);
    DriveTestLines();
    for (unsigned long i = 0; i < kStrobeGuardClocks; ++i)
        PulseXTAL1();
    mpPins->ResetTest1();
    for (unsigned long i = 0; i < n / 4; ++i)
        SlowClock();
    mpPins->SetTest1();
    for (unsigned long i = 0; i < kStrobeGuardClocks; ++i)
        PulseXTAL1();
    ReleaseTestLines();
}

void T89C51LPC::SendCommand(unsigned char command)
{
    ShiftIn(command, 1);
    for (int i = 0; i < 3; ++i)
        PulseXTAL1();
}

void T89C51LPC::SetDeviceMode(uint16_t word)
{
    for (const LpcMode& m : kLpcModes) {
        if (m.word != word)
            continue;
        if (m.read != 0)
            mReadCmd = m.read;
        if (m.load != 0) {
            mLoadCmd = m.load;
            mCommitCmd = m.commit;
        }
        if (m.send != 0)
            SendCommand(m.send);
        return;
    }
}

uint8_t T89C51LPC::ReadDataByte(uint32_t address)
{
    ShiftIn(mReadCmd, 1);
    for (int i = 0; i < 3; ++i)
        PulseXTAL1();
    ShiftIn(static_cast<unsigned char>(address >> 8), 0);
    ShiftIn(static_cast<unsigned char>(address), 0);
    return ShiftOut();
}

bool T89C51LPC::VerifyDataByte(uint32_t address, uint8_t value) { return ReadDataByte(address) == value; }

bool T89C51LPC::VerifyDataByte(uint32_t address)
{
    return static_cast<uint16_t>(ReadDataByte(address)) == BlankValue();
}

void T89C51LPC::WriteDataByte(uint32_t address, uint8_t value)
{
    ShiftIn(mLoadCmd, 1);
    for (int i = 0; i < 3; ++i)
        PulseXTAL1();
    ShiftIn(static_cast<unsigned char>(address >> 8), 0);
    ShiftIn(static_cast<unsigned char>(address), 0);
    ShiftIn(value, 0);
    WritePulse(24);
}

void T89C51LPC::WritePage()
{
    // Nothing loaded since the last commit (or no write mode chosen yet).
    if (mLastCmd != mLoadCmd || mCommitCmd == 0)
        return;
    SendCommand(mCommitCmd);
    ShortT.SetDelayCount(2);
    DriveTestLines();
    for (unsigned long i = 0; i < kStrobeGuardClocks; ++i)
        PulseXTAL1();
    for (int strobe = 0; strobe < 2; ++strobe) {
        mpPins->ResetTest1();
        for (unsigned long i = 0; i < kCommitSlowClocks; ++i)
            SlowClock();
        mpPins->SetTest1();
        for (unsigned long i = 0; i < kStrobeGuardClocks; ++i)
            PulseXTAL1();
    }
    ReleaseTestLines();
}

uint8_t T89C51LPC::ReadHSB()
{
    SetDeviceMode(0x8980);
    return ShiftOut();
}

void T89C51LPC::WriteHSB(uint8_t value)
{
    SetDeviceMode(0x01C0);
    ShiftIn(mLoadCmd, 1);
    for (int i = 0; i < 3; ++i)
        PulseXTAL1();
    ShiftIn(value, 0);
    WritePulse(24);
    WritePage();
}

void T89C51LPC::EraseChip()
{
    if ((SelectedAreas() & kT89C51EraseFlash) != 0) {
        SetDeviceMode(0x4100);
        ShiftIn(0xFF, 0);
        WritePulse(24);
        SetDeviceMode(0x0140);
        WritePulseT(10000);
        WriteHSB(HSBDefault());
        mHsb = ReadHSB();
        if (mHsb != HSBDefault()) {
            PostMessage(kMsgHsb);
            Fail();
            return;
        }
        WriteXAFDefault();
        if (Failed())
            return;
    }
    if ((SelectedAreas() & kT89C51EraseEeprom) != 0) {
        SetDeviceMode(0x4000);
        ShiftIn(0xFF, 0);
        WritePulse(24);
        SetDeviceMode(0x0040);
        WritePulseT(10000);
    }
}

void T89C51LPC::CheckSignature()
{
    if (DeviceIdent() == 0)
        return;
    SetDeviceMode(0x0880);
    mSignature = 0;
    for (unsigned char a : {0x30, 0x31, 0x60, 0x61}) {
        ShiftIn(a, 0);
        mSignature = (mSignature << 8) | ShiftOut();
        // A read error leaves the comparison armed for the next action.
        if (Failed())
            return;
    }
    ShowDeviceID(mSignature, 4);
    if (McuFlag != 0 && (mSignature >> 8) != DeviceIdent()) {
        TAG_ALGO_ERRORINFO* e = ErrorBlock();
        e->ErrExpected = DeviceIdent();
        e->ErrRead = mSignature >> 8;
        e->ErrKind = 2;
        e->ErrCode = 1;
        Fail();
    }
    McuFlag = 0;
}

void T89C51LPC::Setup()
{
    mpPins->LedBusyOn();
    mpPins->SetVcc(mpCfg->Voltage0);
    mpPins->SetGnd_OE();
    cpu.delay(100);
    mpPins->SetTest1();
    mpPins->SetTest0();
    mpPins->SetEnTest1();
    mpPins->SetEnTest0();
    mpPins->SetVcc_OE();
    mpPins->SetRST();
    cpu.delay(10);
    mpPins->SetDirLS();
    for (int i = 0; i < 128; ++i)
        PulseXTAL1();
    ShiftIn(0x55, 1);
    ShiftIn(0xAA, 1);
    Check4Acknowledge();
}

void T89C51LPC::ShutDown()
{
    if (!Failed()) {
        ShiftIn(0x00, 1);
        ShiftIn(0xFF, 1);
        Check4Acknowledge();
    }
    mpPins->ResetXTAL1();
    mpPins->ResetVcc_OE();
    mpPins->ResetRST();
    mpPins->SetVcc(5.0f);
    cpu.delay(10);
    mpPins->ResetGnd_OE();
    cpu.delay(100);
    mpPins->LedReadyOn();
    // The power-down reaches the socket now, not with whatever runs next.
    pHdw->EndKrnlOperation();
}

QRN_MCU_NAMESPACE_END
