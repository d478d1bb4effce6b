#include "Atf22v10cz.h"

#include <cstring>

#include "GalBC.h"
#include "Hdw.h"
#include "HdwTiming.h"

namespace {
constexpr uint16_t kHighestRow = 45;
constexpr int kRowBits = 132;
constexpr int kArchBits = 20;
constexpr uint32_t kPreProgramUs = 1000;

namespace msg {
constexpr int kSecured = galmsg::kSecured;
constexpr int kNotSecured = 2597;
constexpr int kPowerDownOn = 2598;
constexpr int kPowerDownOff = 2599;
constexpr int kPowerDownNotProgrammed = 2600;
constexpr int kPowerDownNotBlank = 2601;
constexpr int kPowerDownMismatch = 2602;
} // namespace msg

struct SignatureTiming {
    uint32_t ProgramUs, EraseUs;
    bool RefusedWithPowerDown;
};
// clang-format off
constexpr SignatureTiming kTimings[4] = {{5000, 50000, false}, {5000, 50000, true}, {20000, 200000, false},
                                         {20000, 200000, true}};
// clang-format on
} // namespace

Atf22v10cz::Atf22v10cz(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : AlgoBasePld(hdw, devicePara, ui)
{
    if (ui != nullptr && ui->ActiveRange < kBufferRangeCount) {
        ui->Range[ui->ActiveRange].ViewDevEnd = kHighestRow;
        ui->Range[ui->ActiveRange].DevEnd = kHighestRow;
    }
    if (hdw != nullptr && devicePara != nullptr) {
        PesBitOffset = 0;
        ArchFlag = 0;
    }
}

uint32_t Atf22v10cz::FusesNeeded() const
{
    const uint32_t last = FuseCount();
    if (last == kNoUesLastFuse)
        return kNoUesLastFuse + 1u;
    return last == kPowerDownFuse ? kPowerDownFuse + 1u : kPowerDownFuse;
}

int Atf22v10cz::Init() { return AlgoBasePld::Init() != 0 && FuseCount() <= kPowerDownFuse ? 1 : 0; }

void Atf22v10cz::SetAlgoParam()
{
    SigIndex = 4;
    PdState = 1;
    ErasePulse = ProgPulse = PreProgPulse = 0;
    if (const auto* cfg = CfgRecordAs<GalBC_CFG_STRUCT>(pCfgStruct)) {
        StrobePulse = static_cast<uint16_t>(cfg->PldPulseTime & 0xFFFF);
        Vpp = VppCopy = cfg->Voltage2;
        ClockDelayUs = cfg->PldMilliValue;
        VccSettle = static_cast<uint16_t>(cfg->PldParam & 0xFFFF);
        LastFuseNum = static_cast<int16_t>(cfg->LastAddr & 0xFFFF);
    }
    ClockDelay = static_cast<float>(ClockDelayUs) / 1000.0f;
}

int Atf22v10cz::Config()
{
    SetAlgoParam();
    return 1;
}

// ---- lines and edit mode ------------------------------------------------------

void Atf22v10cz::Delay() { WaitMs(static_cast<unsigned long>(ClockDelay > 0 ? ClockDelay : 0)); }

void Atf22v10cz::SetBEEP()
{
    pHdw->SetPessave();
    pHdw->SetAndBe();
    pHdw->SetBe();
    pHdw->SetClr();
}

void Atf22v10cz::ResetBEEP()
{
    pHdw->ResetPessave();
    pHdw->ResetAndBe();
    pHdw->ResetBe();
    pHdw->ResetClr();
}

void Atf22v10cz::SetRAG(short row)
{
    for (int b = 5; b >= 0; --b) {
        ((row >> b) & 1) != 0 ? pHdw->SetSdin() : pHdw->ResetSdin();
        if (b == 0)
            break; // the last bit stays on the data line
        pHdw->SetSclk();
        Delay();
        pHdw->ResetSclk();
    }
    Delay();
}

void Atf22v10cz::EnterEditMode(float vcc, float vpp) { SerialEditEntry(vcc, vpp, VccSettle / 1000u); }

void Atf22v10cz::ExitEditMode() { SerialEditExit(Vpp); }

bool Atf22v10cz::Timed(uint32_t us)
{
    LoadPulse(us);
    return PulseAndAwait();
}

short Atf22v10cz::Fail(short code)
{
    if (code == static_cast<short>(galmsg::kPesRejected)) {
        ErrorInfo.ErrCode = galmsg::kPesRejected;
        ErrorInfo.ErrKind = 5;
    }
    return kGalFailed;
}

// ---- signature ----------------------------------------------------------------

short Atf22v10cz::ReadPES()
{
    SetRAG(kPesRow);
    if (!Timed(StrobePulse)) {
        ExitEditMode();
        return kGalFailed;
    }
    Delay();
    pHdw->SetReadbackChannel(10);
    pHdw->ResetSdin();
    PesBits[0] = BusyBit();
    for (int i = 1; i < kRowBits; ++i) {
        pHdw->SetSclk();
        Delay();
        PesBits[static_cast<size_t>(i)] = BusyBit();
        pHdw->ResetSclk();
        Delay();
    }
    return kGalOk;
}

short Atf22v10cz::AnalyzePes()
{
    for (int k = 0; k < 9; ++k) {
        uint8_t packed = 0;
        for (int n = 0; n < 8; ++n)
            packed =
                static_cast<uint8_t>(packed | ((PesBits[static_cast<size_t>(PesBitOffset + 8 * k + n)] & 1u) << n));
        PesBytes[static_cast<size_t>(8 - k)] = packed;
    }
    return SetAlgoData();
}

short Atf22v10cz::CheckManId()
{
    for (std::size_t i = 0; i < kPossibleMFIDs.size(); ++i)
        if (std::memcmp(PesBytes.data(), kPossibleMFIDs[i], PesBytes.size()) == 0)
            return static_cast<short>(i);
    return 4;
}

short Atf22v10cz::SetAlgoData()
{
    SigIndex = static_cast<uint32_t>(CheckManId());
    if (SigIndex >= 4 || (kTimings[SigIndex].RefusedWithPowerDown && LastFuseNum == kPowerDownFuse))
        return kGalFailed;
    ProgPulse = kTimings[SigIndex].ProgramUs;
    ErasePulse = kTimings[SigIndex].EraseUs;
    PreProgPulse = kPreProgramUs;
    return kGalOk;
}

short Atf22v10cz::EnterChecked(unsigned short failNumber, bool record)
{
    const auto* cfg = CfgRecordAs<GalBC_CFG_STRUCT>(pCfgStruct);
    EnterEditMode(cfg != nullptr ? cfg->Voltage3 : 0.0f, Vpp);
    ReadPES();
    const short r = AnalyzePes();
    if (r != 0) {
        ExitEditMode();
        if (record)
            Fail(static_cast<short>(galmsg::kPesRejected));
        SetEpNumber(failNumber);
    }
    return r;
}

// ---- fuse map -----------------------------------------------------------------

void Atf22v10cz::ConfigJedIo(unsigned char* map)
{
    BindMap(map);
    JD_set_linesize(44);
}

void Atf22v10cz::SetJedec(short row)
{
    if (ArchFlag != 0) {
        for (int m = 0; m < kArchBits / 2; ++m) {
            JD_SetFuse(static_cast<short>(kArchFuse + 2 * m), 0, 1,
                       reinterpret_cast<const char*>(&ArchBuf[static_cast<size_t>(2 * m + 1)]));
            JD_SetFuse(static_cast<short>(kArchFuse + 1 + 2 * m), 0, 1,
                       reinterpret_cast<const char*>(&ArchBuf[static_cast<size_t>(2 * m)]));
        }
    } else if (row >= 0 && row < kUesRow) {
        JD_SetFuse(row, 1, kRowBits, reinterpret_cast<const char*>(RowBuf.data()));
    } else if (row == kUesRow && LastFuseNum != kNoUesLastFuse) {
        for (int m = 0; m < 64; ++m)
            JD_SetFuse(static_cast<short>(kUesFuse + m), 0, 1,
                       reinterpret_cast<const char*>(&RowBuf[static_cast<size_t>(131 - m)]));
    }
}

void Atf22v10cz::GetJedec(short row)
{
    auto fuse = [](int f) -> uint8_t {
        const unsigned char* p = JD_GetFuse(static_cast<short>(f), 0, 1);
        return p != nullptr ? p[0] : 1;
    };
    if (ArchFlag != 0) {
        for (int m = 0; m < kArchBits / 2; ++m) {
            ArchBuf[static_cast<size_t>(2 * m + 1)] = fuse(kArchFuse + 2 * m);
            ArchBuf[static_cast<size_t>(2 * m)] = fuse(kArchFuse + 1 + 2 * m);
        }
    } else if (row >= 0 && row < kUesRow) {
        if (const unsigned char* line = JD_GetFuse(row, 1, kRowBits))
            std::memcpy(RowBuf.data(), line, kRowBits);
    } else if (row == kUesRow) {
        RowBuf.fill(1);
        for (int m = 0; m < 64; ++m)
            RowBuf[static_cast<size_t>(131 - m)] = LastFuseNum == kNoUesLastFuse ? 0 : fuse(kUesFuse + m);
    }
}

short Atf22v10cz::VerifyJedec(short row)
{
    if (ArchFlag != 0) {
        for (int m = 0; m < kArchBits / 2; ++m)
            if (VerifyFuse(kArchFuse + 2 * m, ArchBuf[static_cast<size_t>(2 * m + 1)]) != 0 ||
                VerifyFuse(kArchFuse + 1 + 2 * m, ArchBuf[static_cast<size_t>(2 * m)]) != 0)
                return -1;
    } else if (row >= 0 && row < kUesRow) {
        for (int p = 0; p < kRowBits; ++p)
            if (VerifyFuse(row + 44 * p, RowBuf[static_cast<size_t>(p)]) != 0)
                return -1;
    } else if (row == kUesRow && LastFuseNum != kNoUesLastFuse) {
        for (int m = 0; m < 64; ++m)
            if (VerifyFuse(kUesFuse + m, RowBuf[static_cast<size_t>(131 - m)]) != 0)
                return -1;
    }
    return 0;
}

// ---- reads ----------------------------------------------------------------------

short Atf22v10cz::PassFailed()
{
    ExitEditMode();
    JD_io_reset();
    ArchFlag = 0;
    SetEpNumber(1);
    return kGalFailed;
}

short Atf22v10cz::ReadSecurityBit()
{
    if (const short r = EnterChecked(1, true); r != 0)
        return r;
    Delay();
    LoadPulse(StrobePulse);
    pHdw->SelectPgmImpPin(1);
    pHdw->SetSdin();
    Delay();
    for (int i = 0; i < kRowBits; ++i) {
        Delay();
        pHdw->SetSclk();
        Delay();
        pHdw->ResetSclk();
        Delay();
    }
    SetRAG(kSecurityReadRow);
    Delay();
    if (!PulseAndAwait())
        return PassFailed();
    pHdw->SetReadbackChannel(10);
    pHdw->ResetSdin();
    Delay();
    for (int i = 0; i < kRowBits; ++i) {
        pHdw->SetSclk();
        Delay();
        RowBuf[static_cast<size_t>(i)] = BusyBit();
        Delay();
        pHdw->ResetSclk();
    }
    SecurityFlag = RowBuf[0] == 0 ? 1 : 0;
    ExitEditMode();
    return kGalOk;
}

short Atf22v10cz::ReadPDNative()
{
    if (const short r = EnterChecked(1, true); r != 0)
        return r;
    Delay();
    LoadPulse(StrobePulse);
    pHdw->SelectPgmImpPin(1);
    SetRAG(kPowerDownRow);
    Delay();
    if (!PulseAndAwait()) {
        ExitEditMode();
        SetEpNumber(1);
        return kGalFailed;
    }
    pHdw->SetReadbackChannel(10);
    Delay();
    PdState = BusyBit();
    ExitEditMode();
    return kGalOk;
}

short Atf22v10cz::ProcessPDState(short mode, unsigned char* map)
{
    const bool withFuse = LastFuseNum == kPowerDownFuse;
    const int stateText = PdState == 1 ? msg::kPowerDownOn : msg::kPowerDownOff;
    switch (mode) {
    case GalBC::kRead:
        SetActionText(stateText);
        if (withFuse) {
            ConfigJedIo(map);
            JD_SetFuse(static_cast<short>(kPowerDownFuse), 0, 1, reinterpret_cast<const char*>(&PdState));
            const bool fault = JD_io_fault();
            JD_io_reset();
            if (fault)
                return FailMap();
        }
        return kGalOk;
    case GalBC::kBlank:
        if (PdState == 1)
            return kGalOk;
        SetActionText(msg::kPowerDownNotBlank);
        return kGalFailed;
    default:
        break;
    }
    if (withFuse) {
        ConfigJedIo(map);
        const short r = VerifyFuse(kPowerDownFuse, PdState);
        JD_io_reset();
        if (r != 0) {
            SetActionText(msg::kPowerDownMismatch);
            return kGalFailed;
        }
        return kGalOk;
    }
    if (mode == GalBC::kVerify) {
        SetActionText(stateText);
        return kGalOk;
    }
    // After programming a map without the fuse the bit is programmed (0).
    if (PdState == 0)
        return kGalOk;
    SetActionText(msg::kPowerDownNotProgrammed);
    return kGalFailed;
}

short Atf22v10cz::ReadAndVerify(short mode, unsigned char* map)
{
    ArchFlag = 0;
    if (const short r = EnterChecked(1, true); r != 0)
        return r;
    ConfigJedIo(map);
    Delay();
    LoadPulse(StrobePulse);
    pHdw->SelectPgmImpPin(1);
    short result = kGalOk;
    for (short row = 0; row <= kArchRow; ++row) {
        ShowAdr(0, static_cast<unsigned long>(row), 0);
        Delay();
        SetRAG(row);
        Delay();
        if (!PulseAndAwait())
            return PassFailed();
        pHdw->SetReadbackChannel(10);
        row == 31 ? pHdw->SetSdin() : pHdw->ResetSdin();
        const int n = ArchFlag != 0 ? kArchBits : kRowBits;
        uint8_t* bits = ArchFlag != 0 ? ArchBuf.data() : RowBuf.data();
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                pHdw->SetSclk();
            Delay();
            bits[i] = BusyBit();
            if (mode == GalBC::kBlank && bits[i] == 0)
                result = kGalFailed;
            Delay();
            if (i > 0)
                pHdw->ResetSclk();
        }
        if (result != kGalOk)
            break;
        if (mode == GalBC::kRead)
            SetJedec(row);
        else if (mode == GalBC::kVerify && VerifyJedec(row) != 0) {
            if (JD_io_fault())
                FailMap();
            return PassFailed();
        }
        if (JD_io_fault()) {
            FailMap();
            return PassFailed();
        }
        if (row == kUesRow) {
            ArchFlag = 1;
            pHdw->SetArch();
        }
    }
    if (ArchFlag != 0)
        pHdw->ResetArch();
    ArchFlag = 0;
    JD_io_reset();
    ExitEditMode();
    SetEpNumber(0);
    return result;
}

