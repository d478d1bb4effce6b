#include "Palce22v10.h"

#include <algorithm>
#include <vector>

#include "BasicIo.h"
#include "GalBC.h"
#include "Hdw.h"
#include "HdwTiming.h"
#include "Palce16v8.h"

namespace {

// clang-format off
constexpr Palce22Geometry k22v10{
    44, 132, 10,
    {9, 10, 12, 14, 16, 16, 14, 12, 10, 9},
    {{{5, 0, 9}, {6, 10, 10}, {7, 11, 12}, {8, 13, 14}, {9, 15, 16}}}, 5,
    2, {5808, 5809}, 2,
    {125, 117, 109, 85, 77, 61, 45, 29, 21, 5},
    0xFFFF, 0x2000, 0x3000, false};

constexpr Palce22Geometry k26v12{
    52, 150, 12,
    {9, 8, 10, 12, 14, 16, 16, 14, 12, 10, 8, 9},
    {{{3, 0, 8}, {4, 9, 9}, {5, 10, 10}, {6, 11, 12}, {7, 13, 14}, {8, 15, 16}}}, 6,
    4, {7800, 7812, 7824, 7836}, 1,
    {149, 138, 126, 113, 100, 87, 74, 61, 48, 35, 22, 10},
    0x0FFF, 0x8000, 0xC000, true};

// Column positions set to 1 by the read patterns.
struct Pattern {
    short Number;
    std::span<const uint8_t> Positions;
};
constexpr uint8_t k22p5[] = {9, 20, 33, 48, 65, 82, 97, 110, 121, 131};
constexpr uint8_t k22p6[] = {10, 23, 38, 55, 72, 87, 100, 111};
constexpr uint8_t k22p7[] = {22, 37, 54, 71, 86, 99};
constexpr uint8_t k22p8[] = {35, 52, 69, 84};
constexpr uint8_t k22p9[] = {50, 67};
constexpr Pattern k22Patterns[] = {{5, k22p5}, {6, k22p6}, {7, k22p7}, {8, k22p8}, {9, k22p9}};

constexpr uint8_t k26p3[] = {9, 18, 29, 42, 57, 74, 91, 106, 119, 130, 139, 149};
constexpr uint8_t k26p4[] = {0, 20, 33, 48, 65, 82, 97, 110, 121, 140};
constexpr uint8_t k26p5[] = {19, 32, 47, 64, 81, 96, 109, 120};
constexpr uint8_t k26p6[] = {31, 46, 63, 80, 95, 108};
constexpr uint8_t k26p7[] = {44, 61, 78, 93};
constexpr uint8_t k26p8[] = {59, 76};
constexpr Pattern k26Patterns[] = {{3, k26p3}, {4, k26p4}, {5, k26p5}, {6, k26p6}, {7, k26p7}, {8, k26p8}};
// clang-format on

constexpr bool WordsMatchTerms(const Palce22Geometry& g)
{
    unsigned words = 0;
    for (int b = 0; b < g.Outputs; ++b)
        words += g.LastWord[static_cast<std::size_t>(b)] + 1u;
    return words == g.Terms;
}
static_assert(WordsMatchTerms(k22v10) && WordsMatchTerms(k26v12));

const Pattern* FindPattern(std::span<const Pattern> table, short number)
{
    for (const Pattern& p : table)
        if (p.Number == number)
            return &p;
    return nullptr;
}

constexpr uint32_t kGndMask22 = 0x800;
constexpr uint32_t kGndMask26 = 0x80;
constexpr uint32_t kVccMask22 = 0x1000;
constexpr uint32_t kVccMask26 = 0x20000;
constexpr uint32_t kEntryMask22 = 0x800;
constexpr uint32_t kProgramUs = 50000;
constexpr uint32_t kEraseUs = 100000;
constexpr unsigned long kBulkProgramMs = 250;
constexpr unsigned long kSettleMs = 20;
constexpr float kIdentifiedVpp = 9.25f;

} // namespace

