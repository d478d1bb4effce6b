#include "Gal22v10.h"

#include <cstring>

#include "Hdw.h"
#include "HdwTiming.h"

namespace {
constexpr uint16_t kHighestRow = 45;
constexpr int kRowBits = 132;
constexpr int kArchBits = 20;
} // namespace

Gal22v10::Gal22v10(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : GalBC(hdw, devicePara, ui)
{
    if (ui != nullptr && ui->ActiveRange < kBufferRangeCount) {
        ui->Range[ui->ActiveRange].ViewDevEnd = kHighestRow;
        ui->Range[ui->ActiveRange].DevEnd = kHighestRow;
    }
    if (hdw != nullptr && devicePara != nullptr) {
        VariantCode = 0;
        ArchMode = 0;
    }
}

int Gal22v10::Config()
{
    SetAlgoParam();
    return 1;
}

void Gal22v10::FloatUp() { pHdw->ResetEnOpUp(); }
void Gal22v10::LowerUp() { pHdw->SetEnOpUp(); }
void Gal22v10::MikroStepping(float v) { MikroSteppingVcp2(v); }

void Gal22v10::SetRAG(short row)
{
    for (int b = 0; b < 6; ++b) {
        ((row >> b) & 1) != 0 ? pHdw->SetSdin() : pHdw->ResetSdin();
        pHdw->SetSclk();
        WaitS();
        pHdw->ResetSclk();
    }
}

void Gal22v10::EnterEditMode(float v)
{
    SerialEditEntry(v, BaseVoltage, static_cast<unsigned long>(SettleTime > 0 ? SettleTime / 1000 : 0));
}

void Gal22v10::ExitEditMode() { SerialEditExit(BaseVoltage); }

short Gal22v10::ReadPES()
{
    SetRAG(kPesRow);
    LoadPulse(PesReadPulse);
    if (!PulseAndAwait()) {
        ExitEditMode();
        return kGalFailed;
    }
    WaitS();
    pHdw->SetReadbackChannel(10);
    for (int i = 0; i < kRowBits; ++i) {
        pHdw->SetSclk();
        WaitS();
        PesBits[static_cast<size_t>(i)] = BusyBit();
        pHdw->ResetSclk();
        WaitS();
    }
    return kGalOk;
}

short Gal22v10::AnalyzePes()
{
    SetPesParam();
    const short r = CheckManId();
    if (r != 0)
        return r;
    if (Pes[2] == 72)
        VariantCode = 1;
    else if (Pes[2] == 73)
        VariantCode = 2;
    else
        return kGalWrongType;
    return SetAlgoData();
}

short Gal22v10::SetAlgoData()
{
    ReadVolts = 12.0f;
    EraseTime = 100000;
    ReadPulse = 10;
    switch (Pes[1]) {
    case 0:
        VppVolts = 16.5f;
        ProgPulse = 10000;
        return kGalOk;
    case 1:
        VppVolts = 15.75f;
        ProgPulse = 80000;
        return kGalOk;
    case 2:
        VppVolts = 14.5f;
        ProgPulse = 40000;
        return kGalOk;
    case 3:
        VppVolts = 14.0f;
        ProgPulse = 80000;
        return kGalOk;
    case 5:
        return SetAlgo5Data();
    default:
        return kGalUnknownAlgo;
    }
}

void Gal22v10::ConfigJedIo(unsigned char* map)
{
    BindMap(map);
    JD_set_linesize(44);
}

// ---- row conversion -------------------------------------------------------

void Gal22v10::SetJedec(short row)
{
    if (ArchMode != 0) {
        for (int j = 0; j < kArchBits / 2; ++j) {
            JD_SetFuse(static_cast<short>(kArchFuse + 1 + 2 * j), 0, 1,
                       reinterpret_cast<const char*>(&ArchBits[2 * j]));
            JD_SetFuse(static_cast<short>(kArchFuse + 2 * j), 0, 1,
                       reinterpret_cast<const char*>(&ArchBits[2 * j + 1]));
        }
    } else if (row >= 0 && row < kUesRow) {
        JD_SetFuse(row, 1, kRowBits, reinterpret_cast<const char*>(RowBitsBuf.data()));
    } else if (row == kUesRow) {
        std::array<char, 64> ues{};
        for (int m = 0; m < 64; ++m)
            ues[static_cast<size_t>(m)] = static_cast<char>(RowBitsBuf[static_cast<size_t>(UesReversed ? 131 - m : m)]);
        JD_SetFuse(static_cast<short>(kUesFuse), 0, 64, ues.data());
    }
}

void Gal22v10::GetJedec(short row)
{
    if (ArchMode != 0) {
        for (int j = 0; j < kArchBits / 2; ++j) {
            if (const unsigned char* f = JD_GetFuse(static_cast<short>(kArchFuse + 1 + 2 * j), 0, 1))
                ArchBits[static_cast<size_t>(2 * j)] = f[0];
            if (const unsigned char* f = JD_GetFuse(static_cast<short>(kArchFuse + 2 * j), 0, 1))
                ArchBits[static_cast<size_t>(2 * j + 1)] = f[0];
        }
    } else if (row >= 0 && row < kUesRow) {
        if (const unsigned char* line = JD_GetFuse(row, 1, kRowBits))
            std::memcpy(RowBitsBuf.data(), line, kRowBits);
    } else if (row == kUesRow) {
        if (UesReversed)
            RowBitsBuf.fill(1);
        if (const unsigned char* line = JD_GetFuse(static_cast<short>(kUesFuse), 0, 64)) {
            for (int m = 0; m < 64; ++m)
                RowBitsBuf[static_cast<size_t>(UesReversed ? 131 - m : m)] = line[m];
        }
    }
}

short Gal22v10::VerifyJedec(short row)
{
    if (ArchMode != 0) {
        for (int j = 0; j < kArchBits / 2; ++j) {
            if (VerifyFuse(kArchFuse + 1 + 2 * j, ArchBits[static_cast<size_t>(2 * j)]) != 0 ||
                VerifyFuse(kArchFuse + 2 * j, ArchBits[static_cast<size_t>(2 * j + 1)]) != 0)
                return -1;
        }
        return 0;
    }
    if (row >= 0 && row < kUesRow) {
        for (int p = 0; p < kRowBits; ++p)
            if (VerifyFuse(row + 44 * p, RowBitsBuf[static_cast<size_t>(p)]) != 0)
                return -1;
    } else if (row == kUesRow) {
        for (int m = 0; m < 64; ++m)
            if (VerifyFuse(kUesFuse + m, RowBitsBuf[static_cast<size_t>(UesReversed ? 131 - m : m)]) != 0)
                return -1;
    }
    return 0;
}

void Gal22v10::ScanJed()
{
    // The extra row of a type-73 device: each bit is set when any fuse of its product term is
    // (the row starts cleared, not from the transfers before it).
    RowBitsBuf.fill(0);
    for (int i = 0; i < kRowBits; ++i) {
        if (const unsigned char* term = JD_GetFuse(static_cast<short>(44 * i), 0, 44))
            for (int k = 0; k < 44; ++k)
                RowBitsBuf[static_cast<size_t>(i)] |= term[k];
    }
}

// ---- actions --------------------------------------------------------------

short Gal22v10::PassFailed(short number)
{
    ExitEditMode();
    JD_io_reset();
    ArchMode = 0;
    SetEpNumber(static_cast<unsigned short>(number));
    return kGalFailed;
}

short Gal22v10::BulkEraseProg()
{
    EnterEditMode(EditVcc());
    ReadPES();
    const short r = AnalyzePes();
    if (r != 0) {
        ExitEditMode();
        SetEpNumber(0);
        Fail(static_cast<short>(galmsg::kPesRejected));
        return r;
    }
    WaitS();
    MikroStepping(VppVolts);
    WaitS();
    pHdw->SetP_V();
    pHdw->SetPessave();
    pHdw->SetAndBe();
    pHdw->SetArch();
    pHdw->SetBe();
    pHdw->SetClr();
    WaitS();
    LoadPulse(EraseTime);
    if (!PulseAndAwait()) {
        ExitEditMode();
        SetEpNumber(0);
        return kGalFailed;
    }
    WaitS();
    pHdw->ResetP_V();
    pHdw->ResetPessave();
    pHdw->ResetAndBe();
    pHdw->ResetArch();
    pHdw->ResetBe();
    pHdw->ResetClr();
    return kGalOk;
}

short Gal22v10::BulkErase()
{
    const short r = BulkEraseProg();
    ExitEditMode();
    SetEpNumber(0);
    return r;
}

void Gal22v10::ResetSecurity() { EditPinCycle(BaseVoltage, VppVolts); }

short Gal22v10::ReadAndVerify(short mode, unsigned char* map)
{
    ArchMode = 0;
    EnterEditMode(ReadVcc());
    ReadPES();
    const short pes = AnalyzePes();
    if (pes != 0) {
        ExitEditMode();
        Fail(static_cast<short>(galmsg::kPesRejected));
        SetEpNumber(1);
        return pes;
    }
    ConfigJedIo(map);
    MikroStepping(ReadVolts);
    WaitS();
    LoadPulse(static_cast<uint32_t>(ReadPulse));
    pHdw->SelectPgmImpPin(1);
    short result = kGalOk;
    for (short row = 0;; ++row) {
        ShowAdr(0, static_cast<unsigned long>(row), 0);
        WaitS();
        SetRAG(row);
        WaitS();
        if (!PulseAndAwait())
            return PassFailed(1);
        pHdw->SetReadbackChannel(10);
        const int n = ArchMode != 0 ? kArchBits : kRowBits;
        uint8_t* bits = ArchMode != 0 ? ArchBits.data() : RowBitsBuf.data();
        for (int i = 0; i < n; ++i) {
            pHdw->SetSclk();
            WaitS();
            const uint8_t b = BusyBit();
            bits[i] = b;
            if (mode == kBlank && b == 0)
                result = kGalFailed;
            pHdw->ResetSclk();
        }
        if (result != kGalOk)
            break;
        if (mode == kRead) {
            SetJedec(row);
        } else if (mode == kVerify && VerifyJedec(row) != 0) {
            if (JD_io_fault())
                FailMap();
            return PassFailed(1);
        }
        if (JD_io_fault()) {
            FailMap();
            return PassFailed(1);
        }
        if (ArchMode != 0) {
            pHdw->ResetArch();
            break;
        }
        if (row == kUesRow) {
            ArchMode = 1;
            pHdw->SetArch();
        }
    }
    ArchMode = 0;
    JD_io_reset();
    ExitEditMode();
    SetEpNumber(0);
    return result;
}

short Gal22v10::ProgramRow(short row)
{
    ShowAdr(0, static_cast<unsigned long>(row), 0);
    if (row != kArchRowNumber || ArchMode != 0)
        GetJedec(row);
    if (JD_io_fault()) {
        FailMap();
        return PassFailed(1);
    }
    const int n = ArchMode != 0 ? kArchBits : kRowBits;
    const uint8_t* bits = ArchMode != 0 ? ArchBits.data() : RowBitsBuf.data();
    for (int i = 0; i < n; ++i) {
        bits[i] != 0 ? pHdw->SetSdin() : pHdw->ResetSdin();
        WaitS();
        pHdw->SetSclk();
        WaitS();
        pHdw->ResetSclk();
        WaitS();
    }
    if (ArchMode == 0)
        SetRAG(row);
    pHdw->ResetSdin();
    pHdw->SetP_V();
    WaitS();
    if (!PulseAndAwait())
        return PassFailed(1);
    WaitS();
    pHdw->ResetP_V();
    return kGalOk;
}

short Gal22v10::ProgramData(unsigned char* map)
{
    ArchMode = 0;
    ConfigJedIo(map);
    const short r = BulkEraseProg();
    if (r != 0) {
        JD_io_reset();
        SetEpNumber(1);
        if (RecordEraseFailure)
            Fail(static_cast<short>(galmsg::kPesRejected));
        return r;
    }
    ResetSecurity();
    WaitS();
    LoadPulse(AtfModeFlag22 != 0 ? SecondPulse : ProgPulse);
    for (short row = 0; row <= kUesRow; ++row) {
        const short rr = ProgramRow(row);
        if (rr != 0)
            return rr;
    }
    ArchMode = 1;
    pHdw->SetArch();
    if (const short rr = ProgramRow(kArchRowNumber); rr != 0)
        return rr;
    ArchMode = 0;
    pHdw->ResetArch();
    if (VariantCode == 2) {
        ScanJed();
        if (const short rr = ProgramRow(kArchRowNumber); rr != 0)
            return rr;
    }
    ExitEditMode();
    if (AtfModeFlag22 != 0) {
        // The zero passes end with the accessor closed: their map is freed after them.
        JD_io_reset();
        return kGalOk;
    }
    JD_io_reset();
    SetActionText(galmsg::kVerifyAfterProgram);
    return ReadAndVerify(kVerify, map);
}

short Gal22v10::ProgramSecurity()
{
    SetActionText(galmsg::kProgramSecurity);
    EnterEditMode(EditVcc());
    ReadPES();
    const short r = AnalyzePes();
    if (r != 0) {
        ExitEditMode();
        SetEpNumber(0);
        // A rejected device is recorded here as in every other action.
        Fail(static_cast<short>(galmsg::kPesRejected));
        return r;
    }
    WaitS();
    LoadPulse(ProgPulse);
    MikroStepping(VppVolts);
    WaitS();
    SetRAG(kSecurityRow);
    WaitS();
    pHdw->ResetSdin();
    pHdw->SetP_V();
    WaitS();
    if (!PulseAndAwait()) {
        ExitEditMode();
        SetEpNumber(0);
        return kGalFailed;
    }
    WaitS();
    pHdw->ResetP_V();
    WaitS();
    ExitEditMode();
    SetEpNumber(0);
    return kGalOk;
}