// ---- erase and programming ------------------------------------------------------

void Atf22v10cz::ResetSecurity() { EditPinCycle(VppCopy, VppCopy); }

short Atf22v10cz::BulkEraseProg()
{
    if (const short r = EnterChecked(0, true); r != 0)
        return r;
    Delay();
    SetBEEP();
    pHdw->SetP_V();
    pHdw->SetArch();
    Delay();
    if (!Timed(ErasePulse)) {
        ExitEditMode();
        SetEpNumber(0);
        return kGalFailed;
    }
    Delay();
    ResetBEEP();
    pHdw->ResetP_V();
    pHdw->ResetArch();
    ResetSecurity();
    return kGalOk;
}

short Atf22v10cz::BulkErase()
{
    const short r = BulkEraseProg();
    ExitEditMode();
    SetEpNumber(0);
    return r;
}

short Atf22v10cz::ProgramPD()
{
    uint8_t bit = 0;
    if (LastFuseNum == kPowerDownFuse) {
        const unsigned char* f = JD_GetFuse(static_cast<short>(kPowerDownFuse), 0, 1);
        bit = f != nullptr ? f[0] : 0;
    }
    bit != 0 ? pHdw->SetSdin() : pHdw->ResetSdin();
    Delay();
    pHdw->SetSclk();
    Delay();
    pHdw->ResetSclk();
    Delay();
    SetRAG(kPowerDownRow);
    pHdw->SetP_V();
    Delay();
    if (!PulseAndAwait())
        return PassFailed();
    Delay();
    pHdw->ResetP_V();
    return kGalOk;
}

