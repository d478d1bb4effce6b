// DAC words and supply voltages of the Q4 programmer device.
#include "Q4HdwDevice.h"

#include "EepromStruct.h"
#include "StaticHdwData.h"
#include "HdwTiming.h"

#include <algorithm>
#include <cmath>

namespace {

// Truncation toward zero into a signed 16-bit value; NaN gives 0, values
// beyond the 16-bit range saturate instead of wrapping.
int TruncToInt16(float x)
{
    if (std::isnan(x))
        return 0;
    x = std::clamp(x, -32768.0f, 32767.0f);
    return static_cast<int>(x);
}

unsigned short Clamp10(int n) { return static_cast<unsigned short>(std::clamp(n, 0, 1023)); }

unsigned short ZeroOutside10(int n) { return (n < 0 || n > 1023) ? 0 : static_cast<unsigned short>(n); }

// n := trunc((v - offset) / gain + 0.5) with the item's calibration; a record
// whose gain gives no finite step (0, NaN) yields step 0, never full scale.
int CalibratedSteps(const TCalibData* rec, unsigned item, float v)
{
    const TCalibItem& it = rec->Record().items[item];
    const float steps = (v - it.offset) / it.gain + 0.5f;
    return std::isfinite(steps) ? TruncToInt16(steps) : 0;
}

constexpr unsigned short kDacVcp1 = 0x1000;
constexpr unsigned short kDacVcp2 = 0x2000;
constexpr unsigned short kDacVcp3 = 0x3000;
constexpr unsigned short kDacVls = 0x4000;
constexpr unsigned short kDacVcomp = 0x5000;
constexpr unsigned short kDacCharge = 0x6000;

} // namespace

void Q4HdwDevice::SetDacOut(unsigned short channel, unsigned short value)
{
    const auto word = static_cast<uint16_t>(channel | (value * 4));
    SelectDacclk();
    ResetDAC_CS();
    SwitchInterfaceMode(0);
    for (int bit = 15; bit >= 0; --bit)
        DataOut(static_cast<unsigned char>(0x60 | ((word >> bit) & 1)));
    SetDAC_CS();
}

void Q4HdwDevice::SetCalcDacPointers(unsigned int withCalib)
{
    m_calcVcp = &Q4HdwDevice::CalcDacValueClassic;
    m_calcVls = &Q4HdwDevice::CalcDacVLSValueClassic;
    m_calcComp = &Q4HdwDevice::CalcDacCompValueClassic;
    if (withCalib == 0 || !m_calib)
        return;
    const uint8_t format = m_calib->Record().format;
    if (format == 1 || format == 2) {
        m_calcVcp = &Q4HdwDevice::CalcDacValueEE;
        m_calcComp = &Q4HdwDevice::CalcDacCompValueEE;
    }
    if (format == 2)
        m_calcVls = &Q4HdwDevice::CalcDacVLSValueEE;
}

unsigned short Q4HdwDevice::CalcDacVLSValueClassic(float v)
{
    return ZeroOutside10(TruncToInt16(v * 1024.0f / 2.2f / 2.5f));
}

unsigned short Q4HdwDevice::CalcDacVLSValueEE(float v)
{
    if (!m_calib)
        return 0;
    return ZeroOutside10(CalibratedSteps(m_calib, kCalibVls, v));
}

unsigned short Q4HdwDevice::CalcDacCompValueClassic(float v)
{
    return Clamp10(TruncToInt16(v * 1024.0f / 10.0f / 2.5f));
}

unsigned short Q4HdwDevice::CalcDacCompValueEE(float /*v: the stored request is used*/)
{
    if (!m_calib)
        return 0;
    return Clamp10(CalibratedSteps(m_calib, kCalibVcomp, m_vcomp));
}

unsigned short Q4HdwDevice::CalcDacValueClassic(float v, unsigned short which)
{
    const float x = (v - 1.2f) * 1024.0f / 2.5f / 10.7708f;
    int n = TruncToInt16(x);
    if (x - static_cast<float>(n) >= 0.5f)
        ++n;
    if (which == 0x100)
        n += StaticHdwData.Vcp1DacOffset;
    else if (which == 0x200)
        n += StaticHdwData.Vcp2DacOffset;
    return Clamp10(n);
}

unsigned short Q4HdwDevice::CalcDacValueEE(float v, unsigned short which)
{
    if (!m_calib)
        return 0;
    switch (which) {
    case 0x100:
        return Clamp10(CalibratedSteps(m_calib, kCalibVcp1, v));
    case 0x200:
        return Clamp10(CalibratedSteps(m_calib, kCalibVcp2, v));
    case 0:
        return Clamp10(CalibratedSteps(m_calib, kCalibVcp3, v));
    default:
        return 0;
    }
}

void Q4HdwDevice::SetVlsOrigin(float v) { SetDacOut(kDacVls, (this->*m_calcVls)(v)); }
void Q4HdwDevice::SetVcompOrigin(float v) { SetDacOut(kDacVcomp, (this->*m_calcComp)(v)); }
void Q4HdwDevice::SetVcp1Origin(float v) { SetDacOut(kDacVcp1, (this->*m_calcVcp)(v, 0x100)); }
void Q4HdwDevice::SetVcp2Origin(float v) { SetDacOut(kDacVcp2, (this->*m_calcVcp)(v, 0x200)); }
void Q4HdwDevice::SetVcp3Origin(float v) { SetDacOut(kDacVcp3, (this->*m_calcVcp)(v, 0)); }

void Q4HdwDevice::CheckAndSetVgate(float v)
{
    if (v > 0)
        m_vcp3 = v;
    const float gate = std::max({m_vcp3, GetVsupply(), m_vls, m_vcomp - 3.1f, m_vcp1, m_vcp2});
    if (gate >= m_vcp3)
        SetVcp3Origin(gate);
}

void Q4HdwDevice::SetVls(float v)
{
    m_vls = v;
    CheckAndSetVgate(0);
    SetVlsOrigin(v);
}

void Q4HdwDevice::SetVcomp(float v)
{
    m_vcomp = v;
    CheckAndSetVgate(0);
    SetVcompOrigin(v);
}

void Q4HdwDevice::SetVcp1(float v)
{
    m_vcp1 = v;
    CheckAndSetVgate(0);
    SetVcp1Origin(v);
}

void Q4HdwDevice::SetVcp2(float v)
{
    m_vcp2 = v;
    CheckAndSetVgate(0);
    SetVcp2Origin(v);
}

unsigned char Q4HdwDevice::ReadHdwCodeBits()
{
    SetM0();
    ResetM1();
    SwitchInterfaceMode(0);
    DataOut(0);
    SetM1();
    SetReadbackChannel(14);
    unsigned char b = 0;
    for (int i = 0; i < 4; ++i) {
        b = static_cast<unsigned char>(b * 2 + (Busy() ? 1 : 0));
        DataOut(0);
    }
    return b;
}

unsigned char Q4HdwDevice::ReadFchargeBit() { return ReadHdwCodeBits() & 8; }

float Q4HdwDevice::ScanVBatt()
{
    if (GetHdwFileId() != 9)
        return 0.0f;
    for (unsigned short d = 0; d <= 1022; ++d) {
        SetDacOut(kDacCharge, d);
        cpu.delay(0);
        if (ReadFchargeBit() == 0) {
            const auto volts = static_cast<float>(d * 13.611 / 1024);
            SetDacOut(kDacCharge, 0);
            return volts;
        }
    }
    // the charge comparator never cleared: no voltage was found
    SetDacOut(kDacCharge, 0);
    return kVBattNotFound;
}