Palce22v10::Palce22v10(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : Palce22v10(hdw, devicePara, ui, k22v10)
{
}

Palce22v10::Palce22v10(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui, const Palce22Geometry& geometry)
    : AlgoBasePld(hdw, devicePara, ui), Geo(geometry)
{
    if (hdw != nullptr && devicePara != nullptr) {
        ProgVpp = 1.5f;
        Id = 0;
    }
}

Palce26v12::Palce26v12(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : Palce22v10(hdw, devicePara, ui, k26v12)
{
}

uint32_t Palce22v10::FusesNeeded() const { return static_cast<uint32_t>(MacroFuse(Geo.MacroRows - 1, 0) + 1); }

long Palce22v10::MacroFuse(int m, int b) const
{
    return Geo.MacroFirst[static_cast<std::size_t>(m)] + long{Geo.MacroStride} * (Geo.Outputs - 1 - b);
}

// ---- registers -----------------------------------------------------------------------

void Palce22v10::ShiftColumn(std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k) {
        Column[k] != 0 ? pHdw->SetSdin() : pHdw->ResetSdin();
        Delay0();
        pHdw->SetClk();
        Delay0();
        pHdw->ResetClk();
        Delay0();
    }
    pHdw->ResetSdin();
}

void Palce22v10::LoadRowRegister(uint8_t row)
{
    for (int b = 0; b < 6; ++b) {
        ((row >> b) & 1) != 0 ? pHdw->SetSdin() : pHdw->ResetSdin();
        Delay0();
        pHdw->SetClk();
        Delay0();
        pHdw->ResetClk();
        Delay0();
    }
    pHdw->ResetSdin();
}

void Palce22v10::LoadRow(uint8_t row)
{
    pHdw->SetRsr();
    Delay0();
    LoadRowRegister(row);
    Delay0();
    pHdw->ResetRsr();
    Delay0();
}

void Palce22v10::LoadColumnRegister() { ShiftColumn(Geo.Terms); }

void Palce22v10::ConfigInitPattern(short pattern)
{
    Column.fill(0);
    if (pattern == 11) {
        std::fill_n(Column.begin(), Geo.Terms, uint8_t{1});
        return;
    }
    if (const Pattern* p = FindPattern(k22Patterns, pattern))
        for (uint8_t k : p->Positions)
            Column[k] = 1;
}

void Palce22v10::InitColumnReg(short pattern)
{
    pHdw->SetCsrPrld();
    Delay0();
    ConfigInitPattern(pattern);
    LoadColumnRegister();
    Delay0();
}

void Palce22v10::LoadRowColumns(uint8_t row)
{
    LoadRow(row);
    pHdw->SetCsrPrld();
    Delay0();
    LoadColumnRegister();
    Delay0();
    pHdw->ResetCsrPrld();
    Delay0();
}

void Palce26v12::LoadRowRegister(uint8_t row)
{
    pHdw->ResetCsrPrld();
    pHdw->SetRsr();
    for (int b = 0; b < 6; ++b) {
        ((row >> b) & 1) != 0 ? pHdw->SetSdin() : pHdw->ResetSdin();
        Delay0();
        pHdw->SetClk();
        Delay0();
        pHdw->ResetClk();
        Delay0();
    }
    pHdw->ResetSdin();
    Delay0();
    pHdw->ResetRsr();
}

void Palce26v12::LoadColumnRegister()
{
    pHdw->SetCsrPrld();
    pHdw->ResetRsr();
    Delay0();
    ShiftColumn(Geo.Terms);
}

void Palce26v12::InitColumnData(short pattern)
{
    if (pattern == 1) {
        SetColumnDataToZero();
    } else if (pattern == 2) {
        SetColumnDataToOne();
    } else if (const Pattern* p = FindPattern(k26Patterns, pattern)) {
        SetColumnDataToZero();
        for (uint8_t k : p->Positions)
            Column[k] = 1;
    }
}

void Palce26v12::InitColumnReg(short pattern)
{
    InitColumnData(pattern);
    LoadColumnRegister();
}

void Palce26v12::ZeroColumn()
{
    InitColumnData(1);
    LoadColumnRegister();
}

void Palce26v12::LoadRowColumns(uint8_t row)
{
    LoadRow(row);
    LoadColumnRegister();
    Delay0();
}

// ---- edit mode -------------------------------------------------------------------------

// Every programming line low.
void Palce22v10::LinesLow()
{
    pHdw->ResetClk();
    pHdw->ResetSdin();
    pHdw->ResetEdt();
    pHdw->ResetVp();
    pHdw->ResetCsrPrld();
    pHdw->ResetRsr();
    pHdw->ResetBe();
    pHdw->SelectPgmImpPin(0);
    pHdw->ResetP_V();
    pHdw->ResetBp();
}

void Palce22v10::GroundAndVcc(uint32_t gndMask, uint32_t vccMask)
{
    pHdw->LedBusyOn();
    pHdw->ConfigGndDriverReg(gndMask);
    pHdw->SetGnd_OE();
    LinesLow();
    pHdw->SetVcp1(CfgVolts(&PALCE_CFG_STRUCT::Voltage0));
    WaitMs(kSettleMs);
    pHdw->ConfigVcp1DriverReg(vccMask);
}

void Palce22v10::VppOffLinesLow()
{
    pHdw->ResetVcp2_OE();
    pHdw->SetVcp2(5.0f);
    LinesLow();
    pHdw->ResetVcp1_OE();
}

void Palce22v10::VccOffAndGround()
{
    pHdw->SetVcp1(5.0f);
    pHdw->ResetGnd_OE();
    pHdw->LedReadyOn();
}

int Palce22v10::EnterEditMode(float vpp)
{
    if (vpp == 0.0f)
        return 0;
    GroundAndVcc(kGndMask22, kVccMask22);
    pHdw->SetVcp1_OE();
    Delay0();
    pHdw->SetVcp2(vpp);
    WaitMs(kSettleMs);
    pHdw->ConfigVcp2DriverReg(kEntryMask22);
    pHdw->SetCsrPrld();
    pHdw->SetVcp2_OE();
    Delay0();
    pHdw->SetEdt();
    pHdw->ConfigVcp2DriverReg(kEntryMask22 | Geo.EditMask);
    Delay0();
    pHdw->SetP_V();
    Delay0();
    pHdw->ConfigVcp2DriverReg(Geo.EditMask);
    pHdw->ResetCsrPrld();
    return 0;
}

void Palce22v10::LeaveEditMode()
{
    VppOffLinesLow();
    VccOffAndGround();
}

void Palce26v12::SetVccPinLow() { pHdw->ResetLvcc(); }
void Palce26v12::SetVccPinHighZ() { pHdw->SetLvcc(); }

int Palce26v12::EnterEditMode(float vpp)
{
    if (vpp == 0.0f)
        return 0;
    GroundAndVcc(kGndMask26, kVccMask26);
    SetVccPinHighZ();
    pHdw->SetVcp1_OE();
    Delay0();
    pHdw->SetVcp2(vpp);
    WaitMs(kSettleMs);
    pHdw->ConfigVcp2DriverReg(Geo.EditMask);
    Disable();
    pHdw->SetEdt();
    Delay0();
    pHdw->SetVcp2_OE();
    Enable();
    Delay0();
    pHdw->SetP_V();
    return 0;
}

void Palce26v12::LeaveEditMode()
{
    VppOffLinesLow();
    SetVccPinLow();
    VccOffAndGround();
}

void Palce22v10::EndPass()
{
    pHdw->ResetP_V();
    Delay0();
    pHdw->ResetVcp2_OE();
    pHdw->ResetEdt();
    LeaveEditMode();
}

void Palce22v10::VpOn()
{
    if (Geo.GuardVp)
        Disable();
    pHdw->SetVp();
    pHdw->ConfigVcp2DriverReg(Geo.ProgramMask);
    if (Geo.GuardVp)
        Enable();
    Delay0();
}

void Palce22v10::VpOff()
{
    if (Geo.GuardVp)
        Disable();
    pHdw->ConfigVcp2DriverReg(Geo.EditMask);
    pHdw->ResetVp();
    if (Geo.GuardVp)
        Enable();
    Delay0();
}

bool Palce22v10::PulseOrLeave(uint32_t us)
{
    LoadPulse(us);
    if (PulseAndAwait())
        return true;
    LeaveEditMode();
    return false;
}

// ---- identification ----------------------------------------------------------------

short Palce22v10::ReadId()
{
    EnterEditMode(CfgVolts(&PALCE_CFG_STRUCT::Voltage2));
    pHdw->SetRsr();
    Delay0();
    LoadRowRegister(kIdRow);
    Delay0();
    pHdw->ResetRsr();
    std::fill_n(Column.begin(), Geo.Terms, uint8_t{1});
    pHdw->SetCsrPrld();
    LoadColumnRegister();
    pHdw->ResetP_V();
    Delay0();
    const uint16_t word = pHdw->ReadEpromData();
    LeaveEditMode();
    Id = static_cast<uint16_t>((static_cast<int16_t>(word) >> 6) & 15);
    if (Id != 2 && Id != 3 && Id != 8 && Id != 12)
        return -1;
    ProgVpp = kIdentifiedVpp;
    return static_cast<short>(Id);
}

short Palce26v12::ReadId()
{
    EnterEditMode(kIdentifiedVpp);
    LoadRow(kIdRow);
    InitColumnData(2);
    LoadColumnRegister();
    pHdw->ResetP_V();
    Delay0();
    const uint16_t word = pHdw->ReadEpromData();
    Delay0();
    pHdw->SetP_V();
    Delay0();
    LeaveEditMode();
    Id = static_cast<uint16_t>((word >> 8) & 15);
    if (Id != 12)
        return -1;
    ProgVpp = kIdentifiedVpp;
    return 1;
}

// ---- reading and the fuse map ----------------------------------------------------------

short Palce22v10::ReadRows(short level)
{
    if (Id == 0)
        return -1;
    EnterEditMode(ProgVpp);
    if (level == 1 || level == 2) {
        pHdw->SetVcp1(CfgVolts(level == 1 ? &PALCE_CFG_STRUCT::Voltage1 : &PALCE_CFG_STRUCT::PalceLevel));
        WaitMs(kSettleMs);
    }
    std::vector<uint8_t> rows;
    for (uint8_t r = 0; r < Geo.Inputs; ++r)
        rows.push_back(r);
    if (HasExtraRow())
        rows.push_back(kExtraRow);
    for (uint8_t r : rows) {
        ShowAdr(0, r, 0);
        LoadRow(r);
        for (int g = 0; g < Geo.GroupCount; ++g) {
            const Palce22Geometry::Group& group = Geo.Groups[static_cast<std::size_t>(g)];
            InitColumnReg(group.Pattern);
            for (int j = group.First; j <= group.Last; ++j) {
                pHdw->ResetP_V();
                Delay0();
                RowData[r][static_cast<std::size_t>(j)] = pHdw->ReadEpromData() & Geo.ArrayMask;
                Delay0();
                pHdw->SetP_V();
                Delay0();
                pHdw->SetClk();
                Delay0();
                pHdw->ResetClk();
            }
        }
    }
    for (int m = 0; m < Geo.MacroRows; ++m) {
        const auto r = static_cast<uint8_t>(kMacroRow + m);
        ShowAdr(0, r, 0);
        LoadRow(r);
        ZeroColumn();
        pHdw->ResetP_V();
        Delay0();
        RowData[r][0] = pHdw->ReadEpromData();
        Delay0();
        pHdw->SetP_V();
        Delay0();
    }
    EndPass();
    return 0;
}

long Palce22v10::JedecMode(short mode, unsigned char* map)
{
    if (mode != 2) {
        BindMap(map);
        JD_set_linesize(static_cast<short>(Geo.Inputs));
    }
    // One fuse against the bit read: -1 to go on, else the fuse to report.
    auto visit = [&](long f, uint8_t bit, bool recordError) -> long {
        if (mode == 0) {
            const char c = static_cast<char>(bit);
            JD_SetFuse(static_cast<short>(f), 0, 1, &c);
        } else if (mode == 1) {
            const unsigned char* fuse = JD_GetFuse(static_cast<short>(f), 0, 1);
            if (fuse == nullptr || (fuse[0] & 1) != bit) {
                if (recordError && fuse != nullptr) {
                    ErrorInfo.ErrExpected = fuse[0] & 1u;
                    ErrorInfo.ErrRead = bit;
                }
                JD_io_reset();
                return f;
            }
        } else if (bit == 0) {
            // A programmed fuse where a blank device reads every fuse 1.
            ErrorInfo.ErrExpected = 1;
            ErrorInfo.ErrRead = 0;
            return f;
        }
        return -1;
    };
    long f = 0;
    for (int b = Geo.Outputs - 1; b >= 0; --b) {
        for (int j = 0; j <= Geo.LastWord[static_cast<std::size_t>(b)]; ++j) {
            for (int r = 0; r < Geo.Inputs; ++r, ++f) {
                const auto bit =
                    static_cast<uint8_t>((RowData[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)] >> b) & 1);
                if (const long hit = visit(f, bit, true); hit >= 0)
                    return hit;
            }
        }
    }
    for (int m = 0; m < Geo.MacroRows; ++m) {
        for (int b = Geo.Outputs - 1; b >= 0; --b) {
            const auto bit = static_cast<uint8_t>((RowData[static_cast<std::size_t>(kMacroRow + m)][0] >> b) & 1);
            if (const long hit = visit(MacroFuse(m, b), bit, false); hit >= 0)
                return hit;
        }
    }
    if (mode != 2)
        JD_io_reset();
    return -1;
}

