#include "Qrn4gal.h"

#include <algorithm>

#include "HdwTiming.h"
#include "Q4Hdw.h"
#include "RecordHandle.h"

namespace q4 {

namespace {

// The pin interface each algorithm number drives (null: none).
std::unique_ptr<GAL_HDWInterface> MakeGalPins(uint32_t number, Q4Hdw* hardware)
{
    switch (number) {
    case 40032:
        return std::make_unique<GAL_16LV8HDWInterface>(hardware);
    case 40033:
        return std::make_unique<GAL_20LV8HDWInterface>(hardware);
    case 40036:
    case 40044:
        return std::make_unique<GAL_18LV10HDWInterface>(hardware);
    case 40037:
    case 40038:
        return std::make_unique<GAL_22LV10HDWInterface>(hardware);
    case 40039:
    case 40045:
    case 40046:
    case 40052:
        return std::make_unique<GAL_26LV12HDWInterface>(hardware);
    case 40048:
    case 40049:
        return std::make_unique<GAL_20RA10HDWInterface>(hardware);
    case 40053:
        return std::make_unique<GAL_20XV10HDWInterface>(hardware);
    default:
        return nullptr;
    }
}

} // namespace

// ---- Gal4_GALAlgo -----------------------------------------------------------------------------

Gal4_GALAlgo::Gal4_GALAlgo(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : Q4PldAlgoBase(hardware, deviceParameters, algorithmData)
{
}

// The pin interface goes first: its destructor switches the supplies off.
Gal4_GALAlgo::~Gal4_GALAlgo() { mPins.reset(); }

uint16_t Gal4_GALAlgo::AlgoNumber() const
{
    return pDevicePara != nullptr ? static_cast<uint16_t>(pDevicePara->AlgoNumber) : 0;
}

int Gal4_GALAlgo::Init()
{
    mPins.reset();
    if (!MayMakePins())
        return 0;
    return StartPins(mPins, [this] { return MakePins(); });
}

std::unique_ptr<GAL_HDWInterface> Gal4_GALAlgo::MakePins() { return MakeGalPins(pDevicePara->AlgoNumber, pHdw); }

void Gal4_GALAlgo::SetDefaultAlgoData()
{
    mProgramVedit = 0;
    mReadVedit = 0;
    mErasePulse = 0;
    mProgramPulse = 0;
    mReadPulse = 0;
    mPesReadPulse = 100;
    if (pCfg != nullptr) {
        mBaseVedit = pCfg->Voltage2;
        mPowerUpMs = static_cast<float>(static_cast<int32_t>(pCfg->PldParam)) / 1000.0f;
        mTdMs = static_cast<float>(pCfg->PldMilliValue) / 1000.0f;
    }
    const uint8_t unused = mPes.Unused;
    mPes = Q4_GALPESSTRUCT{};
    mPes.Unused = unused;
}

void Gal4_GALAlgo::InterpretPES()
{
    auto* bytes = reinterpret_cast<uint8_t*>(&mPes);
    for (std::size_t f = 0; f < kPesFields.size(); ++f)
        for (int b = 0; b < kPesFields[f].Bits; ++b)
            bytes[f] |= static_cast<uint8_t>((mPesBits[kPesFields[f].First + static_cast<std::size_t>(b)] & 1) << b);
}

short Gal4_GALAlgo::CheckManDev_vs_Algo(const Q4_GALPESSTRUCT* pes, unsigned short)
{
    mMiserRow = 0;
    mMiserLastFuse = 0;
    if (pes == nullptr || pes->ReadVoltageIndex >= kGalEditVolts.size() ||
        pes->ProgramVoltageIndex >= kGalEditVolts.size() || pes->ProgramPulseIndex >= kGalProgramPulsesUs.size() ||
        pes->ErasePulseIndex >= kGalErasePulsesMs.size() || pes->ReadPulseIndex >= kGalReadPulsesUs.size())
        return -3;
    if (SetAlgoData(pes->AlgoCode) != 0)
        return -1;
    if (CheckDeviceAndMiser(pes->DeviceCode) != 0)
        return -1;
    if (CheckManId(pes->ManufacturerCode) != 0)
        return -1;
    return 0;
}

short Gal4_GALAlgo::AcceptCodes(uint8_t code, std::initializer_list<uint8_t> plain,
                                std::initializer_list<uint8_t> miser, uint16_t miserRow, uint16_t miserLastFuse)
{
    mMiserRow = 0;
    mMiserLastFuse = 0;
    if (std::find(plain.begin(), plain.end(), code) != plain.end())
        return 0;
    if (std::find(miser.begin(), miser.end(), code) != miser.end()) {
        mMiserRow = miserRow;
        mMiserLastFuse = miserLastFuse;
        return 0;
    }
    return -3;
}

void Gal4_GALAlgo::TakePesTiming()
{
    mReadVedit = kGalEditVolts[mPes.ReadVoltageIndex];
    mProgramVedit = kGalEditVolts[mPes.ProgramVoltageIndex];
    mProgramPulse = kGalProgramPulsesUs[mPes.ProgramPulseIndex];
    mErasePulse = kGalErasePulsesMs[mPes.ErasePulseIndex] * 1000ul;
    mReadPulse = static_cast<unsigned long>(kGalReadPulsesUs[mPes.ReadPulseIndex]);
    mPesReadPulse = 100;
}

short Gal4_GALAlgo::ReadDeviceRow(short row, unsigned char* bits, short length)
{
    WaitTd();
    mPins->SetRag(row);
    WaitTd();
    if (mPins->DoSTRPuls() != 0)
        return -1;
    mPins->SetReadbackChannel(10);
    mPins->CLkDataIn(bits, length);
    return 0;
}

short Gal4_GALAlgo::WritetoDeviceRow(short row, unsigned char* bits, short length)
{
    WaitTd();
    mPins->SetRag(row);
    WaitTd();
    mPins->CLkDataOut(bits, length);
    mPins->SetP_V();
    WaitTd();
    const int pulse = mPins->DoSTRPuls();
    WaitTd();
    mPins->ResetP_V();
    return pulse != 0 ? -1 : 0;
}

short Gal4_GALAlgo::Program(unsigned char* fuseMap)
{
    if (!mPins || pCfg == nullptr)
        return -1;
    mResult = 0;
    SetEpNumber(0);
    Setup();
    const uint32_t flags = pCfg->SelectedOptions;
    auto failed = [this] {
        ShutDown();
        return static_cast<short>(-1);
    };
    if (flags & 1) {
        mResult = ProgramGAL(fuseMap);
        SetEpNumber(1);
        if (mResult != 0)
            return failed();
        CtrlManager.Q4ShowMessage(gal4msg::kVerify);
        mResult = Verify(fuseMap);
        SetEpNumber(1);
        if (mResult != 0)
            return failed();
        if (mMiserRow != 0) {
            mResult = VerifyMiser(fuseMap);
            if (mResult != 0)
                return failed();
        }
    }
    if (flags & 2) {
        CtrlManager.Q4ShowMessage(gal4msg::kProgramSecurity);
        CtrlManager.Q4ShowMessage(gal4msg::kSecurityFuse);
        mResult = ProgramGALSecurity();
        if (mResult != 0)
            return failed();
        CtrlManager.Q4ShowMessage(gal4msg::kVerify);
    }
    ShutDown();
    return mResult;
}

// ---- Gal4_16_20lv8: actions ------------------------------------------------------------------

Gal4_16_20lv8::Gal4_16_20lv8(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : Gal4_GALAlgo(hardware, deviceParameters, algorithmData)
{
}

int Gal4_16_20lv8::Config()
{
    SetDefaultAlgoData();
    return 1;
}

short Gal4_16_20lv8::SetAlgoData(unsigned char algorithmCode)
{
    mReadVedit = 12.0f;
    mReadPulse = 10;
    mPesReadPulse = 100;
    mErasePulse = 100000;
    if (algorithmCode != 21 && algorithmCode != 37)
        return -3;
    TakePesTiming();
    return 0;
}

void Gal4_16_20lv8::MikroStepping(float target)
{
    for (float v = mBaseVedit; v <= target; v += 0.1f) {
        mPins->SetVedit(v);
        cpu.delay(1);
    }
}

short Gal4_16_20lv8::ReadPES()
{
    mPins->InitSTRPuls(mPesReadPulse);
    mPesBits.fill(0);
    return ReadDeviceRow(static_cast<short>(mGeo.PesRow), mPesBits.data(), static_cast<short>(mGeo.PesLength));
}

short Gal4_16_20lv8::EditInit(short mode)
{
    EnterEditMode();
    cpu.delay(1);
    if (ReadPES() == -1) {
        ExitEditMode();
        return Fail(gal4msg::kDeviceRefused);
    }
    InterpretPES();
    if (CheckManDev_vs_Algo(&mPes, AlgoNumber()) != 0) {
        ExitEditMode();
        return Fail(gal4msg::kDeviceRefused);
    }
    float target = mReadVedit;
    if (mode == 1) {
        if (mPes.AlgoCode == 21) {
            mPins->SetVccp(5.0f);
            cpu.delay(10);
            mPins->SetVls(5.0f);
            mPins->SetVcomp(2.0f);
        }
        cpu.delay(10);
        target = mProgramVedit;
    }
    WaitTd();
    if (mPes.AlgoCode == 21 || mPes.AlgoCode == 5 || mPes.AlgoCode == 37) {
        WaitTd();
        MikroStepping(target);
        WaitTd();
    } else {
        mPins->SetVedit(target);
    }
    cpu.delay(100);
    return 0;
}

void Gal4_16_20lv8::ReadEndVcc()
{
    if (pCfg != nullptr)
        mPins->SetVccp(pCfg->Voltage1);
}

short Gal4_16_20lv8::Read(unsigned char* fuseMap)
{
    if (!mJd || !mPins || fuseMap == nullptr)
        return Fail(gal4msg::kDeviceRefused);
    mPins->LedBusyOn();
    SetEpNumber(0);
    if (EditInit(0) != 0) {
        mPins->LedReadyOn();
        return Fail(gal4msg::kDeviceRefused);
    }
    BindMap(fuseMap);
    mPins->InitSTRPuls(mReadPulse);
    short result = 0;
    for (uint16_t r = 0; r < mGeo.RowCount && result == 0; ++r) {
        CtrlManager.Q4ShowAdr(r);
        result = ReadDeviceRow(static_cast<short>(r), mRow.data(), static_cast<short>(mGeo.RowLength));
        if (result == 0 && (Cancelled() || mJd->SetFuse_ROW(static_cast<short>(r), mRow.data()) == 0))
            result = -1;
    }
    if (result == 0 && mGeo.UesRow != 0) {
        mRow.fill(1);
        result = ReadDeviceRow(static_cast<short>(mGeo.UesRow), mRow.data(), static_cast<short>(mGeo.RowLength));
        if (result == 0)
            mJd->SetFuse_UES(mRow.data());
    }
    if (result == 0) {
        result = ReadDeviceRow(static_cast<short>(mGeo.ArchRow), mArch.data(), static_cast<short>(mGeo.ArchLength));
        if (result == 0)
            SetJedecArchive(mArch.data());
    }
    if (mJd->Fault())
        result = -1;
    ReadEndVcc();
    ExitEditMode();
    SetEpNumber(0);
    mPins->LedReadyOn();
    return result;
}

short Gal4_16_20lv8::Verify(unsigned char* fuseMap)
{
    if (!mJd || !mPins || fuseMap == nullptr)
        return Fail(gal4msg::kDeviceRefused);
    SetEpNumber(0);
    mPins->LedBusyOn();
    if (EditInit(0) != 0) {
        mPins->LedReadyOn();
        return Fail(gal4msg::kDeviceRefused);
    }
    BindMap(fuseMap);
    mPins->InitSTRPuls(mReadPulse);
    short result = 0;
    std::array<unsigned char, kGalRowBuffer> expected{};
    for (uint16_t r = 0; r < mGeo.RowCount && result == 0; ++r) {
        CtrlManager.Q4ShowAdr(r);
        result = ReadDeviceRow(static_cast<short>(r), mRow.data(), static_cast<short>(mGeo.RowLength));
        if (result != 0 || Cancelled() || mJd->GetFuse_ROW(static_cast<short>(r), expected.data()) == nullptr) {
            result = -1;
            break;
        }
        for (uint16_t k = 0; k < mGeo.RowLength; ++k) {
            if (mRow[k] != expected[k]) {
                // Where the first difference lies: its fuse, the bit expected and read.
                if (pUiData != nullptr) {
                    pUiData->ErrorInfo.ErrAddr = r + static_cast<uint32_t>(k) * mJd->JD_get_linesize();
                    pUiData->ErrorInfo.ErrExpected = expected[k];
                    pUiData->ErrorInfo.ErrRead = mRow[k];
                    pUiData->ErrorInfo.ErrCode = 1;
                    pUiData->ErrorInfo.ErrKind = 0;
                }
                result = -1;
                break;
            }
        }
    }
    if (result == 0 && mGeo.UesRow != 0) {
        result = ReadDeviceRow(static_cast<short>(mGeo.UesRow), mRow.data(), static_cast<short>(mGeo.RowLength));
        if (result == 0 && mJd->GetFuse_UES(expected.data()) != nullptr &&
            !std::equal(expected.begin(), expected.begin() + mGeo.UesLength, mRow.begin())) {
            result = -1;
            CtrlManager.Q4ShowAdr(mGeo.UesRow);
        }
    }
    if (result == 0) {
        CtrlManager.Q4ShowAdr(mGeo.ArchRow);
        result = ReadDeviceRow(static_cast<short>(mGeo.ArchRow), mArch.data(), static_cast<short>(mGeo.ArchLength));
        expected.fill(0);
        GetJedecArchive(expected.data());
        if (result == 0 && !std::equal(expected.begin(), expected.begin() + mGeo.ArchLength, mArch.begin()))
            result = -1;
    }
    if (mJd->Fault())
        result = -1;
    ExitEditMode();
    SetEpNumber(1);
    mPins->LedReadyOn();
    return result;
}

short Gal4_16_20lv8::BlankCheck()
{
    if (!mPins)
        return -1;
    mPins->LedBusyOn();
    if (EditInit(0) != 0) {
        mPins->LedReadyOn();
        return Fail(gal4msg::kDeviceRefused);
    }
    mPins->InitSTRPuls(mReadPulse);
    auto allOnes = [this](const unsigned char* bits, uint16_t n) {
        return std::all_of(bits, bits + n, [](unsigned char b) { return b == 1; });
    };
    short result = 0;
    for (uint16_t r = 0; r < mGeo.RowCount && result == 0; ++r) {
        CtrlManager.Q4ShowAdr(r);
        result = ReadDeviceRow(static_cast<short>(r), mRow.data(), static_cast<short>(mGeo.RowLength));
        if (result != 0 || Cancelled() || !allOnes(mRow.data(), mGeo.RowLength))
            result = -1;
    }
    if (result == 0 && mGeo.UesRow != 0) {
        result = ReadDeviceRow(static_cast<short>(mGeo.UesRow), mRow.data(), static_cast<short>(mGeo.RowLength));
        if (result == 0 && !allOnes(mRow.data(), mGeo.UesLength))
            result = -1;
    }
    if (result == 0) {
        result = ReadDeviceRow(static_cast<short>(mGeo.ArchRow), mArch.data(), static_cast<short>(mGeo.ArchLength));
        if (result == 0 && !allOnes(mArch.data(), mGeo.ArchLength)) {
            result = -1;
            CtrlManager.Q4ShowAdr(mGeo.ArchRow);
        }
    }
    ExitEditMode();
    mPins->LedReadyOn();
    return result;
}

short Gal4_16_20lv8::ProgramGAL(unsigned char* fuseMap)
{
    SetEpNumber(0);
    if (!mJd || !mPins || fuseMap == nullptr)
        return -1;
    BindMap(fuseMap);
    if (EditInit(1) != 0)
        return -1;
    short result = BulkEraseProg();
    cpu.delay(100);
    cpu.delay(10);
    mPins->EnableOutPV();
    mPins->EnRAGout();
    mPins->InitSTRPuls(mProgramPulse);
    for (uint16_t r = 0; r < mGeo.RowCount && result == 0; ++r) {
        CtrlManager.Q4ShowAdr(r);
        if (Cancelled() || mJd->GetFuse_ROW(static_cast<short>(r), mRow.data()) == nullptr)
            result = -1;
        else
            result = WritetoDeviceRow(static_cast<short>(r), mRow.data(), static_cast<short>(mGeo.RowLength));
    }
    if (result == 0) {
        if (mMiserRow != 0)
            result = UpdateMiser(fuseMap);
        // The signature fills the start of the row; the cells past it stay erased.
        mRow.fill(1);
        if (result == 0 && mGeo.UesRow != 0 && mJd->GetFuse_UES(mRow.data()) != nullptr)
            result = WritetoDeviceRow(static_cast<short>(mGeo.UesRow), mRow.data(), static_cast<short>(mGeo.RowLength));
    }
    if (result == 0) {
        CtrlManager.Q4ShowAdr(mGeo.ArchRow);
        mArch.fill(1);
        GetJedecArchive(mArch.data());
        result = WritetoDeviceRow(static_cast<short>(mGeo.ArchRow), mArch.data(), static_cast<short>(mGeo.ArchLength));
    }
    if (mJd->Fault())
        result = -1;
    ExitEditMode();
    return result;
}

short Gal4_16_20lv8::UpdateMiser(unsigned char* fuseMap)
{
    std::fill_n(mMiser.begin(), mGeo.RowLength, 0);
    const uint32_t need = FusesNeeded();
    for (uint32_t i = 0; i <= mMiserLastFuse && i < need && mGeo.RowCount != 0; ++i)
        if (fuseMap[i] == 1)
            mMiser[i / mGeo.RowCount] = 1;
    return WritetoDeviceRow(static_cast<short>(mMiserRow), mMiser.data(), static_cast<short>(mGeo.RowLength));
}

short Gal4_16_20lv8::VerifyMiser(unsigned char* fuseMap)
{
    if (!mJd || !mPins)
        return Fail(gal4msg::kDeviceRefused);
    BindMap(fuseMap);
    SetEpNumber(0);
    if (EditInit(0) != 0)
        return Fail(gal4msg::kDeviceRefused);
    mPins->InitSTRPuls(mReadPulse);
    short result = ReadDeviceRow(static_cast<short>(mMiserRow), mRow.data(), static_cast<short>(mGeo.RowLength));
    if (result == 0 && !std::equal(mMiser.begin(), mMiser.begin() + mGeo.RowLength, mRow.begin()))
        result = -1;
    ExitEditMode();
    SetEpNumber(1);
    return result;
}

short Gal4_16_20lv8::Erase()
{
    if (!mPins)
        return -1;
    SetEpNumber(1);
    mPins->LedBusyOn();
    if (EditInit(1) != 0) {
        SetEpNumber(1);
        mPins->LedReadyOn();
        return -1;
    }
    const short result = BulkEraseProg();
    ExitEditMode();
    SetEpNumber(0);
    mPins->LedReadyOn();
    return result != 0 ? -1 : 0;
}

short Gal4_16_20lv8::ProgramGALSecurity()
{
    SetEpNumber(1);
    if (!mPins || EditInit(1) != 0)
        return Fail(gal4msg::kDeviceRefused);
    WaitTd();
    mPins->InitSTRPuls(mProgramPulse);
    WaitTd();
    mPins->SetRag(61);
    WaitTd();
    mPins->SetP_V();
    WaitTd();
    const int pulse = mPins->DoSTRPuls();
    WaitTd();
    mPins->ResetP_V();
    WaitTd();
    cpu.delay(1000);
    ExitEditMode();
    SetEpNumber(0);
    return pulse != 0 ? -1 : 0;
}

// ---- Gal4_16_20lv8: 16V8/20V8 sequences -------------------------------------------------------

short Gal4_16_20lv8::EnterEditMode()
{
    GAL_HDWInterface& p = *mPins;
    p.SetTDdelay(mTdMs);
    p.ResetEnlvpp();
    p.ResetLvpp();
    p.SetVccp(0);
    p.SetVedit(0);
    p.DisChargeVCCP();
    p.DisChargeVedit();
    p.EnableOeGND();
    p.SelectSTRImpPin(1);
    p.DisableOeVCCP();
    p.SetVccp(pCfg->Voltage0);
    cpu.delay(10);
    p.DisableOeVedit();
    p.SetSTRImpHIGH_Activ();
    p.DisableOPUP();
    p.DisableOutPV();
    p.DisRAGout();
    p.ResetP_V();
    p.SetRag(0);
    p.ResetSdin();
    p.ResetSclk();
    p.SetVedit(mBaseVedit);
    cpu.delay(10);
    p.EnableOeVCCP();
    WaitMs(mPowerUpMs);
    cpu.delay(1);
    p.EnableOeVedit();
    p.SetSTRImpLOW_Activ();
    WaitTd();
    p.EnableOutPV();
    p.EnableOPUP();
    p.EnRAGout();
    p.ConfigLogicPinsMode(2);
    WaitTd();
    p.ConfigLogicPinsMode(3);
    WaitTd();
    p.ConfigLogicPinsMode(4);
    WaitTd();
    return 0;
}

short Gal4_16_20lv8::ExitEditMode()
{
    GAL_HDWInterface& p = *mPins;
    p.ResetSdin();
    p.ResetSclk();
    p.ResetP_V();
    p.SetRag(0);
    p.DisableOPUP();
    p.DisableOutPV();
    p.ConfigLogicPinsMode(5);
    WaitTd();
    p.SetVedit(mBaseVedit);
    cpu.delay(10);
    p.DisChargeVedit();
    cpu.delay(10);
    p.DisableOeVedit();
    cpu.delay(1);
    WaitTd();
    p.DisableOeVCCP();
    cpu.delay(10);
    p.EnableOPUP();
    p.EnableOutPV();
    WaitTd();
    p.SetSTRImpHIGH_Activ();
    p.ConfigLogicPins();
    p.DisRAGout();
    p.DisableOPUP();
    p.DisableOutPV();
    p.DisRAGout();
    cpu.delay(100);
    return 0;
}

short Gal4_16_20lv8::BulkEraseProg()
{
    GAL_HDWInterface& p = *mPins;
    WaitTd();
    p.SetRag(63);
    p.EnRAGout();
    p.EnableOPUP();
    p.ResetSdin();
    p.ResetSclk();
    WaitTd();
    p.SetSdin();
    p.ResetSclk();
    p.InitSTRPuls(mErasePulse);
    p.SetP_V();
    p.EnableOutPV();
    WaitTd();
    const int pulse = p.DoSTRPuls();
    WaitTd();
    p.ResetP_V();
    p.ResetSdin();
    p.SetRag(0);
    WaitTd();
    const short reset = ResetSecurity();
    return pulse != 0 ? -1 : reset;
}

short Gal4_16_20lv8::ResetSecurity()
{
    GAL_HDWInterface& p = *mPins;
    p.ResetP_V();
    p.SetRag(0);
    p.DisableOPUP();
    p.DisableOutPV();
    p.ConfigLogicPinsMode(5);
    WaitTd();
    p.SetVedit(mBaseVedit);
    WaitTd();
    p.DisableOeVedit();
    WaitTd();
    p.EnableOeVedit();
    WaitTd();
    p.SetVedit(mProgramVedit);
    WaitTd();
    p.EnableOPUP();
    p.EnableOutPV();
    p.ConfigLogicPinsMode(2);
    return 0;
}

// ---- 16LV8 and 20LV8 --------------------------------------------------------------------------

namespace {

// The 82-bit architecture row: runs of (first device bit, first fuse past the array's base, count).
struct ArchRun {
    uint8_t Bit;
    uint16_t Offset;
    uint8_t Count;
};
// clang-format off
constexpr ArchRun kArch16_20[] = {
    {0, 0, 4}, {4, 145, 1}, {5, 72, 4}, {9, 80, 64}, {73, 76, 4}, {77, 144, 1}, {78, 4, 4}};
// clang-format on

void ArchToMap(JD_io* io, uint16_t base, const unsigned char* bits)
{
    for (const ArchRun& run : kArch16_20)
        io->SetFuse_H(static_cast<short>(base + run.Offset), run.Count, bits + run.Bit);
}

void ArchFromMap(JD_io* io, uint16_t base, unsigned char* bits)
{
    for (const ArchRun& run : kArch16_20)
        io->GetFuse_H(static_cast<short>(base + run.Offset), run.Count, bits + run.Bit);
}

} // namespace

Gal4_16lv8::Gal4_16lv8(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : Gal4_16_20lv8(hardware, deviceParameters, algorithmData)
{
    if (hardware != nullptr && deviceParameters != nullptr) {
        SetRangeWords(60, 60);
        mGeo = {64, 82, 60, 32, 64, 58, 64, 32};
    }
}

short Gal4_16lv8::CheckDeviceAndMiser(unsigned char deviceCode)
{
    return AcceptCodes(deviceCode, {26, 30}, {27, 31}, 45, 2047);
}

void Gal4_16lv8::SetJedecArchive(const unsigned char* bits)
{
    if (mJd)
        ArchToMap(mJd.get(), 2048, bits);
}

void Gal4_16lv8::GetJedecArchive(unsigned char* bits)
{
    if (mJd)
        ArchFromMap(mJd.get(), 2048, bits);
}

Gal4_20lv8::Gal4_20lv8(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : Gal4_16_20lv8(hardware, deviceParameters, algorithmData)
{
    if (hardware != nullptr && deviceParameters != nullptr) {
        SetRangeWords(60, 60);
        mGeo = {64, 82, 60, 40, 64, 58, 64, 40};
    }
}

short Gal4_20lv8::CheckDeviceAndMiser(unsigned char deviceCode)
{
    return AcceptCodes(deviceCode, {58, 62}, {59, 63}, 45, 2559);
}

void Gal4_20lv8::SetJedecArchive(const unsigned char* bits)
{
    if (mJd)
        ArchToMap(mJd.get(), 2560, bits);
}

void Gal4_20lv8::GetJedecArchive(unsigned char* bits)
{
    if (mJd)
        ArchFromMap(mJd.get(), 2560, bits);
}

} // namespace q4
