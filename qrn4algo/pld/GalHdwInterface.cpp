#include "GalHdwInterface.h"

#include "AlgoDataCtrlManager.h"
#include "Algostrc.h"
#include "HdwTiming.h"
#include "Q4Hdw.h"

namespace q4 {

namespace {

// clang-format off
// Socket pin maps (CPD01 words; 0x81xx ground, 0x82xx VCP1, 0x84xx VCP2, 0 unconnected).
constexpr PinRun k16Map[] = {
    {0x80000, 11, 11}, {0x100004, 12, 12}, {0x80000, 13, 17}, {0x100000, 18, 19}, {0x8100, 20, 20},
    {0x8202, 21, 21}, {0x2, 22, 22}, {0x80000, 23, 29}, {0x8400, 30, 30}};
constexpr PinRun k16Mode1[] = {{0x8220, 21, 21}};
constexpr PinRun k16Mode2[] = {{0x100000, 13, 17}, {0x100000, 28, 29}};
constexpr PinRun k16Mode3[] = {{0x8204, 12, 12}, {0x200020, 22, 22}};
constexpr PinRun k16Mode4[] = {{0x100000, 21, 21}};
constexpr PinRun k16Mode5[] = {{0x8400, 30, 30}};

constexpr PinRun k20Map[] = {
    {0x80000, 9, 9}, {0x100004, 10, 10}, {0x80000, 11, 17}, {0x100000, 18, 19}, {0x8100, 20, 20},
    {0x8202, 21, 21}, {0x80000, 22, 22}, {0x2, 23, 23}, {0x80000, 24, 31}, {0x8400, 32, 32}};
constexpr PinRun k20Mode1[] = {{0x8220, 21, 21}};
constexpr PinRun k20Mode2[] = {{0x100000, 11, 13}, {0x100000, 16, 17}, {0x100000, 29, 30}};
constexpr PinRun k20Mode3[] = {{0x8204, 10, 10}, {0x200020, 23, 23}};
constexpr PinRun k20Mode4[] = {{0x100000, 21, 21}};
constexpr PinRun k20Mode5[] = {{0x8400, 32, 32}};

constexpr PinRun k18Map[] = {
    {0, 11, 11}, {0x8204, 12, 12}, {0x100000, 13, 18}, {0, 19, 19}, {0x8100, 20, 20}, {0, 21, 29},
    {0x8404, 30, 30}};
constexpr PinRun k18Mode1[] = {
    {0x200020, 19, 19}, {0x80000, 21, 25}, {0x400000, 26, 26}, {0x80000, 27, 27}, {0x400000, 28, 29}};

constexpr PinRun k22Map[] = {
    {0, 9, 9}, {0x8208, 10, 10}, {0x400000, 11, 12}, {0, 13, 13}, {0x100000, 14, 19}, {0x8100, 20, 20},
    {0x100000, 21, 21}, {0, 22, 31}, {0x8404, 32, 32}};
constexpr PinRun k22Mode1[] = {{0x80000, 9, 9}, {0x80000, 13, 13}, {0x200020, 22, 22}, {0x80000, 23, 31}};

constexpr PinRun k20XRMap[] = {
    {0, 9, 9}, {0x8208, 10, 10}, {0x100000, 11, 12}, {0, 13, 13}, {0x100000, 14, 19}, {0x8100, 20, 20},
    {0x100000, 21, 21}, {0, 22, 31}, {0x8404, 32, 32}};
constexpr PinRun k20XVMode1[] = {{0x80000, 9, 9}, {0x80000, 13, 13}, {0x200020, 22, 22}};

constexpr PinRun k26Map[] = {
    {0x80000, 7, 7}, {0x8208, 8, 8}, {0x100000, 9, 10}, {0x80000, 11, 11}, {0x100000, 12, 12},
    {0x8404, 13, 13}, {0x80000, 14, 14}, {0x100000, 15, 20}, {0, 21, 26}, {0x8100, 27, 27},
    {0, 28, 33}, {0x80000, 34, 34}};
constexpr PinRun k26Mode1[] = {{0x200020, 21, 21}, {0x80000, 22, 26}, {0x80000, 28, 33}};
// clang-format on

constexpr unsigned long kDischargeMs = 20;

} // namespace

void PldStrobe::Load(unsigned long microseconds)
{
    mHostUs = microseconds > kGalTimerMaxUs ? microseconds : 0;
    mTimerUs = mHostUs == 0 ? microseconds : 0;
    if (mHostUs == 0)
        pHdw->LoadTimerSerReg(static_cast<unsigned short>(pHdw->CalcTimerWert(microseconds) & 0xFFFF));
}

int PldStrobe::Fire(void (Q4Hdw::*holdActive)(), void (Q4Hdw::*release)(), const AlgoDataCtrlManager* cancel)
{
    if (mHostUs != 0) {
        (pHdw->*holdActive)();
        cpu.delay(mHostUs / 1000);
        if (mHostUs % 1000 != 0)
            cpu.udelay(mHostUs % 1000);
        (pHdw->*release)();
        pHdw->EndKrnlOperation();
        return PldCancelled(cancel) ? -1 : 0;
    }
    pHdw->StartPgmImpuls();
    StopClock.Start();
    // The pulse cannot end sooner: wait its whole milliseconds, then poll every millisecond.
    if (mTimerUs >= 2000)
        cpu.delay(mTimerUs / 1000 - 1);
    pHdw->SetReadbackChannel(6);
    while (pHdw->Busy() != 0) {
        if (StopClock.End() > kGalStrobeTimeoutMs || PldCancelled(cancel))
            return -1;
        cpu.delay(1);
    }
    return PldCancelled(cancel) ? -1 : 0;
}

bool PldCancelled(const AlgoDataCtrlManager* cancel)
{
    return cancel != nullptr && cancel->GetAlgoCtrlData() != nullptr && cancel->Q4Cancel() != 0;
}

void PowerDownPldSocket(Q4Hdw* hardware)
{
    hardware->SetVcp1(0.0f);
    hardware->SetVcp2(0.0f);
    hardware->DisableCPD01();
    hardware->DisableVCPs();
}

void PowerUpPldSocket(Q4Hdw* hardware, const Gal4_GAL_CFG_STRUCT* record)
{
    hardware->SetVcp2(record->Voltage0);
    hardware->SetVls(record->Voltage0);
    hardware->SetVcomp(2.0f);
}

GAL_HDWInterface::GAL_HDWInterface(Q4Hdw* hardware) : pHdw(hardware), mStrobe(hardware) {}

GAL_HDWInterface::~GAL_HDWInterface()
{
    if (mInitialised != 0 && pHdw != nullptr)
        PowerDownPldSocket(pHdw);
    mInitialised = 0;
}

void GAL_HDWInterface::Initialize(const Gal4_GAL_CFG_STRUCT* record)
{
    PowerUpPldSocket(pHdw, record);
    mInitialised = 1;
}

void GAL_HDWInterface::WaitTd()
{
    const auto ms = static_cast<unsigned long>(mTd);
    if (ms != 0)
        cpu.delay(ms);
}

void GAL_HDWInterface::SendPins(unsigned short mode, std::span<const PinRun> runs)
{
    if (!runs.empty())
        SendPinRuns(pHdw, mode, runs);
}

void GAL_HDWInterface::InitSTRPuls(unsigned long microseconds)
{
    mStrobe.Load(microseconds);
    SelectSTRImpPin(1);
    SetSTRImpLOW_Activ();
}

// The strobe is active low: the output idles at its active level while the polarity says high.
int GAL_HDWInterface::DoSTRPuls() { return mStrobe.Fire(&Q4Hdw::ResetL1_Q31, &Q4Hdw::SetL1_Q31, mCancel); }

void GAL_HDWInterface::SetSclk() { pHdw->SetL1_Q20(); }
void GAL_HDWInterface::ResetSclk() { pHdw->ResetL1_Q20(); }
void GAL_HDWInterface::SetSdin() { pHdw->SetL1_Q21(); }
void GAL_HDWInterface::ResetSdin() { pHdw->ResetL1_Q21(); }
void GAL_HDWInterface::SetP_V() { pHdw->SetL1_Q51(); }
void GAL_HDWInterface::ResetP_V() { pHdw->ResetL1_Q51(); }
void GAL_HDWInterface::ResetLvpp() { pHdw->ResetL1_Q60(); }
void GAL_HDWInterface::SetEnlvpp() { pHdw->SetL1_Q61(); }
void GAL_HDWInterface::ResetEnlvpp() { pHdw->ResetL1_Q61(); }

void GAL_HDWInterface::SelectSTRImpPin(unsigned short n)
{
    if (n > 3)
        return;
    if (n & 1)
        pHdw->SetL1_Q40();
    else
        pHdw->ResetL1_Q40();
    if (n & 2)
        pHdw->SetL1_Q41();
    else
        pHdw->ResetL1_Q41();
}

void GAL_HDWInterface::SetSTRImpLOW_Activ() { pHdw->SetL1_Q31(); }
void GAL_HDWInterface::SetSTRImpHIGH_Activ() { pHdw->ResetL1_Q31(); }
void GAL_HDWInterface::EnableOPUP() { pHdw->SetL2_Q61(); }
void GAL_HDWInterface::DisableOPUP() { pHdw->ResetL2_Q61(); }
void GAL_HDWInterface::EnableUP() { pHdw->SetL2_Q60(); }
void GAL_HDWInterface::DisableUP() { pHdw->ResetL2_Q60(); }
void GAL_HDWInterface::EnableEnOutp() { pHdw->SetL1_Q70(); }
void GAL_HDWInterface::DisableEnOutp() { pHdw->ResetL1_Q70(); }
void GAL_HDWInterface::SetDIR() { pHdw->SetL2_Q21(); }
void GAL_HDWInterface::ResetDIR() { pHdw->ResetL2_Q21(); }
void GAL_HDWInterface::SetDISC_VCP1_() { pHdw->SetL3_Q51(); }
void GAL_HDWInterface::ResetDISC_VCP1_() { pHdw->ResetL3_Q51(); }
void GAL_HDWInterface::SetDISC_VCP2_() { pHdw->SetL3_Q60(); }
void GAL_HDWInterface::ResetDISC_VCP2_() { pHdw->ResetL3_Q60(); }

void GAL_HDWInterface::DisChargeVCCP()
{
    SetDISC_VCP2_();
    cpu.delay(kDischargeMs);
    ResetDISC_VCP2_();
}

void GAL_HDWInterface::DisChargeVedit()
{
    SetDISC_VCP1_();
    cpu.delay(kDischargeMs);
    ResetDISC_VCP1_();
}

void GAL_HDWInterface::SetVedit(float volts) { pHdw->SetVcp1(volts); }
void GAL_HDWInterface::SetVccp(float volts) { pHdw->SetVcp2(volts); }
void GAL_HDWInterface::SetVcomp(float volts) { pHdw->SetVcomp(volts); }
void GAL_HDWInterface::SetVls(float volts) { pHdw->SetVls(volts); }
void GAL_HDWInterface::EnableOeVedit() { pHdw->EnableOeVCP1(); }
void GAL_HDWInterface::DisableOeVedit() { pHdw->DisableOeVCP1(); }
void GAL_HDWInterface::EnableOeVCCP() { pHdw->EnableOeVCP2(); }
void GAL_HDWInterface::DisableOeVCCP() { pHdw->DisableOeVCP2(); }
void GAL_HDWInterface::EnableOeGND() { pHdw->EnableOeGND(); }
void GAL_HDWInterface::DisableOeGND() { pHdw->DisableOeGND(); }
void GAL_HDWInterface::LedBusyOn() { pHdw->LedBusyOn(); }
void GAL_HDWInterface::LedReadyOn() { pHdw->LedReadyOn(); }
void GAL_HDWInterface::SetReadbackChannel(unsigned char channel) { pHdw->SetReadbackChannel(channel); }
bool GAL_HDWInterface::Busy() { return pHdw->Busy() != 0; }

void GAL_HDWInterface::CLkDataOut(const unsigned char* bits, short n)
{
    ResetSclk();
    for (short i = 0; i < n; ++i) {
        if (bits[i] != 0)
            SetSdin();
        else
            ResetSdin();
        WaitTd();
        SetSclk();
        WaitTd();
        ResetSclk();
        WaitTd();
    }
    WaitTd();
    ResetSdin();
}

void GAL_HDWInterface::CLkDataIn(unsigned char* bits, short n)
{
    SetReadbackChannel(10);
    ResetSclk();
    for (short i = 0; i < n; ++i) {
        WaitTd();
        SetSclk();
        WaitTd();
        bits[i] = Busy() ? 1 : 0;
        WaitTd();
        ResetSclk();
        WaitTd();
    }
}

void GAL_HDWInterface::ShiftRowAddress(short row)
{
    for (int b = 0; b < 6; ++b) {
        if ((row >> b) & 1)
            SetSdin();
        else
            ResetSdin();
        SetSclk();
        WaitTd();
        ResetSclk();
    }
    WaitTd();
    ResetSdin();
}

// ---- 16LV8 / 20LV8 ----------------------------------------------------------------------------

void GAL_ParallelRowHDWInterface::EnRAGout() { pHdw->SetL1_Q00(); }
void GAL_ParallelRowHDWInterface::DisRAGout() { pHdw->ResetL1_Q00(); }
void GAL_ParallelRowHDWInterface::EnableOutPV() { pHdw->ResetL1_Q01(); }
void GAL_ParallelRowHDWInterface::DisableOutPV() { pHdw->SetL1_Q01(); }

void GAL_ParallelRowHDWInterface::SetRag(short row)
{
    pHdw->LoadDataReg(static_cast<unsigned long>(row), 0);
    SetRagClk();
    ResetRagClk();
}

void GAL_ParallelRowHDWInterface::ConfigLogicPins()
{
    SendPins(kCpdNewCfg, PinMap());
    ResetLvpp();
    SetEnlvpp();
}

void GAL_ParallelRowHDWInterface::ConfigLogicPinsMode(short mode)
{
    if (mode >= 1 && mode <= 5)
        SendPins(kCpdNewCfgOnlyPins, ModePins(mode));
    else
        ConfigLogicPins();
}

std::span<const PinRun> GAL_16LV8HDWInterface::PinMap() const { return k16Map; }
std::span<const PinRun> GAL_16LV8HDWInterface::ModePins(short mode) const
{
    static constexpr std::span<const PinRun> kModes[] = {k16Mode1, k16Mode2, k16Mode3, k16Mode4, k16Mode5};
    return kModes[mode - 1];
}

std::span<const PinRun> GAL_20LV8HDWInterface::PinMap() const { return k20Map; }
std::span<const PinRun> GAL_20LV8HDWInterface::ModePins(short mode) const
{
    static constexpr std::span<const PinRun> kModes[] = {k20Mode1, k20Mode2, k20Mode3, k20Mode4, k20Mode5};
    return kModes[mode - 1];
}

// ---- serial-row devices ------------------------------------------------------------------------

void GAL_18LV10HDWInterface::ResetPessave() { pHdw->ResetL1_Q00(); }
void GAL_18LV10HDWInterface::ResetArch() { pHdw->ResetL2_Q31(); }
void GAL_18LV10HDWInterface::ResetBe() { pHdw->ResetL1_Q71(); }
void GAL_18LV10HDWInterface::ResetClr() { pHdw->ResetL1_Q01(); }
void GAL_18LV10HDWInterface::ResetAndBe() { pHdw->ResetL2_Q40(); }
void GAL_18LV10HDWInterface::SetArch() { pHdw->SetL2_Q31(); }
void GAL_18LV10HDWInterface::SetPessave() { pHdw->SetL1_Q00(); }
void GAL_18LV10HDWInterface::SetBe() { pHdw->SetL1_Q71(); }
void GAL_18LV10HDWInterface::SetClr() { pHdw->SetL1_Q01(); }
void GAL_18LV10HDWInterface::SetAndBe() { pHdw->SetL2_Q40(); }

void GAL_18LV10HDWInterface::ConfigLogicPins() { SendPins(kCpdNewCfg, PinMap()); }

void GAL_18LV10HDWInterface::ConfigLogicPinsMode(short mode)
{
    if (mode == 1)
        SendPins(kCpdNewCfgOnlyPins, Mode1Pins());
    else if (OtherModesRedoMap())
        ConfigLogicPins();
}

std::span<const PinRun> GAL_18LV10HDWInterface::PinMap() const { return k18Map; }
std::span<const PinRun> GAL_18LV10HDWInterface::Mode1Pins() const { return k18Mode1; }
std::span<const PinRun> GAL_22LV10HDWInterface::PinMap() const { return k22Map; }
std::span<const PinRun> GAL_22LV10HDWInterface::Mode1Pins() const { return k22Mode1; }
std::span<const PinRun> GAL_20XV10HDWInterface::PinMap() const { return k20XRMap; }
std::span<const PinRun> GAL_20XV10HDWInterface::Mode1Pins() const { return k20XVMode1; }
std::span<const PinRun> GAL_20RA10HDWInterface::PinMap() const { return k20XRMap; }
std::span<const PinRun> GAL_26LV12HDWInterface::PinMap() const { return k26Map; }
std::span<const PinRun> GAL_26LV12HDWInterface::Mode1Pins() const { return k26Mode1; }

} // namespace q4