// ---- programming -------------------------------------------------------------------------

short Palce22v10::ProgDataKrnl(unsigned char* map)
{
    BindMap(map);
    JD_set_linesize(static_cast<short>(Geo.Inputs));
    auto fuse = [](long f) -> uint8_t {
        const unsigned char* p = JD_GetFuse(static_cast<short>(f), 0, 1);
        return p != nullptr ? p[0] : 1;
    };
    std::vector<uint8_t> rows;
    for (uint8_t r = 0; r < Geo.Inputs; ++r)
        rows.push_back(r);
    if (HasExtraRow())
        rows.push_back(kExtraRow);
    for (int m = 0; m < Geo.MacroRows; ++m)
        rows.push_back(static_cast<uint8_t>(kMacroRow + m));
    std::array<uint8_t, 150> work{};
    for (uint8_t row : rows) {
        ShowAdr(0, row, 0);
        if (row < Geo.Inputs) {
            for (int p = 0; p < Geo.Terms; ++p)
                work[static_cast<std::size_t>(p)] = fuse(row + long{Geo.Inputs} * p);
        } else if (row == kExtraRow) {
            // Each product term's bit: the OR of its fuses.
            for (int p = 0; p < Geo.Terms; ++p) {
                uint8_t t = 0;
                for (int i = 0; i < Geo.Inputs; ++i)
                    t |= fuse(long{Geo.Inputs} * p + i);
                work[static_cast<std::size_t>(p)] = t;
            }
        } else {
            // A macrocell row carries its macrocell bits only; every other position stays
            // unprogrammed.
            std::fill(work.begin(), work.end(), uint8_t{1});
            for (int b = 0; b < Geo.Outputs; ++b)
                work[Geo.MacroPos[static_cast<std::size_t>(b)]] = fuse(MacroFuse(row - kMacroRow, b));
        }
        for (int k = 0; k < Geo.Terms; ++k)
            Column[static_cast<std::size_t>(k)] = work[static_cast<std::size_t>(Geo.Terms - 1 - k)];
        if (JD_io_fault()) {
            LeaveEditMode();
            JD_io_reset();
            return FailMap();
        }
        LoadRowColumns(row);
        VpOn();
        pHdw->SetPgmImpHIGH_Activ();
        pHdw->SelectPgmImpPin(1);
        if (!PulseOrLeave(kProgramUs)) {
            JD_io_reset();
            return kGalFailed;
        }
        Delay0();
        VpOff();
    }
    EndPass();
    JD_io_reset();
    return kGalOk;
}

