#include "FlStd.h"

#include <algorithm>

#include "Hdw.h"
#include "HdwTiming.h"

void FlStd328::WE_Set() { mHdw->SetA18(); }
void FlStd328::WE_Reset() { mHdw->ResetA18(); }
void FlStd328::OE_Set() { mHdw->Set_Oel(); }
void FlStd328::OE_Reset() { mHdw->Reset_Oel(); }

void FlStd328::ResetWriteLines()
{
    mHdw->Reset_WEA11();
    mHdw->Reset_WEA14();
    mHdw->Reset_WEA15();
}

void FlStd328::ReadPowerUp(unsigned short gndMask)
{
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    mHdw->LedBusyOn();
    mHdw->ResetEndo();
    mHdw->ConfigGndDriverReg(gndMask);
    mHdw->SetGnd_OE();
    mHdw->SetOetri();
    mHdw->Set_Cel();
    Rd_SetAdress(0);
    mHdw->Reset_Oel();
    mHdw->SetVcp1(cfg->Voltage0);
    cpu.delay(10);
}

void FlStd328::ReadSetupPins(unsigned short gndMask, unsigned long vcp1Mask, unsigned long waitMs)
{
    ReadPowerUp(gndMask);
    mHdw->ConfigVcp1DriverReg(vcp1Mask);
    mHdw->SetVcp1_OE();
    if (waitMs != 0)
        cpu.delay(waitMs);
    mHdw->LoadDataReg(0);
    mHdw->Reset_Cel();
}

void FlStd328::ReadSetup() { ReadSetupPins(0x800, 0x400); }

void FlStd328::AfterReadSetup()
{
    mHdw->Set_Cel();
    mHdw->ResetVcp1_OE();
    mHdw->SetAdress(0);
    mHdw->ResetEndo();
    ResetWriteLines();
    mHdw->LedReadyOn();
}

void FlStd328::ProgramSetup()
{
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    mHdw->LedBusyOn();
    LoadPulseTimer(cfg->PulseTime);
    mHdw->SelectPgmImpPin(2);
    mHdw->SetPgmImpHIGH_Activ();
    mHdw->ResetEndo();
    mHdw->ConfigGndDriverReg(0x800);
    mHdw->SetGnd_OE();
    mHdw->SetOetri();
    mHdw->Set_Cel();
    mHdw->Set_Oel();
    Wr_SetAdress(0);
    mHdw->SetVcp1(cfg->Voltage3);
    cpu.delay(10);
    mHdw->ConfigVcp1DriverReg(0x400);
    mHdw->SetVcp1_OE();
    cpu.delay(20);
    if (cfg->Voltage2 > 0.0f) {
        mHdw->SetVcp2(cfg->Voltage2);
        cpu.delay(10);
        mHdw->ConfigVcp2DriverReg(0x40000);
        mHdw->SetVcp2_OE();
    }
    mHdw->LoadDataReg(0);
}

void FlStd328::AfterProgramSetup()
{
    mHdw->Set_Cel();
    mHdw->Reset_Oel();
    mHdw->SetVcp2(FlCfg()->Voltage0);
    cpu.delay(10);
    mHdw->ResetVcp2_OE();
    mHdw->ResetVcp1_OE();
    mHdw->ResetEndo();
    mHdw->SetAdress(0);
    ResetWriteLines();
    mHdw->LedReadyOn();
}

unsigned long FlStd328::Signature() { return SignatureOn(0x20); }

unsigned long FlStd328::SignatureOn(unsigned long idPinMask)
{
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    if (cfg == nullptr)
        return 0;
    if (!(cfg->FlashConfig & kSelectorIdentify))
        return cfg->DeviceId;
    mHdw->SetVcp2(cfg->IdVoltage);
    cpu.delay(50);
    mHdw->ConfigVcp2DriverReg(idPinMask);
    cpu.delay(10);
    ReadSetup();
    Rd_SetAdress(0x200);
    mHdw->SetVcp2_OE();
    const unsigned long maker = mHdw->ReadEpromData() & 0xFF;
    Rd_SetAdress(0x201);
    const unsigned long device = mHdw->ReadEpromData();
    mHdw->ResetVcp2_OE();
    mHdw->SetVcp2(cfg->Voltage0);
    AfterReadSetup();
    return maker | device << 8;
}

