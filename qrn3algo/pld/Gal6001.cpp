#include "Gal6001.h"

#include "Hdw.h"
#include "HdwTiming.h"

namespace {
constexpr uint32_t kGndMask = 0x800;
constexpr uint32_t kVppMask = 0x4000; // VCP2, the edit pin
constexpr uint32_t kVccMask = 0x1000; // VCP1
constexpr uint16_t kHighestRow = 97;
constexpr short kUesFuse = 8222;
constexpr short kOrFuse0 = 7260;    // OR row r starts at kOrFuse0 - 114 r
constexpr short kExtraFuse = 8076;  // the one extra AND bit of row a
constexpr short kExtraLines = 7296; // ten lines of 78 extra AND bits
constexpr int kEndPass = 1;         // a row ends the pass without failing it

// Register positions of a row's cells: the product terms (87 - j), the ten extra bits (98 - j)
// and the one at 88 of an AND row; the 20 + 16 OR bits; the 72 signature bits (98 - m).
bool AndPosition(int q) { return q >= 24 && q <= 98; }
bool OrPosition(int q) { return q >= 99 || q <= 15; }
bool UesPosition(int q) { return q >= 27 && q <= 98; }
} // namespace

const std::array<uint16_t, Gal6001_2::kArchBits> Gal6001_2::kArchFuses = {
    8219, 8218, 8155, 8158, 8161, 8164, 8167, 8170, 8173, 8176, 8175, 8172, 8169, 8166, 8163, 8160, 8157,
    8154, 8177, 8174, 8171, 8168, 8165, 8162, 8159, 8156, 8181, 8180, 8185, 8184, 8189, 8188, 8193, 8192,
    8197, 8196, 8201, 8200, 8205, 8204, 8209, 8208, 8213, 8212, 8217, 8216, 8178, 8182, 8186, 8190, 8194,
    8198, 8202, 8206, 8210, 8214, 8215, 8211, 8207, 8203, 8199, 8195, 8191, 8187, 8183, 8179, 8220, 8221};

