#include "St24_25.h"

#include <cstring>

#include "BasicIo.h"
#include "Hdw.h"
#include "HdwCtrl.h"

namespace {

constexpr int kMsgProgramDone = 2346;

// Fields of I2cControl and I2cMasks.
uint32_t ControlCode(uint32_t c) { return c & 0xFF; }
uint32_t ControlMask(uint32_t c) { return (c >> 8) & 0xFF; }
uint32_t WriteVariant(uint32_t c) { return (c >> 16) & 0xFF; }
uint32_t ReadVariant(uint32_t c) { return (c >> 24) & 0xFF; }
uint32_t DataMask(uint32_t m) { return m & 0xFFFF; }
uint32_t WordMask(uint32_t m) { return (m >> 16) & 0xFF; }
uint32_t BlockMask(uint32_t m) { return (m >> 24) & 0xFF; }

short HdwTypeNow()
{
    GCHdwCtrl* ctrl = GetHdwCtrlClass();
    const DAT_TAG* dat = ctrl != nullptr ? ctrl->GetInterfaceDat() : nullptr;
    return dat != nullptr ? dat->GetQuarnDeviceHdw() : 0;
}

} // namespace

St24_25::St24_25(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : StdSeriel(hdw, devicePara, ui)
{
    if (devicePara != nullptr)
        mpCfg24 = Cfg24();
    mHdwType = HdwTypeNow();
}

void St24_25::SetA0() { mpHdw->SetE0(); }
void St24_25::SetA1() { mpHdw->SetE1(); }
void St24_25::SetA2() { mpHdw->SetE2(); }
void St24_25::ResetA0() { mpHdw->ResetE0(); }
void St24_25::ResetA1() { mpHdw->ResetE1(); }
void St24_25::ResetA2() { mpHdw->ResetE2(); }
void St24_25::SetClk() { mpHdw->SetSclk(); }
void St24_25::ResetClk() { mpHdw->ResetSclk(); }
void St24_25::SetPRE() { mpHdw->SetModeWc(); }
void St24_25::ResetPRE() { mpHdw->ResetModeWc(); }

void St24_25::SetDI()
{
    if (mHdwType == 2) {
        mpHdw->ResetOE_Sdout();
    } else {
        mpHdw->ResetGnd_OE();
        Step();
    }
}

void St24_25::ResetDI()
{
    if (mHdwType == 2)
        mpHdw->SetOE_Sdout();
    else
        mpHdw->SetGnd_OE();
}

void St24_25::SetD0() { Apply(static_cast<unsigned short>(mPinState | serpin::DI)); }
void St24_25::ResetD0() { Apply(static_cast<unsigned short>(mPinState & ~serpin::DI)); }

unsigned char St24_25::GetD0()
{
    Step();
    return mpHdw->Busy() ? 1 : 0;
}

unsigned short St24_25::LevelWord(unsigned levels)
{
    using namespace serpin;
    static constexpr SerLevelBit kBits[] = {{0x01, A0}, {0x02, A1}, {0x04, A2}, {0x10, DI}, {0x20, CLK}, {0x40, PRE}};
    return LevelWordOf(levels, kBits);
}

void St24_25::Setup()
{
    mHoldClock = 0;
    if (mHdwType == 2) {
        mpHdw->ConfigGndDriverReg(0x800);
        mpHdw->SetGnd_OE();
    } else {
        mpHdw->ConfigGndDriverReg(0x400);
    }
    mpHdw->SetReadbackChannel(10);
    mPinState = 0xFFFF;
    Apply(0);
}

void St24_25::WriteControlDriver()
{
    if (mpCfg24->I2cOption != 0)
        mpHdw->SetOE_ModeWc();
    else
        mpHdw->ResetOE_ModeWc();
}

void St24_25::PowerUp(unsigned levels)
{
    Setup();
    mpHdw->LedBusyOn();
    Apply(serpin::PRE | serpin::DI | serpin::CLK);
    mpHdw->ConfigVcp1DriverReg(0x4000);
    mpHdw->SetVcp1(mpCfg24->Voltage0);
    WaitMs(50);
    mpHdw->SetVcp1_OE();
    Apply(LevelWord(levels));
    WaitMs(100);
}

void St24_25::ReadSetup()
{
    WriteControlDriver();
    PowerUp(mpCfg24->SetupWord >> 8);
}

void St24_25::ProgramSetup() { PowerUp(mpCfg24->SetupWord & 0xFF); }

void St24_25::AfterReadSetup()
{
    WriteControlDriver();
    mpHdw->ResetVcp1_OE();
    mpHdw->SetVcp1(5.0f);
    WaitMs(150);
    Apply(0);
    mpHdw->LedReadyOn();
}

void St24_25::ClockPulse()
{
    Apply(static_cast<unsigned short>(mPinState | serpin::CLK));
    Apply(static_cast<unsigned short>(mPinState & ~serpin::CLK));
}

void St24_25::SendControl(unsigned long address)
{
    const uint32_t c = mpCfg24->SerAddrWord;
    const uint32_t m = mpCfg24->SerAddrWord2;
    if (ControlMask(c) != 0)
        WriteDATA_SEQ(ControlCode(c), static_cast<unsigned short>(ControlMask(c)), 1);
    if (m > 0xFFFFFF)
        WriteDATA_SEQ((address >> 8 & 0xFF) << 8, static_cast<unsigned short>(BlockMask(m) << 8), 0x100);
}

void St24_25::WrireDevADR(unsigned long address)
{
    using namespace serpin;
    const uint32_t m = mpCfg24->SerAddrWord2;
    Apply(mPinState);
    WaitMs(10);
    const auto start = [&] {
        Apply(static_cast<unsigned short>(mPinState | DI));
        Apply(static_cast<unsigned short>(mPinState | CLK));
        Apply(static_cast<unsigned short>(mPinState & ~DI));
        Apply(static_cast<unsigned short>(mPinState & ~CLK));
    };
    const auto readBit = [&] {
        Apply(static_cast<unsigned short>(mPinState | DI));
        ClockPulse();
        Apply(static_cast<unsigned short>(mPinState & ~(DI | CLK)));
    };
    switch (ReadVariant(mpCfg24->SerAddrWord)) {
    case 0:
        start();
        SendControl(address);
        ClockPulse();
        ClockPulse();
        WriteDATA_SEQ(address & 0xFF, static_cast<unsigned short>(WordMask(m)), 1);
        ClockPulse();
        Apply(static_cast<unsigned short>(mPinState | DI));
        Apply(static_cast<unsigned short>(mPinState | CLK));
        Apply(static_cast<unsigned short>(mPinState & ~DI));
        Apply(static_cast<unsigned short>(mPinState & ~CLK));
        SendControl(address);
        readBit();
        break;
    case 1:
        start();
        WriteDATA_SEQ(address & 0xFF, static_cast<unsigned short>(WordMask(m)), 1);
        readBit();
        break;
    default:
        break;
    }
}

unsigned short St24_25::ReadData_Sq()
{
    mpHdw->SetReadbackChannel(10);
    ClockPulse();
    mPinState = static_cast<unsigned short>(mPinState & ~serpin::CLK);
    return ReadDATA_SEQ(static_cast<unsigned short>(DataMask(mpCfg24->SerAddrWord2)));
}

void St24_25::WrireSTOP()
{
    Apply(static_cast<unsigned short>(mPinState | serpin::CLK));
    Apply(static_cast<unsigned short>(mPinState | serpin::DI));
    WaitMs(1);
}

void St24_25::WrireByte(unsigned long address, unsigned short data)
{
    using namespace serpin;
    const uint32_t m = mpCfg24->SerAddrWord2;
    const uint32_t variant = WriteVariant(mpCfg24->SerAddrWord);
    if (variant == 0 || variant == 1) {
        Apply(static_cast<unsigned short>(mPinState | DI));
        Apply(static_cast<unsigned short>(mPinState | CLK));
        Apply(static_cast<unsigned short>(mPinState & ~DI));
        Apply(static_cast<unsigned short>(mPinState & ~CLK));
        if (variant == 0) {
            SendControl(address);
            ClockPulse();
            ClockPulse();
            WriteDATA_SEQ(address & 0xFF, static_cast<unsigned short>(WordMask(m)), 1);
            ClockPulse();
        } else {
            WriteDATA_SEQ(address & 0xFF, static_cast<unsigned short>(WordMask(m)), 1);
            ClockPulse();
            ClockPulse();
        }
        WriteDATA_SEQ(data, static_cast<unsigned short>(DataMask(m)), 1);
        ClockPulse();
        Apply(static_cast<unsigned short>(mPinState | CLK));
        Apply(static_cast<unsigned short>(mPinState | DI));
    }
    WaitMs(static_cast<unsigned long>(mpCfg24->WriteTime));
}

short St24_25::Read(unsigned char* buffer)
{
    if (mpCfg24 == nullptr)
        return -1;
    ReadSetup();
    if (SetNextAdr() != 0) {
        Disable();
        WrireDevADR(GetEpAdr());
        SetDataWord(buffer, ReadData_Sq());
        Enable();
        while (SetNextAdr() != 0) {
            Disable();
            SetDataWord(buffer, ReadData_Sq());
            Enable();
            if (Cancel() != 0) {
                WrireSTOP();
                ShowAdr(0, 0xFFFFFFFFu, 0);
                AfterReadSetup();
                return -1;
            }
            ShowAdr(2, 0xFFFFFFFFu, 0);
        }
        WrireSTOP();
    }
    AfterReadSetup();
    return static_cast<short>(GetEpNumber());
}

short St24_25::CompareWalk(unsigned char* buffer, bool blank)
{
    Setup();
    ReadSetup();
    bool differs = false;
    unsigned short expected = 0;
    unsigned short read = 0;
    const auto check = [&] {
        expected = blank ? mpCfg24->BlankValue : GetDataWord(buffer);
        differs = read != expected;
        if (differs) {
            WrireSTOP();
            ShowAdr(0, 0xFFFFFFFFu, 0);
        }
    };
    if (SetNextAdr() != 0) {
        Disable();
        WrireDevADR(GetEpAdr());
        read = ReadData_Sq();
        Enable();
        check();
        while (!differs && SetNextAdr() != 0) {
            Disable();
            read = ReadData_Sq();
            Enable();
            check();
            if (differs)
                break;
            if (Cancel() != 0) {
                WrireSTOP();
                ShowAdr(0, 0xFFFFFFFFu, 0);
                AfterReadSetup();
                SetEpNumber(100);
                return -1;
            }
            ShowAdr(2, 0xFFFFFFFFu, 0);
        }
        WrireSTOP();
    }
    if (differs)
        RecordCompareError(static_cast<uint32_t>(GetEpAdr()), expected, read);
    AfterReadSetup();
    return differs ? -1 : static_cast<short>(GetEpNumber());
}

short St24_25::Verify(unsigned char* buffer)
{
    if (mpCfg24 == nullptr)
        return -1;
    return CompareWalk(buffer, false);
}

short St24_25::BlankCheck()
{
    if (mpCfg24 == nullptr)
        return -1;
    return CompareWalk(nullptr, true) < 0 ? -1 : 1;
}

short St24_25::Program(unsigned char* buffer)
{
    const unsigned short device = GetEpNumber();
    if (mpCfg24 == nullptr)
        return -1;
    Setup();
    ProgramSetup();
    WaitMs(static_cast<unsigned long>(mpCfg24->WriteTime));
    while (SetNextAdr() != 0) {
        Disable();
        WrireByte(GetEpAdr(), GetDataWord(buffer));
        Enable();
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            AfterReadSetup();
            return -1;
        }
        ShowAdr(2, 0xFFFFFFFFu, 0);
    }
    AfterProgramSetup();
    SetEpNumber(device);
    SetActionText(kMsgProgramDone);
    return Verify(buffer);
}