void Fl_CAT28F010::Cycle(unsigned char data)
{
    mHdw->LoadDataReg(data);
    mHdw->Reset_Cel();
    WE_Reset();
    WE_Set();
    mHdw->Set_Cel();
}

short Fl_CAT28F010::ProgramLoop(unsigned char* buffer)
{
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    mHdw->ResetEndo();
    while (SetNextAdr() != 0) {
        const unsigned long address = GetEpAdr();
        const unsigned short data = buffer != nullptr ? GetDataWord(buffer) : 0;
        int failures = 0;
        for (;;) {
            Wr_SetAdress(address);
            Disable();
            mHdw->LoadDataReg(0x40);
            mHdw->SetEndo();
            mHdw->Reset_Cel();
            WE_Reset();
            WE_Set();
            mHdw->Set_Cel();
            Cycle(static_cast<unsigned char>(data));
            mHdw->ResetEndo();
            ShortT.SetDelayCount(10);
            ShortT.delay();
            mHdw->SetEndo();
            Cycle(0xC0);
            mHdw->ResetEndo();
            Enable();
            ShortT.SetDelayCount(6);
            ShortT.delay();
            ShowAdr(1, 0xFFFFFFFFu, 0);
            mHdw->LoadDataReg(data);
            mHdw->Reset_Cel();
            OE_Reset();
            const bool equal = mHdw->DataIsEqual() != 0;
            OE_Set();
            mHdw->Set_Cel();
            if (equal)
                break;
            if (++failures >= cfg->MaxPulses) {
                ShowAdr(0, 0xFFFFFFFFu, 0);
                return -1;
            }
        }
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
    }
    mHdw->SetEndo();
    Cycle(0x00);
    mHdw->ResetEndo();
    return static_cast<short>(GetEpNumber());
}

void FlStd4016::WE_Set() { mHdw->SetA17(); }
void FlStd4016::WE_Reset() { mHdw->ResetA17(); }

void FlStd4016::ReadSetup()
{
    ReadSetupPins(0x4040, 0x200);
    cpu.delay(1);
}

void FlStd4016::ProgramSetup()
{
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    LoadPulseTimer(cfg->PulseTime);
    mHdw->SelectPgmImpPin(1);
    mHdw->SetPgmImpHIGH_Activ();
    mHdw->ResetEndo();
    mHdw->ConfigGndDriverReg(0x4040);
    mHdw->SetGnd_OE();
    mHdw->SetOetri();
    mHdw->Set_Cel();
    mHdw->Set_Oel();
    Wr_SetAdress(0);
    mHdw->SetVcp1(cfg->Voltage3);
    cpu.delay(10);
    mHdw->ConfigVcp1DriverReg(0x200);
    mHdw->SetVcp1_OE();
    mHdw->SetVcp2(cfg->Voltage2);
    cpu.delay(10);
    mHdw->ConfigVcp2DriverReg(0x80000);
    mHdw->SetVcp2_OE();
    mHdw->LoadDataReg(0);
    cpu.delay(1);
}

short FlStd4016::ProgramLoop(unsigned char* buffer)
{
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    mHdw->Reset_Cel();
    mHdw->ResetEndo();
    bool failed = false;
    while (!failed && SetNextAdr() != 0) {
        const unsigned long address = GetEpAdr();
        const unsigned short data = buffer != nullptr ? GetDataWord(buffer) : 0;
        int pulses = 0;
        for (;;) {
            WE_Reset();
            mHdw->LoadDataReg(0x40);
            mHdw->SetEndo();
            WE_Set();
            mHdw->ResetEndo();
            Wr_SetAdress(address);
            WE_Reset();
            mHdw->LoadDataReg(data);
            mHdw->SetEndo();
            mHdw->SetReadbackChannel(6);
            Disable();
            mHdw->StartPgmImpuls();
            mHdw->ResetEndo();
            mHdw->LoadDataReg(0xC0);
            const bool ended = WaitPulseEnd(mHdw);
            mHdw->SetEndo();
            WE_Set();
            Enable();
            mHdw->ResetEndo();
            OE_Reset();
            mHdw->LoadDataReg(data);
            const bool equal = ended && mHdw->DataIsEqual() != 0;
            OE_Set();
            ++pulses;
            if (!ended || (!equal && pulses >= cfg->MaxPulses)) {
                RecordCompareError(static_cast<uint32_t>(address), data, mHdw->ReadEpromData());
                failed = true;
            } else if (Cancel() != 0) {
                failed = true;
            }
            ShowAdr(failed ? 0 : 2, 0xFFFFFFFFu, 0);
            if (failed || equal)
                break;
        }
    }
    ReadCommand(0);
    return failed ? -1 : static_cast<short>(GetEpNumber());
}

