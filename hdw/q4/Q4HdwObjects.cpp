#include "Q4HdwObjects.h"

#include "BasicIo.h"
#include "DebugOutput.h"
#include "EepromI2c.h"
#include "HdwTiming.h"
#include "InterfaceDat.h"

#include <cmath>

// ---- data-register objects -------------------------------------------------

Q4DataReg8And16Hdw::Q4DataReg8And16Hdw(short hwFileId) : Q4Hdw(hwFileId) { mHdwObjectId = 0; }

unsigned char Q4DataReg8And16Hdw::FpgaTest(unsigned short value, unsigned short* readBack)
{
    LoadDataReg(value, 0);
    const uint32_t r = ReadDataReg(0);
    if (readBack)
        *readBack = static_cast<unsigned short>(r);
    if ((r & 0xFFFF) == value)
        return 1;
    OutputDebugString("\n");
    OutputDebugString("Q4HdwObjects.cpp: Q4DataReg8And16Hdw::FpgaTest\n");
    OutputDebugString("!!! ==> ReadData != WriteData\n");
    return 0;
}

Q4DataReg8Hdw::Q4DataReg8Hdw(short hwFileId) : Q4DataReg8And16Hdw(hwFileId) { mHdwObjectId = 54; }

Q4DataReg16Hdw::Q4DataReg16Hdw(short hwFileId) : Q4DataReg8And16Hdw(hwFileId) { mHdwObjectId = 55; }

// ---- EEPROM reading --------------------------------------------------------

int ReadQ4EepromCalibData(Q4Hdw* q4)
{
    Q4EepromManager manager(q4->GetCalibDataStruct(), q4);
    return manager.ReadEepromCalibData();
}

int ReadQ4EepromCfgData(Q4Hdw* q4)
{
    Q4EepromManager manager(q4->GetConfigDataStruct(), q4);
    return manager.ReadEepromCfgData();
}

// ---- test-input object -----------------------------------------------------

Q4TestInHdw::Q4TestInHdw(short hwFileId)
    : Q4DataReg8And16Hdw(hwFileId), m_eepromLines(std::make_unique<GCQ4InternEeprom>(this)),
      m_busySpeed(std::make_unique<GCQ4MeasureBusySpeed>(this))
{
    m_eeprom = m_eepromLines.get();
    mHdwObjectId = 10;
}

Q4TestInHdw::~Q4TestInHdw() { m_eeprom = nullptr; }

int Q4TestInHdw::CalibDac()
{
    int ok = 1;
    SetReadbackChannel(8);
    EnableVCPs();
    SetVcp1(25.0f);
    cpu.delay(100);
    DisChargeVCP2();
    SetVcp2(13.5909f);
    cpu.delay(50);
    if (Busy())
        ok = 0;
    if (ok) {
        SetVcp2(14.5909f);
        cpu.delay(20);
        if (!Busy())
            ok = 0;
    }
    if (ok) {
        SetVcp1(5.0f);
        DisChargeVCP1();
        SetVcp2(25.0f);
        cpu.delay(100);
        SetVcp1(13.5909f);
        cpu.delay(50);
        if (Busy())
            ok = 0;
    }
    if (ok) {
        SetVcp1(14.5909f);
        cpu.delay(20);
        if (!Busy())
            ok = 0;
    }
    SetVcp1(5.0f);
    SetVcp2(5.0f);
    DisableVCPs();
    DisChargeVCP1();
    DisChargeVCP2();
    return ok;
}

float Q4TestInHdw::ScanVsupply()
{
    ResetOE_VCP1();
    ResetOE_VCP2();
    ResetOE_VCP3();
    EnableVCPs();
    SetVcp1(1.3f);
    DisChargeVCP1();
    SetVcp3(15.0f);
    double x = 3.0;
    SetVcp1(static_cast<float>(x));
    cpu.delay(10);
    SetReadbackChannel(4);
    StopClock.Start();
    while (!Busy() && StopClock.End() <= 5000) {
    }
    cpu.delay(10);
    while (Busy()) {
        x += static_cast<double>(0.1f);
        SetVcp1(static_cast<float>(x));
        cpu.delay(5);
        if (x > 25.0) {
            SetVcp1(5.0f);
            DisableVCPs();
            cpu.delay(500);
            return 0.0f;
        }
    }
    SetVcp1(5.0f);
    DisableVCPs();
    DisChargeVCP1();
    SetVcp3(static_cast<float>(x));
    return static_cast<float>(x);
}

// ---- manufacture-test object -----------------------------------------------

Q4ManufactureTest::Q4ManufactureTest(short hwFileId)
    : Q4DataReg8And16Hdw(hwFileId), m_eepromLines(std::make_unique<GCQ4InternEeprom>(this))
{
    m_eeprom = m_eepromLines.get();
    mHdwObjectId = 50;
}

Q4ManufactureTest::~Q4ManufactureTest() { m_eeprom = nullptr; }

// ---- busy speed ------------------------------------------------------------

namespace {
// Polls of the classic measurement before a BUSY line that never drops counts as stuck.
constexpr uint32_t kMaxPulsePolls = 5'000'000;
constexpr unsigned long kDefaultBusyTimeOut = 5'000'000;
} // namespace

GCQ4MeasureBusySpeed::GCQ4MeasureBusySpeed(Q4Hdw* q4) : m_q4(q4)
{
    m_measure = KH.KernelMode ? &GCQ4MeasureBusySpeed::MeasureKernel : &GCQ4MeasureBusySpeed::MeasureClassic;
}

void GCQ4MeasureBusySpeed::SetTimeOutFromPolls(uint32_t polls)
{
    const float usPerPoll = static_cast<float>(100.0 / polls);
    m_q4->SetBusyTimeOutCount(static_cast<unsigned long>(static_cast<int64_t>(2000000.0 / usPerPoll)));
}

short GCQ4MeasureBusySpeed::MeasureClassic()
{
    const unsigned short t = m_q4->CalcTimerWert(100);
    m_q4->LoadTimerSerReg(t);
    Disable();
    m_q4->StartPgmImpuls();
    m_q4->SetReadbackChannel(6);
    uint32_t n = 0;
    while (m_q4->Busy() && n < kMaxPulsePolls)
        ++n;
    Enable();
    if (n > 0 && n < kMaxPulsePolls) {
        SetTimeOutFromPolls(n);
        return 1;
    }
    m_q4->SetBusyTimeOutCount(kDefaultBusyTimeOut);
    return 0;
}

short GCQ4MeasureBusySpeed::MeasureKernel()
{
    CBH.SetFktNrAndArg(quarndrv::kMeasureBusySpeed, 0);
    CBH.SetLastCmd();
    CBH.SetInterfaceStatusToCmdBuf(m_q4);
    CBH.GoToKernelMode();
    CBH.ReadInterfaceStatusFromCmdBuf(m_q4);
    const auto measured = static_cast<uint32_t>(CBH.GetRetVal(0));
    const auto polls = static_cast<uint32_t>(CBH.GetRetVal(1));
    // A reported success without a single poll gives no time-out: a failed measurement.
    if (measured == 0 || polls == 0) {
        m_q4->SetBusyTimeOutCount(kDefaultBusyTimeOut);
        return 0;
    }
    SetTimeOutFromPolls(polls);
    return static_cast<short>(measured);
}