short Palce22v10::EraseKrnl(bool bulkProgramFirst)
{
    if (Id == 0)
        return kGalFailed;
    EnterEditMode(ProgVpp);
    Delay0();
    VpOn();
    if (bulkProgramFirst) {
        pHdw->SetBp();
        Delay0();
        pHdw->SelectPgmImpPin(1);
        Disable();
        pHdw->SetPgmImpLOW_Activ();
        WaitMs(kBulkProgramMs);
        pHdw->SetPgmImpHIGH_Activ();
        Enable();
        Delay0();
        pHdw->ResetBp();
        Delay0();
    }
    pHdw->SetBe();
    Delay0();
    pHdw->SelectPgmImpPin(1);
    if (!PulseOrLeave(kEraseUs))
        return kGalFailed;
    Delay0();
    pHdw->ResetBe();
    Delay0();
    VpOff();
    EndPass();
    return kGalOk;
}

short Palce22v10::BulkProgAndErase(short mode) { return EraseKrnl(mode == 1); }

short Palce26v12::BulkProgAndErase(short mode) { return mode != 0 ? kGalOk : BulkErase_4(); }

short Palce22v10::ProgData(unsigned char* map)
{
    if (ReadId() < 0)
        return Fail(static_cast<short>(galmsg::kPesRejected));
    SetActionText(palcemsg::kBlankTest);
    ReadRows(0);
    // The refusal names the first programmed fuse, as the blank check does.
    if (const long f = JedecMode(2, nullptr); f != -1) {
        ErrorInfo.ErrAddr = static_cast<uint32_t>(f);
        return Fail(102);
    }
    SetActionText(palcemsg::kProgramming);
    // Their results are left to the verification, a cancel is not.
    PreProgramErase();
    if (Cancelled())
        return kGalFailed;
    EnterEditMode(ProgVpp);
    Delay0();
    ProgDataKrnl(map);
    if (Cancelled())
        return kGalFailed;
    SetActionText(palcemsg::kVerifyLow);
    ReadRows(1);
    if (JedecMode(1, map) != -1)
        return Fail(0);
    SetActionText(palcemsg::kVerifyHigh);
    ReadRows(2);
    if (JedecMode(1, map) != -1)
        return Fail(0);
    SetEpNumber(0);
    return kGalOk;
}

