#include "FlBC.h"

#include "Hdw.h"
#include "HdwTiming.h"

namespace {
constexpr int kMaxPolls = 10000;
constexpr uint64_t kToggleBoundMs = 2000;
} // namespace

FlBC::FlBC(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : AlgoBaseEp(hdw, devicePara, ui), mHdw(hdw)
{
}

unsigned short FlBC::GetDataWord(unsigned char* buffer)
{
    if (buffer == kEmptyValueBuffer)
        return FlCfg()->BlankValue;
    if (buffer == nullptr)
        return 0;
    return BufferWord(buffer, RecordDataWidth() > 8);
}

void FlBC::Rd_SetAdress(unsigned long a) { mHdw->SetAdress(a | 0xFFFFF); }
void FlBC::Wr_SetAdress(unsigned long a) { mHdw->SetAdress(a | 0xFFFFF); }
void FlBC::RdOnly_SetAdress(unsigned long a) { mHdw->SetAdress(a | 0xFFFFF); }

void FlBC::SetAddressOr(unsigned long a, unsigned long bits) { mHdw->SetAdress(a | bits); }

void FlBC::LoadPulseTimer(uint32_t microseconds) { mHdw->LoadTimerSerReg(mHdw->CalcTimerWert(microseconds)); }

unsigned short FlBC::WriteCommand(const unsigned char* seq, unsigned long adr, unsigned char data)
{
    if (seq == nullptr)
        return 0;
    unsigned short result = 0;
    for (const unsigned char* r = seq; r[0] != 0; r += 4) {
        const unsigned char flags = r[0];
        const unsigned long address =
            (flags & 0x20) ? adr : (static_cast<unsigned long>(flags & 0x0F) << 16 | r[1] << 8 | r[2]);
        const unsigned char byte = (flags & 0x10) ? data : r[3];
        if (flags & 0x40) {
            Rd_SetAdress(address);
            mHdw->Reset_Cel();
            mHdw->ResetEndo();
            OE_Reset();
            result = static_cast<unsigned short>(mHdw->ReadEpromData() & 0xFF);
            OE_Set();
            mHdw->SetEndo();
            mHdw->Set_Cel();
        } else if (flags & 0x80) {
            Wr_SetAdress(address);
            mHdw->LoadDataReg(byte);
            mHdw->Reset_Cel();
            WE_Reset();
            WE_Set();
            mHdw->Set_Cel();
        }
    }
    return result;
}

unsigned short FlBC::ReadCommand(unsigned char c)
{
    mHdw->LoadDataReg(c);
    WE_Reset();
    mHdw->SetEndo();
    WE_Set();
    mHdw->ResetEndo();
    OE_Reset();
    const unsigned short word = mHdw->ReadEpromData();
    OE_Set();
    return word;
}

unsigned short FlBC::DataPolling(unsigned long adr, unsigned short data)
{
    Rd_SetAdress(adr);
    mHdw->ResetEndo();
    mHdw->LoadDataReg(data);
    mHdw->Reset_Cel();
    OE_Reset();
    unsigned short polls = 0;
    for (int i = 1; i <= kMaxPolls; ++i) {
        if (mHdw->DataIsEqual() != 0) {
            polls = static_cast<unsigned short>(i);
            break;
        }
        cpu.delay(PollDelay);
    }
    OE_Set();
    mHdw->Set_Cel();
    mHdw->SetEndo();
    return polls;
}

void FlBC::RecordPollFailure(unsigned long adr, unsigned short data)
{
    OE_Reset();
    const unsigned short read = mHdw->ReadEpromData();
    OE_Set();
    RecordCompareError(static_cast<uint32_t>(adr), data, read);
}

short FlBC::WaitToggleBit(Hdw* hdw, FlBC* flash, short limit)
{
    auto readWord = [&] {
        hdw->Reset_Cel();
        flash->OE_Reset();
        const unsigned short w = hdw->ReadEpromData();
        hdw->Set_Cel();
        flash->OE_Set();
        return w;
    };
    hdw->ResetEndo();
    flash->RdOnly_SetAdress(0);
    unsigned short before = readWord();
    StopClock.Start();
    short result = 0;
    for (;;) {
        const unsigned short now = readWord();
        if ((now & 0x40) == (before & 0x40)) {
            result = limit;
            break;
        }
        before = now;
        // The device never stopped toggling: a stuck ready line, not a finished erase.
        if (StopClock.End() > kToggleBoundMs || Cancel() != 0)
            break;
        cpu.delay(1);
    }
    hdw->SetEndo();
    return result;
}

short FlBC::AB_ReadLoop(unsigned char* buffer, Hdw* hdw, unsigned long)
{
    const bool wide = RecordDataWidth() > 8;
    hdw->Set_Oel();
    while (SetNextAdr() != 0) {
        RdOnly_SetAdress(GetEpAdr());
        hdw->Reset_Oel();
        const unsigned short word = hdw->ReadEpromData();
        hdw->Set_Oel();
        buffer[PufferAdr] = static_cast<unsigned char>(word & 0xFF);
        if (wide)
            buffer[PufferAdr + 1] = static_cast<unsigned char>(word >> 8);
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        ShowAdr(1, 0xFFFFFFFFu, 0);
    }
    return static_cast<short>(GetEpNumber());
}

short FlBC::AB_VerifyLoop(unsigned char* buffer, Hdw* hdw, unsigned long)
{
    hdw->Set_Oel();
    while (SetNextAdr() != 0) {
        const uint32_t address = static_cast<uint32_t>(GetEpAdr());
        const unsigned short expected = GetDataWord(buffer);
        RdOnly_SetAdress(address);
        hdw->LoadDataReg(expected);
        hdw->Reset_Oel();
        const bool equal = hdw->DataIsEqual() != 0;
        if (!equal) {
            RecordCompareError(address, expected, hdw->ReadEpromData());
            hdw->Set_Oel();
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        hdw->Set_Oel();
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        ShowAdr(1, 0xFFFFFFFFu, 0);
    }
    return static_cast<short>(GetEpNumber());
}

short FlBC::AB_BlankCheckLoop(Hdw* hdw, unsigned long)
{
    hdw->Set_Oel();
    while (SetNextAdr() != 0) {
        const uint32_t address = static_cast<uint32_t>(GetEpAdr());
        RdOnly_SetAdress(address);
        hdw->Reset_Oel();
        if (hdw->DataIsEqual() == 0) {
            RecordCompareError(address, FlCfg()->BlankValue, hdw->ReadEpromData());
            hdw->Set_Oel();
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return 0;
        }
        hdw->Set_Oel();
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return kBlankCheckCancelled;
        }
        ShowAdr(1, 0xFFFFFFFFu, 0);
    }
    return 1;
}

short FlBC::Read(unsigned char* buffer)
{
    if (FlCfg() == nullptr || buffer == nullptr)
        return -1;
    ReadSetup();
    const short r = AB_ReadLoop(buffer, mHdw, 0xFFFFFFFFu);
    AfterReadSetup();
    return r;
}

short FlBC::Verify(unsigned char* buffer)
{
    if (FlCfg() == nullptr || buffer == nullptr)
        return -1;
    ReadSetup();
    mHdw->SetVcp1(FlCfg()->Voltage1);
    const short r = AB_VerifyLoop(buffer, mHdw, 0xFFFFFFFFu);
    AfterReadSetup();
    return r;
}

short FlBC::BlankCheck()
{
    if (FlCfg() == nullptr)
        return -1;
    ReadSetup();
    mHdw->LoadDataReg(FlCfg()->BlankValue);
    const short r = AB_BlankCheckLoop(mHdw, 0xFFFFFFFFu);
    AfterReadSetup();
    return r == 1 ? 1 : -1;
}

short FlBC::Program(unsigned char* buffer)
{
    const unsigned short n = GetEpNumber();
    if (!ProgrammingEnabled())
        return static_cast<short>(n);
    ProgramSetup();
    const short r = ProgramLoop(buffer);
    AfterProgramSetup();
    if (buffer != nullptr && r >= 0) {
        SetEpNumber(n);
        SetActionText(kMsgFlashVerify);
        return Verify(buffer);
    }
    return r;
}

void FlBC::WritePulse(unsigned char data)
{
    mHdw->LoadDataReg(data);
    WE_Reset();
    mHdw->SetEndo();
    WE_Set();
    mHdw->ResetEndo();
}

short FlBC::ProgramLoop(unsigned char* buffer)
{
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    mHdw->Reset_Cel();
    mHdw->ResetEndo();
    int failures = 0;
    while (SetNextAdr() != 0) {
        const unsigned short data = buffer != nullptr ? GetDataWord(buffer) : 0;
        for (;;) {
            Disable();
            mHdw->LoadDataReg(0x40);
            WE_Reset();
            mHdw->SetEndo();
            mHdw->SetReadbackChannel(6);
            WE_Set();
            mHdw->ResetEndo();
            Wr_SetAdress(GetEpAdr());
            mHdw->LoadDataReg(data);
            WE_Reset();
            mHdw->SetEndo();
            mHdw->SetPgmImpLOW_Activ();
            mHdw->StartPgmImpuls();
            mHdw->LoadDataReg(0xC0);
            const bool ended = WaitPulseEnd(mHdw);
            WE_Set();
            mHdw->SetPgmImpHIGH_Activ();
            Enable();
            if (!ended) {
                ShowAdr(0, 0xFFFFFFFFu, 0);
                return -1;
            }
            ShowAdr(1, 0xFFFFFFFFu, 0);
            mHdw->ResetEndo();
            mHdw->LoadDataReg(data);
            OE_Reset();
            const bool equal = mHdw->DataIsEqual() != 0;
            if (equal) {
                failures = 0;
                OE_Set();
                break;
            }
            if (++failures >= cfg->MaxPulses) {
                RecordCompareError(static_cast<uint32_t>(GetEpAdr()), data, mHdw->ReadEpromData());
                OE_Set();
                ShowAdr(0, 0xFFFFFFFFu, 0);
                return -1;
            }
            OE_Set();
            if (Cancel() != 0) {
                ShowAdr(0, 0xFFFFFFFFu, 0);
                return -1;
            }
        }
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
    }
    ReadCommand(0);
    return static_cast<short>(GetEpNumber());
}

short FlBC::EraseLoop()
{
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    mHdw->Reset_Cel();
    mHdw->ResetEndo();
    uint32_t failures = 0;
    bool pulseDue = true;
    while (SetNextAdr() != 0) {
        const unsigned long address = GetEpAdr();
        if (pulseDue) {
            Disable();
            mHdw->LoadDataReg(0x20);
            WE_Reset();
            mHdw->SetEndo();
            mHdw->SetReadbackChannel(6);
            WE_Set();
            mHdw->ResetEndo();
            WE_Reset();
            mHdw->SetEndo();
            mHdw->SetPgmImpLOW_Activ();
            mHdw->StartPgmImpuls();
            mHdw->ResetEndo();
            mHdw->LoadDataReg(0xA0);
            Wr_SetAdress(address);
            mHdw->SetEndo();
            const bool ended = WaitPulseEnd(mHdw);
            WE_Set();
            mHdw->SetPgmImpHIGH_Activ();
            Enable();
            pulseDue = false;
            if (!ended) {
                ShowAdr(0, 0xFFFFFFFFu, 0);
                return -1;
            }
        } else {
            mHdw->LoadDataReg(0xA0);
            Wr_SetAdress(address);
            WE_Reset();
            mHdw->SetEndo();
            WE_Set();
        }
        ShowAdr(1, 0xFFFFFFFFu, 0);
        mHdw->ResetEndo();
        mHdw->LoadDataReg(cfg->BlankValue);
        OE_Reset();
        if (mHdw->DataIsEqual() == 0) {
            if (++failures >= cfg->EraseCount) {
                RecordCompareError(static_cast<uint32_t>(address), cfg->BlankValue, mHdw->ReadEpromData());
                OE_Set();
                ShowAdr(0, 0xFFFFFFFFu, 0);
                return -1;
            }
            pulseDue = true;
        }
        OE_Set();
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
    }
    ReadCommand(0);
    return static_cast<short>(GetEpNumber());
}

short FlBC::Erase()
{
    FlBC_CFG_STRUCT* cfg = FlCfg();
    if (cfg == nullptr)
        return -1;
    const unsigned short n = GetEpNumber();
    const uint32_t saved = cfg->SelectedOptions;
    cfg->SelectedOptions |= 1;
    SetSinglNullMode();
    short r = Program(nullptr);
    if (r >= 0) {
        SetSinglNullMode();
        ProgramSetup();
        LoadPulseTimer(cfg->EraseTime);
        r = EraseLoop();
        AfterProgramSetup();
    }
    cfg->SelectedOptions = saved;
    if (r < 0)
        return r;
    SetEpNumber(n);
    return PostBlankCheck() ? 1 : -1;
}