// ---- FlStd328_2 ------------------------------------------------------------------------------

namespace {

constexpr unsigned char kWrite20[] = {0xA0, 0, 0, 0x20, 0};
constexpr unsigned char kWriteD0[] = {0xA0, 0, 0, 0xD0, 0};
constexpr unsigned char kWrite40[] = {0xA0, 0, 0, 0x40, 0};
constexpr unsigned char kWriteData[] = {0xB0, 0, 0, 0, 0};
constexpr unsigned char kStatus[] = {0xA0, 0, 0, 0x70, 0x60, 0, 0, 0, 0};
constexpr unsigned long kVppAndUnlock = 0x40080; // socket pins 5 and 28
constexpr unsigned long kVppOnly = 0x40000;
constexpr int kMsgRangeInBootBlock = 2395;
constexpr int kMsgBlankWithoutBoot = 2330;
constexpr int kMsgErasedWithoutBoot = 2331;

} // namespace

FlStd328_2::Block FlStd328_2::BlockOf(int n) const
{
    const uint32_t words[] = {FlCfg()->AreaWord0, FlCfg()->AreaWord1, FlCfg()->AreaWord2, FlCfg()->AreaWord3};
    const uint32_t w = words[n - 1];
    return {(w >> 24) * 4096u, w & 0xFFFFFFu};
}

short FlStd328_2::PollStatus(uint64_t timeOutMs, bool erase)
{
    for (;;) {
        const unsigned short status = WriteCommand(kStatus, 0, 0);
        if (status & 0x80) {
            if (status & 0x08)
                return -3;
            if (erase) {
                if ((status & 0x30) == 0x30)
                    return -4;
                if (status & 0x20)
                    return -5;
            } else if (status & 0x10) {
                return -4;
            }
            return 0;
        }
        if (StopClock.End() > timeOutMs || Cancel() != 0)
            return -1;
    }
}

short FlStd328_2::EraseBlock(unsigned long adr, unsigned long time, short vpp)
{
    const uint64_t timeOut = std::max<uint64_t>(time / 1000 + 56, 2000);
    ProgramSetup();
    mHdw->SetEndo();
    if (vpp) {
        mHdw->ConfigVcp2DriverReg(kVppAndUnlock);
        ShortT.SetDelayCount(4);
        ShortT.delay();
    }
    WriteCommand(kWrite20, adr, 0);
    WriteCommand(kWriteD0, adr, 0);
    StopClock.Start();
    if (vpp) {
        cpu.delay(800);
        mHdw->ConfigVcp2DriverReg(kVppOnly);
        ShortT.delay();
    }
    const short r = PollStatus(timeOut, true);
    AfterProgramSetup();
    return r;
}

short FlStd328_2::ProgramByte(unsigned long adr, unsigned short data, short vpp)
{
    if (vpp) {
        mHdw->ConfigVcp2DriverReg(kVppAndUnlock);
        ShortT.SetDelayCount(4);
        ShortT.delay();
    }
    WriteCommand(kWrite40, adr, 0);
    WriteCommand(kWriteData, adr, static_cast<unsigned char>(data));
    StopClock.Start();
    if (vpp) {
        mHdw->ConfigVcp2DriverReg(kVppOnly);
        ShortT.delay();
    }
    return PollStatus(kPulseTimeOutMs, false);
}

