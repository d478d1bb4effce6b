#include "PeelHdwInterface.h"

#include "AlgoDataCtrlManager.h"
#include "Algostrc.h"
#include "GalHdwInterface.h"
#include "HdwTiming.h"
#include "Q4Hdw.h"
#include "UC4HDWInterface.h"

namespace q4 {

namespace {

// clang-format off
constexpr PinRun k18cv8Pins[] = {
    {0x8204, 11, 11}, {0x100000, 12, 19}, {0x8100, 20, 20}, {0x400000, 21, 29}, {0x8400, 30, 30}};
constexpr PinRun k22cv10Pins[] = {
    {0x8208, 9, 9}, {0x100000, 10, 19}, {0x8100, 20, 20}, {0x400000, 24, 31}, {0x8400, 32, 32}};
constexpr PinRun kPa7024Pins[] = {
    {0x8208, 9, 9}, {0x100000, 10, 18}, {0x8100, 20, 20}, {0x100000, 21, 21}, {0x400000, 24, 31},
    {0x8400, 32, 32}};
// clang-format on

void SetLine(Q4Hdw* hdw, bool on, void (Q4Hdw::*set)(), void (Q4Hdw::*reset)()) { (hdw->*(on ? set : reset))(); }

} // namespace

GAL_ICTHDWInterface::GAL_ICTHDWInterface(Q4Hdw* hardware) : pHdw(hardware), mStrobe(hardware) {}

GAL_ICTHDWInterface::~GAL_ICTHDWInterface()
{
    if (mInitialised != 0 && pHdw != nullptr)
        PowerDownPldSocket(pHdw);
    mInitialised = 0;
}

void GAL_ICTHDWInterface::Initialize(const Gal4_GAL_CFG_STRUCT* config)
{
    PowerUpPldSocket(pHdw, config);
    mInitialised = 1;
}

void GAL_ICTHDWInterface::Step()
{
    const auto ms = static_cast<unsigned long>(mStepMs);
    if (ms != 0)
        cpu.delay(ms);
}

void GAL_ICTHDWInterface::SetVccp(float volts) { pHdw->SetVcp2(volts); }
void GAL_ICTHDWInterface::SetVedit(float volts) { pHdw->SetVcp1(volts); }
void GAL_ICTHDWInterface::SetVcomp(float volts) { pHdw->SetVcomp(volts); }
void GAL_ICTHDWInterface::SetVls(float volts) { pHdw->SetVls(volts); }
void GAL_ICTHDWInterface::EnableOeVCCP() { pHdw->EnableOeVCP2(); }
void GAL_ICTHDWInterface::DisableOeVCCP() { pHdw->DisableOeVCP2(); }
void GAL_ICTHDWInterface::EnableOeVedit() { pHdw->EnableOeVCP1(); }
void GAL_ICTHDWInterface::DisableOeVedit() { pHdw->DisableOeVCP1(); }
void GAL_ICTHDWInterface::EnableOeGND() { pHdw->EnableOeGND(); }
void GAL_ICTHDWInterface::DisableOeGND() { pHdw->DisableOeGND(); }

void GAL_ICTHDWInterface::SelectPgmImpPin(unsigned short n)
{
    if (n > 3)
        return;
    SetLine(pHdw, n & 1, &Q4Hdw::SetL1_Q40, &Q4Hdw::ResetL1_Q40);
    SetLine(pHdw, n & 2, &Q4Hdw::SetL1_Q41, &Q4Hdw::ResetL1_Q41);
}

void GAL_ICTHDWInterface::SetPgmImpLOW_Activ() { pHdw->SetL1_Q31(); }
void GAL_ICTHDWInterface::SetPgmImpHIGH_Activ() { pHdw->ResetL1_Q31(); }
void GAL_ICTHDWInterface::SetALE_H() { pHdw->SetL1_Q01(); }
void GAL_ICTHDWInterface::SetALE_L() { pHdw->ResetL1_Q01(); }
void GAL_ICTHDWInterface::SetDIR() { pHdw->SetL2_Q21(); }
void GAL_ICTHDWInterface::ResetDIR() { pHdw->ResetL2_Q21(); }
void GAL_ICTHDWInterface::SetEndo() { pHdw->SetL1_Q00(); }
void GAL_ICTHDWInterface::ResetEndo() { pHdw->ResetL1_Q00(); }

void GAL_ICTHDWInterface::SetDirComp()
{
    pHdw->ResetEndo();
    SetDIR();
}

void GAL_ICTHDWInterface::SetDirLS()
{
    ResetDIR();
    pHdw->SetEndo();
}

void GAL_ICTHDWInterface::SetModePins(short pattern)
{
    SetLine(pHdw, pattern & 1, &Q4Hdw::SetL2_Q61, &Q4Hdw::ResetL2_Q61);
    SetLine(pHdw, pattern & 2, &Q4Hdw::SetL2_Q60, &Q4Hdw::ResetL2_Q60);
    SetLine(pHdw, pattern & 4, &Q4Hdw::SetL2_Q51, &Q4Hdw::ResetL2_Q51);
    SetLine(pHdw, pattern & 8, &Q4Hdw::SetL2_Q50, &Q4Hdw::ResetL2_Q50);
}

void GAL_ICTHDWInterface::SetAdrHigh(unsigned char value)
{
    SetLine(pHdw, value & 1, &Q4Hdw::SetL1_Q51, &Q4Hdw::ResetL1_Q51);
    SetLine(pHdw, value & 2, &Q4Hdw::SetL1_Q60, &Q4Hdw::ResetL1_Q60);
    SetLine(pHdw, value & 4, &Q4Hdw::SetL1_Q61, &Q4Hdw::ResetL1_Q61);
    SetLine(pHdw, value & 8, &Q4Hdw::SetL1_Q70, &Q4Hdw::ResetL1_Q70);
    SetLine(pHdw, value & 16, &Q4Hdw::SetL1_Q71, &Q4Hdw::ResetL1_Q71);
}

void GAL_ICTPA7024HDWInterface::SetAdrHigh(unsigned char value)
{
    SetLine(pHdw, value & 1, &Q4Hdw::SetL1_Q60, &Q4Hdw::ResetL1_Q60);
    SetLine(pHdw, value & 2, &Q4Hdw::SetL1_Q61, &Q4Hdw::ResetL1_Q61);
    SetLine(pHdw, value & 4, &Q4Hdw::SetL1_Q70, &Q4Hdw::ResetL1_Q70);
    SetLine(pHdw, value & 8, &Q4Hdw::SetL1_Q71, &Q4Hdw::ResetL1_Q71);
}

void GAL_ICTHDWInterface::SetOut(unsigned char value) { pHdw->LoadDataReg(value, 0); }
unsigned char GAL_ICTHDWInterface::ReadOut() { return static_cast<unsigned char>(pHdw->ReadPinData(0) & 0xFF); }
void GAL_ICTHDWInterface::SetReadbackChannel(unsigned char channel) { pHdw->SetReadbackChannel(channel); }
bool GAL_ICTHDWInterface::Busy() { return pHdw->Busy() != 0; }

void GAL_ICTHDWInterface::InitSTRPuls(unsigned long microseconds)
{
    mStrobe.Load(microseconds);
    SelectPgmImpPin(1);
}

// The strobe is active high: the output idles at its active level while the polarity says low.
int GAL_ICTHDWInterface::DoSTRPuls() { return mStrobe.Fire(&Q4Hdw::SetL1_Q31, &Q4Hdw::ResetL1_Q31, mCancel); }

int GAL_ICTHDWInterface::WriteByte(unsigned short address, unsigned char data)
{
    SetDirComp();
    Step();
    SetPgmImpHIGH_Activ();
    SetALE_L();
    Step();
    SetDirLS();
    Step();
    SetOut(static_cast<unsigned char>(address & 0xFF));
    Step();
    SetALE_H();
    Step();
    SetAdrHigh(static_cast<unsigned char>(address >> 8));
    Step();
    SetOut(data);
    Step();
    const int pulse = DoSTRPuls();
    Step();
    SetALE_L();
    Step();
    SetDirComp();
    return pulse;
}

unsigned char GAL_ICTHDWInterface::ReadByte(unsigned short address)
{
    SetDirComp();
    SetPgmImpHIGH_Activ();
    SetALE_L();
    SetDirLS();
    SetOut(static_cast<unsigned char>(address & 0xFF));
    SetALE_H();
    Step();
    SetAdrHigh(static_cast<unsigned char>(address >> 8));
    Step();
    SetDirComp();
    Step();
    SetPgmImpLOW_Activ();
    const unsigned char value = ReadOut();
    Step();
    SetPgmImpHIGH_Activ();
    SetALE_L();
    Step();
    SetDirComp();
    SetALE_L();
    return value;
}

void GAL_ICT18CV8HDWInterface::ConfigLogicPins() { SendPinRuns(pHdw, kCpdNewCfg, k18cv8Pins); }
void GAL_ICT22CV10HDWInterface::ConfigLogicPins() { SendPinRuns(pHdw, kCpdNewCfg, k22cv10Pins); }
void GAL_ICTPA7024HDWInterface::ConfigLogicPins() { SendPinRuns(pHdw, kCpdNewCfg, kPa7024Pins); }

} // namespace q4
