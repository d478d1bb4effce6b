#include "Gal16v8.h"

#include <algorithm>
#include <cstring>

#include "Hdw.h"
#include "HdwTiming.h"

namespace {
constexpr uint32_t kGndMask = 0x800;
constexpr uint32_t kVcp1Mask16 = 0x40000; // 16V8 edit pin
constexpr uint32_t kVcp2Mask16 = 0x20;    // 16V8 Vcc
constexpr uint32_t kVcp2Mask20 = 0x4000;  // 20V8 edit pin
constexpr uint32_t kVcp1Mask20 = 0x1000;  // 20V8 Vcc
constexpr uint16_t kHighestRow = 60;
} // namespace

Gal16_20v8BC::Gal16_20v8BC(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui,
                           const Gal8Geometry& geometry)
    : GalBC(hdw, devicePara, ui), Geo(geometry), RowCount(geometry.RowCount), DeviceType(geometry.DeviceType)
{
    if (ui != nullptr && ui->ActiveRange < kBufferRangeCount) {
        ui->Range[ui->ActiveRange].ViewDevEnd = kHighestRow;
        ui->Range[ui->ActiveRange].DevEnd = kHighestRow;
    }
    if (hdw != nullptr && devicePara != nullptr)
        AtfModeFlag = 0;
}

int Gal16_20v8BC::Config()
{
    SetAlgoParam();
    return 1;
}

// ---- supplies -------------------------------------------------------------

void Gal16_20v8BC::ProgSupplySlope(float v) { DeviceType == 201 ? RampVcp1(v) : RampVcp2(v); }
void Gal16_20v8BC::ProgSupplySet(float v) { DeviceType == 201 ? pHdw->SetVcp1(v) : pHdw->SetVcp2(v); }
void Gal16_20v8BC::ProgSupplyMask()
{
    DeviceType == 201 ? pHdw->ConfigVcp1DriverReg(kVcp1Mask16) : pHdw->ConfigVcp2DriverReg(kVcp2Mask20);
}
void Gal16_20v8BC::ProgSupplyOe(bool on)
{
    if (DeviceType == 201)
        on ? pHdw->SetVcp1_OE() : pHdw->ResetVcp1_OE();
    else
        on ? pHdw->SetVcp2_OE() : pHdw->ResetVcp2_OE();
}
void Gal16_20v8BC::DevSupplySlope(float v) { DeviceType == 201 ? RampVcp2(v) : RampVcp1(v); }
void Gal16_20v8BC::DevSupplySet(float v) { DeviceType == 201 ? pHdw->SetVcp2(v) : pHdw->SetVcp1(v); }
void Gal16_20v8BC::DevSupplyMask()
{
    DeviceType == 201 ? pHdw->ConfigVcp2DriverReg(kVcp2Mask16) : pHdw->ConfigVcp1DriverReg(kVcp1Mask20);
}
void Gal16_20v8BC::DevSupplyOe(bool on)
{
    if (DeviceType == 201)
        on ? pHdw->SetVcp2_OE() : pHdw->ResetVcp2_OE();
    else
        on ? pHdw->SetVcp1_OE() : pHdw->ResetVcp1_OE();
}

void Gal16_20v8BC::MikroStepping(float v) { DeviceType == 201 ? MikroSteppingVcp1(v) : MikroSteppingVcp2(v); }

// ---- edit mode ------------------------------------------------------------

void Gal16_20v8BC::SetRAG(short row)
{
    pHdw->LoadDataReg(static_cast<unsigned short>(row));
    pHdw->SetRagClk();
    pHdw->ResetRagClk();
}