short Atf22v10cz::ProgramDat(unsigned char* map)
{
    ArchFlag = 0;
    ConfigJedIo(map);
    if (const short r = BulkEraseProg(); r != 0) {
        JD_io_reset();
        SetEpNumber(1);
        return r;
    }
    Delay();
    LoadPulse(PreProgFlag != 0 ? PreProgPulse : ProgPulse);
    for (short row = 0; row <= kArchRow; ++row) {
        ShowAdr(0, static_cast<unsigned long>(row), 0);
        GetJedec(row);
        if (JD_io_fault()) {
            FailMap();
            return PassFailed();
        }
        const int n = ArchFlag != 0 ? kArchBits : kRowBits;
        const uint8_t* bits = ArchFlag != 0 ? ArchBuf.data() : RowBuf.data();
        for (int i = 0; i < n; ++i) {
            bits[i] != 0 ? pHdw->SetSdin() : pHdw->ResetSdin();
            Delay();
            pHdw->SetSclk();
            Delay();
            pHdw->ResetSclk();
            if (ArchFlag == 0 || i != n - 1)
                Delay();
        }
        if (ArchFlag == 0)
            SetRAG(row);
        pHdw->SetP_V();
        Delay();
        if (!PulseAndAwait())
            return PassFailed();
        Delay();
        pHdw->ResetP_V();
        if (row == kUesRow) {
            ArchFlag = 1;
            pHdw->SetArch();
        }
    }
    pHdw->ResetArch();
    ArchFlag = 0;
    if (const short r = ProgramPD(); r != 0)
        return r;
    ExitEditMode();
    JD_io_reset();
    if (PreProgFlag != 0)
        return kGalOk;
    SetActionText(galmsg::kVerifyAfterProgram);
    if (const short r = ReadAndVerify(GalBC::kVerify, map); r < 0)
        return r;
    if (const short r = ReadPDNative(); r < 0)
        return r;
    return ProcessPDState(3, map);
}

