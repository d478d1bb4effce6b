#include "Atf.h"

#include <algorithm>

#include "Hdw.h"
#include "HdwTiming.h"

// ---- the ATF operations of the 16V8/20V8 group ----------------------------

void Gal16_20v8BC::SetPesParamAtf()
{
    PesLow = PesHigh = 0;
    for (int i = 0; i < 32; ++i) {
        PesLow |= static_cast<uint32_t>(PesBits[static_cast<size_t>(i)] & 1) << i;
        PesHigh |= static_cast<uint32_t>(PesBits[static_cast<size_t>(32 + i)] & 1) << i;
    }
}

short Gal16_20v8BC::AnalyzePesAtf()
{
    SetPesParam();
    const short r = CheckManId();
    if (r != 0)
        return r;
    return SetAlgoData();
}

short Gal16_20v8BC::BulkEraseProgAtf()
{
    const float base = BaseVoltage;
    EnterEditMode(EditVcc());
    ReadPES();
    const short r = AnalyzePes();
    if (r != 0) {
        BaseVoltage = base;
        ExitEditMode();
        SetEpNumber(0);
        Fail(static_cast<short>(galmsg::kPesRejected));
        return r;
    }
    ExitEditMode();
    WaitS();
    BaseVoltage = AtfEraseBase;
    EnterEditMode(EditVcc());
    WaitS();
    SetRAG(kEraseRow);
    WaitS();
    pHdw->ResetSclk();
    pHdw->SetP_V();
    WaitS();
    LoadPulse(EraseTime);
    if (!PulseAndAwait()) {
        BaseVoltage = base;
        ExitEditMode();
        SetEpNumber(0);
        return kGalFailed;
    }
    WaitS();
    pHdw->ResetSdin();
    pHdw->ResetP_V();
    BaseVoltage = base;
    ResetSecAtf();
    return kGalOk;
}

void Gal16_20v8BC::ResetSecAtf()
{
    pHdw->DisableOut();
    pHdw->ResetEndo();
    WaitS();
    ProgSupplyOe(false);
    pHdw->SetLvpp();
    pHdw->SetEnlvpp();
    WaitS();
    pHdw->ResetEnlvpp();
    pHdw->ResetLvpp();
    ProgSupplyOe(true);
    WaitS();
    ProgSupplySet(VppVolts);
}

short Gal16_20v8BC::ProgramSecurityAtf(bool ce, bool resetSecurity)
{
    SetActionText(galmsg::kProgramSecurity);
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
    LoadPulse(ProgPulse);
    MikroStepping(VppVolts);
    WaitS();
    if (ce) {
        pHdw->SetSclk();
        WaitS();
    }
    SetRAG(kSecurityRow);
    WaitS();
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
    if (ce)
        pHdw->ResetSclk();
    if (resetSecurity)
        ResetSecurity();
    WaitMs(1000);
    ExitEditMode();
    SetEpNumber(0);
    return kGalOk;
}

short Gal16_20v8BC::ProgramDataAtf(unsigned char* map)
{
    const bool cz = pDevicePara != nullptr && pDevicePara->AlgoNumber == 209;
    if (FuseMapPtr zeros = AllocFuseMap(MapSize(), 0)) {
        AtfModeFlag = 1;
        for (int pass = 0; pass < 2; ++pass) {
            // A zero pass that fails ends the programming with its result.
            const short r = cz ? ProgramDataCZ(zeros.get()) : Gal16_20v8BC::ProgramData(zeros.get());
            if (r < 0) {
                AtfModeFlag = 0;
                return r;
            }
        }
        AtfModeFlag = 0;
        const short erased = BulkEraseProg();
        ExitEditMode();
        if (erased != 0)
            return erased;
    }
    return cz ? ProgramDataCZ(map) : Gal16_20v8BC::ProgramData(map);
}

// ---- ATF16V8 ---------------------------------------------------------------

namespace {

struct AtfType {
    uint32_t Low;
    uint32_t High;
    uint8_t Type;
};
constexpr uint32_t kAtfHigh = 0x31463136;
constexpr AtfType kAtf16v8Types[] = {
    {0xFFFFFFFF, 0xFFFFFFFF, 1}, {0x56384231, kAtfHigh, 7}, {0x56384330, kAtfHigh, 2}, {0x56384333, kAtfHigh, 3},
    {0x56385A35, kAtfHigh, 4},   {0x56385A37, kAtfHigh, 5}, {0x4C384330, kAtfHigh, 6},
};

struct AtfTiming {
    float EraseBase;
    uint32_t EraseUs, ProgramUs, SecondUs;
};

} // namespace

