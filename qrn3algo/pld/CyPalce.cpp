#include "CyPalce.h"

#include <algorithm>
#include <numeric>

#include "BitReverse.h"
#include "Hdw.h"
#include "HdwTiming.h"

namespace {
constexpr uint32_t kGndMask = 0x800;
constexpr uint32_t kShortPulseUs = 1000;
constexpr uint32_t kPulseUs = 2000;
constexpr uint32_t kEraseUs = 1000000;
constexpr unsigned long kSupplySettleMs = 10;
constexpr unsigned long kBeforeReadMs = 500;
constexpr uint8_t kReversedCounterMark = 0x26;

// clang-format off
// Device row of the PALCE20V8's logical rows that are not their own (logical, device).
constexpr uint8_t k20v8RowMap[][2] = {
    {2, 38}, {3, 39}, {6, 2}, {7, 3}, {10, 6}, {11, 7}, {14, 10}, {15, 11}, {18, 14}, {19, 15}, {22, 18},
    {23, 19}, {26, 22}, {27, 23}, {30, 26}, {31, 27}, {32, 34}, {33, 35}, {34, 30}, {35, 31}, {36, 36},
    {37, 37}, {38, 32}, {39, 33},
};
// clang-format on
} // namespace

CyPalce16v8::CyPalce16v8(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : AlgoBasePld(hdw, devicePara, ui)
{
    if (ui != nullptr && ui->ActiveRange < kBufferRangeCount) {
        ui->Range[ui->ActiveRange].ViewDevEnd = kLastRow;
        ui->Range[ui->ActiveRange].DevEnd = kLastRow;
    }
    if (hdw != nullptr && devicePara != nullptr) {
        BitDelayMs = 0.001f;
        Geo = kCyPalce16v8Geometry;
        std::iota(RowMap.begin(), RowMap.end(), uint8_t{0});
    }
}

CyPalce20v8::CyPalce20v8(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : CyPalce16v8(hdw, devicePara, ui)
{
    Pins = {true, 0x1000, 0x1000};
    if (hdw != nullptr && devicePara != nullptr) {
        Geo = kCyPalce20v8Geometry;
        for (const auto& m : k20v8RowMap)
            RowMap[m[0]] = m[1];
    }
}

// ---- registers ---------------------------------------------------------------------------

void CyPalce16v8::RegSelect(uint8_t reg)
{
    pHdw->LoadDataReg(reg);
    pHdw->SetRagClk();
    pHdw->ResetRagClk();
}

void CyPalce16v8::LoadRegX(int bits, uint8_t reg, uint8_t value)
{
    RegSelect(reg);
    for (int b = bits - 1; b >= 0; --b) {
        ((value >> b) & 1) != 0 ? pHdw->SetSdin() : pHdw->ResetSdin();
        BitDelay();
        pHdw->SetSclk();
        BitDelay();
        pHdw->ResetSclk();
        BitDelay();
    }
}

// The data register fills from bit 0.
void CyPalce16v8::SetDataReg(uint8_t data) { LoadRegX(8, kDataReg, ReverseBitOrder(data)); }

uint8_t CyPalce16v8::ReadSDO()
{
    pHdw->SetReadbackChannel(10);
    return BusyBit();
}

uint8_t CyPalce16v8::ReadDataReg()
{
    RegSelect(kDataReg);
    pHdw->SetPgmImpLOW_Activ();
    WaitMs(0);
    pHdw->SetSclk();
    WaitMs(0);
    uint8_t byte = ReadSDO();
    pHdw->ResetSclk();
    WaitMs(0);
    pHdw->SetPgmImpHIGH_Activ();
    WaitMs(0);
    for (int b = 1; b < 8; ++b) {
        pHdw->SetSclk();
        WaitMs(0);
        byte = static_cast<uint8_t>(byte | ReadSDO() << b);
        pHdw->ResetSclk();
        WaitMs(0);
    }
    return byte;
}

void CyPalce16v8::SetFver() { pHdw->SetP_V(); }
void CyPalce16v8::ResetFver() { pHdw->ResetP_V(); }
void CyPalce16v8::EnableRsel() { pHdw->EnableOut(); }
void CyPalce16v8::DisableRsel() { pHdw->DisableOut(); }

// ---- supplies and edit mode --------------------------------------------------------------

void CyPalce16v8::SetSupply(bool vcp1, float v) { vcp1 ? pHdw->SetVcp1(v) : pHdw->SetVcp2(v); }
void CyPalce16v8::SetVpp(float v) { SetSupply(!Pins.VccOnVcp1, v); }
void CyPalce16v8::SetVcc(float v) { SetSupply(Pins.VccOnVcp1, v); }

void CyPalce16v8::CfgVppDrvReg()
{
    Pins.VccOnVcp1 ? pHdw->ConfigVcp2DriverReg(Pins.VppMask) : pHdw->ConfigVcp1DriverReg(Pins.VppMask);
}

void CyPalce16v8::CfgVccDrvReg()
{
    Pins.VccOnVcp1 ? pHdw->ConfigVcp1DriverReg(Pins.VccMask) : pHdw->ConfigVcp2DriverReg(Pins.VccMask);
}

void CyPalce16v8::EnableVpp() { Pins.VccOnVcp1 ? pHdw->SetVcp2_OE() : pHdw->SetVcp1_OE(); }
void CyPalce16v8::DisableVpp() { Pins.VccOnVcp1 ? pHdw->ResetVcp2_OE() : pHdw->ResetVcp1_OE(); }
void CyPalce16v8::EnableVcc() { Pins.VccOnVcp1 ? pHdw->SetVcp1_OE() : pHdw->SetVcp2_OE(); }
void CyPalce16v8::DisableVcc() { Pins.VccOnVcp1 ? pHdw->ResetVcp1_OE() : pHdw->ResetVcp2_OE(); }

void CyPalce16v8::EnterEditMode()
{
    pHdw->LedBusyOn();
    pHdw->ConfigGndDriverReg(kGndMask);
    pHdw->SetGnd_OE();
    pHdw->ResetSdin();
    pHdw->ResetSclk();
    ResetFver();
    pHdw->ResetEnOpUp();
    EnableRsel();
    pHdw->SetPgmImpHIGH_Activ();
    pHdw->SelectPgmImpPin(1);
    SetVpp(Cfg() != nullptr ? Cfg()->Voltage2 : 0.0f);
    CfgVppDrvReg();
    WaitMs(kSupplySettleMs);
    SetVcc(Cfg() != nullptr ? Cfg()->Voltage0 : 0.0f);
    CfgVccDrvReg();
    WaitMs(kSupplySettleMs);
    EnableVcc();
    WaitMs(0);
    EnableVpp();
}

void CyPalce16v8::LeaveEditMode()
{
    DisableVpp();
    WaitMs(0);
    DisableVcc();
    WaitMs(0);
    pHdw->SetVcp1(5.0f);
    pHdw->SetVcp2(5.0f);
    pHdw->ResetSdin();
    pHdw->ResetSclk();
    ResetFver();
    pHdw->ResetEnOpUp();
    DisableRsel();
    pHdw->SetPgmImpHIGH_Activ();
    pHdw->SelectPgmImpPin(0);
    pHdw->ResetGnd_OE();
    pHdw->LedReadyOn();
}

// ---- rows --------------------------------------------------------------------------------

void CyPalce16v8::CalcRow(short* row)
{
    if (*row == 32)
        *row = kUesRow;
    else if (*row == 45)
        *row = kSecurityRow;
    else if (*row == 57)
        *row = kLastRow;
}

void CyPalce20v8::CalcRow(short* row)
{
    if (*row == 45)
        *row = kSecurityRow;
    else if (*row == 57)
        *row = kLastRow;
}

short CyPalce16v8::NextRow(short row)
{
    if (row >= kLastRow)
        return -1;
    short next = static_cast<short>(row + 1);
    CalcRow(&next);
    return next;
}

template <class F>
void CyPalce16v8::ForEachFuse(short row, F f) const
{
    for (int j = 0; j < 8; ++j) {
        for (int b = 0; b < 8; ++b) {
            const int term = 8 * (7 - b) + j;
            if (row <= Geo.LastArrayRow)
                f(j, b, row + Geo.LineSize * term);
            else if (row == kUesRow)
                f(j, b, Geo.UesFuse + 8 * j + (7 - b));
            else if (row == kPtdRow)
                f(j, b, Geo.PtdFuse + term);
        }
    }
    if (row != kArchRow)
        return;
    for (int b = 0; b < 8; ++b) {
        f(0, b, Geo.XorFuse + 7 - b);
        f(1, b, Geo.Ac1Fuse + 7 - b);
    }
    f(2, 6, Geo.SynFuse);
    f(2, 7, Geo.Ac0Fuse);
}

void CyPalce16v8::ReadKrnl()
{
    EnterEditMode();
    SetMode(kModeRead);
    for (short i = 0; i >= 0; i = NextRow(i)) {
        SetRowAdr(RowMap[static_cast<std::size_t>(i)]);
        ShowAdr(0, static_cast<unsigned long>(i), 0);
        for (uint8_t c = 0; c < 8; ++c) {
            SetColumnAdr(c);
            RowData[static_cast<std::size_t>(i)][c] = ReadDataReg();
        }
    }
    LeaveEditMode();
}

// ---- the fuse map ------------------------------------------------------------------------

void CyPalce16v8::EraseDatArray()
{
    for (int r = 0; r <= Geo.LastArrayRow; ++r)
        RowData[static_cast<std::size_t>(r)].fill(0);
    RowData[kUesRow].fill(0);
    RowData[kPtdRow].fill(0);
    std::fill_n(RowData[kArchRow].begin(), 2, uint8_t{0});
    RowData[kArchRow][2] &= 0x3F;
}

void CyPalce16v8::GetJedec(unsigned char* map)
{
    BindMap(map);
    JD_set_linesize(static_cast<short>(Geo.LineSize));
    EraseDatArray();
    for (short i = 0; i >= 0; i = NextRow(i)) {
        auto& bytes = RowData[static_cast<std::size_t>(i)];
        ForEachFuse(i, [&bytes](int j, int b, int fuse) {
            const unsigned char* p = JD_GetFuse(static_cast<short>(fuse), 0, 1);
            if (p != nullptr && p[0] != 0)
                bytes[static_cast<std::size_t>(j)] = static_cast<uint8_t>(bytes[static_cast<std::size_t>(j)] | 1u << b);
        });
    }
    JD_io_reset();
}

void CyPalce16v8::SetJedec(unsigned char* map)
{
    BindMap(map);
    JD_set_linesize(static_cast<short>(Geo.LineSize));
    for (short i = 0; i >= 0; i = NextRow(i)) {
        const auto& bytes = RowData[static_cast<std::size_t>(i)];
        ForEachFuse(i, [&bytes](int j, int b, int fuse) {
            const char bit = static_cast<char>((bytes[static_cast<std::size_t>(j)] >> b) & 1);
            JD_SetFuse(static_cast<short>(fuse), 0, 1, &bit);
        });
    }
    JD_io_reset();
}

short CyPalce16v8::VerifyJedec(unsigned char* map)
{
    BindMap(map);
    JD_set_linesize(static_cast<short>(Geo.LineSize));
    short result = kGalOk;
    for (short i = 0; i >= 0 && result == kGalOk; i = NextRow(i)) {
        const auto& bytes = RowData[static_cast<std::size_t>(i)];
        bool differs = false;
        ForEachFuse(i, [&bytes, &differs](int j, int b, int fuse) {
            const unsigned char* p = JD_GetFuse(static_cast<short>(fuse), 0, 1);
            if (p == nullptr || (p[0] & 1) != ((bytes[static_cast<std::size_t>(j)] >> b) & 1))
                differs = true;
        });
        if (differs) {
            ShowAdr(0, static_cast<unsigned long>(i), 0);
            result = kGalFailed;
        }
    }
    JD_io_reset();
    if (result == kGalOk)
        SetEpNumber(0);
    return result;
}

short CyPalce16v8::CheckForBankPattern() const
{
    auto zero = [](const std::array<uint8_t, 8>& r) {
        return std::all_of(r.begin(), r.end(), [](uint8_t v) { return v == 0; });
    };
    for (int r = 0; r <= Geo.LastArrayRow; ++r)
        if (!zero(RowData[static_cast<std::size_t>(r)]))
            return 0;
    const auto& arch = RowData[kArchRow];
    if (!zero(RowData[kUesRow]) || !zero(RowData[kPtdRow]) || arch[0] != 0 || arch[1] != 0 || (arch[2] & 0xC0) != 0)
        return 0;
    return (RowData[kSecurityRow][0] & 1) == 0 ? 1 : 0;
}

// ---- signature and counter rows ----------------------------------------------------------

void CyPalce16v8::ScanAndSetCfgBits()
{
    const uint8_t source = RowData[kCounterRow][7];
    for (int i = 0; i < 4; ++i)
        CfgBits[static_cast<std::size_t>(i)] = (source >> (4 + i)) & 1;
    auto& arch = RowData[kArchRow];
    arch[3] = static_cast<uint8_t>((arch[3] & 0x3F) | CfgBits[0] << 6 | CfgBits[1] << 7);
    arch[4] = static_cast<uint8_t>((arch[4] & 0x3F) | CfgBits[2] << 6 | CfgBits[3] << 7);
}

void CyPalce16v8::UpdateProgCounter()
{
    auto& row = RowData[kCounterRow];
    if (row[2] == kReversedCounterMark)
        for (int i = 0; i < 7; ++i)
            row[static_cast<std::size_t>(i)] = ReverseBitOrder(row[static_cast<std::size_t>(i)]);
    const auto counter = static_cast<uint16_t>((row[0] | row[1] << 8) + 1);
    row[0] = static_cast<uint8_t>(counter & 0xFF);
    row[1] = static_cast<uint8_t>(counter >> 8);
}

void CyPalce16v8::CheckCounterLimit()
{
    const auto& row = RowData[kCounterRow];
    const auto counter = static_cast<uint16_t>(row[0] | row[1] << 8);
    const auto limit = static_cast<uint16_t>(row[2] | row[3] << 8);
    if (limit < counter) {
        ErrorInfo.ErrKind = 9;
        ErrorInfo.ErrCode = cypalcemsg::kCounterOverLimit;
    }
}

// ---- programming -------------------------------------------------------------------------

bool CyPalce16v8::PulseOrLeave()
{
    if (PulseAndAwait())
        return true;
    LeaveEditMode();
    SetEpNumber(1);
    return false;
}

short CyPalce16v8::ProgKrnl(short mode)
{
    LoadPulse(mode == 1 ? kShortPulseUs : kPulseUs);
    EnterEditMode();
    SetMode(kModeProgram);
    for (short i = 0; i >= 0; i = NextRow(i)) {
        ShowAdr(0, static_cast<unsigned long>(i), 0);
        if (i == kSecurityRow)
            break;
        SetRowAdr(RowMap[static_cast<std::size_t>(i)]);
        for (uint8_t c = 0; c < 8; ++c) {
            SetColumnAdr(c);
            SetDataReg(mode == 1 ? 0xFF : RowData[static_cast<std::size_t>(i)][c]);
            BitDelay();
            if (!PulseOrLeave())
                return kGalFailed;
            BitDelay();
        }
    }
    ShowAdr(0, kLastRow, 0);
    LeaveEditMode();
    return kGalOk;
}

short CyPalce16v8::ProgSignatureOnly()
{
    ScanAndSetCfgBits();
    LoadPulse(kPulseUs);
    EnterEditMode();
    SetMode(kModeProgram);
    struct Span {
        short Row;
        uint8_t First, Last;
    };
    for (const Span s : {Span{kArchRow, 3, 4}, Span{kSignatureRow, 0, 7}, Span{kCounterRow, 0, 7}}) {
        SetRowAdr(RowMap[static_cast<std::size_t>(s.Row)]);
        for (uint8_t c = s.First; c <= s.Last; ++c) {
            SetColumnAdr(c);
            SetDataReg(RowData[static_cast<std::size_t>(s.Row)][c]);
            if (!PulseOrLeave())
                return kGalFailed;
            BitDelay();
        }
    }
    LeaveEditMode();
    return kGalOk;
}

// A pulse that never ends leaves the device unerased: the step fails.
short CyPalce16v8::BulkEraseKrnl()
{
    EnterEditMode();
    LoadPulse(kEraseUs);
    SetMode(kModeErase);
    BitDelay();
    RegSelect(kColumnReg);
    BitDelay();
    if (!PulseOrLeave())
        return kGalFailed;
    BitDelay();
    LeaveEditMode();
    return kGalOk;
}

short CyPalce16v8::ProgSecurityKrnl()
{
    LoadPulse(kPulseUs);
    EnterEditMode();
    SetMode(kModeProgram);
    SetRowAdr(RowMap[kSecurityRow]);
    SetColumnAdr(0);
    SetDataReg(1);
    if (!PulseOrLeave())
        return kGalFailed;
    BitDelay();
    LeaveEditMode();
    SetEpNumber(0);
    return kGalOk;
}

short CyPalce16v8::ProgSecurity()
{
    SetActionText(cypalcemsg::kSecurity);
    WaitMs(kBeforeReadMs);
    return ProgSecurityKrnl();
}

short CyPalce16v8::ProgFkt(unsigned char* map)
{
    ReadKrnl();
    if (ProgKrnl(1) < 0 || BulkEraseKrnl() < 0)
        return kGalFailed;
    UpdateProgCounter();
    ScanAndSetCfgBits();
    GetJedec(map);
    if (JD_io_fault())
        return FailMap();
    if (ProgKrnl(0) < 0)
        return kGalFailed;
    SetActionText(cypalcemsg::kVerify);
    WaitMs(kBeforeReadMs);
    ReadKrnl();
    return VerifyJedec(map);
}

short CyPalce16v8::Fail(short code)
{
    if (code == 100)
        ErrorInfo.ErrKind = 6;
    else if (code == 101) {
        SetEpNumber(1);
        ErrorInfo.ErrKind = 7;
    }
    return kGalFailed;
}

// ---- actions -----------------------------------------------------------------------------

short CyPalce16v8::Read(unsigned char* map)
{
    ClearErrorInfo();
    ReadKrnl();
    SetJedec(map);
    if (JD_io_fault())
        return FailMap();
    SetEpNumber(0);
    return kGalOk;
}

short CyPalce16v8::Verify(unsigned char* map)
{
    ClearErrorInfo();
    ReadKrnl();
    if (VerifyJedec(map) == kGalOk)
        return kGalOk;
    ErrorInfo.ErrCode = 1;
    ErrorInfo.ErrAddr = static_cast<uint32_t>(GetWrongFuseNum(map) & 0xFFFF);
    return Fail(100);
}

short CyPalce16v8::BlankCheck()
{
    ClearErrorInfo();
    ReadKrnl();
    if (CheckForBankPattern() == 1) {
        SetEpNumber(0);
        return 1;
    }
    ErrorInfo.ErrCode = 1;
    const long fuse = GetNotEmptyFuse();
    ErrorInfo.ErrAddr = static_cast<uint32_t>(fuse);
    if (fuse == -1) {
        // The map reads blank: the security bit is what differs (no fuse of the map holds it).
        ErrorInfo.ErrCode = galmsg::kSecured;
        ErrorInfo.ErrExpected = 0;
        ErrorInfo.ErrRead = RowData[kSecurityRow][0] & 1;
    }
    return Fail(101);
}

short CyPalce16v8::Erase()
{
    ClearErrorInfo();
    ReadKrnl();
    UpdateProgCounter();
    if (ProgKrnl(1) < 0 || BulkEraseKrnl() < 0 || ProgSignatureOnly() < 0)
        return kGalFailed;
    ReadKrnl();
    if (CheckForBankPattern() != 1)
        return kGalFailed;
    SetEpNumber(0);
    CheckCounterLimit();
    return kGalOk;
}

short CyPalce16v8::Program(unsigned char* map)
{
    ClearErrorInfo();
    const uint32_t flags = Cfg() != nullptr ? Cfg()->SelectedOptions : 0;
    short r = kGalOk;
    if ((flags & 1) != 0) {
        r = ProgFkt(map);
        if (r < 0)
            return r;
    }
    if ((flags & 2) != 0) {
        r = ProgSecurity();
        if (r < 0)
            return r;
    }
    if ((flags & 1) != 0)
        CheckCounterLimit();
    return r;
}