short Palce22v10::ProgSecurity()
{
    SetActionText(palcemsg::kSecurity);
    if (ReadId() < 0)
        return Fail(static_cast<short>(galmsg::kPesRejected));
    EnterEditMode(ProgVpp);
    LoadRow(kSecurityRow);
    ZeroColumn();
    VpOn();
    pHdw->SetPgmImpHIGH_Activ();
    pHdw->SelectPgmImpPin(1);
    if (!PulseOrLeave(kProgramUs))
        return kGalFailed;
    Delay0();
    VpOff();
    EndPass();
    SetEpNumber(0);
    return kGalOk;
}

short Palce22v10::Fail(short code)
{
    Id = 0;
    return PalceFailure(*this, code);
}

// ---- actions -----------------------------------------------------------------------------

short Palce22v10::Read(unsigned char* map)
{
    ClearErrorInfo();
    if (ReadId() < 0)
        return Fail(static_cast<short>(galmsg::kPesRejected));
    ReadRows(0);
    JedecMode(0, map);
    if (JD_io_fault())
        return FailMap();
    SetEpNumber(0);
    return kGalOk;
}

short Palce22v10::Verify(unsigned char* map)
{
    ClearErrorInfo();
    if (ReadId() < 0)
        return Fail(static_cast<short>(galmsg::kPesRejected));
    ReadRows(0);
    const long f = JedecMode(1, map);
    if (f == -1) {
        SetEpNumber(0);
        return kGalOk;
    }
    ErrorInfo.ErrAddr = static_cast<uint32_t>(f);
    ErrorInfo.ErrCode = 1;
    return Fail(100);
}

