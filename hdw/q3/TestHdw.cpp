#include "TestHdw.h"

#include <cmath>
#include <cstdint>

#include "BasicIo.h"

TestInHdw::TestInHdw(short hdwFileId) : Ep16Hdw(hdwFileId)
{
    mHdwObjectId = 11;
    if (KernelMode()) {
        readPin1_20 = &TestInHdw::ReadDataRegPin1_20_Kernel;
        readPin21_40 = &TestInHdw::ReadDataRegPin21_40_Kernel;
        measureBusySpeed = &TestInHdw::MeasureBusySpeed_Kernel;
    } else {
        readPin1_20 = &TestInHdw::ReadDataRegPin1_20_Classic;
        readPin21_40 = &TestInHdw::ReadDataRegPin21_40_Classic;
        measureBusySpeed = &TestInHdw::MeasureBusySpeed_CLassic;
    }
}

unsigned char TestInHdw::ReadQuarnHdw()
{
    CaptureDevicePins();
    const auto v = ReadSerialRegister(14, 4, false);
    return static_cast<unsigned char>(v & 7);
}

unsigned long TestInHdw::ReadPinData1_20()
{
    CaptureDevicePins();
    return ReadDataRegPin1_20();
}

unsigned long TestInHdw::ReadPinData21_40()
{
    CaptureDevicePins();
    return ReadDataRegPin21_40();
}

unsigned long TestInHdw::ReadDataRegPin1_20_Classic() { return ReadSerialRegister(10, 20, false); }
unsigned long TestInHdw::ReadDataRegPin21_40_Classic() { return ReadSerialRegister(12, 20, false); }
unsigned long TestInHdw::ReadDataRegPin1_20_Kernel()
{
    return KernelRegisterRead(quarndrv::kReadPins1_20) & 0xFFFFFFFFu;
}
unsigned long TestInHdw::ReadDataRegPin21_40_Kernel()
{
    return KernelRegisterRead(quarndrv::kReadPins21_40) & 0xFFFFFFFFu;
}

bool TestInHdw::ApplyBusySpeed(unsigned long polls)
{
    if (polls == 0) {
        SetBusyTimeOutCount(kDefaultBusyTimeOut);
        return false;
    }
    const float perPoll = static_cast<float>(100.0 / static_cast<double>(polls));
    const auto count = static_cast<int64_t>(2000000.0 / perPoll);
    SetBusyTimeOutCount(static_cast<uint32_t>(count));
    return true;
}

short TestInHdw::MeasureBusySpeed_CLassic()
{
    LoadTimerSerReg(CalcTimerWert(100));
    Disable();
    StartPgmImpuls();
    SetReadbackChannel(6);
    unsigned long n = 0;
    while (Busy() != 0) {
        if (++n > kMaxPulsePolls) {
            n = 0;
            break;
        }
    }
    Enable();
    return ApplyBusySpeed(n) ? 1 : 0;
}

short TestInHdw::MeasureBusySpeed_Kernel()
{
    bool ran = false;
    const unsigned long measured = KernelRegisterRead(quarndrv::kMeasureBusySpeed, &ran);
    if (!ran || measured == 0) {
        SetBusyTimeOutCount(kDefaultBusyTimeOut);
        return 0;
    }
    // A reported success with no polls cannot give a time-out: treat it as a failure.
    if (!ApplyBusySpeed(static_cast<uint32_t>(CBH.GetRetVal(1))))
        return 0;
    return static_cast<short>(measured);
}

Scanp1Hdw::Scanp1Hdw(short hdwFileId) : TestInHdw(hdwFileId) { mHdwObjectId = 21; }

void Scanp1Hdw::ClearSpikeFF()
{
    SetL1_Q01();
    ResetL1_Q01();
}

TestOutHdw::TestOutHdw(short hdwFileId) : Ep16Hdw(hdwFileId) { mHdwObjectId = 12; }

void TestOutHdw::LoadPinRegister(unsigned char base, unsigned long pins)
{
    ResetM0();
    ResetM1();
    SwitchInterfaceMode(0);
    for (int shift = 16; shift >= 0; shift -= 4)
        DataOut(static_cast<unsigned char>(base | ((pins >> shift) & 0xF)));
}

BattimerHdw::BattimerHdw(short hdwFileId) : Ep8Hdw(hdwFileId) { mHdwObjectId = 8; }

void BattimerHdw::ResetEnReset()
{
    DataOut(0x71);
    DataOut(0x02);
}

unsigned short BattimerHdw::CalcBattTimerWert(float hours)
{
    long double counts = std::trunc(static_cast<long double>(hours) * 3600.0L / 1.048576L);
    if (!std::isfinite(counts))
        return 0;
    // Only the low bits of the count survive; keep the conversion in range.
    counts = std::fmod(counts, 4294967296.0L);
    const auto n = static_cast<int64_t>(counts);
    return static_cast<unsigned short>(-n);
}

CPDTST2Hdw::CPDTST2Hdw(short hdwFileId) : Ep16Hdw(hdwFileId) { mHdwObjectId = 49; }

void CPDTST2Hdw::LoadDataReg(unsigned short value)
{
    Ep16Hdw::LoadDataReg(value);
    StrobeDout();
}

void CPDTST2Hdw::StrobeDout()
{
    SetL2_Q61();
    ResetL2_Q61();
}
