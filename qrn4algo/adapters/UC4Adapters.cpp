#include "UC4Adapters.h"

#include "HdwTiming.h"
#include "Q4Hdw.h"

namespace q4 {

namespace {

constexpr uint32_t kFn5 = 0x100000, kFn6 = 0x200000, kFn7 = 0x400000;

constexpr PinRun kEp8Pins[] = {{kFn5, 5, 16}, {kFn5, 26, 35}, {kFn7 | 0x40, 17, 19}, {kFn7 | 0x40, 21, 25}};
// clang-format off
constexpr PinRun kEp16Pins[] = {{kFn5, 1, 2}, {kFn5, 20, 29}, {kFn5, 31, 39}, {kFn7 | 0x40, 3, 10},
                                {kFn7 | 0x40, 12, 19}};
constexpr PinRun kAd846Pins[] = {{0x0, 1, 1},   {kFn5, 2, 3},   {kFn5, 8, 9},  {kFn5, 11, 11}, {kFn5, 20, 29},
                                 {kFn5, 31, 39}, {kFn6, 4, 7},  {kFn7, 12, 19}};
// clang-format on
constexpr PinRun kAd846Logic[] = {{0x40, 5, 5}, {0x40, 12, 19}};
constexpr PinRun kAd846A18Pins[] = {{kFn5, 5, 5}};
constexpr PinRun kLpc8Pins[] = {{kFn5, 6, 16}, {kFn5, 27, 28}, {kFn5, 33, 35}, {kFn7, 17, 19}, {kFn7, 21, 25}};
constexpr PinRun kLpc8Logic[] = {{0x2, 17, 25}, {0x80, 33, 33}};
// clang-format off
constexpr PinRun kTms2532Pins[] = {{kFn5, 9, 16},       {kFn5, 26, 28},       {kFn5, 30, 31},
                                   {kFn7 | 0x40, 17, 19}, {kFn7 | 0x40, 21, 25}};
constexpr PinRun kTs40Pins[] = {{kFn5, 1, 1},   {kFn5, 3, 12},  {kFn5, 14, 14}, {kFn5, 19, 19}, {kFn5, 26, 28},
                                {kFn5, 30, 40}, {kFn6, 2, 2},   {kFn7, 15, 18}, {kFn7, 22, 25}};
// clang-format on
constexpr PinRun kTs40Logic[] = {{0x40, 15, 18}, {0x40, 22, 25}};
constexpr PinRun kX28cPins[] = {{kFn5, 7, 16}, {kFn5, 26, 33}, {kFn7, 17, 19}, {kFn7, 21, 25}};
constexpr PinRun kX32iPins[] = {{kFn5, 5, 16}, {kFn5, 26, 35}, {kFn7, 17, 19}, {kFn7, 21, 25}};

bool ProgrammingMode(unsigned long mode) { return mode >= 1 && mode <= 3; }

} // namespace

// ---- Ep8Hdw and its subclasses ---------------------------------------------------------------

void HDWINTERFACE_Ep8Hdw::Initialize(HDW_CFG_STRUCT* config) { InitializeSocket(config, kEp8Pins, {}); }
void HDWINTERFACE_Ep8Hdw::SetA19() { pHdw->SetL1_Q70(); }
void HDWINTERFACE_Ep8Hdw::ResetA19() { pHdw->ResetL1_Q70(); }

void HDWINTERFACE_Ep8Hdw::Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long)
{
    if (!PowerHead(vcc, vpp))
        return;
    SelectPgmImpPin(2);
    pHdw->SetL1_Q71();
    SetAddr(setupAddr);
    SetVcc_OE();
    SetVpp_OE();
    SetPgmImpLOW_Activ();
    Set_CE();
    Set_OE();
}

void HDWINTERFACE_Ep8Hdw::ShutDown() { StandardShutDown(true); }

void HDWINTERFACE_Ep8Hdw2::Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode)
{
    if (!PowerHead(vcc, vpp))
        return;
    SelectPgmImpPin(2);
    pHdw->SetL1_Q71();
    SetAddr(setupAddr);
    SetVcc_OE();
    SetPgmImpLOW_Activ();
    Set_CE();
    Set_OE();
    if (ProgrammingMode(mode) && vpp != 0.0f)
        SetVpp_OE();
}

template <class Base>
void WithA18OnA19Line<Base>::SetA18()
{
    this->pHdw->SetL1_Q70();
}

