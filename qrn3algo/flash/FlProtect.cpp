#include "FlProtect.h"

#include <algorithm>

#include "Hdw.h"
#include "HdwTiming.h"

namespace {

// The high-voltage erase pulse and the poll windows are waited for at most this many polls.
constexpr int kErasePulsePolls = 60001;
constexpr int kPollRounds = 2000;

short SetAt2(uint32_t selector, int shift) { return static_cast<short>((selector >> shift) & 3); }

// FlB32C's configuration: erase time and the unprotect-wait bits cleared in the record.
int ClearEraseTime(FlBC_CFG_STRUCT* cfg)
{
    if (cfg != nullptr) {
        cfg->EraseTime = 0;
        cfg->FlashConfig &= ~0xC00000u;
    }
    return 1;
}

uint32_t* SectorWord(FlBC_CFG_STRUCT* cfg, unsigned i)
{
    if (i < 4) {
        uint32_t* boot[] = {&cfg->LowBootStart, &cfg->LowBootEnd, &cfg->HighBootStart, &cfg->HighBootEnd};
        return boot[i];
    }
    return i - 4 < std::size(cfg->SectorTail) ? &cfg->SectorTail[i - 4] : nullptr;
}

} // namespace

FlB24A::FlB24A(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : FlBC29(hdw, devicePara, ui)
{
    if (devicePara == nullptr || FlCfg() == nullptr)
        return;
    const short set = SetAt2(FlCfg()->FlashConfig, 24);
    Commands[3] = GetComSeq(3, set);
    Commands[8] = GetComSeq(8, set);
}

int FlB24A::Config()
{
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    if (cfg == nullptr)
        return 1;
    DataProtect = (cfg->FlashConfig & kSelectorDataProtect) ? static_cast<int16_t>((cfg->SelectedOptions >> 8) & 1) : 0;
    ProgressStep = cfg->PulseTime <= 999 ? 1 : 2;
    return 1;
}

void FlB24A::Rd_SetAdress(unsigned long a)
{
    mHdw->Set_WEA11();
    SetAddressOr(a & ~0x800ul, 0xFFF000);
}

void FlB24A::Wr_SetAdress(unsigned long a)
{
    SetAddressOr(a & ~0x800ul, 0xFFF000);
    mHdw->Reset_WEA11();
}

void FlB24A::ReadSetup()
{
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    mHdw->SelectPgmImpPin(0);
    if (cfg->PulseTime != 0)
        LoadPulseTimer(cfg->PulseTime);
    ReadSetupPins(0x800, Vcp1Mask());
}

unsigned short FlB24A::DataPolling(unsigned long adr, unsigned short data)
{
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    // A pulse that never ends (the wait's time-out) or cancel fails the poll.
    bool alive = true;
    if (cfg->PulseTime != 0) {
        LoadPulseTimer(cfg->PulseTime);
        mHdw->StartPgmImpuls();
        mHdw->SetReadbackChannel(6);
        alive = WaitPulseEnd(mHdw);
    }
    Rd_SetAdress(adr);
    mHdw->ResetEndo();
    mHdw->LoadDataReg(data);
    mHdw->Reset_Cel();
    auto equalNow = [this] {
        OE_Reset();
        const bool e = mHdw->DataIsEqual() != 0;
        OE_Set();
        return e;
    };
    bool equal = alive && equalNow();
    if (alive && !equal) {
        LoadPulseTimer(10);
        // Each round is one 10-microsecond window, looked at until its pulse ends.
        for (int round = 0; round < kPollRounds && !equal && alive; ++round) {
            mHdw->StartPgmImpuls();
            StopClock.Start();
            for (;;) {
                mHdw->SetReadbackChannel(6);
                if (mHdw->Busy() == 0)
                    break;
                if (StopClock.End() > kPulseTimeOutMs || Cancel() != 0) {
                    alive = false;
                    break;
                }
                if ((equal = equalNow()))
                    break;
            }
            if (!equal && alive)
                equal = equalNow();
            if (Cancel() != 0)
                alive = false;
        }
    }
    if (!equal)
        RecordPollFailure(adr, data);
    mHdw->Set_Cel();
    mHdw->SetEndo();
    return equal ? 1 : 0;
}

short FlB24A::ProgramLoop(unsigned char* buffer)
{
    const short r = FlBC29::ProgramLoop(buffer);
    if (buffer != nullptr && buffer != kEmptyValueBuffer && r != -1 && DataProtect && Commands[9] != nullptr)
        SetProtection();
    return r;
}

short FlB24A::RewriteEnds(unsigned char first, unsigned char last)
{
    const unsigned long lastAddr = FlCfg()->LastAddr;
    WriteCommand(ProgramList(), 0, first);
    bool ok = DataPolling(0, first) != 0;
    WriteCommand(ProgramList(), lastAddr, last);
    ok = DataPolling(lastAddr, last) != 0 && ok;
    return ok ? 1 : -1;
}

short FlB24A::SetProtection()
{
    if (!DataProtect)
        return 1;
    const unsigned char b0 = static_cast<unsigned char>(WriteCommand(ReadList(), 0, 0));
    const unsigned char bL = static_cast<unsigned char>(WriteCommand(ReadList(), FlCfg()->LastAddr, 0));
    Disable();
    WriteCommand(Commands[9], 0, 0);
    const short r = RewriteEnds(b0, bL);
    Enable();
    return r;
}

short FlB24A::ResetProtection()
{
    if (!DataProtect)
        return 1;
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    ProgramSetup();
    const unsigned char b0 = static_cast<unsigned char>(WriteCommand(ReadList(), 0, 0));
    const unsigned char bL = static_cast<unsigned char>(WriteCommand(ReadList(), cfg->LastAddr, 0));
    Disable();
    WriteCommand(Commands[10], 0, 0);
    if (SetAt2(cfg->FlashConfig, 22) == 1 && cfg->PulseTime != 0) {
        mHdw->StartPgmImpuls();
        mHdw->SetReadbackChannel(6);
        WaitPulseEnd(mHdw);
    }
    const short r = RewriteEnds(b0, bL);
    Enable();
    AfterProgramSetup();
    return r;
}

short FlB24A::Erase()
{
    FlBC_CFG_STRUCT* cfg = FlCfg();
    if (cfg == nullptr)
        return -1;
    const unsigned short n = GetEpNumber();
    if ((DataProtect && Commands[10] != nullptr) || (cfg->EraseTime != 0 && Commands[3] == nullptr)) {
        const int16_t saved = DataProtect;
        DataProtect = 1;
        ResetProtection();
        DataProtect = saved;
    }
    if (Commands[3] != nullptr)
        return FlBC29::Erase();
    short r = 0;
    if (cfg->EraseTime != 0) {
        ReadSetup();
        mHdw->Set_Cel();
        mHdw->Set_Oel();
        mHdw->SetVcp2(cfg->Voltage4);
        cpu.delay(50);
        mHdw->ConfigVcp2DriverReg(0x80);
        cpu.delay(20);
        mHdw->SelectPgmImpPin(0);
        LoadPulseTimer(cfg->EraseTime);
        mHdw->SetReadbackChannel(6);
        mHdw->LoadDataReg(0xFF);
        mHdw->SetEndo();
        WE_Set();
        Rd_SetAdress(0);
        Disable();
        mHdw->Reset_Cel();
        mHdw->SetVcp2_OE();
        WE_Reset();
        Wr_SetAdress(0);
        mHdw->StartPgmImpuls();
        for (int i = 0; i < kErasePulsePolls && mHdw->Busy() != 0; ++i) {
            if (Cancel() != 0) {
                r = -1;
                break;
            }
        }
        Rd_SetAdress(0);
        WE_Set();
        mHdw->ResetVcp2_OE();
        mHdw->Set_Cel();
        Enable();
        mHdw->SetVcp2(cfg->Voltage0);
        mHdw->ResetEndo();
        AfterReadSetup();
    } else {
        const uint32_t saved = cfg->SelectedOptions;
        cfg->SelectedOptions |= 1;
        SetSinglNullMode();
        r = Program(kEmptyValueBuffer);
        cfg->SelectedOptions = saved;
    }
    if (r < 0)
        return r;
    SetEpNumber(n);
    return PostBlankCheck() ? 0 : -1;
}

uint32_t FlB24A::UserIdAreaOn(const FlBC_CFG_STRUCT* cfg, bool program)
{
    mHdw->SetVcp2(cfg->Voltage2);
    cpu.delay(50);
    mHdw->ConfigVcp2DriverReg(0x20);
    cpu.delay(10);
    if (program)
        ProgramSetup();
    else
        ReadSetup();
    Rd_SetAdress(cfg->UserIdAddr | 0x200);
    mHdw->SetVcp2_OE();
    return cfg->UserIdAddr + static_cast<uint32_t>(std::max<int16_t>(cfg->UserIdSize, 0));
}

void FlB24A::UserIdAreaOff(const FlBC_CFG_STRUCT* cfg)
{
    mHdw->ResetVcp2_OE();
    mHdw->SetVcp2(cfg->Voltage0);
    mHdw->ResetEndo();
}

short FlB24A::ReadUserIdentification(char* buf, short n)
{
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    if (buf == nullptr || n < 1 || cfg == nullptr)
        return 0;
    const uint32_t end = UserIdAreaOn(cfg, false);
    short read = 0;
    for (uint32_t a = cfg->UserIdAddr; a < end && read < n; ++a) {
        Rd_SetAdress(a | 0x200);
        OE_Reset();
        buf[read++] = static_cast<char>(mHdw->ReadEpromData() & 0xFF);
        OE_Set();
    }
    UserIdAreaOff(cfg);
    AfterReadSetup();
    return 1;
}

short FlB24A::WriteUserIdentification(char* buf, short n)
{
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    if (buf == nullptr || n < 1 || cfg == nullptr)
        return 0;
    const uint32_t end = UserIdAreaOn(cfg, true);
    short r = 1;
    short written = 0;
    for (uint32_t a = cfg->UserIdAddr; a < end && written < n; ++a) {
        const unsigned char b = static_cast<unsigned char>(buf[written++]);
        WriteCommand(ProgramList(), a | 0x200, b);
        if (DataPolling(a | 0x200, b) == 0) {
            ShowAdr(0, a, 0);
            r = -1;
            break;
        }
    }
    UserIdAreaOff(cfg);
    AfterProgramSetup();
    return r;
}

// ---- 28- and 32-pin members ------------------------------------------------------------------

void FlB28A::Rd_SetAdress(unsigned long a)
{
    mHdw->Set_WEA14();
    unsigned long m = a & 0x3FFF;
    if ((a & 0x4000) || (a & 0x8000))
        m |= 0x8000;
    SetAddressOr(m, 0xFFFF0000u);
}

void FlB28A::Wr_SetAdress(unsigned long a)
{
    unsigned long m = a & 0x3FFF;
    if ((a & 0x4000) || (a & 0x8000))
        m |= 0x8000;
    SetAddressOr(m, 0xFFFF0000u);
    mHdw->Reset_WEA14();
}

void FlB28A::RdOnly_SetAdress(unsigned long a) { SetAddressOr(a, (a & 0x4000) ? 0xFFFF8000u : 0xFFFF4000u); }

void FlB32A::Rd_SetAdress(unsigned long a)
{
    unsigned long m = a | 0xFF40000;
    if (a & 0xFF40000)
        m |= 0x80000;
    SetAddressOr(m, 0);
}

void FlB32A::Wr_SetAdress(unsigned long a)
{
    unsigned long m = a | 0xFF00000;
    if (a & 0xFF40000)
        m |= 0x80000;
    SetAddressOr(m & ~0x40000ul, 0);
}

void FlB32A::ReadSetup()
{
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    mHdw->ResetPin36();
    mHdw->SelectPgmImpPin(0);
    if (cfg->PulseTime != 0)
        LoadPulseTimer(cfg->PulseTime);
    ReadPowerUp(0x800);
    mHdw->ConfigVcp1DriverReg(0x400);
    mHdw->FloatPin36();
    mHdw->SetVcp1_OE();
    cpu.delay(20);
    mHdw->LoadDataReg(0);
    mHdw->Reset_Cel();
}

int FlB32C::Config() { return ClearEraseTime(FlCfg()); }

int FlB32B::Config() { return ClearEraseTime(FlCfg()); }

unsigned FlB32A::SectorCount() const
{
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    if (cfg == nullptr || cfg->UserIdSize <= 0)
        return 0;
    // The table ends where its words stop rising: a record whose count runs past its words
    // gets no sector of negative size.
    const unsigned limit = std::min(static_cast<unsigned>(cfg->UserIdSize), kMaxSectors);
    unsigned n = 0;
    while (n < limit && SectorStart(n + 1) > SectorStart(n))
        ++n;
    return n;
}

uint32_t FlB32A::SectorStart(unsigned i) const
{
    const uint32_t* w = i <= kMaxSectors ? SectorWord(FlCfg(), i) : nullptr;
    return w != nullptr ? *w : 0;
}

void FlB32A::SetSectorTable(std::span<const uint32_t> words)
{
    FlBC_CFG_STRUCT* cfg = FlCfg();
    if (cfg == nullptr || words.size() < 2 || words.size() > kMaxSectors + 1)
        return;
    for (unsigned i = 0; i < words.size(); ++i)
        *SectorWord(cfg, i) = words[i];
    cfg->UserIdSize = static_cast<int16_t>(words.size() - 1);
}

short FlB32A::SPM_BlankCheck(unsigned char*, unsigned short)
{
    const unsigned count = SectorCount();
    // Without a sector table the device is one unprotectable range.
    if (count == 0)
        return FlBC::BlankCheck() == -1 ? 1 : 0;
    const auto all = static_cast<uint32_t>((1u << count) - 1);
    const auto map = static_cast<uint32_t>(static_cast<uint16_t>(GetSPM())) & all;
    if (map == all) {
        ErrorInfo.ErrKind = 8;
        ErrorInfo.ErrCode = kMsgAllSectorsProtected;
        FinishEpAction();
        return 0;
    }
    unsigned first = count;
    for (unsigned i = 0; i < count; ++i) {
        if (ErrorInfo.BatchSub >= SectorStart(i) && ErrorInfo.BatchSub < SectorStart(i + 1)) {
            first = i;
            break;
        }
    }
    TagDataFrame saved{};
    GetDataFrame(&saved);
    const uint16_t width = pUiData->BufWidth;
    pUiData->BufWidth = static_cast<uint16_t>(RecordDataWidth());
    bool failed = false;
    for (unsigned i = first; i < count && !failed; ++i) {
        if (map & (1u << i))
            continue;
        DisplaySectorName(static_cast<short>(i));
        const uint32_t start = SectorStart(i);
        SetBufferStart(start);
        SetBufferEnd(SectorStart(i + 1) - 1);
        SetDeviceStart(start);
        InitFIRST();
        failed = FlBC::BlankCheck() == -1;
    }
    if (failed)
        ErrorInfo.BatchSub = ErrorInfo.ErrAddr + 1;
    pUiData->BufWidth = width;
    SetDataFrame(&saved);
    if (failed)
        return 1;
    if (map == 0)
        return 0;
    ErrorInfo.ErrKind = 9;
    ErrorInfo.ErrCode = static_cast<uint16_t>(GetBlankCheckSectorOmitMsg());
    ErrorInfo.BatchSub = RecordLastAddr() + 1;
    return 0;
}

void FlB32C::WE_Set() { mHdw->SetA18(); }
void FlB32C::WE_Reset() { mHdw->ResetA18(); }

void FlB32C::ProgramSetup()
{
    FlStd328::ProgramSetup();
    mHdw->SelectPgmImpPin(0);
    if (FlCfg()->PulseTime != 0)
        LoadPulseTimer(FlCfg()->PulseTime);
    mHdw->LoadDataReg(0);
    mHdw->SetEndo();
}

void FlB32C1::ProgramSetup()
{
    FlB32C::ProgramSetup();
    WriteCommand(ResetList(), 0, 0);
    WriteCommand(Commands[10], 0, 0);
}

void FlB32C1::Rd_SetAdress(unsigned long a) { SetAddressOr(a | ((a & 0x40000) ? 0x80000 : 0), 0x40000); }
void FlB32C1::Wr_SetAdress(unsigned long a) { SetAddressOr(a | ((a & 0x40000) ? 0x80000 : 0), 0); }

short FlB32C1::EnhancedDataPolling(unsigned long adr, unsigned short data)
{
    return DataPolling(adr, data) != 0 ? 1 : 0;
}

// ---- AT28C256 --------------------------------------------------------------------------------

namespace {
constexpr uint64_t kD7TimeOutMs = 1000;
// The part starts writing a page when no byte came for its byte-load window (150 us at most);
// until then it reads the cells as they were.
constexpr unsigned long kPageLoadWindowUs = 200;
} // namespace

void AT28C256::LoadDataRegister(unsigned short d) { mHdw->LoadDataReg(d); }

void AT28C256::SetAddr(unsigned long a) { mHdw->SetAdress((a & 0x3FFF) | ((a & 0x4000) << 1) | 0x20000); }

unsigned char AT28C256::ReadDataByte(unsigned long a)
{
    SetAddr(a);
    mHdw->Reset_Cel();
    mHdw->Reset_Oel();
    const unsigned char b = static_cast<unsigned char>(mHdw->ReadEpromData() & 0xFF);
    mHdw->Set_Oel();
    mHdw->Set_Cel();
    return b;
}

void AT28C256::WriteDataByte(unsigned long a, unsigned short d)
{
    SetAddr(a);
    SetData(d);
    mHdw->Reset_Cel();
    mHdw->StartPgmImpuls();
    ShortT.delay();
    mHdw->Set_Cel();
}

void AT28C256::ProgramSetup()
{
    mHdw->LedBusyOn();
    mHdw->ConfigGndDriverReg(0x800);
    mHdw->ConfigVcp1DriverReg(0x800);
    mHdw->SetVcp1(FlCfg()->Voltage0);
    mHdw->SetGnd_OE();
    cpu.delay(10);
    mHdw->SetOetri();
    mHdw->SelectPgmImpPin(1);
    mHdw->SetPgmImpLOW_Activ();
    mHdw->Set_Oel();
    mHdw->Set_Cel();
    mHdw->SetAdress(0x20000);
    mHdw->SetVcp1_OE();
    cpu.delay(10);
}

short AT28C256::DataPollingD7(unsigned long a, unsigned char d)
{
    cpu.udelay(kPageLoadWindowUs);
    SetAddr(a);
    SetData(d);
    mHdw->SetReadbackChannel(0);
    StopClock.Start();
    for (;;) {
        mHdw->Reset_Cel();
        mHdw->Reset_Oel();
        const bool done = mHdw->Busy() != 0;
        mHdw->Set_Oel();
        mHdw->Set_Cel();
        if (done)
            return 0;
        if (Cancel() != 0)
            return -1;
        if (StopClock.End() > kD7TimeOutMs) {
            RecordCompareError(static_cast<uint32_t>(a), d, ReadDataByte(a));
            return -1;
        }
    }
}

short AT28C256::ProgramLoop(unsigned char* buffer)
{
    mHdw->LoadTimerSerReg(mHdw->CalcTimerWert(2));
    bool done = false;
    while (!done) {
        ShortT.SetDelayCount(2);
        Disable();
        mHdw->SetEndo();
        bool pageEnd = false;
        bool loaded = false;
        unsigned long last = 0;
        unsigned char lastData = 0;
        while (!pageEnd) {
            if (SetNextAdr() == 0) {
                done = true;
                break;
            }
            last = GetEpAdr();
            lastData = static_cast<unsigned char>(GetDataWord(buffer));
            loaded = true;
            SetAddr(last);
            SetData(lastData);
            mHdw->Reset_Cel();
            mHdw->StartPgmImpuls();
            ShortT.delay();
            mHdw->Set_Cel();
            pageEnd = (last & 0x3F) == 0x3F;
        }
        mHdw->ResetEndo();
        Enable();
        // The last byte written reads back as written once its page is written.
        const short r = loaded ? DataPollingD7(last, lastData) : 0;
        ShowAdr(0, 0xFFFFFFFFu, 0);
        if (r < 0)
            return -1;
    }
    return 0;
}

short AT28C256::Program(unsigned char* buffer)
{
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    if (cfg == nullptr || buffer == nullptr)
        return -1;
    const unsigned short n = GetEpNumber();
    short r = 0;
    if (cfg->SelectedOptions & 1) {
        ProgramSetup();
        r = ProgramLoop(buffer);
        AfterProgramSetup();
        if (r == 0) {
            SetEpNumber(n);
            SetActionText(kMsgFlashVerify);
            r = Verify(buffer);
        }
    }
    if (r == 0 && (cfg->SelectedOptions & 0x100))
        SetProtection();
    return r;
}

short AT28C256::ProtectionSequence(std::initializer_list<std::pair<unsigned long, unsigned char>> writes)
{
    ProgramSetup();
    mHdw->LoadTimerSerReg(mHdw->CalcTimerWert(2));
    ShortT.SetDelayCount(2);
    mHdw->SetEndo();
    Disable();
    for (const auto& [a, d] : writes)
        WriteDataByte(a, d);
    Enable();
    mHdw->ResetEndo();
    cpu.delay(20);
    AfterProgramSetup();
    return 0;
}

short AT28C256::SetProtection() { return ProtectionSequence({{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}}); }

short AT28C256::ResetProtection()
{
    return ProtectionSequence(
        {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x20}});
}