short Atf22v10cz::ProgramData(unsigned char* map)
{
    if (FuseMapPtr zeros = AllocFuseMap(MapSize(), 0)) {
        PreProgFlag = 1;
        for (int pass = 0; pass < 2; ++pass) {
            // A pre-programming pass that fails ends the programming with its result.
            if (const short r = ProgramDat(zeros.get()); r != 0) {
                PreProgFlag = 0;
                return r;
            }
        }
        PreProgFlag = 0;
        zeros.reset();
        const short erased = BulkEraseProg();
        ExitEditMode();
        if (erased != 0)
            return erased;
    }
    return ProgramDat(map);
}

short Atf22v10cz::ProgramSecurity()
{
    SetActionText(galmsg::kProgramSecurity);
    if (const short r = EnterChecked(0, false); r != 0)
        return r;
    Delay();
    LoadPulse(ProgPulse);
    Delay();
    SetRAG(kSecurityRow);
    Delay();
    pHdw->SetP_V();
    Delay();
    if (!PulseAndAwait()) {
        ExitEditMode();
        SetEpNumber(0);
        return kGalFailed;
    }
    Delay();
    pHdw->ResetP_V();
    Delay();
    ExitEditMode();
    SetEpNumber(0);
    return kGalOk;
}

// ---- actions --------------------------------------------------------------------