Gal6001_2::Gal6001_2(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : GalBC(hdw, devicePara, ui)
{
    if (ui != nullptr && ui->ActiveRange < kBufferRangeCount) {
        ui->Range[ui->ActiveRange].ViewDevEnd = kHighestRow;
        ui->Range[ui->ActiveRange].DevEnd = kHighestRow;
    }
    if (hdw != nullptr && devicePara != nullptr) {
        RegMode = kAndMode;
        PesOffset = 20;
    }
}

int Gal6001_2::Config()
{
    SetAlgoParam();
    return 1;
}

void Gal6001_2::FloatUpOpPv() { pHdw->ResetEnOpUp(); }
void Gal6001_2::UnFloatUpOpPv() { pHdw->SetEnOpUp(); }
void Gal6001_2::FloatPessave() { pHdw->ResetEnOpUp(); }
void Gal6001_2::UnFloatPessave() { pHdw->SetEnOpUp(); }

// ---- the register -----------------------------------------------------------

void Gal6001_2::Sclk()
{
    pHdw->SetSclk();
    WaitS();
    pHdw->ResetSclk();
    WaitS();
}

void Gal6001_2::Sdata(const uint8_t* bits, short i)
{
    if (bits != nullptr && bits[i] != 0)
        pHdw->SetSdin();
    else
        pHdw->ResetSdin();
    Sclk();
}

void Gal6001_2::SetAndRAG(short row)
{
    pHdw->ResetSdin();
    for (int i = 0; i < 95; ++i)
        Sclk();
    pHdw->SetSdin();
    WaitS();
    Sclk();
    for (int b = 0; b < 7; ++b) {
        ((row >> b) & 1) != 0 ? pHdw->SetSdin() : pHdw->ResetSdin();
        WaitS();
        Sclk();
    }
    pHdw->ResetSdin();
    for (int i = 0; i < 16; ++i)
        Sclk();
}

void Gal6001_2::SetOrRAG(short row)
{
    std::array<uint8_t, kOrRows> select;
    select.fill(1);
    select[static_cast<size_t>(row)] = 0;
    pHdw->ResetSdin();
    for (int i = 0; i < 31; ++i)
        Sclk();
    for (short k = kOrRows - 1; k >= 0; --k)
        Sdata(select.data(), k);
    pHdw->ResetSdin();
    for (int i = 0; i < 24; ++i)
        Sclk();
}

void Gal6001_2::SetRagAndData(const uint8_t* bits, short row)
{
    const bool pesOrder = RegMode == kPesRewrite;
    if (pesOrder)
        RegMode = kAndMode;
    if (RegMode == kAndMode) {
        pHdw->ResetSdin();
        for (int i = 0; i < 20; ++i)
            Sclk();
        for (short n = 0; n < 75; ++n)
            Sdata(bits, pesOrder ? static_cast<short>(20 + n) : static_cast<short>(98 - n));
        pHdw->SetSdin();
        WaitS();
        Sclk();
        for (int b = 0; b < 7; ++b) {
            ((row >> b) & 1) != 0 ? pHdw->SetSdin() : pHdw->ResetSdin();
            WaitS();
            Sclk();
        }
        pHdw->ResetSdin();
        for (int i = 0; i < 16; ++i)
            Sclk();
    } else if (RegMode == kOrMode) {
        std::array<uint8_t, kOrRows> select;
        select.fill(1);
        select[static_cast<size_t>(row)] = 0;
        for (short i = 118; i >= 99; --i)
            Sdata(bits, i);
        pHdw->ResetSdin();
        for (int i = 0; i < 11; ++i)
            Sclk();
        for (short k = kOrRows - 1; k >= 0; --k)
            Sdata(select.data(), k);
        pHdw->ResetSdin();
        for (int i = 0; i < 8; ++i)
            Sclk();
        for (short i = 15; i >= 0; --i)
            Sdata(bits, i);
    } else if (RegMode == kArchMode) {
        for (short i = kArchBits - 1; i >= 0; --i)
            Sdata(bits, i);
    }
}

// ---- edit mode --------------------------------------------------------------

void Gal6001_2::EnterEditMode(float v)
{
    pHdw->LedBusyOn();
    pHdw->ConfigGndDriverReg(kGndMask);
    pHdw->SetGnd_OE();
    pHdw->ResetLvpp();
    pHdw->SetEnlvpp();
    pHdw->ResetSdin();
    pHdw->ResetSclk();
    pHdw->ResetP_V();
    pHdw->SetPgmImpHIGH_Activ();
    pHdw->SelectPgmImpPin(1);
    FloatUpOpPv();
    UnFloatPessave();
    pHdw->ResetPessave();
    pHdw->ResetArch();
    pHdw->ResetBe();
    pHdw->ResetClr();
    pHdw->ResetAND();
    pHdw->ResetOR();
    RampVcp2(BaseVoltage);
    pHdw->ConfigVcp2DriverReg(kVppMask);
    WaitMs(50);
    RampVcp1(v);
    pHdw->ConfigVcp1DriverReg(kVccMask);
    pHdw->SetVcp1_OE();
    WaitMs(static_cast<unsigned long>(SettleTime > 0 ? SettleTime / 1000 : 0));
    WaitS();
    pHdw->SetPgmImpLOW_Activ();
    WaitS();
    pHdw->ResetEnlvpp();
    pHdw->SetVcp2_OE();
    WaitS();
    UnFloatUpOpPv();
    WaitMs(500);
}

void Gal6001_2::ExitEditMode()
{
    pHdw->ResetSdin();
    pHdw->ResetSclk();
    pHdw->ResetP_V();
    FloatUpOpPv();
    FloatPessave();
    pHdw->ResetPessave();
    pHdw->ResetArch();
    pHdw->ResetBe();
    pHdw->ResetClr();
    pHdw->ResetAND();
    pHdw->ResetOR();
    pHdw->SetVcp2(BaseVoltage);
    WaitS();
    pHdw->ResetVcp2_OE();
    pHdw->SetVcp2(5.0f);
    WaitS();
    pHdw->ResetVcp1_OE();
    pHdw->SetVcp1(5.0f);
    WaitS();
    UnFloatUpOpPv();
    UnFloatPessave();
    WaitS();
    pHdw->SetPgmImpHIGH_Activ();
    WaitS();
    WaitS();
    pHdw->LedReadyOn();
}

short Gal6001_2::ReadPES()
{
    SetAndRAG(kPesRow);
    LoadPulse(PesReadPulse);
    if (!PulseAndAwait()) {
        ExitEditMode();
        return kGalFailed;
    }
    WaitS();
    pHdw->SetReadbackChannel(10);
    for (int i = 0; i < kRegBits; ++i) {
        pHdw->SetSclk();
        WaitS();
        PesBits[static_cast<size_t>(i)] = BusyBit();
        pHdw->ResetSclk();
        WaitS();
    }
    return kGalOk;
}

short Gal6001_2::AnalyzePes()
{
    SetPesParam();
    const short r = CheckManId();
    if (r != 0)
        return r;
    if (Pes[2] != 64 && Pes[2] != 65)
        return kGalWrongType;
    return SetAlgoData();
}

short Gal6001_2::SetAlgoData()
{
    ReadVolts = 12.0f;
    EraseTime = 100000;
    ReadPulse = 10;
    switch (Pes[1]) {
    case 1:
        VppVolts = 15.75f;
        ProgPulse = 80000;
        return kGalOk;
    case 2:
        VppVolts = 16.5f;
        ProgPulse = 10000;
        return kGalOk;
    case 5:
        return SetAlgo5Data();
    default:
        return kGalUnknownAlgo;
    }
}

void Gal6001_2::ConfigJedIo(unsigned char* map) { BindMap(map); }

// ---- row conversion ---------------------------------------------------------

void Gal6001_2::SetJedec(short row)
{
    auto conv = reinterpret_cast<const char*>(Conv.data());
    if (RegMode == kArchMode) {
        for (int i = 0; i < kArchBits; ++i)
            JD_SetFuse(static_cast<short>(kArchFuses[static_cast<size_t>(i)]), 0, 1,
                       reinterpret_cast<const char*>(&Reg[static_cast<size_t>(i)]));
    } else if (RegMode == kOrMode) {
        for (int m = 0; m < 36; ++m)
            Conv[static_cast<size_t>(m)] = Reg[static_cast<size_t>(m < 20 ? 118 - m : 35 - m)];
        JD_SetFuse(static_cast<short>(kOrFuse0 - 114 * row), 0, 36, conv);
    } else if (row >= 0 && row < kAndRows) {
        JD_set_linesize(114);
        for (int j = 0; j < 64; ++j)
            Conv[static_cast<size_t>(j)] = Reg[static_cast<size_t>(87 - j)];
        JD_SetFuse(row, 1, 64, conv);
        JD_SetFuse(static_cast<short>(kExtraFuse + row), 0, 1, reinterpret_cast<const char*>(&Reg[88]));
        JD_set_linesize(78);
        for (int j = 0; j < 10; ++j)
            Conv[static_cast<size_t>(j)] = Reg[static_cast<size_t>(98 - j)];
        JD_SetFuse(static_cast<short>(kExtraLines + row), 1, 10, conv);
    } else if (row == kUesRow) {
        for (int m = 0; m < 72; ++m)
            Conv[static_cast<size_t>(m)] = Reg[static_cast<size_t>(98 - m)];
        JD_SetFuse(kUesFuse, 0, 72, conv);
    }
}

void Gal6001_2::GetJedec(short row)
{
    auto take = [&](short first, short column, short count, auto position) {
        if (const unsigned char* f = JD_GetFuse(first, column, count))
            for (short k = 0; k < count; ++k)
                Reg[static_cast<size_t>(position(k))] = f[k];
    };
    if (RegMode == kArchMode) {
        for (short i = 0; i < kArchBits; ++i)
            take(static_cast<short>(kArchFuses[static_cast<size_t>(i)]), 0, 1, [i](short) { return i; });
    } else if (RegMode == kOrMode) {
        take(static_cast<short>(kOrFuse0 - 114 * row), 0, 36, [](short m) { return m < 20 ? 118 - m : 35 - m; });
    } else if (row >= 0 && row < kAndRows) {
        JD_set_linesize(114);
        take(row, 1, 64, [](short j) { return 87 - j; });
        take(static_cast<short>(kExtraFuse + row), 0, 1, [](short) { return 88; });
        JD_set_linesize(78);
        take(static_cast<short>(kExtraLines + row), 1, 10, [](short j) { return 98 - j; });
    } else if (row == kUesRow) {
        take(kUesFuse, 0, 72, [](short m) { return 98 - m; });
    }
}

short Gal6001_2::VerifyJedec(short row)
{
    if (RegMode == kArchMode) {
        for (int i = 0; i < kArchBits; ++i)
            if (VerifyFuse(kArchFuses[static_cast<size_t>(i)], Reg[static_cast<size_t>(i)]) != 0)
                return -1;
        return 0;
    }
    if (RegMode == kOrMode) {
        for (int m = 0; m < 36; ++m)
            if (VerifyFuse(kOrFuse0 - 114 * row + m, Reg[static_cast<size_t>(m < 20 ? 118 - m : 35 - m)]) != 0)
                return -1;
        return 0;
    }
    if (row >= 0 && row < kAndRows) {
        for (int j = 0; j < 64; ++j)
            if (VerifyFuse(114 * j + row, Reg[static_cast<size_t>(87 - j)]) != 0)
                return -1;
        if (VerifyFuse(kExtraFuse + row, Reg[88]) != 0)
            return -1;
        for (int j = 0; j < 10; ++j)
            if (VerifyFuse(kExtraLines + row + 78 * j, Reg[static_cast<size_t>(98 - j)]) != 0)
                return -1;
        return 0;
    }
    if (row == kUesRow) {
        for (int m = 0; m < 72; ++m)
            if (VerifyFuse(kUesFuse + m, Reg[static_cast<size_t>(98 - m)]) != 0)
                return -1;
    }
    return 0;
}

short Gal6001_2::CheckBlank(short row)
{
    for (int q = 0; q < kRegBits; ++q) {
        bool cell = false;
        if (RegMode == kArchMode)
            cell = q < kArchBits;
        else if (RegMode == kOrMode)
            cell = OrPosition(q);
        else if (row == kUesRow)
            cell = UesPosition(q);
        else
            cell = row < kAndRows && AndPosition(q);
        if (cell && Reg[static_cast<size_t>(q)] == 0)
            return -1;
    }
    return 0;
}

// ---- actions ----------------------------------------------------------------

short Gal6001_2::EnterChecked(float vcc, unsigned short failNumber)
{
    EnterEditMode(vcc);
    ReadPES();
    const short r = AnalyzePes();
    if (r != 0) {
        ExitEditMode();
        SetEpNumber(failNumber);
        Fail(static_cast<short>(galmsg::kPesRejected));
    }
    return r;
}

short Gal6001_2::PassFailed()
{
    ExitEditMode();
    JD_io_reset();
    SetEpNumber(1);
    return kGalFailed;
}

template <class Fn>
short Gal6001_2::EachRow(Fn fn)
{
    // Each row converts in its own register mode: the architecture row too.
    RegMode = kArchMode;
    if (const short r = fn(short{0}); r != 0)
        return r;
    pHdw->ResetArch();
    RegMode = kOrMode;
    for (short row = 0; row < kOrRows; ++row)
        if (const short r = fn(row); r != 0)
            return r;
    RegMode = kAndMode;
    for (short row = 0; row < kAndRows; ++row)
        if (const short r = fn(row); r != 0)
            return r;
    return fn(kUesRow);
}

short Gal6001_2::SelectRow(short row)
{
    if (RegMode == kArchMode) {
        pHdw->SetArch();
        WaitS();
        return kArchBits;
    }
    RegMode == kOrMode ? SetOrRAG(row) : SetAndRAG(row);
    return kRegBits;
}

short Gal6001_2::ReadAndVerify(short mode, unsigned char* map)
{
    if (const short pes = EnterChecked(ReadVcc(), 1); pes != 0)
        return pes;
    ConfigJedIo(map);
    MikroSteppingVcp2(ReadVolts);
    WaitS();
    LoadPulse(static_cast<uint32_t>(ReadPulse));
    pHdw->SelectPgmImpPin(1);
    short result = kGalOk;
    const short pass = EachRow([&](short row) -> short {
        ShowAdr(0, static_cast<unsigned long>(row), 0);
        WaitS();
        const short n = SelectRow(row);
        WaitS();
        if (!PulseAndAwait())
            return PassFailed();
        pHdw->SetReadbackChannel(10);
        for (short i = 0; i < n; ++i) {
            pHdw->SetSclk();
            WaitS();
            Reg[static_cast<size_t>(n - 1 - i)] = BusyBit();
            WaitS();
            pHdw->ResetSclk();
        }
        if (mode == kBlank) {
            result = CheckBlank(row);
            return result != 0 ? kEndPass : 0;
        }
        if (mode == kRead)
            SetJedec(row);
        else if (mode == kVerify && VerifyJedec(row) != 0) {
            if (JD_io_fault())
                FailMap();
            return PassFailed();
        }
        if (JD_io_fault()) {
            FailMap();
            return PassFailed();
        }
        return 0;
    });
    if (pass < 0)
        return pass;
    ExitEditMode();
    JD_io_reset();
    SetEpNumber(0);
    return result;
}

short Gal6001_2::BulkEraseProg()
{
    if (const short r = EnterChecked(EditVcc(), 0); r != 0)
        return r;
    WaitS();
    MikroSteppingVcp2(VppVolts);
    WaitS();
    pHdw->SetPessave();
    pHdw->SetP_V();
    pHdw->SetArch();
    pHdw->SetBe();
    pHdw->SetClr();
    pHdw->SetAND();
    pHdw->SetOR();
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
    pHdw->ResetArch();
    pHdw->ResetBe();
    pHdw->ResetClr();
    pHdw->ResetAND();
    pHdw->ResetOR();
    WaitS();
    // The erase took the PES with it: write back the one read before.
    RegMode = kPesRewrite;
    SetRagAndData(PesBits.data(), kPesRow);
    WaitS();
    pHdw->SetP_V();
    WaitS();
    LoadPulse(ProgPulse);
    if (!PulseAndAwait()) {
        ExitEditMode();
        JD_io_reset();
        SetEpNumber(1);
        return kGalFailed;
    }
    WaitS();
    pHdw->ResetP_V();
    WaitS();
    return kGalOk;
}

short Gal6001_2::BulkErase()
{
    const short r = BulkEraseProg();
    ExitEditMode();
    SetEpNumber(0);
    return r;
}

void Gal6001_2::ResetSecurity() { EditPinCycle(BaseVoltage, VppVolts); }

short Gal6001_2::ProgramData(unsigned char* map)
{
    ConfigJedIo(map);
    const short r = BulkEraseProg();
    if (r != 0) {
        JD_io_reset();
        SetEpNumber(1);
        return r;
    }
    ResetSecurity();
    WaitS();
    LoadPulse(ProgPulse);
    const short pass = EachRow([&](short row) -> short {
        ShowAdr(0, static_cast<unsigned long>(row), 0);
        SelectRow(row);
        GetJedec(row);
        if (JD_io_fault()) {
            FailMap();
            return PassFailed();
        }
        SetRagAndData(Reg.data(), row);
        WaitS();
        pHdw->ResetSdin();
        pHdw->SetP_V();
        WaitS();
        if (!PulseAndAwait())
            return PassFailed();
        WaitS();
        pHdw->ResetP_V();
        WaitS();
        return 0;
    });
    if (pass != 0)
        return pass;
    ExitEditMode();
    JD_io_reset();
    SetActionText(galmsg::kVerifyAfterProgram);
    return ReadAndVerify(kVerify, map);
}

short Gal6001_2::ProgramSecurity()
{
    if (const short r = EnterChecked(EditVcc(), 0); r != 0)
        return r;
    WaitS();
    MikroSteppingVcp2(VppVolts);
    WaitS();
    LoadPulse(ProgPulse);
    SetAndRAG(kSecurityRow);
    WaitS();
    pHdw->ResetSdin();
    pHdw->SetP_V();
    WaitS();
    if (!PulseAndAwait()) {
        ExitEditMode();
        SetEpNumber(1);
        return kGalFailed;
    }
    WaitS();
    pHdw->ResetP_V();
    ExitEditMode();
    SetEpNumber(0);
    return kGalOk;
}
