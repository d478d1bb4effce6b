#include "TS48Adapters.h"

#include "HdwTiming.h"
#include "Q4Hdw.h"

namespace q4 {

namespace {

constexpr uint32_t kFn5 = 0x100000, kFn6 = 0x200000, kFn7 = 0x400000;

constexpr PinRun kSA0Pins[] = {{kFn6, 11, 11}, {kFn6, 34, 34}, {kFn5, 1, 2},   {kFn5, 20, 23}, {kFn5, 26, 26},
                               {kFn5, 28, 28}, {kFn5, 30, 33}, {kFn5, 35, 39}, {kFn7, 3, 10},  {kFn7, 12, 19}};
// clang-format off
constexpr PinRun kSB0Pins[] = {{kFn6, 11, 11}, {kFn5, 1, 2},   {kFn5, 20, 23}, {kFn5, 26, 26}, {kFn5, 28, 29},
                               {kFn5, 31, 39}, {kFn7, 3, 10},  {kFn7, 12, 19}};
// clang-format on
constexpr PinRun kDataPins[] = {{0x40, 3, 10}, {0x40, 12, 19}};

} // namespace

void TS48Adapter::Set_XLDE() { pHdw->SetL1_Q60(); }
void TS48Adapter::Reset_XLDE() { pHdw->ResetL1_Q60(); }
void TS48Adapter::Set_A19T09() { pHdw->SetL1_Q61(); }
void TS48Adapter::Reset_A19T09() { pHdw->ResetL1_Q61(); }
void TS48Adapter::Set_A21T13() { pHdw->SetL1_Q70(); }
void TS48Adapter::Reset_A21T13() { pHdw->ResetL1_Q70(); }
void TS48Adapter::Set_RESET() { pHdw->SetL2_Q40(); }
void TS48Adapter::Reset_RESET() { pHdw->ResetL2_Q40(); }
void TS48Adapter::Set_ModeA() { pHdw->SetL2_Q41(); }
void TS48Adapter::Reset_ModeA() { pHdw->ResetL2_Q41(); }
void TS48Adapter::Set_ModeB() { pHdw->SetL2_Q50(); }
void TS48Adapter::Reset_ModeB() { pHdw->ResetL2_Q50(); }
void TS48Adapter::Set_ModeC() { pHdw->SetL2_Q51(); }
void TS48Adapter::Reset_ModeC() { pHdw->ResetL2_Q51(); }

void TS48Adapter::Setup(float vcc, float vpp, unsigned long, unsigned long)
{
    if (!PowerHead(vcc, vpp))
        return;
    Reset_RESET();
    SetVcc_OE();
    if (vpp != 0.0f)
        SetVpp_OE();
    cpu.delay(2);
    RaiseModeLines();
    for (int edge = 0; edge < 2; ++edge) {
        LoadExtReg();
        cpu.delay(0);
    }
    SetAddr(0);
    SetPgmImpLOW_Activ();
    Set_CE();
    cpu.delay(1);
    Set_OE();
    cpu.delay(1);
    Set_RESET();
    cpu.delay(2);
}

void HDWINTERFACE_TS48SA0Hdw::Initialize(HDW_CFG_STRUCT* config) { InitializeSocket(config, kSA0Pins, kDataPins); }

void HDWINTERFACE_TS48SA0Hdw::RaiseModeLines()
{
    Set_A19T09();
    Set_ModeA();
    Set_ModeC();
}

void HDWINTERFACE_TS48SB0Hdw::Initialize(HDW_CFG_STRUCT* config) { InitializeSocket(config, kSB0Pins, kDataPins); }

void HDWINTERFACE_TS48SB0Hdw::RaiseModeLines()
{
    Reset_A21T13();
    Reset_A19T09();
    Set_ModeB();
    Set_ModeC();
}

std::unique_ptr<UC4HDWInterface> MakePM16Adapter(unsigned short selector, Q4Hdw* hardware)
{
    switch (selector) {
    case 10:
        return std::make_unique<HDWINTERFACE_TS48SA0Hdw>(hardware);
    case 11:
        return std::make_unique<HDWINTERFACE_TS48SB0Hdw>(hardware);
    default:
        return nullptr;
    }
}

} // namespace q4