template <class Base>
void WithA18OnA19Line<Base>::ResetA18()
{
    this->pHdw->ResetL1_Q70();
}

template class WithA18OnA19Line<HDWINTERFACE_Ep8Hdw>;
template class WithA18OnA19Line<HDWINTERFACE_Ep8Hdw2>;

// ---- Ad846P1 ------------------------------------------------------------------------------------

void HDWINTERFACE_Ad846P1_A17Hdw::Initialize(HDW_CFG_STRUCT* config)
{
    InitializeSocket(config, kAd846Pins, kAd846Logic);
}
void HDWINTERFACE_Ad846P1_A17Hdw::SetRst() { pHdw->SetL1_Q71(); }
void HDWINTERFACE_Ad846P1_A17Hdw::ResetRst() { pHdw->ResetL1_Q71(); }
void HDWINTERFACE_Ad846P1_A17Hdw::SetByte() { pHdw->SetL2_Q61(); }
void HDWINTERFACE_Ad846P1_A17Hdw::ResetByte() { pHdw->ResetL2_Q61(); }
void HDWINTERFACE_Ad846P1_A17Hdw::SetA_1() { pHdw->SetL2_Q60(); }
void HDWINTERFACE_Ad846P1_A17Hdw::ResetA_1() { pHdw->ResetL2_Q60(); }

void HDWINTERFACE_Ad846P1_A17Hdw::SetAddr(unsigned long a)
{
    (a & 1) ? SetA_1() : ResetA_1();
    CeOeA16A17Adapter::SetAddr(a >> 1);
}

void HDWINTERFACE_Ad846P1_A17Hdw::Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode)
{
    if (!PowerHead(vcc, vpp))
        return;
    SelectPgmImpPin(1);
    SetAddr(setupAddr);
    SetVcc_OE();
    SetPgmImpLOW_Activ();
    Set_CE();
    Set_OE();
    SetRst();
    ResetByte();
    cpu.delay(1);
    if (ProgrammingMode(mode) && vpp != 0.0f)
        SetVpp_OE();
}

void HDWINTERFACE_Ad846P1_A17Hdw::ShutDown()
{
    ResetVpp_OE();
    cpu.delay(10);
    ResetRst();
    Reset_OE();
    SetPgmImpHIGH_Activ();
    Reset_CE();
    ResetVcc_OE();
    SetAddr(0);
    SelectPgmImpPin(0);
    pHdw->LoadDataReg(0, 0);
    ResetGnd_OE();
}

void HDWINTERFACE_Ad846P1_A18Hdw::Initialize(HDW_CFG_STRUCT* config)
{
    HDWINTERFACE_Ad846P1_A17Hdw::Initialize(config);
    SendPinRuns(pHdw, kCpdNewCfgOnlyPins, kAd846A18Pins);
    cpu.delay(100);
}
void HDWINTERFACE_Ad846P1_A18Hdw::SetA18() { pHdw->SetL1_Q61(); }
void HDWINTERFACE_Ad846P1_A18Hdw::ResetA18() { pHdw->ResetL1_Q61(); }
void HDWINTERFACE_Ad846P1_A18Hdw::SetEn_A18() { pHdw->SetL2_Q51(); }
void HDWINTERFACE_Ad846P1_A18Hdw::ResetEn_A18() { pHdw->ResetL2_Q51(); }

void HDWINTERFACE_Ad846P1_A18Hdw::Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode)
{
    HDWINTERFACE_Ad846P1_A17Hdw::Setup(vcc, vpp, setupAddr, mode);
    SetEn_A18();
}

void HDWINTERFACE_Ad846P1_A18Hdw::ShutDown()
{
    HDWINTERFACE_Ad846P1_A17Hdw::ShutDown();
    ResetEn_A18();
}

// ---- Ep16Hdw ------------------------------------------------------------------------------------

void HDWINTERFACE_Ep16Hdw::Initialize(HDW_CFG_STRUCT* config) { InitializeSocket(config, kEp16Pins, {}); }

void HDWINTERFACE_Ep16Hdw::Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long)
{
    if (!PowerHead(vcc, vpp))
        return;
    SelectPgmImpPin(1);
    pHdw->SetL1_Q71();
    SetAddr(setupAddr);
    SetVcc_OE();
    if (vpp != 0.0f)
        SetVpp_OE();
    SetPgmImpLOW_Activ();
    Set_CE();
    Set_OE();
}