short Atf22v10cz::Read(unsigned char* map)
{
    ClearErrorInfo();
    if (const short r = ReadSecurityBit(); r < 0)
        return r;
    SetActionText(SecurityFlag != 0 ? msg::kSecured : msg::kNotSecured);
    if (const short r = ReadAndVerify(GalBC::kRead, map); r < 0)
        return r;
    if (const short r = ReadPDNative(); r < 0)
        return r;
    return ProcessPDState(GalBC::kRead, map);
}

short Atf22v10cz::Verify(unsigned char* map)
{
    ClearErrorInfo();
    if (ReadSecurityBit() < 0)
        return kGalFailed;
    if (SecurityFlag != 0) {
        SetActionText(msg::kSecured);
        return kGalFailed;
    }
    if (ReadAndVerify(GalBC::kVerify, map) < 0 || ReadPDNative() < 0 || ProcessPDState(GalBC::kVerify, map) < 0)
        return kGalFailed;
    return kGalOk;
}

short Atf22v10cz::BlankCheck()
{
    ClearErrorInfo();
    if (ReadSecurityBit() < 0)
        return kGalFailed;
    if (SecurityFlag != 0) {
        SetActionText(msg::kSecured);
        return kGalFailed;
    }
    if (ReadAndVerify(GalBC::kBlank, nullptr) < 0 || ReadPDNative() < 0 || ProcessPDState(GalBC::kBlank, nullptr) < 0)
        return kGalFailed;
    return 1;
}

short Atf22v10cz::Erase()
{
    ClearErrorInfo();
    if (BulkErase() < 0)
        return kGalFailed;
    SetActionText(galmsg::kEraseBlankCheck);
    return BlankCheck();
}

short Atf22v10cz::Program(unsigned char* map)
{
    ClearErrorInfo();
    const auto* cfg = CfgRecordAs<GalBC_CFG_STRUCT>(pCfgStruct);
    const uint32_t flags = cfg != nullptr ? cfg->SelectedOptions : 0;
    short r = kGalOk;
    if ((flags & 1) != 0) {
        r = ProgramData(map);
        if (r < 0)
            return r;
    }
    if ((flags & 2) != 0)
        r = ProgramSecurity();
    return r;
}
