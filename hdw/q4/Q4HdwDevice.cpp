#include "Q4HdwDevice.h"

#include "HdwTiming.h"

#include <array>
#include <cstdarg>

Q4HdwDevice::Q4HdwDevice(short hwFileId) : GenericInterfaceHdw(hwFileId)
{
    m_cpd.Reset();
    SetCalcDacPointers(0);
}

Q4HdwDevice::~Q4HdwDevice()
{
    m_calib = nullptr;
    m_config = nullptr;
}

void Q4HdwDevice::LoadBattOn()
{
    SetL1_Q50();
    EndKrnlOperation();
}

void Q4HdwDevice::LoadBattOff()
{
    ResetL1_Q50();
    EndKrnlOperation();
}

void Q4HdwDevice::DisChargeVCP1()
{
    SetDISC_VCP1();
    cpu.delay(20);
    ResetDISC_VCP1();
}

void Q4HdwDevice::DisChargeVCP2()
{
    SetDISC_VCP2();
    cpu.delay(20);
    ResetDISC_VCP2();
}

void Q4HdwDevice::DisChargeVCP3()
{
    SetDISC_VCP3();
    cpu.delay(20);
    ResetDISC_VCP3();
}

void Q4HdwDevice::ResetOE_GLOBE()
{
    ResetOE_GLOBE_Origin();
    m_cpd.Set(kCpdNoneActive);
}

void Q4HdwDevice::ChooseCRS(unsigned short reg)
{
    if (reg == 0)
        ResetCRS();
    else if (reg == 1)
        SetCRS();
}

void Q4HdwDevice::TransmitOCSAToCpd_Origin(short reg, OpcCfgStatusArray& a)
{
    SelectSCLK();
    ChooseCRS(static_cast<unsigned short>(reg));
    SwitchInterfaceMode(0);
    // pins 40 down to 1: index groups 30-39, 20-29, 10-19, 0-9
    for (int group = 30; group >= 0; group -= 10) {
        for (int i = group; i < group + 10; ++i) {
            const uint16_t word = a[i];
            for (int bit = 0; bit < 12; ++bit)
                DataOut(static_cast<unsigned char>(0x60 | ((word >> bit) & 1)));
        }
    }
}

void Q4HdwDevice::TransmitOpcCfgArrayToCpd01(short reg)
{
    if (reg == -1) {
        if (m_cpd & kCpdSet0Chosen)
            reg = 0;
        else if (m_cpd & kCpdSet1Chosen)
            reg = 1;
        else
            return;
    }
    if (reg != 0 && reg != 1)
        return;
    TransmitOCSAToCpd_Origin(reg, m_cpd.WorkingArray());
    m_cpd.RegisterSetCopy(reg) = m_cpd.WorkingArray();
    if (!(m_cpd & kCpdNoneActive))
        m_cpd.Set(kCpdActiveByCopy);
    m_cpd.Set(reg == 1 ? kCpdSet1Loaded : kCpdSet0Loaded);
}

void Q4HdwDevice::SetCfgDataActive_Origin(short reg)
{
    const unsigned long kept = ShortT.GetDelayCount();
    ShortT.SetDelayCount(0);
    ChooseCRS(static_cast<unsigned short>(reg));
    SetStrobe();
    ShortT.delay();
    ResetStrobe();
    ShortT.SetDelayCount(kept);
}

void Q4HdwDevice::SetCfgDataActive(short reg)
{
    if (reg == -1) {
        if (m_cpd & kCpdActivateSet0)
            reg = 0;
        else if (m_cpd & kCpdActivateSet1)
            reg = 1;
        else
            return;
    }
    if (reg != 0 && reg != 1)
        return;
    SetCfgDataActive_Origin(reg);
    m_cpd.ActiveCopy() = m_cpd.RegisterSetCopy(reg);
    m_cpd.Set(reg == 1 ? kCpdActiveSet1 : kCpdActiveSet0);
    m_cpd.Set(kCpdActivationDone);
}

int Q4HdwDevice::SetCpdPinsActive(unsigned short mode, int count, ...)
{
    if (!m_cpd.InitNewCrs(static_cast<short>(mode), -1))
        return 0;
    va_list args;
    va_start(args, count);
    int ok = 1;
    if (count == 4096) {
        SetOpcCommandToArrayAllPins(va_arg(args, uint32_t));
    } else if (count <= 40) {
        for (int i = 0; i < count; ++i) {
            const auto pin = static_cast<unsigned short>(va_arg(args, uint32_t) & 0xFFFF);
            const uint32_t cmd = va_arg(args, uint32_t);
            if (pin > 40) {
                ok = 0;
                break;
            }
            if (mode == kCpdNewCfgOnlyPins)
                SetOpcCommandToArray(static_cast<short>(pin), 0);
            SetOpcCommandToArray(static_cast<short>(pin), cmd);
        }
    }
    va_end(args);
    return ok ? ActivateWorkingArray() : 0;
}

int Q4HdwDevice::ActivateWorkingArray()
{
    m_cpd.DesideRegisterToUse();
    TransmitOpcCfgArrayToCpd01(-1);
    SetCfgDataActive(-1);
    return 1;
}

int Q4HdwDevice::SetStaticPins(const unsigned short* pins, int count, unsigned long mask)
{
    // as one mode-1 call with the pins in ascending order: 0x41 drives 1, 0x14 drives 0
    if (!m_cpd.InitNewCrs(kCpdContinueCfg, -1))
        return 0;
    for (int i = 0; i < count; ++i)
        SetOpcCommandToArray(static_cast<short>(pins[i]), ((mask >> i) & 1) ? 0x41u : 0x14u);
    return ActivateWorkingArray();
}

namespace {
constexpr std::array<unsigned short, 20> kPins01_20{1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                    11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
constexpr std::array<unsigned short, 20> kPins21_40{21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
                                                    31, 32, 33, 34, 35, 36, 37, 38, 39, 40};
constexpr std::array<unsigned short, 8> kPinsFlash8Lv{17, 18, 19, 21, 22, 23, 24, 25};
} // namespace

int Q4HdwDevice::SetStaticData_01_20(unsigned long mask) { return SetStaticPins(kPins01_20.data(), 20, mask); }
int Q4HdwDevice::SetStaticData_21_40(unsigned long mask) { return SetStaticPins(kPins21_40.data(), 20, mask); }
int Q4HdwDevice::SetStaticData(unsigned short mask) { return SetStaticPins(kPins01_20.data(), 16, mask); }
int Q4HdwDevice::SetStaticDataFLASH8LV(unsigned short mask) { return SetStaticPins(kPinsFlash8Lv.data(), 8, mask); }