void HDWINTERFACE_Ep16Hdw::ShutDown() { StandardShutDown(true); }

// ---- LPC8Hdw ------------------------------------------------------------------------------------

void HDWINTERFACE_LPC8Hdw::Initialize(HDW_CFG_STRUCT* config) { InitializeSocket(config, kLpc8Pins, kLpc8Logic); }
void HDWINTERFACE_LPC8Hdw::Set_RESET_() { pHdw->SetL1_Q21(); }
void HDWINTERFACE_LPC8Hdw::Reset_RESET_() { pHdw->ResetL1_Q21(); }
void HDWINTERFACE_LPC8Hdw::Set_AhAl_() { pHdw->SetL1_Q60(); }
void HDWINTERFACE_LPC8Hdw::Reset_AhAl_() { pHdw->ResetL1_Q60(); }
void HDWINTERFACE_LPC8Hdw::Set_RC_() { pHdw->SetL1_Q61(); }
void HDWINTERFACE_LPC8Hdw::Reset_RC_() { pHdw->ResetL1_Q61(); }
void HDWINTERFACE_LPC8Hdw::Set_OE() { pHdw->SetL1_Q20(); }
void HDWINTERFACE_LPC8Hdw::Reset_OE() { pHdw->ResetL1_Q20(); }

void HDWINTERFACE_LPC8Hdw::SetAddr(unsigned long a)
{
    SetAddr24(a);
    Reset_RC_();
    Set_AhAl_();
    Set_RC_();
    Reset_AhAl_();
}

void HDWINTERFACE_LPC8Hdw::Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long)
{
    if (!PowerHead(vcc, vpp))
        return;
    SelectPgmImpPin(1);
    Reset_RESET_();
    Reset_AhAl_();
    Set_RC_();
    SetAddr(setupAddr);
    SetVcc_OE();
    if (vpp != 0.0f)
        SetVpp_OE();
    SetPgmImpLOW_Activ();
    Set_OE();
    cpu.delay(1);
    Set_RESET_();
    cpu.delay(2);
}

void HDWINTERFACE_LPC8Hdw::ShutDown()
{
    ResetVpp_OE();
    cpu.delay(10);
    Reset_OE();
    SetPgmImpHIGH_Activ();
    ResetVcc_OE();
    Reset_RESET_();
    SetAddr(0);
    Reset_AhAl_();
    Reset_RC_();
    SelectPgmImpPin(0);
    pHdw->LoadDataReg(0, 0);
    ResetGnd_OE();
}

// ---- TMS2532Hdw ---------------------------------------------------------------------------------

void HDWINTERFACE_TMS2532Hdw::Initialize(HDW_CFG_STRUCT* config) { InitializeSocket(config, kTms2532Pins, {}); }

void HDWINTERFACE_TMS2532Hdw::Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long)
{
    if (!PowerHead(vcc, vpp))
        return;
    SelectPgmImpPin(3);
    SetAddr(setupAddr);
    SetVcc_OE();
    SetPgmImpLOW_Activ();
    Set_CE();
    Set_OE();
    SetVpp_OE();
}

void HDWINTERFACE_TMS2532Hdw::ShutDown()
{
    ResetVpp_OE();
    SetVpp(0.0f);
    DisChargeVpp();
    cpu.delay(10);
    Reset_OE();
    Reset_CE();
    SetPgmImpHIGH_Activ();
    ResetVcc_OE();
    SetVcc(0.0f);
    DisChargeVcc();
    SelectPgmImpPin(0);
    SetAddr(0);
    pHdw->LoadDataReg(0, 0);
    ResetGnd_OE();
}

// ---- TS40SA0Hdw ---------------------------------------------------------------------------------

void HDWINTERFACE_TS40SA0Hdw::Initialize(HDW_CFG_STRUCT* config) { InitializeSocket(config, kTs40Pins, kTs40Logic); }
void HDWINTERFACE_TS40SA0Hdw::Set_RESET_() { pHdw->SetL1_Q51(); }
void HDWINTERFACE_TS40SA0Hdw::Reset_RESET_() { pHdw->ResetL1_Q51(); }
void HDWINTERFACE_TS40SA0Hdw::Set_XAWA() { pHdw->SetL1_Q60(); }
void HDWINTERFACE_TS40SA0Hdw::Reset_XAWA() { pHdw->ResetL1_Q60(); }
void HDWINTERFACE_TS40SA0Hdw::SetAddr(unsigned long a) { SetAddr24(a); }