void Gal16_20v8BC::EnterEditMode(float v)
{
    pHdw->LedBusyOn();
    pHdw->ConfigGndDriverReg(kGndMask);
    pHdw->SetGnd_OE();
    pHdw->ResetLvpp();
    pHdw->SetEnlvpp();
    pHdw->ResetEnOpUp();
    pHdw->ResetSdin();
    pHdw->ResetSclk();
    pHdw->ResetP_V();
    SetRAG(0);
    pHdw->SetEndo();
    pHdw->EnableOut();
    WaitMs(10);
    pHdw->DisableOut();
    ProgSupplySlope(BaseVoltage);
    ProgSupplyMask();
    WaitMs(10);
    DevSupplySlope(v);
    DevSupplyMask();
    DevSupplyOe(true);
    WaitS();
    WaitMs(static_cast<unsigned long>(SettleTime > 0 ? SettleTime / 1000 : 0));
    WaitMs(5);
    pHdw->SelectPgmImpPin(1);
    pHdw->SetPgmImpLOW_Activ();
    WaitS();
    pHdw->ResetEnlvpp();
    ProgSupplyOe(true);
    WaitMs(100);
    pHdw->SetEnOpUp();
    WaitS();
    pHdw->EnableOut();
    WaitS();
    if (!AtfCzEntry)
        WaitMs(100);
}

void Gal16_20v8BC::ExitEditMode()
{
    pHdw->DisableOut();
    pHdw->ResetEndo();
    ProgSupplySet(BaseVoltage);
    WaitS();
    ProgSupplyOe(false);
    ProgSupplySet(5.0f);
    WaitS();
    DevSupplyOe(false);
    DevSupplySet(5.0f);
    WaitS();
    pHdw->SetPgmImpHIGH_Activ();
    WaitS();
    pHdw->ResetL2_Q61();
    WaitS();
    pHdw->LedReadyOn();
}

short Gal16_20v8BC::ReadPES()
{
    SetRAG(kPesRow);
    WaitS();
    LoadPulse(PesReadPulse);
    if (!PulseAndAwait()) {
        ExitEditMode();
        return kGalFailed;
    }
    WaitS();
    pHdw->SetReadbackChannel(10);
    for (int i = 0; i < 64; ++i) {
        pHdw->SetSclk();
        WaitS();
        PesBits[i] = BusyBit();
        pHdw->ResetSclk();
        WaitS();
    }
    return kGalOk;
}

short Gal16_20v8BC::AnalyzePes()
{
    SetPesParam();
    const short r = CheckManId();
    if (r != 0)
        return r;
    if (std::find(Geo.TypeCodes.begin(), Geo.TypeCodes.end(), Pes[2]) == Geo.TypeCodes.end())
        return kGalWrongType;
    return SetAlgoData();
}

short Gal16_20v8BC::SetAlgoData()
{
    ReadVolts = 12.0f;
    EraseTime = 100000;
    ReadPulse = 10;
    switch (Pes[1] & 0x7F) {
    case 0:
    case 1:
        VppVolts = 15.75f;
        ProgPulse = 80000;
        return kGalOk;
    case 2:
        VppVolts = 16.5f;
        ProgPulse = 10000;
        return kGalOk;
    case 3:
        VppVolts = 14.5f;
        ProgPulse = 40000;
        return kGalOk;
    case 4:
        VppVolts = 14.0f;
        ProgPulse = 80000;
        return kGalOk;
    case 5:
    case 21:
    case 37:
        return SetAlgo5Data();
    default:
        return kGalUnknownAlgo;
    }
}

void Gal16_20v8BC::ConfigJedIo(unsigned char* map)
{
    BindMap(map);
    JD_set_linesize(static_cast<short>(Geo.LineSize));
}

// ---- row conversion -------------------------------------------------------

template <class Fn>
static void EachRow60Run(bool orderB, Fn fn)
{
    if (orderB) {
        for (const Row60Run& run : kRow60OrderB)
            fn(run);
    } else {
        for (const Row60Run& run : kRow60OrderA)
            fn(run);
    }
}

void Gal16_20v8BC::SetJedec(short row)
{
    if (row >= 0 && row < Geo.LineSize) {
        JD_SetFuse(row, 1, 64, reinterpret_cast<const char*>(RowBitsBuf.data()));
    } else if (row == Geo.LineSize) {
        JD_SetFuse(static_cast<short>(Geo.UesFuse), 0, 64, reinterpret_cast<const char*>(RowBitsBuf.data()));
    } else if (row == kArchRow) {
        EachRow60Run(Geo.OrderB, [&](const Row60Run& run) {
            JD_SetFuse(static_cast<short>(Geo.ArchFuse + run.FuseOffset), 0, run.Length,
                       reinterpret_cast<const char*>(ArchBits.data() + run.FirstBit));
        });
    }
}

