#include "Palce24v10.h"

#include <algorithm>
#include <cstring>

#include "BasicIo.h"
#include "GalBC.h"
#include "Hdw.h"
#include "HdwTiming.h"

namespace {
constexpr uint32_t kGndMask = 0x80;
constexpr uint32_t kVccMask = 0x20000;
constexpr uint32_t kVppMask = 0x8000;
constexpr uint32_t kIdMask = 0x18000; // Vpp on the identification pin as well
constexpr uint16_t kWordMask = 0x3FF;
constexpr short kLastReadRow = 49; // read, but its data is not used
constexpr short kLastUsedRow = 48;
constexpr short kFirstMacroRow = 60;
constexpr uint32_t kProgramUs = 50000;
constexpr uint32_t kEraseUs = 100000;
constexpr unsigned long kSettleMs = 20;
constexpr unsigned long kVerifySettleMs = 500;
} // namespace

Palce24v10::Palce24v10(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : Palce20v8(hdw, devicePara, ui)
{
    EditVpp = -1.0f;
    EditVcc = -1.0f;
}

// ---- supplies and edit mode ------------------------------------------------------------

void Palce24v10::SetVccVppValueForEnterEditMode(float vcc, float vpp)
{
    EditVcc = vcc;
    EditVpp = vpp;
}

float Palce24v10::Volts(float PALCE_CFG_STRUCT::*field) const { return Cfg() != nullptr ? Cfg()->*field : 0.0f; }

void Palce24v10::EditModeFromRecord()
{
    SetVccVppValueForEnterEditMode(Volts(&PALCE_CFG_STRUCT::Voltage0), Volts(&PALCE_CFG_STRUCT::Voltage2));
}

short Palce24v10::ReadAt(float PALCE_CFG_STRUCT::*vcc)
{
    return ReadRows(Volts(vcc), Volts(&PALCE_CFG_STRUCT::Voltage2));
}

void Palce24v10::SetVccPinLow() { pHdw->ResetLvcc(); }
void Palce24v10::SetVccPinHighZ() { pHdw->SetLvcc(); }

void Palce24v10::EnableVcc(float v)
{
    pHdw->SetVcp1(v);
    WaitMs(kSettleMs);
    pHdw->ConfigVcp1DriverReg(kVccMask);
    SetVccPinHighZ();
    pHdw->SetVcp1_OE();
    EditVcc = -1.0f;
}

void Palce24v10::EnableVpp(float v)
{
    pHdw->SetVcp2(v);
    WaitMs(kSettleMs);
    pHdw->ConfigVcp2DriverReg(kVppMask);
    Disable();
    pHdw->SetVppl();
    Delay0();
    pHdw->SetVcp2_OE();
    Enable();
    EditVpp = -1.0f;
}

void Palce24v10::DisableVpp()
{
    pHdw->ResetVcp2_OE();
    pHdw->SetVcp2(5.0f);
    Delay0();
    pHdw->ResetVppl();
}

void Palce24v10::DisableVcc()
{
    pHdw->ResetVcp1_OE();
    SetVccPinLow();
    pHdw->SetVcp1(5.0f);
}

int Palce24v10::EnterEditMode()
{
    if (EditVcc == -1.0f || EditVpp == -1.0f)
        return 0;
    pHdw->LedBusyOn();
    pHdw->ResetSdin();
    pHdw->ResetClk();
    SelectMode(kIdle);
    pHdw->ResetVppl();
    pHdw->ConfigGndDriverReg(kGndMask);
    pHdw->SetGnd_OE();
    EnableVcc(EditVcc);
    EnableVpp(EditVpp);
    return 1;
}

void Palce24v10::LeaveEditMode()
{
    DisableVpp();
    pHdw->ResetSdin();
    pHdw->ResetClk();
    SelectMode(kIdle);
    DisableVcc();
    WaitMs(kSettleMs);
    pHdw->ResetGnd_OE();
    pHdw->LedReadyOn();
}

// ---- registers -------------------------------------------------------------------------

void Palce24v10::LoadRowRegister(uint8_t row)
{
    SelectMode(kLoadRow);
    Delay0();
    for (int b = 5; b >= 0; --b) {
        ((row >> b) & 1) != 0 ? pHdw->SetSdin() : pHdw->ResetSdin();
        Delay0();
        pHdw->SetClk();
        Delay0();
        pHdw->ResetClk();
        Delay0();
    }
    pHdw->ResetSdin();
    Delay0();
    SelectMode(kIdle);
}

void Palce24v10::LoadColumnRegister()
{
    SelectMode(kLoadColumn);
    for (uint8_t bit : Columns) {
        bit != 0 ? pHdw->SetSdin() : pHdw->ResetSdin();
        Delay0();
        pHdw->SetClk();
        Delay0();
        pHdw->ResetClk();
        Delay0();
    }
    pHdw->ResetSdin();
    Delay0();
    SelectMode(kIdle);
}

void Palce24v10::InitColumnData(short kind)
{
    if (kind == 2) {
        Columns.fill(1);
        return;
    }
    if (kind == 1 || kind == 3)
        Columns.fill(0);
    if (kind == 3)
        for (std::size_t k = 7; k < Columns.size(); k += 8)
            Columns[k] = 1;
}

// ---- identification and reading ----------------------------------------------------------

uint16_t Palce24v10::ReadId()
{
    EditModeFromRecord();
    EnterEditMode();
    InitColumnData(1);
    LoadColumnRegister();
    pHdw->SetSdin();
    pHdw->ConfigVcp2DriverReg(kIdMask);
    Delay0();
    SelectMode(kReadMode);
    Delay0();
    Id24 = static_cast<uint16_t>(pHdw->ReadEpromData() & kWordMask);
    Delay0();
    pHdw->ConfigVcp2DriverReg(kVppMask);
    pHdw->ResetSdin();
    LeaveEditMode();
    return Id24 == kIdentification ? Id24 : kRefused;
}

short Palce24v10::NextRow(short row, short last)
{
    if (row == 63)
        return -1;
    return row == last ? kFirstMacroRow : static_cast<short>(row + 1);
}

short Palce24v10::ReadRows()
{
    EnterEditMode();
    for (short r = 0; r >= 0; r = NextRow(r, kLastReadRow)) {
        ShowAdr(0, static_cast<unsigned long>(r), 0);
        LoadRowRegister(static_cast<uint8_t>(r));
        InitColumnData(r < kFirstMacroRow ? 3 : 1);
        LoadColumnRegister();
        Delay0();
        SelectMode(kReadMode);
        Delay0();
        for (uint16_t& word : Words[static_cast<std::size_t>(r)]) {
            Delay0();
            word = static_cast<uint16_t>(pHdw->ReadEpromData() & kWordMask);
            Delay0();
            pHdw->SetClk();
            Delay0();
            pHdw->ResetClk();
            Delay0();
        }
    }
    LeaveEditMode();
    return 0;
}

short Palce24v10::ReadRows(float vcc, float vpp)
{
    SetVccVppValueForEnterEditMode(vcc, vpp);
    return ReadRows();
}

short Palce24v10::BlankCheckRows()
{
    for (short r = 0; r >= 0; r = NextRow(r, kLastUsedRow)) {
        const auto& words = Words[static_cast<std::size_t>(r)];
        const std::size_t reads = r < kFirstMacroRow ? words.size() : 1;
        if (std::any_of(words.begin(), words.begin() + static_cast<long>(reads),
                        [](uint16_t w) { return w != kWordMask; })) {
            ShowAdr(0, static_cast<unsigned long>(r), 0);
            SetEpNumber(1);
            return kGalFailed;
        }
    }
    return -2;
}

// ---- the fuse map ------------------------------------------------------------------------

int Palce24v10::BuildColumns(short row, short& first, short& column)
{
    const auto& words = Words[static_cast<std::size_t>(row)];
    if (row < kFirstMacroRow) {
        for (int b = 9; b >= 0; --b)
            for (int j = 0; j < 8; ++j)
                Columns[static_cast<std::size_t>(8 * (9 - b) + j)] =
                    static_cast<uint8_t>((words[static_cast<std::size_t>(j)] >> b) & 1);
        column = row < kRows ? 1 : 0;
        first = row < kRows ? row : static_cast<short>(kUesFuse);
        return 80;
    }
    for (int b = 9; b >= 0; --b)
        Columns[static_cast<std::size_t>(9 - b)] = static_cast<uint8_t>((words[0] >> b) & 1);
    column = 0;
    const uint16_t firsts[4] = {kMacroFuse, kMacroFuse + 10, kMacroFuse + 20, kMacroFuse + 21};
    first = static_cast<short>(firsts[row - kFirstMacroRow]);
    return row < 62 ? 10 : 1;
}

Palce16v8::RowWalk Palce24v10::RowWalk24()
{
    return {[](short r) { return NextRow(r, kLastUsedRow); },
            [this](short r, short& first, short& column) { return BuildColumns(r, first, column); }, Columns.data()};
}

void Palce24v10::SetJedec(unsigned char* map) { WriteRowsToMap(map, RowWalk24()); }

short Palce24v10::VerifyJedec(unsigned char* map) { return CompareRowsWithMap(map, RowWalk24()); }

void Palce24v10::GetJedec(short row, unsigned char* map)
{
    BindMap(map);
    JedLineSize();
    auto fuse = [](int f) -> uint8_t {
        const unsigned char* p = JD_GetFuse(static_cast<short>(f), 0, 1);
        return p != nullptr ? p[0] : 1;
    };
    if (row >= 0 && row < kRows) {
        for (int k = 0; k < 80; ++k)
            Columns[static_cast<std::size_t>(k)] = fuse(row + kRows * (79 - k));
    } else if (row == kLastUsedRow) {
        for (int k = 0; k < 80; ++k)
            Columns[static_cast<std::size_t>(k)] = fuse(kUesFuse + 79 - k);
    } else if (row == 60 || row == 61) {
        Columns.fill(0);
        const int first = row == 60 ? kMacroFuse : kMacroFuse + 10;
        for (int n = 0; n < 10; ++n)
            Columns[static_cast<std::size_t>(72 - 8 * n)] = fuse(first + n);
    } else if (row == 62 || row == 63) {
        Columns.fill(0);
        Columns[72] = fuse(row == 62 ? kMacroFuse + 20 : kMacroFuse + 21);
    }
    JD_io_reset();
}

void Palce24v10::ConfigJedIo(unsigned char* map)
{
    BindMap(map);
    JedLineSize();
}

void Palce24v10::SetJedec(short row)
{
    if (row == kLastUsedRow)
        JD_SetFuse(static_cast<short>(kUesFuse), 0, 80, reinterpret_cast<const char*>(Columns.data()));
}

void Palce24v10::GetJedec(short row)
{
    if (row != kLastUsedRow)
        return;
    if (const unsigned char* fuses = JD_GetFuse(static_cast<short>(kUesFuse), 0, 80))
        std::copy_n(fuses, Columns.size(), Columns.begin());
}

// ---- programming -------------------------------------------------------------------------

short Palce24v10::ProgDataKrnl(unsigned char* map)
{
    EditModeFromRecord();
    EnterEditMode();
    pHdw->SetPgmImpHIGH_Activ();
    pHdw->SelectPgmImpPin(1);
    for (short r = 0; r >= 0; r = NextRow(r, kLastUsedRow)) {
        ShowAdr(0, static_cast<unsigned long>(r), 0);
        Delay0();
        LoadRowRegister(static_cast<uint8_t>(r));
        Delay0();
        GetJedec(r, map);
        if (JD_io_fault()) {
            LeaveEditMode();
            return FailMap();
        }
        LoadColumnRegister();
        Delay0();
        SelectMode(kProgram);
        Delay0();
        if (!PulseOrLeave(kProgramUs))
            return kGalFailed;
        Delay0();
    }
    return kGalOk;
}

short Palce24v10::BulkErase()
{
    EditModeFromRecord();
    EnterEditMode();
    pHdw->SetPgmImpHIGH_Activ();
    pHdw->SelectPgmImpPin(1);
    Delay0();
    SelectMode(kIdle);
    Delay0();
    if (!PulseOrLeave(kEraseUs))
        return kGalFailed;
    pHdw->SelectPgmImpPin(0);
    LeaveEditMode();
    return kGalOk;
}

short Palce24v10::ProgData(unsigned char* map)
{
    if (ReadId() == kRefused)
        return Fail(static_cast<short>(galmsg::kPesRejected));
    SetActionText(palcemsg::kBlankTest);
    ReadAt(&PALCE_CFG_STRUCT::Voltage0);
    if (BlankCheckRows() != -2)
        return Fail(102);
    SetActionText(palcemsg::kProgramming);
    // Their results are left to the verification, a cancel is not.
    BulkErase();
    if (Cancelled())
        return kGalFailed;
    ProgDataKrnl(map);
    LeaveEditMode();
    if (Cancelled())
        return kGalFailed;
    SetActionText(palcemsg::kVerifyLow);
    WaitMs(kVerifySettleMs);
    if (ReadId() == kRefused)
        return Fail(static_cast<short>(galmsg::kPesRejected));
    ReadAt(&PALCE_CFG_STRUCT::Voltage1);
    if (VerifyJedec(map) != 0)
        return Fail(0);
    SetActionText(palcemsg::kVerifyHigh);
    WaitMs(kVerifySettleMs);
    ReadAt(&PALCE_CFG_STRUCT::PalceLevel);
    LeaveEditMode();
    return VerifyJedec(map);
}

short Palce24v10::ProgSecurity()
{
    SetActionText(palcemsg::kSecurity);
    if (ReadId() == kRefused)
        return Fail(static_cast<short>(galmsg::kPesRejected));
    EditModeFromRecord();
    EnterEditMode();
    pHdw->SetPgmImpHIGH_Activ();
    pHdw->SelectPgmImpPin(1);
    Delay0();
    LoadRowRegister(kSecurityRow);
    Delay0();
    InitColumnData(1);
    LoadColumnRegister();
    Delay0();
    SelectMode(kProgram);
    Delay0();
    if (!PulseOrLeave(kProgramUs))
        return kGalFailed;
    LeaveEditMode();
    SetEpNumber(0);
    return kGalOk;
}

short Palce24v10::Fail(short code)
{
    if (code == 101) {
        ErrorInfo.ErrCode = 1;
        ErrorInfo.ErrAddr = static_cast<uint32_t>(GetNotEmptyFuse());
    }
    return PalceFailure(*this, code);
}

// ---- actions -----------------------------------------------------------------------------

short Palce24v10::Read(unsigned char* map)
{
    ClearErrorInfo();
    if (ReadId() == kRefused)
        return Fail(static_cast<short>(galmsg::kPesRejected));
    ReadAt(&PALCE_CFG_STRUCT::Voltage0);
    SetJedec(map);
    if (JD_io_fault())
        return FailMap();
    SetEpNumber(0);
    return kGalOk;
}

short Palce24v10::Verify(unsigned char* map)
{
    ClearErrorInfo();
    if (ReadId() == kRefused)
        return Fail(static_cast<short>(galmsg::kPesRejected));
    ReadAt(&PALCE_CFG_STRUCT::Voltage0);
    if (VerifyJedec(map) == 0)
        return kGalOk;
    ErrorInfo.ErrCode = 1;
    ErrorInfo.ErrAddr = static_cast<uint32_t>(GetWrongFuseNum(map) & 0xFFFF);
    return Fail(100);
}

short Palce24v10::BlankCheck()
{
    ClearErrorInfo();
    if (ReadId() == kRefused)
        return Fail(static_cast<short>(galmsg::kPesRejected));
    ReadAt(&PALCE_CFG_STRUCT::Voltage0);
    if (BlankCheckRows() == -2) {
        SetEpNumber(0);
        return 1;
    }
    return Fail(101);
}

short Palce24v10::Erase()
{
    ClearErrorInfo();
    if (ReadId() == kRefused)
        return Fail(static_cast<short>(galmsg::kPesRejected));
    if (BulkErase() != kGalOk)
        return kGalFailed;
    ReadAt(&PALCE_CFG_STRUCT::Voltage0);
    if (BlankCheckRows() == -2) {
        SetEpNumber(0);
        return kGalOk;
    }
    return kGalFailed;
}
