#include "Q3EmuQ4.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>

#include "BasicIo.h"
#include "HdwTiming.h"
#include "PinDefArrays.h"
#include "Q3EmuQ4Config.h"
#include "Q3VoltageCommon.h"
#include "StaticHdwData.h"

namespace {

constexpr float kStepGain = 10.7708f;
constexpr float kThresholdVolts = 14.0909f;
constexpr uint64_t kComparatorTimeOutMs = 5000;

// Pin-driver commands that connect or release ground, VCP1 and VCP2 on one pin.
constexpr uint32_t kConnectGnd = 0x8100;
constexpr uint32_t kConnectVcp1 = 0x8200;
constexpr uint32_t kConnectVcp2 = 0x8400;
constexpr uint32_t kReleaseGnd = 0x1000000;
constexpr uint32_t kReleaseVcp1 = 0x2000000;
constexpr uint32_t kReleaseVcp2 = 0x4000000;

// One SetCpdPinsActive call with the pairs of a list (at most 40); the unused tail of the
// padded argument list is not read.
template <size_t... I>
int CallPins(Q4HdwDevice& hdw, unsigned short mode, std::span<const EmuPinCmd> pins, std::index_sequence<I...>)
{
    std::array<uint32_t, 2 * kSocketPins> flat{};
    for (size_t i = 0; i < pins.size() && i < kSocketPins; ++i) {
        flat[2 * i] = pins[i].pin;
        flat[2 * i + 1] = pins[i].command;
    }
    return hdw.SetCpdPinsActive(mode, static_cast<short>(pins.size()), flat[I]...);
}

void RunStep(Q4HdwDevice& hdw, const EmuCfgStep& step)
{
    switch (step.kind) {
    case EmuCfgStep::EnableVcps:
        hdw.EnableVCPs();
        break;
    case EmuCfgStep::EnableCpd:
        hdw.EnableCPD01();
        break;
    case EmuCfgStep::Vcomp:
        hdw.SetVcomp(step.volts);
        break;
    case EmuCfgStep::Vls:
        hdw.SetVls(step.volts);
        break;
    case EmuCfgStep::Vcp3:
        hdw.SetVcp3(step.volts);
        break;
    case EmuCfgStep::AllPins:
        hdw.SetCpdPinsActive(2, 4096, step.command);
        break;
    case EmuCfgStep::Pins:
        CallPins(hdw, step.mode, step.pins, std::make_index_sequence<2 * kSocketPins>());
        break;
    }
}

} // namespace

Q4Hdw* Q4HdwOfBackEnd(AbstractQ3EmuTemplate* backEnd)
{
    auto* emulation = dynamic_cast<Q3HdwEmulation*>(backEnd);
    return emulation != nullptr ? emulation->GetQ4Pointer() : nullptr;
}

Q3HdwEmulation::Q3HdwEmulation(short hdwFileId) : Q4Hdw(hdwFileId) {}
Q3HdwEmulation::~Q3HdwEmulation() = default;

unsigned char Q3HdwEmulation::FpgaTest(unsigned short, unsigned short*) { return 0; }
void Q3HdwEmulation::LoadBattOn() {}
short Q3HdwEmulation::MeasureBusySpeed() { return 0; }
unsigned char Q3HdwEmulation::ReadQuarnHdw() { return 0; }
short Q3HdwEmulation::GetDataWidth() { return 0; }
short Q3HdwEmulation::GetHdwClassType() { return kHdwClassQ3Emulation; }
void Q3HdwEmulation::SetVcp1(float volts) { Q4HdwDevice::SetVcp1(volts); }
void Q3HdwEmulation::SetVcp2(float volts) { Q4HdwDevice::SetVcp2(volts); }
float Q3HdwEmulation::ScanVBatt() { return Q4HdwDevice::ScanVBatt(); }
void Q3HdwEmulation::ResetFPGA() { resetFPGA(); }