short St24_25::Erase() { return Program(BlankBuffer()); }

// ---- St24_25_Seq --------------------------------------------------------------------------

St24_25_Seq::St24_25_Seq(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : St24_25(hdw, devicePara, ui)
{
    if (devicePara != nullptr)
        mpSeqCfg = SeqCfg();
}

std::string_view St24_25_Seq::ReadSequence() const
{
    if (mpSeqCfg == nullptr)
        return {};
    return {mpSeqCfg->SeqText0, strnlen(mpSeqCfg->SeqText0, sizeof mpSeqCfg->SeqText0)};
}

std::string_view St24_25_Seq::ProgramSequence() const
{
    if (mpSeqCfg == nullptr)
        return {};
    return {mpSeqCfg->SeqText1, strnlen(mpSeqCfg->SeqText1, sizeof mpSeqCfg->SeqText1)};
}

short St24_25_Seq::Read(unsigned char* buffer)
{
    if (Sequencor(buffer, ReadSequence(), 0) != 1)
        return -1;
    return static_cast<short>(GetEpNumber());
}

short St24_25_Seq::Verify(unsigned char* buffer)
{
    if (Sequencor(buffer, ReadSequence(), 1) != 1)
        return -1;
    return static_cast<short>(GetEpNumber());
}

short St24_25_Seq::BlankCheck() { return Sequencor(BlankBuffer(), ReadSequence(), 1) == 1 ? 1 : -1; }

short St24_25_Seq::Program(unsigned char* buffer)
{
    const unsigned short device = GetEpNumber();
    if (mpSeqCfg == nullptr || (mpSeqCfg->SelectedOptions & 1) == 0)
        return -1;
    if (Sequencor(buffer, ProgramSequence(), 0) != 1)
        return -1;
    SetEpNumber(device);
    SetActionText(kMsgProgramDone);
    return Verify(buffer);
}

St24_25_SeqIntern::St24_25_SeqIntern(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : St24_25_Seq(hdw, devicePara, ui), mpLatch(hdw)
{
}

void St24_25_SeqIntern::SetDI() { mpLatch->SetL1_Q71(); }

void St24_25_SeqIntern::ResetDI()
{
    mpLatch->ResetL1_Q70();
    mpLatch->ResetL1_Q71();
}