void Gal16_20v8BC::GetJedec(short row)
{
    const unsigned char* line = nullptr;
    if (row >= 0 && row < Geo.LineSize) {
        if ((line = JD_GetFuse(row, 1, 64)) != nullptr)
            std::memcpy(RowBitsBuf.data(), line, 64);
    } else if (row == Geo.LineSize) {
        if ((line = JD_GetFuse(static_cast<short>(Geo.UesFuse), 0, 64)) != nullptr)
            std::memcpy(RowBitsBuf.data(), line, 64);
    } else if (row == kArchRow) {
        EachRow60Run(Geo.OrderB, [&](const Row60Run& run) {
            if (const unsigned char* l = JD_GetFuse(static_cast<short>(Geo.ArchFuse + run.FuseOffset), 0, run.Length))
                std::memcpy(ArchBits.data() + run.FirstBit, l, run.Length);
        });
    }
}

short Gal16_20v8BC::VerifyJedec(short row)
{
    if (row >= 0 && row < Geo.LineSize) {
        for (int k = 0; k < 64; ++k)
            if (VerifyFuse(row + Geo.LineSize * k, RowBitsBuf[static_cast<size_t>(k)]) != 0)
                return -1;
    } else if (row == Geo.LineSize) {
        for (int k = 0; k < 64; ++k)
            if (VerifyFuse(Geo.UesFuse + k, RowBitsBuf[static_cast<size_t>(k)]) != 0)
                return -1;
    } else if (row == kArchRow) {
        short r = 0;
        EachRow60Run(Geo.OrderB, [&](const Row60Run& run) {
            for (int i = 0; i < run.Length && r == 0; ++i)
                r = VerifyFuse(Geo.ArchFuse + run.FuseOffset + i, ArchBits[static_cast<size_t>(run.FirstBit + i)]);
        });
        return r;
    }
    return 0;
}

// ---- actions --------------------------------------------------------------

short Gal16_20v8BC::PassFailed(short number)
{
    ExitEditMode();
    JD_io_reset();
    SetEpNumber(static_cast<unsigned short>(number));
    return kGalFailed;
}

short Gal16_20v8BC::BulkEraseProg()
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
    SetRAG(kEraseRow);
    WaitS();
    pHdw->SetSdin();
    pHdw->ResetSclk();
    pHdw->SetP_V();
    WaitS();
    LoadPulse(EraseTime);
    if (!PulseAndAwait()) {
        ExitEditMode();
        SetEpNumber(0);
        return kGalFailed;
    }
    WaitS();
    pHdw->ResetSdin();
    pHdw->ResetP_V();
    return kGalOk;
}

short Gal16_20v8BC::BulkErase()
{
    const short r = BulkEraseProg();
    ExitEditMode();
    SetEpNumber(0);
    return r;
}

short Gal16_20v8BC::Erase() { return BulkErase(); }

void Gal16_20v8BC::ResetSecurity()
{
    pHdw->DisableOut();
    pHdw->ResetEndo();
    WaitS();
    ProgSupplySet(BaseVoltage);
    WaitS();
    ProgSupplyOe(false);
    pHdw->SetEnlvpp();
    WaitS();
    pHdw->ResetEnlvpp();
    ProgSupplyOe(true);
    WaitS();
    ProgSupplySet(VppVolts);
}