Atf16v8::Atf16v8(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : Gal16v8(hdw, devicePara, ui)
{
    PesLow = PesHigh = 0;
    AtfReading = true;
}

short Atf16v8::CheckManId()
{
    for (const AtfType& t : kAtf16v8Types) {
        if (t.Low == PesLow && t.High == PesHigh) {
            Pes[1] = t.Type;
            return kGalOk;
        }
    }
    return kGalFailed;
}

short Atf16v8::SetAlgoData()
{
    VppVolts = ReadVolts = 11.0f;
    ReadPulse = 10;
    const uint32_t number = pDevicePara != nullptr ? pDevicePara->AlgoNumber : 0;
    const bool cz = number == 209;
    const bool noPowerDown = FuseCount() == 2193;
    AtfTiming t{};
    switch (Pes[1]) {
    case 1:
    case 7:
        if (number != 206)
            return kGalUnknownAlgo;
        t = {12.5f, 50000, 10000, 1000};
        break;
    case 2:
    case 6:
        if (!cz)
            return kGalUnknownAlgo;
        t = {11.0f, 200000, 20000, 1000};
        break;
    case 3:
        if (!cz)
            return kGalUnknownAlgo;
        t = {11.0f, 400000, 40000, 2000};
        break;
    case 4:
        if (!cz || !noPowerDown)
            return kGalUnknownAlgo;
        t = {11.0f, 200000, 50000, 1000};
        break;
    case 5:
        if (!cz || !noPowerDown)
            return kGalUnknownAlgo;
        t = {11.0f, 400000, 200000, 2000};
        break;
    default:
        return kGalUnknownAlgo;
    }
    AtfEraseBase = t.EraseBase;
    EraseTime = t.EraseUs;
    ProgPulse = t.ProgramUs;
    SecondPulse = t.SecondUs;
    return kGalOk;
}

short Atf16v8::ReadPES() { return ReadPesBits(false); }

short Atf16v8::ReadPesBits(bool pv)
{
    SetRAG(kPesRow);
    WaitS();
    LoadPulse(PesReadPulse);
    if (!PulseAndAwait()) {
        ExitEditMode();
        return kGalFailed;
    }
    WaitS();
    if (pv)
        pHdw->SetP_V();
    pHdw->SetReadbackChannel(10);
    for (int i = 0; i < 64; ++i) {
        PesBits[static_cast<size_t>(i)] = BusyBit();
        WaitS();
        pHdw->SetSclk();
        WaitS();
        pHdw->ResetSclk();
        WaitS();
    }
    if (pv)
        pHdw->ResetP_V();
    return kGalOk;
}

// ---- ATF16V8CZ ---------------------------------------------------------------

Atf16v8cz::Atf16v8cz(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : Atf16v8(hdw, devicePara, ui)
{
    AtfCzEntry = true;
    CzRows = true;
}

short Atf16v8cz::ReadAndVerify(short mode, unsigned char* map)
{
    short result = kGalOk;
    if (!ReadRows(mode, map, result))
        return result;
    ExitEditMode();
    if (result == kGalOk)
        result = ReadAndVerifyPD(mode, map);
    SetEpNumber(result == kGalOk ? 0 : 1);
    JD_io_reset();
    return result;
}

short Atf16v8cz::ReadAndVerifyPD(short mode, unsigned char*)
{
    if (!HasPowerDown()) {
        if (mode == kRead || mode == kBlank)
            return kGalOk;
        if (PdVerifyFlag != 1) {
            PdVerifyFlag = 0;
            return kGalOk;
        }
    }
    EnterEditMode(EditVcc());
    WaitS();
    SetRAG(kPowerDownRow);
    WaitS();
    LoadPulse(PesReadPulse);
    if (!PulseAndAwait()) {
        ExitEditMode();
        return kGalFailed;
    }
    WaitS();
    pHdw->SetP_V();
    pHdw->SetReadbackChannel(10);
    WaitS();
    const uint8_t b = BusyBit();
    WaitS();
    pHdw->ResetP_V();
    ExitEditMode();
    if (!HasPowerDown())
        return b == 1 ? kGalFailed : kGalOk;
    if (mode == kVerify)
        return VerifyFuse(kPowerDownFuse, b) != 0 ? kGalFailed : kGalOk;
    if (mode == kRead) {
        JD_SetFuse(static_cast<short>(kPowerDownFuse), 0, 1, reinterpret_cast<const char*>(&b));
        if (JD_io_fault())
            return FailMap();
        return kGalOk;
    }
    return b == 0 ? kGalFailed : kGalOk;
}

short Atf16v8cz::ProgramPD()
{
    uint8_t pd = 0;
    if (HasPowerDown()) {
        const unsigned char* f = JD_GetFuse(static_cast<short>(kPowerDownFuse), 0, 1);
        pd = f != nullptr ? f[0] : 0;
    }
    SetRAG(kPowerDownRow);
    WaitS();
    pd != 0 ? pHdw->SetSdin() : pHdw->ResetSdin();
    WaitS();
    pHdw->SetSclk();
    WaitS();
    if (!PulseAndAwait())
        return kGalFailed;
    WaitS();
    pHdw->ResetSclk();
    return kGalOk;
}

short Atf16v8cz::ProgramDataCZ(unsigned char* map)
{
    if (const short r = StartProgramPass(map); r != 0)
        return r;
    pHdw->SetP_V();
    WaitS();
    const short pass = EachRow([&](short row) -> short {
        ShowAdr(0, static_cast<unsigned long>(row), 0);
        WaitS();
        SetRAG(row);
        WaitS();
        GetJedec(row);
        if (JD_io_fault()) {
            FailMap();
            return PassFailed(1);
        }
        const uint8_t* bits = RowBuffer(row);
        const int n = RowBits(row);
        for (int i = 0; i < n; ++i) {
            bits[i] != 0 ? pHdw->SetSdin() : pHdw->ResetSdin();
            WaitS();
            pHdw->SetSclk();
            WaitS();
            // The row programs on the rising clock of its last bit.
            if (i == n - 1) {
                WaitS();
                if (!PulseAndAwait())
                    return PassFailed(1);
            }
            pHdw->ResetSclk();
            WaitS();
        }
        WaitS();
        return 0;
    });
    if (pass != 0)
        return pass;
    ProgramPD();
    WaitS();
    pHdw->ResetP_V();
    ExitEditMode();
    JD_io_reset();
    if (AtfModeFlag != 0)
        return kGalOk;
    SetActionText(galmsg::kVerifyAfterProgram);
    PdVerifyFlag = 1;
    return ReadAndVerify(kVerify, map);
}

// ---- ATF20V8 ---------------------------------------------------------------

Atf20v8::Atf20v8(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : Gal20v8(hdw, devicePara, ui)
{
    PesLow = PesHigh = 0;
}

short Atf20v8::CheckManId()
{
    constexpr std::pair<uint32_t, uint32_t> kPairs[] = {
        {0x56384230, 0x31463230}, {0x0C4C628C, 0x0C421C6A}, {0xFFFFFFFF, 0xFFFFFFFF}};
    for (const auto& p : kPairs) {
        if (p.first == PesLow && p.second == PesHigh) {
            AtfEraseBase = 12.5f;
            return kGalOk;
        }
    }
    return kGalFailed;
}

short Atf20v8::SetAlgoData()
{
    VppVolts = ReadVolts = 11.0f;
    EraseTime = 50000;
    ReadPulse = 10;
    ProgPulse = 10000;
    SecondPulse = 1000;
    return kGalOk;
}

// ---- ATF22V10 --------------------------------------------------------------

Atf22v10::Atf22v10(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : Gal22v10(hdw, devicePara, ui)
{
    UesReversed = true;
}

short Atf22v10::CheckManId()
{
    constexpr std::array<std::array<uint16_t, 9>, 4> kSignatures = {{
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x00, 0x8C, 0x62, 0x4C, 0x4C, 0x6A, 0x8C, 0x0C, 0x42},
        {0x30, 0x42, 0x30, 0x31, 0x56, 0x32, 0x32, 0x46, 0x31},
    }};
    for (std::size_t i = 0; i < kSignatures.size(); ++i)
        if (Words == kSignatures[i])
            return static_cast<short>(i + 1);
    return 0;
}

short Atf22v10::AnalyzePes()
{
    for (std::size_t k = 0; k < Words.size(); ++k) {
        uint16_t w = 0;
        for (int i = 0; i < 8; ++i)
            w = static_cast<uint16_t>(w | ((PesBits[PesOffset + 8 * k + static_cast<std::size_t>(i)] & 1u) << i));
        Words[k] = w;
    }
    return SetAlgoData();
}

short Atf22v10::SetAlgoData()
{
    const short signature = CheckManId();
    if (signature == 0)
        return kGalFailed;
    EraseTime = signature == 4 ? 50000 : 350000;
    ReadPulse = 10;
    ProgPulse = 10000;
    SecondPulse = 1000;
    VppVolts = ReadVolts = BaseVoltage;
    return kGalOk;
}

short Atf22v10::ProgramData(unsigned char* map)
{
    RecordEraseFailure = false;
    if (FuseMapPtr zeros = AllocFuseMap(MapSize(), 0)) {
        AtfModeFlag22 = 1;
        for (int pass = 0; pass < 2; ++pass) {
            // A zero pass that fails ends the programming with its result.
            const short r = ProgramDat(zeros.get());
            if (r < 0) {
                AtfModeFlag22 = 0;
                return r;
            }
        }
        AtfModeFlag22 = 0;
        const short erased = Gal22v10::BulkEraseProg();
        ExitEditMode();
        if (erased != 0)
            return erased;
    }
    return ProgramDat(map);
}
