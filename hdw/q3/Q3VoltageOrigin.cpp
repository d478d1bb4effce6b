#include "Q3VoltageOrigin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Q3VoltageCommon.h"
#include "StaticHdwData.h"
#include "HdwTiming.h"

namespace {

constexpr float kVcp1Gain = 10.76523f;
constexpr float kVcp2Gain = 10.71503f;
constexpr float kThresholdVolts = 10.833f;
constexpr uint64_t kComparatorTimeOutMs = 5000;

float ChannelGain(unsigned short channel) { return channel == kDacChannelVcp2 ? kVcp2Gain : kVcp1Gain; }

} // namespace

Q3HdwOrigin::Q3HdwOrigin(short hdwFileId) : GenericInterfaceHdw(hdwFileId) {}
Q3HdwOrigin::~Q3HdwOrigin() = default;

unsigned char Q3HdwOrigin::FpgaTest(unsigned short, unsigned short*) { return 0; }
void Q3HdwOrigin::LoadBattOn() {}
void Q3HdwOrigin::LoadBattOff() {}
short Q3HdwOrigin::MeasureBusySpeed() { return 0; }
unsigned char Q3HdwOrigin::ReadQuarnHdw() { return 0; }
short Q3HdwOrigin::GetDataWidth() { return 0; }
short Q3HdwOrigin::GetHdwClassType() { return kHdwClassQ3Origin; }
void Q3HdwOrigin::CfgCPD01AfterFpgaLoad() {}
float Q3HdwOrigin::ScanVBatt() { return -1.0f; }
void Q3HdwOrigin::ResetFPGA() { GenericInterfaceHdw::resetFPGA(); }

// Programmer lines.
void Q3HdwOrigin::SetDacCs() { SetL2_Q00(); }
void Q3HdwOrigin::ResetDacCs() { ResetL2_Q00(); }
void Q3HdwOrigin::SetVcp1_ST() { SetL2_Q01(); }
void Q3HdwOrigin::ResetVcp1_ST() { ResetL2_Q01(); }
void Q3HdwOrigin::SetVcp1_OE() { SetL2_Q10(); }
void Q3HdwOrigin::ResetVcp1_OE() { ResetL2_Q10(); }
void Q3HdwOrigin::SetVcp2_ST() { SetL2_Q11(); }
void Q3HdwOrigin::ResetVcp2_ST() { ResetL2_Q11(); }
void Q3HdwOrigin::SetVcp2_OE() { SetL2_Q20(); }
void Q3HdwOrigin::ResetVcp2_OE() { ResetL2_Q20(); }
void Q3HdwOrigin::SetGnd_ST() { SetL2_Q21(); }
void Q3HdwOrigin::ResetGnd_ST() { ResetL2_Q21(); }
void Q3HdwOrigin::SetGnd_OE() { SetL2_Q30(); }
void Q3HdwOrigin::ResetGnd_OE() { ResetL2_Q30(); }
void Q3HdwOrigin::Ep8Hdw_FloatPin36() { ResetL2_Q50(); }
void Q3HdwOrigin::Ep8Hdw_ResetPin36() { SetL2_Q50(); }
void Q3HdwOrigin::Ep16And8Hdw_SetOetri() { SetL1_Q71(); }
void Q3HdwOrigin::Ep16And8Hdw_ResetOetri() { ResetL1_Q71(); }

// Serial clock routing by L2_Q71:L2_Q70; Q70 is written first.
void Q3HdwOrigin::SelectVcp1Sclk()
{
    ResetL2_Q70();
    ResetL2_Q71();
}
void Q3HdwOrigin::SelectVcp2Sclk()
{
    SetL2_Q70();
    ResetL2_Q71();
}
void Q3HdwOrigin::SelectGndSclk()
{
    ResetL2_Q70();
    SetL2_Q71();
}
void Q3HdwOrigin::SelectDacclk()
{
    SetL2_Q70();
    SetL2_Q71();
}

void Q3HdwOrigin::ShiftBitsMsbFirst(unsigned value, int bits)
{
    for (int bit = bits - 1; bit >= 0; --bit)
        DataOut(static_cast<unsigned char>(0x60 | ((value >> bit) & 1)));
}

void Q3HdwOrigin::ShiftBitsLsbFirst(unsigned long value, int bits)
{
    for (int bit = 0; bit < bits; ++bit)
        DataOut(static_cast<unsigned char>(0x60 | ((value >> bit) & 1)));
}

float Q3HdwOrigin::NominalVolts(unsigned n, unsigned short channel)
{
    return static_cast<float>(n * ChannelGain(channel) / 256.0f * 2.5f + 1.2f);
}

unsigned char Q3HdwOrigin::ucCalcVcp(float volts, unsigned short channel)
{
    if (channel != kDacChannelVcp1 && channel != kDacChannelVcp2)
        return 0;
    const float x = static_cast<float>((volts - 1.2) * 256.0 / ChannelGain(channel) / 2.5);
    if (!(x >= 0)) // below 1.2 V, or not a number
        return 0;
    // Values beyond the 8-bit DAC stay at its top instead of wrapping to a low voltage.
    int n = 255;
    if (x < 255.5f) {
        n = static_cast<int>(std::trunc(x));
        if (x - n >= 0.5f)
            n += 1;
    }
    return static_cast<unsigned char>(std::clamp(n + DacCorrection(channel), 0, 255));
}