bool Gal16_20v8BC::ReadRows(short mode, unsigned char* map, short& result)
{
    EnterEditMode(EditVcc());
    ReadPES();
    ExitEditMode();
    const short pes = AnalyzePes();
    if (pes != 0) {
        ExitEditMode();
        Fail(static_cast<short>(galmsg::kPesRejected));
        SetEpNumber(1);
        result = pes;
        return false;
    }
    EnterEditMode(EditVcc());
    ConfigJedIo(map);
    if (!AtfReading && (Pes[1] == 5 || Pes[1] == 21 || Pes[1] == 37))
        MikroStepping(ReadVolts);
    LoadPulse(static_cast<uint32_t>(ReadPulse));
    pHdw->SelectPgmImpPin(1);
    result = kGalOk;
    const short r = EachRow([&](short row) -> short {
        ShowAdr(0, static_cast<unsigned long>(row), 0);
        WaitS();
        SetRAG(row);
        WaitS();
        if (CzRows) {
            // The CZ parts strobe with P/V low and shift out with it high.
            pHdw->ResetP_V();
            WaitS();
        }
        if (!PulseAndAwait())
            return PassFailed(1);
        pHdw->SetReadbackChannel(10);
        if (CzRows) {
            WaitS();
            pHdw->SetP_V();
            WaitS();
        }
        uint8_t* bits = RowBuffer(row);
        for (int i = 0; i < RowBits(row); ++i) {
            uint8_t b = 0;
            if (AtfReading && !CzRows) {
                // The ATF devices show each bit before its clock.
                b = BusyBit();
                WaitS();
                pHdw->SetSclk();
                WaitS();
                pHdw->ResetSclk();
                WaitS();
            } else if (CzRows) {
                pHdw->SetSclk();
                WaitS();
                b = BusyBit();
                pHdw->ResetSclk();
                WaitS();
            } else {
                WaitS();
                pHdw->SetSclk();
                WaitS();
                b = BusyBit();
                WaitS();
                pHdw->ResetSclk();
                WaitS();
            }
            if (mode == kBlank && b == 0)
                result = kGalFailed;
            bits[i] = b;
        }
        if (mode == kRead)
            SetJedec(row);
        else if (mode == kVerify && VerifyJedec(row) != 0) {
            ShowAdr(0, static_cast<unsigned long>(row), 0);
            if (JD_io_fault())
                FailMap();
            return PassFailed(1);
        }
        if (JD_io_fault()) {
            FailMap();
            return PassFailed(1);
        }
        return 0;
    });
    if (r != 0) {
        result = r;
        return false;
    }
    return true;
}

short Gal16_20v8BC::ReadAndVerify(short mode, unsigned char* map)
{
    short result = kGalOk;
    if (!ReadRows(mode, map, result))
        return result;
    ExitEditMode();
    JD_io_reset();
    SetEpNumber(0);
    return result;
}

void Gal16_20v8BC::ShiftIn(short row)
{
    const uint8_t* bits = RowBuffer(row);
    for (int i = 0; i < RowBits(row); ++i) {
        bits[i] != 0 ? pHdw->SetSdin() : pHdw->ResetSdin();
        WaitS();
        pHdw->SetSclk();
        WaitS();
        pHdw->ResetSclk();
        WaitS();
    }
}

short Gal16_20v8BC::StartProgramPass(unsigned char* map)
{
    ConfigJedIo(map);
    const short r = BulkEraseProg();
    if (r != 0) {
        JD_io_reset();
        SetEpNumber(1);
        return r;
    }
    ResetSecurity();
    WaitMs(10);
    pHdw->EnableOut();
    pHdw->SetEndo();
    LoadPulse(AtfModeFlag != 0 ? SecondPulse : ProgPulse);
    return kGalOk;
}

short Gal16_20v8BC::ProgramData(unsigned char* map)
{
    if (const short r = StartProgramPass(map); r != 0)
        return r;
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
        ShiftIn(row);
        pHdw->SetP_V();
        WaitS();
        if (!PulseAndAwait())
            return PassFailed(1);
        WaitS();
        pHdw->ResetP_V();
        return 0;
    });
    if (pass != 0)
        return pass;
    ExitEditMode();
    JD_io_reset();
    if (AtfModeFlag != 0)
        return kGalOk;
    SetActionText(galmsg::kVerifyAfterProgram);
    return ReadAndVerify(kVerify, map);
}

short Gal16_20v8BC::ProgramSecurity() { return ProgramSecurityAtf(false, true); }
