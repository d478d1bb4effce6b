#include "Palce16v8.h"

#include <cstring>

#include "GalBC.h"
#include "Hdw.h"
#include "HdwTiming.h"

namespace {
constexpr uint32_t kGndMask = 0x800;
constexpr uint16_t kHighestRow = 63;
constexpr short kFirstByteRow = 60; // rows 60-63 hold 8 or 1 fuses
constexpr uint32_t kProgramUs = 50000;
constexpr uint32_t kEraseUs = 100000;
constexpr unsigned long kBulkProgramMs = 250;
constexpr unsigned long kSettleMs = 20;
constexpr unsigned long kVerifySettleMs = 500;
} // namespace

Palce16v8::Palce16v8(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : AlgoBasePld(hdw, devicePara, ui), Geo(kPalce16v8Geometry)
{
    if (ui != nullptr && ui->ActiveRange < kBufferRangeCount) {
        ui->Range[ui->ActiveRange].ViewDevEnd = kHighestRow;
        ui->Range[ui->ActiveRange].DevEnd = kHighestRow;
    }
    if (hdw != nullptr && devicePara != nullptr) {
        Id = 0;
        ProgVpp = 0;
        FirstSpecial = 34;
    }
}

Palce20v8::Palce20v8(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : Palce16v8(hdw, devicePara, ui)
{
    Geo = kPalce20v8Geometry;
    Pins = kPalce20v8Supplies;
    if (hdw != nullptr && devicePara != nullptr)
        FirstSpecial = 42;
}

// ---- lines, registers, supplies ------------------------------------------------

void Palce16v8::SelectMode(short mode)
{
    (mode & 1) != 0 ? pHdw->SetMode4() : pHdw->ResetMode4();
    (mode & 2) != 0 ? pHdw->SetMode5() : pHdw->ResetMode5();
    (mode & 4) != 0 ? pHdw->SetMode6() : pHdw->ResetMode6();
    (mode & 8) != 0 ? pHdw->SetMode7() : pHdw->ResetMode7();
}

void Palce16v8::ResetColumnData() { Column.fill(0); }

void Palce16v8::LoadRowRegister(uint8_t row)
{
    for (int b = 5; b >= 0; --b) {
        ((row >> b) & 1) != 0 ? pHdw->SetSdin() : pHdw->ResetSdin();
        Delay0();
        pHdw->SetClk();
        Delay0();
        pHdw->ResetClk();
        Delay0();
    }
    pHdw->ResetSdin();
}

void Palce16v8::LoadColumnRegister()
{
    for (uint8_t bit : Column) {
        bit != 0 ? pHdw->SetSdin() : pHdw->ResetSdin();
        Delay0();
        pHdw->SetClk();
        Delay0();
        pHdw->ResetClk();
        Delay0();
    }
    pHdw->ResetSdin();
}

// The supplies: Vcc and Vpp on VCP2 and VCP1 (PALCE16V8) or VCP1 and VCP2 (PALCE20V8).
void Palce16v8::SetSupply(bool vcp1, float v) { vcp1 ? pHdw->SetVcp1(v) : pHdw->SetVcp2(v); }

void Palce16v8::SupplyOn(bool vcp1, float v, uint32_t mask)
{
    SetSupply(vcp1, v);
    WaitMs(kSettleMs);
    vcp1 ? pHdw->ConfigVcp1DriverReg(mask) : pHdw->ConfigVcp2DriverReg(mask);
}

void Palce16v8::SupplyOe(bool vcp1, bool on)
{
    if (vcp1)
        on ? pHdw->SetVcp1_OE() : pHdw->ResetVcp1_OE();
    else
        on ? pHdw->SetVcp2_OE() : pHdw->ResetVcp2_OE();
}

void Palce16v8::EnableVcc(float v)
{
    SupplyOn(Pins.VccOnVcp1, v, Pins.VccMask);
    SupplyOe(Pins.VccOnVcp1, true);
}

void Palce16v8::EnableVpp(float v)
{
    SupplyOn(!Pins.VccOnVcp1, v, Pins.VppMask);
    pHdw->SetVppl();
    Delay0();
    SupplyOe(!Pins.VccOnVcp1, true);
}

void Palce16v8::DisableVpp()
{
    SupplyOe(!Pins.VccOnVcp1, false);
    SetSupply(!Pins.VccOnVcp1, 5.0f);
    Delay0();
    pHdw->ResetVppl();
}

void Palce16v8::DisableVcc()
{
    SupplyOe(Pins.VccOnVcp1, false);
    SetSupply(Pins.VccOnVcp1, 5.0f);
    pHdw->LedReadyOn();
}

void Palce16v8::SetVcc(float v) { SetSupply(Pins.VccOnVcp1, v); }

void Palce16v8::ChangeVppValue()
{
    SetSupply(!Pins.VccOnVcp1, ProgVpp);
    WaitMs(kSettleMs);
}

int Palce16v8::EnterEditMode(float vpp)
{
    if (vpp == 0.0f)
        return 0;
    pHdw->LedBusyOn();
    pHdw->ConfigGndDriverReg(kGndMask);
    pHdw->SetGnd_OE();
    pHdw->DisableOut();
    SelectMode(kIdle);
    pHdw->ResetSdin();
    pHdw->ResetClk();
    EnableVcc(Cfg() != nullptr ? Cfg()->Voltage0 : 0.0f);
    Delay0();
    pHdw->EnableOut();
    EnableVpp(vpp);
    Delay0();
    return 1;
}

void Palce16v8::LeaveEditMode()
{
    DisableVpp();
    SelectMode(kIdle);
    pHdw->ResetSdin();
    pHdw->ResetClk();
    DisableVcc();
}

// ---- identification ----------------------------------------------------------------

uint16_t Palce16v8::ReadId()
{
    EnterEditMode(Cfg() != nullptr ? Cfg()->Voltage2 : 0.0f);
    Delay0();
    SelectMode(kLoadRow);
    Delay0();
    LoadRowRegister(kIdRow);
    Delay0();
    SelectMode(kLoadColumn);
    Delay0();
    ResetColumnData();
    LoadColumnRegister();
    Delay0();
    SelectMode(kReadMode);
    Delay0();
    const auto id = static_cast<uint8_t>(pHdw->ReadPceData());
    SelectMode(kIdle);
    if (!VerifyDeviceId(id))
        return kRefused;
    ChangeVppValue();
    return Id;
}

uint16_t Palce20v8::ReadId()
{
    pHdw->LedBusyOn();
    pHdw->ConfigGndDriverReg(kGndMask);
    pHdw->SetGnd_OE();
    pHdw->DisableOut();
    SelectMode(kIdle);
    pHdw->ResetSdin();
    pHdw->ResetClk();
    EnableVcc(Cfg() != nullptr ? Cfg()->Voltage0 : 0.0f);
    // The identification voltage goes to its own pin.
    SupplyOn(false, Cfg() != nullptr ? Cfg()->Voltage2 : 0.0f, 0x4000);
    pHdw->SetVcp2_OE();
    Delay0();
    const auto id = static_cast<uint8_t>(pHdw->ReadPceData());
    DisableVpp();
    DisableVcc();
    if (!VerifyDeviceId(id))
        return kRefused;
    EnterEditMode(ProgVpp);
    return Id;
}

bool Palce16v8::VerifyDeviceId(uint8_t id)
{
    if (id == 0x80)
        ProgVpp = 13.25f;
    else if (id == 0x40 || id == 0xC0 || id == 0xE0)
        ProgVpp = 9.25f;
    else
        return false;
    Id = id;
    return true;
}

bool Palce20v8::VerifyDeviceId(uint8_t id)
{
    if (id == 0x01)
        ProgVpp = 13.25f;
    else if (id == 0x40)
        ProgVpp = 9.25f;
    else
        return false;
    Id = id;
    return true;
}

bool Palce16v8::CheckForEE2Device() { return Id == 0x80; }

// ---- rows and the fuse map -------------------------------------------------------

short Palce16v8::NextReadRow(short row) const
{
    if (row == kHighestRow)
        return -1;
    const short next = static_cast<short>(row + 1);
    return next == FirstSpecial ? kFirstByteRow : next;
}

short Palce16v8::ReadRows()
{
    for (short r = 0; r >= 0; r = NextReadRow(r)) {
        ShowAdr(0, static_cast<unsigned long>(r), 0);
        SelectMode(kLoadRow);
        Delay0();
        LoadRowRegister(static_cast<uint8_t>(r));
        Delay0();
        SelectMode(kLoadColumn);
        Delay0();
        ResetColumnData();
        if (r < FirstSpecial)
            for (std::size_t k = 7; k < Column.size(); k += 8)
                Column[k] = 1;
        LoadColumnRegister();
        Delay0();
        SelectMode(kReadMode);
        Delay0();
        for (std::size_t j = 0; j < 8; ++j) {
            RowData[static_cast<std::size_t>(r)][j] = static_cast<uint8_t>(pHdw->ReadPceData());
            if (r < FirstSpecial) {
                pHdw->SetClk();
                pHdw->ResetClk();
            }
            Delay0();
        }
    }
    return 0;
}

int Palce16v8::BuildColumns(short row, short& first, short& column)
{
    const auto& data = RowData[static_cast<std::size_t>(row)];
    if (row < FirstSpecial) {
        for (int b = 7; b >= 0; --b)
            for (int j = 0; j < 8; ++j)
                Column[static_cast<std::size_t>(8 * (7 - b) + j)] = (data[static_cast<std::size_t>(j)] >> b) & 1;
        column = row < Geo.Inputs ? 1 : 0;
        first = row < Geo.Inputs    ? row
                : row == Geo.Inputs ? static_cast<short>(Geo.UesFuse)
                                    : static_cast<short>(Geo.PtdFuse);
        return 64;
    }
    for (int b = 7; b >= 0; --b)
        Column[static_cast<std::size_t>(7 - b)] = (data[0] >> b) & 1;
    column = 0;
    const uint16_t firsts[4] = {Geo.XorFuse, Geo.Ac1Fuse, Geo.SynFuse, Geo.Ac0Fuse};
    first = static_cast<short>(firsts[row - kFirstByteRow]);
    return row < 62 ? 8 : 1;
}

Palce16v8::RowWalk Palce16v8::ReadRowWalk()
{
    return {[this](short r) { return NextReadRow(r); },
            [this](short r, short& first, short& column) { return BuildColumns(r, first, column); }, Column.data()};
}

void Palce16v8::WriteRowsToMap(unsigned char* map, const RowWalk& walk)
{
    BindMap(map);
    JedLineSize();
    for (short r = 0; r >= 0; r = walk.next(r)) {
        short first = 0, column = 0;
        const int n = walk.build(r, first, column);
        JD_SetFuse(first, column, static_cast<short>(n), reinterpret_cast<const char*>(walk.columns));
    }
    JD_io_reset();
}

short Palce16v8::CompareRowsWithMap(unsigned char* map, const RowWalk& walk)
{
    BindMap(map);
    JedLineSize();
    short result = kGalOk;
    for (short r = 0; r >= 0; r = walk.next(r)) {
        short first = 0, column = 0;
        const int n = walk.build(r, first, column);
        const unsigned char* fuses = JD_GetFuse(first, column, static_cast<short>(n));
        if (fuses == nullptr || std::memcmp(fuses, walk.columns, static_cast<std::size_t>(n)) != 0) {
            ShowAdr(0, static_cast<unsigned long>(r), 0);
            result = kGalFailed;
            break;
        }
    }
    JD_io_reset();
    if (result == kGalOk)
        SetEpNumber(0);
    return result;
}

void Palce16v8::SetJedec(unsigned char* map) { WriteRowsToMap(map, ReadRowWalk()); }

short Palce16v8::VerifyJedec(unsigned char* map) { return CompareRowsWithMap(map, ReadRowWalk()); }

short Palce16v8::BlankCheckRows()
{
    for (short r = 0; r >= 0; r = NextReadRow(r)) {
        const auto& data = RowData[static_cast<std::size_t>(r)];
        const std::size_t reads = r < FirstSpecial ? 8 : 1;
        for (std::size_t j = 0; j < reads; ++j) {
            if (data[j] != 0xFF) {
                ShowAdr(0, static_cast<unsigned long>(r), 0);
                SetEpNumber(1);
                return kGalFailed;
            }
        }
    }
    return -2;
}

void Palce16v8::GetJedec(short row)
{
    auto fuse = [](int f) -> uint8_t {
        const unsigned char* p = JD_GetFuse(static_cast<short>(f), 0, 1);
        return p != nullptr ? p[0] : 1;
    };
    if (row >= 0 && row < Geo.Inputs) {
        for (int k = 0; k < 64; ++k)
            Column[static_cast<std::size_t>(k)] = fuse(row + Geo.Inputs * (63 - k));
    } else if (row == Geo.Inputs || row == Geo.Inputs + 1) {
        const int first = row == Geo.Inputs ? Geo.UesFuse : Geo.PtdFuse;
        for (int k = 0; k < 64; ++k)
            Column[static_cast<std::size_t>(k)] = fuse(first + 63 - k);
    } else if (row == kExtraRow) {
        for (int k = 0; k < 64; ++k) {
            const int term = 63 - k;
            uint8_t t = 0;
            for (int i = 0; i < 32; ++i)
                t |= fuse(32 * term + i);
            Column[static_cast<std::size_t>(k)] = t;
        }
    } else if (row == 60 || row == 61) {
        ResetColumnData();
        const int first = row == 60 ? Geo.XorFuse : Geo.Ac1Fuse;
        for (int n = 0; n < 8; ++n)
            Column[static_cast<std::size_t>(56 - 8 * n)] = fuse(first + n);
    } else if (row == 62 || row == 63) {
        ResetColumnData();
        Column[56] = fuse(row == 62 ? Geo.SynFuse : Geo.Ac0Fuse);
    }
}

void Palce16v8::RowProgControl(short& row)
{
    if (row == 34)
        row = Id == 0xE0 || Id == 0xC0 ? kExtraRow : kFirstByteRow;
    else if (row == kIdRow)
        row = kFirstByteRow;
}

void Palce20v8::RowProgControl(short& row)
{
    if (row == 42)
        row = kFirstByteRow;
}

// ---- actions -----------------------------------------------------------------------

bool Palce16v8::PulseOrLeave(uint32_t us)
{
    LoadPulse(us);
    if (PulseAndAwait())
        return true;
    LeaveEditMode();
    return false;
}

short Palce16v8::ProgDataKrnl(unsigned char* map)
{
    pHdw->SetPgmImpHIGH_Activ();
    pHdw->SelectPgmImpPin(1);
    BindMap(map);
    JedLineSize();
    for (short r = 0; r <= kHighestRow; ++r) {
        RowProgControl(r);
        ShowAdr(0, static_cast<unsigned long>(r), 0);
        SelectMode(kLoadRow);
        LoadRowRegister(static_cast<uint8_t>(r));
        SelectMode(kLoadColumn);
        GetJedec(r);
        if (JD_io_fault()) {
            LeaveEditMode();
            JD_io_reset();
            return FailMap();
        }
        LoadColumnRegister();
        SelectMode(kProgram);
        if (!PulseOrLeave(kProgramUs)) {
            JD_io_reset();
            return kGalFailed;
        }
        Delay0();
    }
    JD_io_reset();
    return kGalOk;
}

short Palce16v8::BulkProg()
{
    pHdw->SetPgmImpHIGH_Activ();
    pHdw->SelectPgmImpPin(1);
    SelectMode(kLoadColumn);
    ResetColumnData();
    LoadColumnRegister();
    SelectMode(kBulkProgram);
    pHdw->SetPgmImpLOW_Activ();
    WaitMs(kBulkProgramMs);
    pHdw->SetPgmImpHIGH_Activ();
    SelectMode(kIdle);
    return kGalOk;
}

short Palce16v8::BulkErase(short mode)
{
    if (mode == 2 && ReadId() == kRefused)
        return Fail(static_cast<short>(galmsg::kPesRejected));
    pHdw->SetPgmImpHIGH_Activ();
    pHdw->SelectPgmImpPin(1);
    SelectMode(kIdle);
    if (!PulseOrLeave(kEraseUs))
        return kGalFailed;
    pHdw->SelectPgmImpPin(0);
    if (mode == 1)
        return kGalOk;
    ReadRows();
    LeaveEditMode();
    if (BlankCheckRows() == -2) {
        SetEpNumber(0);
        return kGalOk;
    }
    SetEpNumber(1);
    return kGalFailed;
}

short Palce16v8::ProgData(unsigned char* map)
{
    if (ReadId() == kRefused)
        return Fail(static_cast<short>(galmsg::kPesRejected));
    SetActionText(palcemsg::kBlankTest);
    ReadRows();
    if (BlankCheckRows() != -2)
        return Fail(102);
    SetActionText(palcemsg::kProgramming);
    if (CheckForEE2Device()) {
        for (int i = 0; i < 4; ++i) {
            BulkProg();
            BulkErase(1);
        }
    } else {
        BulkErase(1);
    }
    ProgDataKrnl(map);
    LeaveEditMode();
    SetActionText(palcemsg::kVerifyLow);
    if (ReadId() == kRefused)
        return Fail(static_cast<short>(galmsg::kPesRejected));
    SetVcc(Cfg() != nullptr ? Cfg()->Voltage1 : 0.0f);
    WaitMs(kVerifySettleMs);
    ReadRows();
    if (VerifyJedec(map) != 0) {
        LeaveEditMode();
        return Fail(0);
    }
    SetVcc(Cfg() != nullptr ? Cfg()->PalceLevel : 0.0f);
    SetActionText(palcemsg::kVerifyHigh);
    WaitMs(kVerifySettleMs);
    ReadRows();
    LeaveEditMode();
    return VerifyJedec(map);
}

short Palce16v8::ProgSecurity()
{
    SetActionText(palcemsg::kSecurity);
    if (ReadId() == kRefused)
        return Fail(static_cast<short>(galmsg::kPesRejected));
    pHdw->SetPgmImpHIGH_Activ();
    pHdw->SelectPgmImpPin(1);
    SelectMode(kLoadRow);
    LoadRowRegister(kSecurityRow);
    SelectMode(kLoadColumn);
    pHdw->ResetSdin();
    for (int i = 0; i < 64; ++i) {
        pHdw->SetClk();
        pHdw->ResetClk();
    }
    SelectMode(kProgram);
    if (!PulseOrLeave(kProgramUs))
        return kGalFailed;
    LeaveEditMode();
    SetEpNumber(0);
    return kGalOk;
}

short PalceFailure(AlgoBasePld& algo, short code)
{
    TAG_ALGO_ERRORINFO& info = *algo.GetErrorInfo();
    switch (code) {
    case 101:
        algo.SetEpNumber(1);
        info.ErrKind = 7;
        return 0;
    case 100:
        info.ErrKind = 6;
        return kGalFailed;
    case 102:
        algo.SetEpNumber(1);
        info.ErrKind = 5;
        info.ErrCode = palcemsg::kNotBlank;
        return kGalFailed;
    default:
        break;
    }
    if (code == static_cast<short>(galmsg::kPesRejected)) {
        info.ErrKind = 5;
        info.ErrCode = galmsg::kPesRejected;
    }
    return kGalFailed;
}

short Palce16v8::Fail(short code)
{
    if (code == 102 || code == static_cast<short>(galmsg::kPesRejected))
        LeaveEditMode();
    return PalceFailure(*this, code);
}

short Palce16v8::Read(unsigned char* map)
{
    ClearErrorInfo();
    if (ReadId() == kRefused)
        return Fail(static_cast<short>(galmsg::kPesRejected));
    ReadRows();
    LeaveEditMode();
    SetJedec(map);
    if (JD_io_fault())
        return FailMap();
    SetEpNumber(0);
    return kGalOk;
}

short Palce16v8::Verify(unsigned char* map)
{
    ClearErrorInfo();
    if (ReadId() == kRefused)
        return Fail(static_cast<short>(galmsg::kPesRejected));
    ReadRows();
    LeaveEditMode();
    if (VerifyJedec(map) == 0)
        return kGalOk;
    ErrorInfo.ErrCode = 1;
    ErrorInfo.ErrAddr = static_cast<uint32_t>(GetWrongFuseNum(map) & 0xFFFF);
    return Fail(100);
}

short Palce16v8::BlankCheck()
{
    ClearErrorInfo();
    if (ReadId() == kRefused)
        return Fail(static_cast<short>(galmsg::kPesRejected));
    ReadRows();
    LeaveEditMode();
    if (BlankCheckRows() == -2) {
        SetEpNumber(0);
        return 1;
    }
    ErrorInfo.ErrCode = 1;
    ErrorInfo.ErrAddr = static_cast<uint32_t>(GetNotEmptyFuse() & 0xFFFF);
    return Fail(101);
}

short Palce16v8::Erase()
{
    ClearErrorInfo();
    return BulkErase(2);
}

short Palce16v8::Program(unsigned char* map)
{
    ClearErrorInfo();
    const uint32_t flags = Cfg() != nullptr ? Cfg()->SelectedOptions : 0;
    short r = (flags & 1) != 0 ? ProgData(map) : kGalOk;
    if (r >= 0 && (flags & 2) != 0)
        r = ProgSecurity();
    return r;
}