void Q3HdwOrigin::SetDac(unsigned short channel, unsigned short value)
{
    ResetDacCs();
    SelectDacclk();
    SwitchInterfaceMode(0);
    ShiftBitsMsbFirst(static_cast<unsigned>(channel | (value & 0xFF) | 0x2000) & 0xFFFF, 16);
    SetDacCs();
}

void Q3HdwOrigin::ucSetVcp1(unsigned char value) { SetDac(kDacChannelVcp1, value); }
void Q3HdwOrigin::ucSetVcp2(unsigned char value) { SetDac(kDacChannelVcp2, value); }
void Q3HdwOrigin::SetVcp1(float volts) { SetDac(kDacChannelVcp1, ucCalcVcp(volts, kDacChannelVcp1)); }
void Q3HdwOrigin::SetVcp2(float volts) { SetDac(kDacChannelVcp2, ucCalcVcp(volts, kDacChannelVcp2)); }

void Q3HdwOrigin::LoadVcp1Reg(unsigned long mask)
{
    SelectVcp1Sclk();
    SwitchInterfaceMode(0);
    ShiftBitsLsbFirst(mask, 20);
}

void Q3HdwOrigin::LoadVcp2Reg(unsigned long mask)
{
    SelectVcp2Sclk();
    SwitchInterfaceMode(0);
    ShiftBitsLsbFirst(mask, 20);
}

void Q3HdwOrigin::ConfigVcp1DriverReg(unsigned long mask)
{
    LoadVcp1Reg(mask);
    SetVcp1_ST();
    ResetVcp1_ST();
}

void Q3HdwOrigin::ConfigVcp2DriverReg(unsigned long mask)
{
    LoadVcp2Reg(mask);
    SetVcp2_ST();
    ResetVcp2_ST();
}

void Q3HdwOrigin::ConfigGndDriverReg(unsigned short mask)
{
    SelectGndSclk();
    SwitchInterfaceMode(0);
    ShiftBitsLsbFirst(mask, 16);
    SetGnd_ST();
    ResetGnd_ST();
}

int Q3HdwOrigin::GetDacOffset(unsigned short channel)
{
    const unsigned short other = OtherDacChannel(channel);
    int result = 0;

    const unsigned otherTop = ucCalcVcp(20.0f, other);
    for (unsigned step = 36; step <= otherTop; ++step) {
        SetDac(other, static_cast<unsigned short>(step));
        cpu.delay(1);
    }
    const unsigned start = ucCalcVcp(8.0f, other);
    for (unsigned step = 36; step <= start; ++step) {
        SetDac(channel, static_cast<unsigned short>(step));
        cpu.delay(1);
    }

    StopClock.Start();
    SetReadbackChannel(8);
    cpu.delay(10);
    const auto step = SearchComparatorStep(*this, start, 5, kComparatorTimeOutMs, [this, channel](unsigned s) {
        SetDac(channel, static_cast<unsigned short>(s));
    });
    if (step) {
        // Tenths of a volt between the switching point and the threshold, rounded half away.
        float d = NominalVolts(*step, channel) - kThresholdVolts;
        d = d * 10.0f;
        auto m = static_cast<int16_t>(std::trunc(d));
        if (std::fabs(d - m) >= 0.5f)
            m = static_cast<int16_t>(d - m > 0 ? m + 1 : m - 1);
        if (std::abs(m) <= 10) {
            DacCorrection(channel) = m;
            result = 1;
        }
    }
    SetVcp1(5.0f);
    SetVcp2(5.0f);
    return result;
}

int Q3HdwOrigin::CalibDac()
{
    int ok = GetDacOffset(kDacChannelVcp1);
    SetDac(kDacChannelVcp2, ucCalcVcp(5.0f, kDacChannelVcp2));
    SetDac(kDacChannelVcp1, ucCalcVcp(5.0f, kDacChannelVcp1));
    if (ok)
        ok = GetDacOffset(kDacChannelVcp2);
    SetDac(kDacChannelVcp2, ucCalcVcp(5.0f, kDacChannelVcp2));
    SetDac(kDacChannelVcp1, ucCalcVcp(5.0f, kDacChannelVcp1));
    return ok;
}

float Q3HdwOrigin::ScanVsupply()
{
    ResetVcp1_OE();
    ResetVcp2_OE();
    unsigned n = ucCalcVcp(5.0f, kDacChannelVcp1);
    ucSetVcp1(static_cast<unsigned char>(n));
    cpu.delay(10);
    SetReadbackChannel(4);

    StopClock.Start();
    WaitWhileComparator(*this, kComparatorTimeOutMs);
    cpu.delay(50);

    while (Busy() == 0) {
        n = (n + 1) & 0xFF;
        ucSetVcp1(static_cast<unsigned char>(n));
        cpu.delay(5);
        if (n == 0) {
            SetVcp1(5.0f);
            cpu.delay(500);
            return 0.0f;
        }
    }
    SetVcp1(5.0f);
    return static_cast<float>((static_cast<int>(n) - StaticHdwData.Vcp1DacOffset) * kVcp1Gain / 256.0f * 2.5f + 1.2f);
}