void Q3HdwEmulation::SelectDacclk() { Q4HdwDevice::SelectDacclk(); }
void Q3HdwEmulation::SelectVcp1Sclk() { SelectSCLK(); }
void Q3HdwEmulation::SelectVcp2Sclk() { SelectSCLK(); }
void Q3HdwEmulation::SelectGndSclk() { SelectSCLK(); }
void Q3HdwEmulation::SetDacCs() { SetDAC_CS(); }
void Q3HdwEmulation::ResetDacCs() { ResetDAC_CS(); }
void Q3HdwEmulation::SetVcp1_ST() { SetStrobe(); }
void Q3HdwEmulation::ResetVcp1_ST() { ResetStrobe(); }
void Q3HdwEmulation::SetVcp2_ST() { SetStrobe(); }
void Q3HdwEmulation::ResetVcp2_ST() { ResetStrobe(); }
void Q3HdwEmulation::SetGnd_ST() { SetStrobe(); }
void Q3HdwEmulation::ResetGnd_ST() { ResetStrobe(); }
void Q3HdwEmulation::SetVcp1_OE() { SetOE_VCP1(); }
void Q3HdwEmulation::ResetVcp1_OE() { ResetOE_VCP1(); }
void Q3HdwEmulation::SetVcp2_OE() { SetOE_VCP2(); }
void Q3HdwEmulation::ResetVcp2_OE() { ResetOE_VCP2(); }
void Q3HdwEmulation::SetGnd_OE() { SetOE_GND(); }
void Q3HdwEmulation::ResetGnd_OE() { ResetOE_GND(); }

// The latch changes of pin 36 and the data tri-state run inside an interrupt window.
void Q3HdwEmulation::Ep8Hdw_FloatPin36()
{
    Disable();
    ResetL2_Q50();
    Enable();
}
void Q3HdwEmulation::Ep8Hdw_ResetPin36()
{
    Disable();
    SetL2_Q50();
    Enable();
}
void Q3HdwEmulation::Ep16And8Hdw_SetOetri()
{
    Disable();
    SetL1_Q71();
    Enable();
}
void Q3HdwEmulation::Ep16And8Hdw_ResetOetri()
{
    Disable();
    ResetL1_Q71();
    Enable();
}

void Q3HdwEmulation::CfgCPD01AfterFpgaLoad() { CfgQ4ForEmulationHdw(); }

void Q3HdwEmulation::CfgQ4ForEmulationHdw()
{
    for (const EmuCfgStep& step : EmuConfigForHdwFile(GetHdwFileId()).steps)
        RunStep(*this, step);
}

unsigned char Q3HdwEmulation::ucCalcVcp(float volts, unsigned short channel)
{
    return static_cast<unsigned char>((CalcDacValueClassic(volts, channel) >> 2) & 0xFF);
}

void Q3HdwEmulation::SetDac(unsigned short channel, unsigned short value)
{
    const auto dacValue = static_cast<unsigned short>(value * 4);
    if (channel == kDacChannelVcp1)
        SetDacOut(0x1000, dacValue);
    else if (channel == kDacChannelVcp2)
        SetDacOut(0x2000, dacValue);
}

void Q3HdwEmulation::ucSetVcp1(unsigned char value) { SetDac(kDacChannelVcp1, value); }
void Q3HdwEmulation::ucSetVcp2(unsigned char value) { SetDac(kDacChannelVcp2, value); }

void Q3HdwEmulation::LoadSupplyPins(const uint32_t* pinTable, unsigned long mask, uint32_t connect, uint32_t release)
{
    CpdState().InitNewCrs(1, -1);
    for (short pin = 1; pin <= kSocketPins; ++pin)
        SetOpcCommandToArray(pin, (mask & pinTable[pin]) != 0 ? connect : release);
    CpdState().DesideRegisterToUse();
    TransmitOpcCfgArrayToCpd01(-1);
}

void Q3HdwEmulation::LoadVcp1Reg(unsigned long mask)
{
    LoadSupplyPins(PinVCP1DefArray, mask, kConnectVcp1, kReleaseVcp1);
}

void Q3HdwEmulation::LoadVcp2Reg(unsigned long mask)
{
    LoadSupplyPins(PinVCP2DefArray, mask, kConnectVcp2, kReleaseVcp2);
}

void Q3HdwEmulation::ConfigVcp1DriverReg(unsigned long mask)
{
    LoadVcp1Reg(mask);
    SetCfgDataActive(-1);
}