void HDWINTERFACE_TS40SA0Hdw::Setup(float vcc, float vpp, unsigned long, unsigned long)
{
    if (!PowerHead(vcc, vpp))
        return;
    Reset_RESET_();
    SelectPgmImpPin(1);
    SetVcc_OE();
    if (vpp != 0.0f)
        SetVpp_OE();
    Set_CE();
    cpu.delay(1);
    Set_OE();
    SetPgmImpLOW_Activ();
    Set_XAWA();
    SetAddr(0);
    Set_RESET_();
    cpu.delay(2);
}

void HDWINTERFACE_TS40SA0Hdw::ShutDown() { ShutDownKeepingCe(); }

// ---- X28cHdw, X32iHdw ---------------------------------------------------------------------------

void HDWINTERFACE_X28cHdw::Initialize(HDW_CFG_STRUCT* config) { InitializeSocket(config, kX28cPins, {}); }

void HDWINTERFACE_X28cHdw::SetAddr(unsigned long a) { CeOeAdapter::SetAddr(((a << 1) & 0x8000) | (a & 0x3FFF)); }

void HDWINTERFACE_X28cHdw::Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long)
{
    if (!PowerHead(vcc, vpp))
        return;
    SelectPgmImpPin(1);
    pHdw->SetL1_Q71();
    SetAddr(setupAddr);
    Set_CE();
    SetVcc_OE();
    if (vpp != 0.0f)
        SetVpp_OE();
    SetPgmImpLOW_Activ();
    Set_OE();
    cpu.delay(2);
}

void HDWINTERFACE_X28cHdw::ShutDown() { StandardShutDown(true); }

void HDWINTERFACE_X32iHdw::Initialize(HDW_CFG_STRUCT* config) { InitializeSocket(config, kX32iPins, {}); }

void HDWINTERFACE_X32iHdw::SetAddr(unsigned long a)
{
    CeOeAdapter::SetAddr(((a << 3) & 0x40000) | ((a << 1) & 0x8000) | (a & 0x13FFF));
}

void HDWINTERFACE_X32iHdw::Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long)
{
    if (!PowerHead(vcc, vpp))
        return;
    SelectPgmImpPin(1);
    pHdw->SetL1_Q71();
    for (unsigned long a : {0x1CCCCul, 0xCCCCul, 0x4CCCul, 0x10CCCul})
        SetAddr(a);
    SetAddr(setupAddr);
    Set_CE();
    SetVcc_OE();
    if (vpp != 0.0f)
        SetVpp_OE();
    SetPgmImpLOW_Activ();
    Set_OE();
    cpu.delay(2);
}

// ---- selector -----------------------------------------------------------------------------------

std::unique_ptr<UC4HDWInterface> MakeUC4Adapter(unsigned short selector, Q4Hdw* hardware)
{
    switch (selector) {
    case 1:
        return std::make_unique<HDWINTERFACE_Ep8Hdw>(hardware);
    case 2:
        return std::make_unique<HDWINTERFACE_Ep8Hdw2>(hardware);
    case 3:
        return std::make_unique<HDWINTERFACE_Ep8Hdw_A18xA19>(hardware);
    case 4:
        return std::make_unique<HDWINTERFACE_Ep8Hdw2_A18xA19>(hardware);
    case 5:
        return std::make_unique<HDWINTERFACE_Ad846P1_A17Hdw>(hardware);
    case 6:
        return std::make_unique<HDWINTERFACE_Ad846P1_A18Hdw>(hardware);
    case 7:
        return std::make_unique<HDWINTERFACE_Ep16Hdw>(hardware);
    case 8:
        return std::make_unique<HDWINTERFACE_LPC8Hdw>(hardware);
    case 9:
        return std::make_unique<HDWINTERFACE_TMS2532Hdw>(hardware);
    case 12:
        return std::make_unique<HDWINTERFACE_TS40SA0Hdw>(hardware);
    case 14:
        return std::make_unique<HDWINTERFACE_X28cHdw>(hardware);
    case 15:
        return std::make_unique<HDWINTERFACE_X32iHdw>(hardware);
    default:
        return nullptr;
    }
}

} // namespace q4
