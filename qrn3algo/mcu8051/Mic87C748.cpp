#include "Mic87C748.h"

#include "AlgoAddressManager.h"
#include "HdwTiming.h"

namespace {

constexpr unsigned long kCurrent = 0xFFFFFFFFu;
constexpr unsigned long kShort = 12;

} // namespace

void Mic87C748::Short(unsigned long n)
{
    ShortT.SetDelayCount(n);
    ShortT.delay();
}

void Mic87C748::Setup()
{
    Hdw& h = *mpHdw;
    h.ResetVcp1_OE();
    h.ResetVcp2_OE();
    h.ConfigGndDriverReg(0x800);
    h.ConfigVcp1DriverReg(0x1000);
    h.ConfigVcp2DriverReg(0x8);
    h.ResetEnLvpp();
    h.SetLvpp();
    h.LoadModeReg(0);
    h.LoadAdressReg(0);
}

void Mic87C749::Setup()
{
    mpHdw->ConfigGndDriverReg(0x1100);
    mpHdw->ConfigVcp1DriverReg(0x400);
    mpHdw->ConfigVcp2DriverReg(0x4000);
}

void Mic87C749::ActionSetup()
{
    Mic87C748::Setup();
    Setup();
}

void Mic87C748::SetMode(uint16_t word)
{
    mpHdw->LoadModeReg(word);
    Short(6);
    mpHdw->SetMode_M1();
    mpHdw->SetSel_Mode_Clk();
    Short(6);
}

void Mic87C748::SetAdress(uint32_t address)
{
    Hdw& h = *mpHdw;
    h.SetAsel();
    h.LoadAdressReg(static_cast<unsigned short>((address >> 8) & 0xFF));
    h.SetAsel();
    Short(6);
    h.ResetAsel();
    Short(6);
    h.LoadAdressReg(static_cast<unsigned short>(address & 0xFF));
}

void Mic87C748::ReadSetup()
{
    Hdw& h = *mpHdw;
    h.LedBusyOn();
    h.SetGnd_OE();
    h.SetPgmImpLOW_Activ();
    h.LoadAdressReg(0);
    h.SetVcp1(mpCfg->Voltage3);
    cpu.delay(10);
    h.SetVcp1_OE();
    h.LoadModeReg(kIdle);
    h.SetLvpp();
    h.SetEnLvpp();
    h.ResetVcp2_OE();
    cpu.delay(20);
    h.ResetEndo();
    h.ResetAsel();
    h.SetEnMcuClk();
    SetMode(kCode);
}

void Mic87C748::ProgramSetup()
{
    Hdw& h = *mpHdw;
    h.LedBusyOn();
    h.SetGnd_OE();
    h.SetPgmImpLOW_Activ();
    h.LoadTimerSerReg(h.CalcTimerWert(mpCfg->PulseTime));
    h.LoadAdressReg(0);
    h.SetVcp1(mpCfg->Voltage3);
    cpu.delay(10);
    h.SetVcp1_OE();
    h.LoadModeReg(kIdle);
    h.SetLvpp();
    h.SetEnLvpp();
    h.SetVcp2(mpCfg->Voltage2);
    h.ResetVcp2_OE();
    cpu.delay(20);
    h.ResetEndo();
    h.ResetAsel();
    h.SetEnMcuClk();
}

void Mic87C748::AfterReadSetup()
{
    Hdw& h = *mpHdw;
    h.ResetEndo();
    h.LoadModeReg(kIdle);
    h.ResetEnMcuClk();
    h.ResetVcp2_OE();
    h.ResetVcp1_OE();
    h.LoadAdressReg(0);
    h.SetGnd_OE();
    cpu.delay(20);
    h.LedReadyOn();
}

void Mic87C748::AfterProgramSetup() { AfterReadSetup(); }

short Mic87C748::ProgByte(short compareOnly)
{
    Hdw& h = *mpHdw;
    h.SetReadbackChannel(6);
    bool inTime = true;
    if (compareOnly == 0) {
        h.SetVcp2_OE();
        h.SetEndo();
        Short(kShort);
        const uint16_t count = static_cast<uint16_t>(mpCfg->PulseCount & 0xFFFF);
        for (uint16_t i = 0; i < count && inTime; ++i) {
            h.StartPgmImpuls();
            StopClock.Start();
            while (h.Busy() != 0) {
                Short(kShort);
                if (StopClock.End() > kPulseTimeOutMs || Cancel() != 0) {
                    h.ResetEndo();
                    h.ResetVcp2_OE();
                    ShowAdr(0, kCurrent, 0);
                    inTime = false;
                    break;
                }
            }
        }
        if (inTime) {
            Short(kShort);
            h.ResetEndo();
            h.ResetVcp2_OE();
        }
    } else {
        h.ResetEndo();
    }
    Short(kShort);
    return inTime && h.DataIsEqual() != 0 ? 1 : 0;
}

short Mic87C748::ProgramLoop(unsigned char* buffer)
{
    unsigned short data = 0;
    while (SetNextAdr() != 0) {
        if (buffer != nullptr)
            data = buffer[GetPufferAdr()];
        SetAdress(static_cast<uint32_t>(GetEpAdr()));
        mpHdw->LoadDataReg(data);
        const short ok = ProgByte(data == mpCfg->BlankValue ? 1 : 0);
        if (Cancel() != 0 || ok == 0) {
            ShowAdr(0, kCurrent, 0);
            return 0;
        }
        ShowAdr(1, kCurrent, 0);
    }
    return 1;
}