short FlStd328_2::Program(unsigned char* buffer)
{
    if (FlCfg() == nullptr || buffer == nullptr)
        return -1;
    const unsigned short n = GetEpNumber();
    const uint32_t flags = FlCfg()->SelectedOptions;
    ProgramSetup();
    mHdw->SetEndo();
    if (SetNextAdr() == 0) {
        AfterProgramSetup();
        return static_cast<short>(GetEpNumber());
    }
    const unsigned long first = GetEpAdr();
    const unsigned long last = GetEpEndAdr();
    const Block boot = BlockOf(4);
    if (first <= boot.Last && last >= boot.Start && !(flags & 0x8000)) {
        Q4ShowMessage(kMsgRangeInBootBlock);
        AfterProgramSetup();
        return -1;
    }
    uint8_t state = 0;
    short r = 0;
    do {
        const unsigned long adr = GetEpAdr();
        const unsigned short data = GetDataWord(buffer);
        uint8_t bit = 0x10;
        int block = 0;
        for (int i = 1; i <= 4; ++i) {
            const Block b = BlockOf(i);
            if (adr >= b.Start && adr <= b.Last) {
                bit = static_cast<uint8_t>(1u << (i - 1));
                block = i;
                break;
            }
        }
        if (!(state & bit)) {
            if (block >= 1 && block <= 3) {
                state = (flags & 1) ? static_cast<uint8_t>(bit | 0x80) : bit;
                if (flags & 1)
                    SetActionText(2332 + block);
            } else if (block == 4) {
                state = (flags & 0x8000) ? 0x88 : 0x08;
                if (flags & 0x8000)
                    SetActionText(2332);
            } else {
                state = static_cast<uint8_t>((state & 0x80) | 0x10);
                SetActionText(2340);
            }
            ShowAdr(0, 0xFFFFFFFFu, 0);
        }
        if (state & 0x80) {
            r = ProgramByte(adr, data, static_cast<short>(state & 0x08));
            if (r >= 0 && Cancel() != 0)
                r = -1;
        }
        ShowAdr(r < 0 ? 0 : 1, 0xFFFFFFFFu, 0);
    } while (r >= 0 && SetNextAdr() != 0);
    AfterProgramSetup();
    if (r < 0)
        return r;
    SetEpNumber(n);
    SetActionText(kMsgFlashVerify);
    return Verify(buffer);
}

short FlStd328_2::Erase1(unsigned long mask, unsigned long adr, unsigned short text, unsigned long time)
{
    if ((FlCfg()->SelectedOptions & mask) != mask)
        return 0;
    SetActionText(text);
    ShowAdr(0, adr, 0);
    const short r = EraseBlock(adr, time, static_cast<short>((mask & 0x8000) != 0));
    return Cancel() != 0 ? -1 : r;
}

short FlStd328_2::Erase()
{
    if (FlCfg() == nullptr)
        return -1;
    const unsigned short n = GetEpNumber();
    struct Descriptor {
        unsigned long mask, start;
        unsigned short text;
        unsigned long time;
    };
    Descriptor d[4] = {{0x8001, BlockOf(4).Start, 2336, 1300000},
                       {0x0001, BlockOf(1).Start, 2337, 3000000},
                       {0x0001, BlockOf(2).Start, 2338, 1300000},
                       {0x0001, BlockOf(3).Start, 2339, 1300000}};
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (d[j].start < d[i].start)
                std::swap(d[i], d[j]);
    short r = 0;
    for (const Descriptor& e : d) {
        r = Erase1(e.mask, e.start, e.text, e.time);
        if (r < 0)
            break;
    }
    if (r >= 0) {
        SetEpNumber(n);
        r = PostBlankCheck() ? 0 : -1;
    }
    SetEpNumber(100);
    if (!BootIncluded())
        Q4ShowMessage(kMsgErasedWithoutBoot);
    return r;
}

short FlStd328_2::AB_BlankCheckLoop(Hdw* hdw, unsigned long)
{
    const Block boot = BlockOf(4);
    while (SetNextAdr() != 0) {
        const uint32_t adr = static_cast<uint32_t>(GetEpAdr());
        if (!BootIncluded() && adr >= boot.Start && adr <= boot.Last)
            continue;
        RdOnly_SetAdress(adr);
        if (hdw->DataIsEqual() == 0) {
            RecordCompareError(adr, FlCfg()->BlankValue, hdw->ReadEpromData());
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return 0;
        }
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return kBlankCheckCancelled;
        }
        ShowAdr(1, 0xFFFFFFFFu, 0);
    }
    if (!BootIncluded())
        Q4ShowMessage(kMsgBlankWithoutBoot);
    return 1;
}