short Palce22v10::BlankCheck()
{
    ClearErrorInfo();
    if (ReadId() < 0)
        return Fail(static_cast<short>(galmsg::kPesRejected));
    ReadRows(0);
    const long f = JedecMode(2, nullptr);
    if (f == -1) {
        SetEpNumber(0);
        return 1;
    }
    ErrorInfo.ErrAddr = static_cast<uint32_t>(f);
    ErrorInfo.ErrCode = 1;
    return Fail(101);
}

short Palce22v10::Erase()
{
    ClearErrorInfo();
    if (ReadId() < 0)
        return Fail(static_cast<short>(galmsg::kPesRejected));
    if (BulkProgAndErase(0) < 0)
        return kGalFailed;
    ReadRows(0);
    const long f = JedecMode(2, nullptr);
    if (f == -1) {
        SetEpNumber(0);
        return kGalOk;
    }
    ErrorInfo.ErrAddr = static_cast<uint32_t>(f);
    SetEpNumber(1);
    return kGalFailed;
}

short Palce22v10::Program(unsigned char* map)
{
    ClearErrorInfo();
    const uint32_t flags = Cfg() != nullptr ? Cfg()->SelectedOptions : 0;
    short r = (flags & 1) != 0 ? ProgData(map) : kGalOk;
    if (r >= 0 && (flags & 2) != 0)
        r = ProgSecurity();
    return r;
}