void Q3HdwEmulation::ConfigVcp2DriverReg(unsigned long mask)
{
    LoadVcp2Reg(mask);
    SetCfgDataActive(-1);
}

void Q3HdwEmulation::ConfigGndDriverReg(unsigned short mask)
{
    LoadSupplyPins(PinGNDDefArray, mask, kConnectGnd, kReleaseGnd);
    SetCfgDataActive(-1);
}

float Q3HdwEmulation::NominalVolts(unsigned n) { return static_cast<float>(n * kStepGain / 256.0f * 2.5f + 1.2f); }

int Q3HdwEmulation::GetDacOffset(unsigned short channel)
{
    const unsigned short other = OtherDacChannel(channel);
    int result = 0;

    SetDac(other, ucCalcVcp(25.0f, other));
    cpu.delay(10);
    SetDac(channel, ucCalcVcp(4.0f, other));
    if (channel == kDacChannelVcp1)
        DisChargeVCP1();
    else if (channel == kDacChannelVcp2)
        DisChargeVCP2();
    const unsigned n = ucCalcVcp(13.0f, channel);
    SetDac(channel, static_cast<unsigned short>(n));

    StopClock.Start();
    SetReadbackChannel(8);
    cpu.delay(10);
    const auto step = SearchComparatorStep(*this, n, 2, kComparatorTimeOutMs, [this, channel](unsigned s) {
        SetDac(channel, static_cast<unsigned short>(s));
    });
    if (step) {
        const auto m = static_cast<int16_t>(std::trunc((NominalVolts(*step) - kThresholdVolts) / 0.105f));
        if (std::abs(m) <= 10) {
            DacCorrection(channel) = static_cast<int16_t>(m * 4);
            result = 1;
        }
    }
    SetVcp1(5.0f);
    SetVcp2(5.0f);
    return result;
}

int Q3HdwEmulation::CalibDac()
{
    if (GetHdwFileId() != 9)
        return 0;
    StaticHdwData.Vcp1DacOffset = 0;
    StaticHdwData.Vcp2DacOffset = 0;
    SetVcp3(10.0f);
    SetVcp1(5.0f);
    SetVcp2(5.0f);
    EnableVCPs();
    SetVcp3(24.0f);
    int ok = GetDacOffset(kDacChannelVcp1);
    SetDac(kDacChannelVcp2, ucCalcVcp(5.0f, kDacChannelVcp2));
    SetDac(kDacChannelVcp1, ucCalcVcp(5.0f, kDacChannelVcp1));
    if (ok) {
        ok = GetDacOffset(kDacChannelVcp2);
        SetDac(kDacChannelVcp2, ucCalcVcp(5.0f, kDacChannelVcp2));
        SetDac(kDacChannelVcp1, ucCalcVcp(5.0f, kDacChannelVcp1));
    }
    SetVcp3(10.0f);
    DisableVCPs();
    return ok;
}

float Q3HdwEmulation::ScanVsupply()
{
    if (GetHdwFileId() != 9)
        return -1.0f;
    ResetOE_VCP1();
    ResetOE_VCP2();
    ResetOE_VCP3();
    EnableVCPs();
    ucSetVcp1(0);
    DisChargeVCP1();
    SetVcp3Origin(15.0f);

    unsigned n = ucCalcVcp(3.0f, kDacChannelVcp1);
    ucSetVcp1(static_cast<unsigned char>(n));
    cpu.delay(10);
    SetReadbackChannel(4);

    StopClock.Start();
    while (Busy() == 0 && StopClock.End() <= kComparatorTimeOutMs) {
    }
    cpu.delay(10);

    while (Busy() != 0) {
        n = (n + 1) & 0xFF;
        ucSetVcp1(static_cast<unsigned char>(n));
        cpu.delay(5);
        if (n == 0) {
            SetVcp1(5.0f);
            DisableVCPs();
            cpu.delay(500);
            return 0.0f;
        }
    }
    SetVcp1(5.0f);
    DisableVCPs();
    DisChargeVCP1();
    const int c = StaticHdwData.Vcp1DacOffset / 4; // in 8-bit steps
    const auto v = static_cast<float>((static_cast<int>(n) - c) * kStepGain / 256.0f * 2.5f + 1.2f);
    SetVcp3Origin(v);
    return v;
}
