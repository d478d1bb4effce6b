#include "FlEmbedded.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <vector>

#include "Hdw.h"
#include "HdwTiming.h"

namespace {

// The command set in selector bits [shift+1:shift].
short SetAt(uint32_t selector, int shift) { return static_cast<short>((selector >> shift) & 3); }

// FlP32B's own lists: unlock and unprotect, and chip erase.
// clang-format off
constexpr unsigned char kUnprotect32B[] = {0x80, 0x55, 0x55, 0xAA, 0x80, 0x2A, 0xAA, 0x55, 0x80, 0x55, 0x55, 0x80,
                                           0x80, 0x55, 0x55, 0xAA, 0x80, 0x2A, 0xAA, 0x55, 0x80, 0x55, 0x55, 0x20, 0};
constexpr unsigned char kChipErase32B[] = {0x80, 0x55, 0x55, 0xAA, 0x80, 0x2A, 0xAA, 0x55, 0x80, 0x55, 0x55, 0x80,
                                           0x80, 0x55, 0x55, 0xAA, 0x80, 0x2A, 0xAA, 0x55, 0x80, 0x55, 0x55, 0x10, 0};
// clang-format on

} // namespace

// ---- FlBC29 ----------------------------------------------------------------------------------

FlBC29::FlBC29(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : FlStd328(hdw, devicePara, ui)
{
    std::fill(std::begin(Commands), std::end(Commands), nullptr);
    if (devicePara == nullptr || FlCfg() == nullptr)
        return;
    const uint32_t selector = FlCfg()->FlashConfig;
    Commands[0] = GetComSeq(0, SetAt(selector, 16));
    Commands[5] = GetComSeq(5, SetAt(selector, 18));
    Commands[9] = GetComSeq(9, SetAt(selector, 20));
    Commands[10] = GetComSeq(10, SetAt(selector, 20));
    Commands[1] = GetComSeq(1, SetAt(selector, 26));
    Commands[7] = GetComSeq(7, SetAt(selector, 28));
}

void FlBC29::ProgramSetup()
{
    ReadSetup();
    mHdw->Set_Cel();
    WE_Set();
    OE_Set();
    mHdw->SetEndo();
    cpu.delay(150);
}

void FlBC29::AfterProgramSetup()
{
    mHdw->ResetEndo();
    AfterReadSetup();
    mHdw->SelectPgmImpPin(0);
}

short FlBC29::ProgramLoop(unsigned char* buffer)
{
    while (SetNextAdr() != 0) {
        const unsigned long address = GetEpAdr();
        const unsigned short data = GetDataWord(buffer);
        Disable();
        WriteCommand(ProgramList(), address, static_cast<unsigned char>(data));
        Enable();
        if (DataPolling(address, data) == 0 || Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return -1;
        }
        ShowAdr(ProgressStep, 0xFFFFFFFFu, 0);
    }
    WriteCommand(ResetList(), 0, 0);
    return static_cast<short>(GetEpNumber());
}

short FlBC29::EnhancedDataPolling(unsigned long adr, unsigned short data)
{
    auto read = [this] {
        OE_Reset();
        const unsigned short w = mHdw->ReadEpromData();
        OE_Set();
        return w;
    };
    Rd_SetAdress(adr);
    mHdw->ResetEndo();
    mHdw->Reset_Cel();
    const unsigned short w = read();
    short r = 0;
    if ((w & 0x80) == (data & 0x80))
        r = 1;
    else if (w & 0x20)
        r = (read() & 0x80) == (data & 0x80) ? 1 : -1;
    mHdw->Set_Cel();
    mHdw->SetEndo();
    return r;
}

short FlBC29::Erase()
{
    const unsigned short n = GetEpNumber();
    ProgramSetup();
    WriteCommand(Commands[3], 0, 0);
    // The erase's own stopwatch: a poll may start the shared one for its own bound.
    tStopClock eraseClock;
    eraseClock.Start();
    // A poll may record its mismatch; while the erase runs that is no error, and a finished
    // erase takes the error block back as it was. A time-out keeps the last poll's.
    const TAG_ALGO_ERRORINFO beforePolls = ErrorInfo;
    short r = 0;
    while (r == 0) {
        r = EnhancedDataPolling(1, FlCfg()->BlankValue);
        if (r == 0 && (eraseClock.End() > kChipEraseTimeOutMs || Cancel() != 0))
            r = -1;
        ::usleep(1);
    }
    if (r == 1)
        ErrorInfo = beforePolls;
    WriteCommand(ResetList(), 0, 0);
    AfterProgramSetup();
    if (r != 1)
        return -1;
    SetEpNumber(n);
    return PostBlankCheck() ? static_cast<short>(GetEpNumber()) : -1;
}

// ---- FlP24A: page write ------------------------------------------------------------------

FlP24A::FlP24A(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : FlBC29(hdw, devicePara, ui) {}

int FlP24A::Config()
{
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    if (cfg == nullptr)
        return 1;
    // The page-size word as a whole: its low 16 bits alone would make a 64 KiB page empty.
    // The offset and page masks need a power of two: a page size that is none is taken down
    // to the one below it rather than splitting pages across their masks.
    const uint64_t device = uint64_t{cfg->LastAddr} + 1;
    PageBytesValue = std::bit_floor(static_cast<uint32_t>(std::clamp<uint64_t>(cfg->EraseCount, 1, device)));
    PageSize = static_cast<uint16_t>(PageBytesValue);
    OffsetMask = PageBytesValue - 1;
    PageMask = ~OffsetMask;
    DataProtect = (cfg->FlashConfig & kSelectorDataProtect) ? static_cast<int16_t>((cfg->SelectedOptions >> 8) & 1) : 0;
    return 1;
}

void FlP24A::Rd_SetAdress(unsigned long a)
{
    mHdw->Set_WEA11();
    SetAddressOr(a & ~0x800ul, 0xFFF000);
}

void FlP24A::Wr_SetAdress(unsigned long a)
{
    SetAddressOr(a & ~0x800ul, 0xFFF000);
    mHdw->Reset_WEA11();
}

void FlP24A::ReadSetup()
{
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    mHdw->SelectPgmImpPin(0);
    if (cfg->PulseTime != 0)
        LoadPulseTimer(cfg->PulseTime);
    ReadSetupPins(0x800, Vcp1Mask(), ReadSetupWait());
}

unsigned short FlP24A::DataPolling(unsigned long adr, unsigned short data)
{
    Rd_SetAdress(adr);
    mHdw->ResetEndo();
    mHdw->LoadDataReg(data);
    mHdw->Reset_Cel();
    bool equal = false;
    bool ended = true;
    for (int round = 0; round < 10 && !equal && ended; ++round) {
        mHdw->LoadTimerSerReg(mHdw->CalcTimerWert(2000));
        mHdw->SetReadbackChannel(6);
        mHdw->StartPgmImpuls();
        // A wait that never ends is a time-out, not a device that answered.
        ended = WaitPulseEnd(mHdw);
        OE_Reset();
        equal = ended && mHdw->DataIsEqual() != 0;
        OE_Set();
    }
    if (!equal)
        RecordPollFailure(adr, data);
    mHdw->Set_Cel();
    mHdw->SetEndo();
    return equal ? 1 : 0;
}

void FlP24A::WritePage(const unsigned char* page, unsigned long base, bool sameByte, unsigned char byte)
{
    if (PlainWrite()) {
        Wr_SetAdress(base);
        if (sameByte)
            mHdw->LoadDataReg(byte);
        for (uint32_t i = 0; i < PageBytesValue; ++i) {
            if (!sameByte)
                mHdw->LoadDataReg(page[i]);
            mHdw->Reset_Cel();
            WE_Reset();
            WE_Set();
            mHdw->Set_Cel();
            mHdw->CountAdressReg();
        }
        return;
    }
    for (uint32_t i = 0; i < PageBytesValue; ++i)
        WriteCommand(ProgramList(), base | i, sameByte ? byte : page[i]);
}

short FlP24A::PageProgramLoop(unsigned char* page, unsigned long base, short protect)
{
    Disable();
    if (protect != 0)
        WriteCommand(Commands[9], 0, 0);
    WritePage(page, base, false, 0);
    Enable();
    return DataPolling(base | (PageBytesValue - 1), page[PageBytesValue - 1]) != 0 ? 1 : -1;
}

void FlP24A::ReadBack(unsigned char* page, unsigned long base, uint32_t from, uint32_t to)
{
    for (uint32_t i = from; i < to; ++i)
        page[i] = static_cast<unsigned char>(WriteCommand(ReadList(), base | i, 0));
}

short FlP24A::ProgramLoop(unsigned char* buffer)
{
    std::vector<unsigned char> page(PageBytesValue);
    bool first = true;
    bool pending = false;
    unsigned long address = 0;
    auto fail = [&] {
        WriteCommand(ResetList(), 0, 0);
        ShowAdr(0, 0xFFFFFFFFu, 0);
        return short{-1};
    };
    while (SetNextAdr() != 0) {
        address = GetEpAdr();
        ShowAdr(1, 0xFFFFFFFFu, 0);
        const uint32_t offset = static_cast<uint32_t>(address & OffsetMask);
        if (first && offset != 0)
            ReadBack(page.data(), address & PageMask, 0, offset);
        first = false;
        page[offset] = static_cast<unsigned char>(GetDataWord(buffer));
        pending = true;
        if (offset == PageBytesValue - 1) {
            pending = false;
            if (PageProgramLoop(page.data(), address & PageMask, DataProtect) < 0)
                return fail();
        }
        if (Cancel() != 0)
            return fail();
    }
    if (pending) {
        const uint32_t offset = static_cast<uint32_t>(address & OffsetMask);
        ReadBack(page.data(), address & PageMask, offset + 1, PageBytesValue);
        if (PageProgramLoop(page.data(), address & PageMask, DataProtect) < 0)
            return fail();
    }
    WriteCommand(ResetList(), 0, 0);
    return static_cast<short>(GetEpNumber());
}

short FlP24A::Erase()
{
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    const unsigned short n = GetEpNumber();
    const unsigned char empty = static_cast<unsigned char>(cfg->BlankValue & 0xFF);
    ProgramSetup();
    bool failed = false;
    while (!failed && SetNextAdr() != 0) {
        const unsigned long address = GetEpAdr();
        if ((address & OffsetMask) != 0)
            continue;
        ShowAdr(1, 0xFFFFFFFFu, 0);
        Disable();
        if (Commands[10] != nullptr) {
            WriteCommand(Commands[10], 0, 0);
            if (SetAt(cfg->FlashConfig, 22) == 1 && cfg->PulseTime != 0) {
                LoadPulseTimer(cfg->PulseTime);
                mHdw->SetReadbackChannel(6);
                WaitPulseEnd(mHdw);
                mHdw->StartPgmImpuls();
                WaitPulseEnd(mHdw);
            }
        }
        WritePage(nullptr, address, true, empty);
        Enable();
        unsigned short status = DataPolling(address | (PageBytesValue - 1), cfg->BlankValue);
        if (cfg->FlashConfig & kSelectorEraseReadBack) {
            Disable();
            bool differs = false;
            for (uint32_t i = 0; i < PageBytesValue && !differs; ++i)
                differs = (WriteCommand(ReadList(), address | i, 0) & 0xFF) != empty;
            Enable();
            if (differs) {
                Disable();
                WritePage(nullptr, address, true, empty);
                Enable();
                status = DataPolling(address | (PageBytesValue - 1), cfg->BlankValue);
            }
        }
        failed = Cancel() != 0 || status == 0;
    }
    Disable();
    WriteCommand(ResetList(), 0, 0);
    Enable();
    AfterProgramSetup();
    if (failed)
        return -1;
    SetEpNumber(n);
    return PostBlankCheck() ? static_cast<short>(GetEpNumber()) : -1;
}

// ---- 28-pin and 32-pin packages ----------------------------------------------------------

namespace {

// Device A14 on the programmer's A15 line, A14 itself low, the lines above held high.
unsigned long M14(unsigned long a)
{
    unsigned long m = a & 0x3FFF;
    if ((a & 0x4000) || (a & 0x8000))
        m |= 0x8000;
    return m | 0xFFFF0000u;
}

unsigned long M15(unsigned long a) { return (a | 0x20000) & ~0x8000ul; }

unsigned long A18OnA19(unsigned long a, unsigned long bits)
{
    unsigned long m = a | bits;
    if (a & 0xFF40000)
        m |= 0x80000;
    return m;
}

} // namespace

void FlP28A::Rd_SetAdress(unsigned long a)
{
    mHdw->Set_WEA14();
    SetAddressOr(M14(a), 0);
}

void FlP28A::Wr_SetAdress(unsigned long a)
{
    SetAddressOr(M14(a), 0);
    mHdw->Reset_WEA14();
}

void FlP28A::RdOnly_SetAdress(unsigned long a) { SetAddressOr(a, (a & 0x4000) ? 0xFFFF8000u : 0xFFFF4000u); }

void FlP28B::Rd_SetAdress(unsigned long a)
{
    mHdw->Set_WEA15();
    SetAddressOr(M15(a), 0);
}

void FlP28B::Wr_SetAdress(unsigned long a)
{
    SetAddressOr(M15(a), 0);
    mHdw->Reset_WEA15();
}

void AT29C256::Wr_SetAdress(unsigned long a) { SetAddressOr(M15(a), 0); }
void AT29C256::WE_Set() { mHdw->SetL2_Q31(); }
void AT29C256::WE_Reset() { mHdw->ResetL2_Q31(); }

void FlP32A::Rd_SetAdress(unsigned long a) { SetAddressOr(A18OnA19(a, 0xFF40000), 0); }
void FlP32A::Wr_SetAdress(unsigned long a) { SetAddressOr(A18OnA19(a, 0xFF00000) & ~0x40000ul, 0); }
void FlP32A::WE_Set() { mHdw->SetA18(); }
void FlP32A::WE_Reset() { mHdw->ResetA18(); }

short FlP24A::ToggleBitChipErase(const std::function<void(bool chipErase)>& write, unsigned long unprotectWaitMs)
{
    ProgramSetup();
    write(false);
    cpu.delay(unprotectWaitMs);
    if (WaitToggleBit(mHdw, this, 100) != 0) {
        write(true);
        cpu.delay(3);
        if (WaitToggleBit(mHdw, this, 100) != 0) {
            SetActionText(kMsgBlankCheckAction);
            // A filled cell after the erase is a failed erase, not a success.
            return BlankCheck() == 1 ? 1 : -1;
        }
    }
    AfterProgramSetup();
    return -1;
}

short FlP32B::Erase()
{
    const unsigned char empty = static_cast<unsigned char>(FlCfg()->BlankValue & 0xFF);
    return ToggleBitChipErase(
        [&](bool chipErase) { WriteCommand(chipErase ? kChipErase32B : kUnprotect32B, 0, empty); }, 30);
}

// ---- FlP4016 ---------------------------------------------------------------------------------

namespace {

// clang-format off
constexpr unsigned char kProtect16[] = {0x80, 0x55, 0x55, 0xAA, 0xAA, 0x80, 0x2A, 0xAA, 0x55, 0x55,
                                        0x80, 0x55, 0x55, 0xA0, 0xA0, 0};
constexpr unsigned char kUnprotect16[] = {0x80, 0x55, 0x55, 0xAA, 0xAA, 0x80, 0x2A, 0xAA, 0x55, 0x55,
                                          0x80, 0x55, 0x55, 0x80, 0x80, 0x80, 0x55, 0x55, 0xAA, 0xAA,
                                          0x80, 0x2A, 0xAA, 0x55, 0x55, 0x80, 0x55, 0x55, 0x20, 0x20, 0};
constexpr unsigned char kChipErase16[] = {0x80, 0x55, 0x55, 0xAA, 0xAA, 0x80, 0x2A, 0xAA, 0x55, 0x55,
                                          0x80, 0x55, 0x55, 0x80, 0x80, 0x80, 0x55, 0x55, 0xAA, 0xAA,
                                          0x80, 0x2A, 0xAA, 0x55, 0x55, 0x80, 0x55, 0x55, 0x10, 0x10, 0};
// clang-format on
constexpr unsigned char kProgram16[] = {0xB0, 0, 0, 0, 0, 0};
constexpr unsigned char kEmpty16[] = {0};

} // namespace

FlP4016::FlP4016(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : FlP24A(hdw, devicePara, ui)
{
    if (devicePara == nullptr)
        return;
    Commands[9] = kProtect16;
    Commands[10] = kUnprotect16;
    Commands[1] = kEmpty16;
    Commands[7] = kEmpty16;
    Commands[5] = kProgram16;
}

void FlP4016::WE_Set() { mHdw->SetA17(); }
void FlP4016::WE_Reset() { mHdw->ResetA17(); }

unsigned short FlP4016::WriteCommand16(const unsigned char* seq, unsigned long adr, unsigned short data)
{
    if (seq == nullptr)
        return 0;
    unsigned short result = 0;
    for (const unsigned char* r = seq; r[0] != 0;) {
        const unsigned char flags = r[0];
        const unsigned long address = (flags & 0x20) ? adr : (static_cast<unsigned long>(r[1]) << 8 | r[2]);
        if (flags & 0x40) {
            mHdw->ResetEndo();
            Rd_SetAdress(address);
            mHdw->Reset_Cel();
            OE_Reset();
            result = mHdw->ReadEpromData();
            mHdw->SetEndo();
            OE_Set();
            mHdw->Set_Cel();
            r += 4;
        } else if (flags & 0x80) {
            const unsigned short word = (flags & 0x10) ? data : static_cast<unsigned short>(r[3] | r[4] << 8);
            Wr_SetAdress(address);
            mHdw->LoadDataReg(word);
            mHdw->Reset_Cel();
            WE_Reset();
            WE_Set();
            mHdw->Set_Cel();
            r += 5;
        } else {
            r += 4;
        }
    }
    return result;
}

void FlP4016::ReadSetup()
{
    ReadSetupPins(0x4040, 0x200);
    cpu.delay(1);
}

void FlP4016::ProgramSetup()
{
    ReadSetup();
    mHdw->Set_Cel();
    WE_Set();
    OE_Set();
    mHdw->SetEndo();
    cpu.delay(150);
    LoadPulseTimer(FlCfg()->PulseTime);
    mHdw->SelectPgmImpPin(0);
    mHdw->SetReadbackChannel(6);
}

unsigned short FlP4016::DataPolling(unsigned long adr, unsigned short data)
{
    Rd_SetAdress(adr);
    mHdw->ResetEndo();
    mHdw->LoadDataReg(data);
    mHdw->SetReadbackChannel(6);
    bool running = WaitPulseEnd(mHdw);
    mHdw->Reset_Cel();
    mHdw->StartPgmImpuls();
    // The window is one programming pulse; a pulse that never ends is given up after the
    // pulse time-out, and cancel ends the wait too.
    StopClock.Start();
    bool equal = false;
    while (running && !equal) {
        mHdw->SetReadbackChannel(6);
        const bool ended = mHdw->Busy() == 0;
        OE_Reset();
        equal = mHdw->DataIsEqual() != 0;
        OE_Set();
        if (ended || StopClock.End() > kPulseTimeOutMs || Cancel() != 0)
            running = false;
    }
    if (!equal)
        RecordPollFailure(adr, data);
    mHdw->Set_Cel();
    mHdw->SetEndo();
    return equal ? 1 : 0;
}

short FlP4016::PageProgramLoop16(const unsigned short* page, unsigned long base, short protect)
{
    mHdw->SetEndo();
    Disable();
    if (protect != 0)
        WriteCommand16(Commands[9], 0, 0);
    mHdw->Reset_Cel();
    for (uint32_t i = 0; i < PageBytesValue; ++i) {
        Wr_SetAdress(base | i);
        mHdw->LoadDataReg(page[i]);
        WE_Reset();
        WE_Set();
    }
    Enable();
    mHdw->Set_Cel();
    return DataPolling(base + PageBytesValue - 1, page[PageBytesValue - 1]) != 0 ? 1 : -1;
}

short FlP4016::ProgramLoop(unsigned char* buffer)
{
    // The page size counts 16-bit words here.
    std::vector<unsigned short> page(PageBytesValue);
    bool first = true;
    bool pending = false;
    unsigned long address = 0;
    auto fail = [&] {
        WriteCommand16(ResetList(), 0, 0);
        ShowAdr(0, 0xFFFFFFFFu, 0);
        return short{-1};
    };
    auto readBack = [&](unsigned long base, uint32_t from, uint32_t to) {
        for (uint32_t i = from; i < to; ++i)
            page[i] = WriteCommand16(ReadList(), base | i, 0);
    };
    while (SetNextAdr() != 0) {
        address = GetEpAdr();
        ShowAdr(1, 0xFFFFFFFFu, 0);
        const uint32_t offset = static_cast<uint32_t>(address & OffsetMask);
        if (first && offset != 0)
            readBack(address & PageMask, 0, offset);
        first = false;
        page[offset] = GetDataWord(buffer);
        pending = true;
        if (offset == PageBytesValue - 1) {
            pending = false;
            if (PageProgramLoop16(page.data(), address & PageMask, DataProtect) < 0)
                return fail();
        }
        if (Cancel() != 0)
            return fail();
    }
    if (pending) {
        const uint32_t offset = static_cast<uint32_t>(address & OffsetMask);
        readBack(address & PageMask, offset + 1, PageBytesValue);
        if (PageProgramLoop16(page.data(), address & PageMask, DataProtect) < 0)
            return fail();
    }
    WriteCommand16(ResetList(), 0, 0);
    return static_cast<short>(GetEpNumber());
}

short FlP4016::Erase()
{
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    const unsigned short n = GetEpNumber();
    const unsigned long last = cfg->LastAddr;
    ProgramSetup();
    SetBoundary(0, last);
    unsigned long address = 0;
    bool failed = false;
    bool firstPage = true;
    do {
        ShowAdr(1, address, 0);
        Disable();
        if (firstPage && DataProtect)
            WriteCommand16(Commands[10], 0, 0);
        firstPage = false;
        mHdw->LoadDataReg(cfg->BlankValue);
        mHdw->Reset_Cel();
        for (uint32_t i = 0; i < PageBytesValue; ++i) {
            Wr_SetAdress(address);
            ++address;
            WE_Reset();
            WE_Set();
        }
        Enable();
        mHdw->Set_Cel();
        failed = DataPolling(address - 1, cfg->BlankValue) == 0 || Cancel() != 0;
    } while (!failed && address < last);
    if (!failed)
        ShowAdr(0, last, 0);
    AfterProgramSetup();
    if (!failed) {
        SetEpNumber(n);
        SetActionText(kMsgFlashVerify);
        ErrorInfo.BatchStep = 0;
        failed = BlankCheck() == -1;
    } else {
        FinishEpAction();
    }
    return failed ? -1 : 0;
}

short FlP4016B::Erase()
{
    return ToggleBitChipErase(
        [&](bool chipErase) {
            if (chipErase)
                WriteCommand16(kChipErase16, 0, FlCfg()->BlankValue);
            else
                WriteCommand16(Commands[10], 0, 0);
        },
        3);
}