short Mic87C748::AB_ReadLoop(unsigned char* buffer, Hdw* hdw)
{
    while (SetNextAdr() != 0) {
        const unsigned long offset = GetPufferAdr();
        SetAdress(static_cast<uint32_t>(GetEpAdr()));
        Short(kShort);
        buffer[offset] = static_cast<unsigned char>(hdw->ReadEpromData());
        if (Cancel() != 0) {
            ShowAdr(0, kCurrent, 0);
            return -1;
        }
        ShowAdr(1, kCurrent, 0);
    }
    return 0;
}

short Mic87C748::AB_VerifyLoop(unsigned char* buffer, Hdw* hdw)
{
    while (SetNextAdr() != 0) {
        const auto address = static_cast<uint32_t>(GetEpAdr());
        const unsigned char expected = buffer[GetPufferAdr()];
        SetAdress(address);
        Short(kShort);
        hdw->LoadDataReg(expected);
        if (hdw->DataIsEqual() == 0) {
            RecordCompareError(address, expected, hdw->ReadEpromData());
            ShowAdr(0, kCurrent, 0);
            return -1;
        }
        if (Cancel() != 0) {
            ShowAdr(0, kCurrent, 0);
            return -1;
        }
        ShowAdr(1, kCurrent, 0);
    }
    return 0;
}

short Mic87C748::AB_BlankCheckLoop(Hdw* hdw)
{
    hdw->LoadDataReg(mpCfg->BlankValue);
    while (SetNextAdr() != 0) {
        const auto address = static_cast<uint32_t>(GetEpAdr());
        SetAdress(address);
        Short(kShort);
        if (hdw->DataIsEqual() == 0 || Cancel() != 0) {
            RecordCompareError(address, mpCfg->BlankValue, hdw->ReadEpromData());
            ShowAdr(0, kCurrent, 0);
            return 0;
        }
        ShowAdr(1, kCurrent, 0);
    }
    return 1;
}

short Mic87C748::ProgEncryTab(unsigned char* buffer)
{
    if (buffer != nullptr && !TableFitsBuffer()) {
        Q4ShowMessage(kMsgBufferOutsideRange);
        return 1;
    }
    SetMode(kTable);
    unsigned short data = 0;
    for (int i = 0; i < mEncTableSize / 2; ++i) {
        if (buffer != nullptr)
            data = buffer[mpCfg->LastAddr + 1 + static_cast<uint32_t>(i)];
        SetAdress(static_cast<uint32_t>(i));
        mpHdw->LoadDataReg(data);
        if (ProgByte(0) == 0 || Cancel() != 0)
            return 1;
    }
    return 0;
}

short Mic87C748::ProgSecBit(short n)
{
    if (n != 1 && n != 2)
        return -1;
    SetMode(n == 1 ? kLock1 : kLock2);
    ProgByte(0);
    SetMode(kLock1);
    ProgByte(1);
    return (mpHdw->ReadEpromData() & (n == 1 ? 0x80 : 0x40)) != 0 ? 1 : 0;
}

short Mic87C748::ProgramKrnl(unsigned char* buffer)
{
    const uint32_t mask = mpCfg->SelectedOptions;
    if (mask & kMicLock3) {
        // These parts have no lock bit 3: refuse the selection rather than pass it by.
        ReportFailedStep(ErrorInfo, kMsgLockBitsFailed);
        Q4ShowMessage(kMsgLockBitsFailed);
        return -1;
    }
    bool failed = false;
    if (mask & kMicCode) {
        if (buffer == nullptr)
            return -1;
        ProgramSetup();
        SetMode(kCode);
        const unsigned short device = GetEpNumber();
        const short ok = ProgramLoop(buffer);
        SetEpNumber(device);
        AfterProgramSetup();
        failed = ok == 0 || Verify(buffer) != 0;
    }
    ProgramSetup();
    if (!failed && (mask & kMicEncTable))
        failed = ProgEncryTab(buffer) != 0;
    if (!failed && (mask & kMicLock1))
        failed = ProgSecBit(1) == 0;
    if (!failed && (mask & kMicLock2))
        failed = ProgSecBit(2) == 0;
    SetEpNumber(100);
    AfterProgramSetup();
    return failed ? -1 : 0;
}

short Mic87C748::Read(unsigned char* buffer) { return Usable() ? (ActionSetup(), MicCntrl::Read(buffer)) : -1; }

short Mic87C748::Verify(unsigned char* buffer) { return Usable() ? (ActionSetup(), MicCntrl::Verify(buffer)) : -1; }

short Mic87C748::BlankCheck() { return Usable() ? (ActionSetup(), MicCntrl::BlankCheck()) : -1; }

unsigned long Mic87C748::Signature() { return Usable() ? (ActionSetup(), MicCntrl::Signature()) : 0; }

short Mic87C748::Program(unsigned char* buffer) { return Usable() ? (ActionSetup(), ProgramKrnl(buffer)) : -1; }
