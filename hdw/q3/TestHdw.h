// Q3 hardware classes that serve the programmer itself: programmer type and busy-speed
// reading and socket-pin reading (TestInHdw, Scanp1Hdw), socket-pin driving (TestOutHdw),
// the battery timer (BattimerHdw) and the driver test (CPDTST2Hdw).
#pragma once

#include "EpHdw.h"

class TestInHdw : public Ep16Hdw {
public:
    explicit TestInHdw(short hdwFileId);

    short MeasureBusySpeed() override { return (this->*measureBusySpeed)(); }
    unsigned char ReadQuarnHdw() override;
    unsigned long ReadPinData1_20() override;
    unsigned long ReadDataRegPin1_20() override { return (this->*readPin1_20)(); }
    unsigned long ReadPinData21_40() override;
    unsigned long ReadDataRegPin21_40() override { return (this->*readPin21_40)(); }

    unsigned long ReadDataRegPin1_20_Classic();
    unsigned long ReadDataRegPin1_20_Kernel();
    unsigned long ReadDataRegPin21_40_Classic();
    unsigned long ReadDataRegPin21_40_Kernel();
    short MeasureBusySpeed_CLassic();
    short MeasureBusySpeed_Kernel();

    // Busy time-out count when a measurement fails.
    static constexpr unsigned long kDefaultBusyTimeOut = 5000000;
    // Polls after which a busy line that never drops counts as a failed measurement.
    static constexpr unsigned long kMaxPulsePolls = 1000000;

private:
    // Busy time-out for n polls per 100-microsecond pulse; 0 polls is a failure.
    bool ApplyBusySpeed(unsigned long polls);

    unsigned long (TestInHdw::*readPin1_20)();
    unsigned long (TestInHdw::*readPin21_40)();
    short (TestInHdw::*measureBusySpeed)();
};

class Scanp1Hdw : public TestInHdw {
public:
    explicit Scanp1Hdw(short hdwFileId);

    unsigned long ReadPinData() override { return ReadPinData1_20(); }
    void ClearSpikeFF() override;
    void SetOut1() override { SetL1_Q20(); }
    void ResetOut1() override { ResetL1_Q20(); }
    void SetOut2() override { SetL1_Q21(); }
    void ResetOut2() override { ResetL1_Q21(); }
    void SetOut3() override { SetL1_Q31(); }
    void ResetOut3() override { ResetL1_Q31(); }
};

class TestOutHdw : public Ep16Hdw {
public:
    explicit TestOutHdw(short hdwFileId);

    void SetLout() override { SetL1_Q51(); }
    void ResetLout() override { ResetL1_Q51(); }
    void LoadDataRegPin1_20(unsigned long pins) override { LoadPinRegister(0x00, pins); }
    void LoadDataRegPin21_40(unsigned long pins) override { LoadPinRegister(0x10, pins); }

private:
    void LoadPinRegister(unsigned char base, unsigned long pins);
};

class BattimerHdw : public Ep8Hdw {
public:
    explicit BattimerHdw(short hdwFileId);

    void SetEnReset() override { SetL1_Q20(); }
    // Sends latch mode and L1 cell 2 low whatever the images hold.
    void ResetEnReset() override;
    // Timer value for a duration in hours: 1.048576 s a count.
    unsigned short CalcBattTimerWert(float hours) override;
};

class CPDTST2Hdw : public Ep16Hdw {
public:
    explicit CPDTST2Hdw(short hdwFileId);

    void LoadDataReg(unsigned short value) override;
    void StrobeDout();
};
