// The Q4 hardware objects the programmer control creates by object id: plain
// 8-bit and 16-bit data-register objects, the test-input object of the
// programmer's own tasks, and the manufacture-test object.
#pragma once

#include "Q4Hdw.h"

#include <memory>

// Q4 object with the data-register transfer test.
class Q4DataReg8And16Hdw : public Q4Hdw {
public:
    explicit Q4DataReg8And16Hdw(short hwFileId);
    unsigned char FpgaTest(unsigned short value, unsigned short* readBack) override;
};

class Q4DataReg8Hdw : public Q4DataReg8And16Hdw {
public:
    explicit Q4DataReg8Hdw(short hwFileId);
    short GetDataWidth() override { return 8; }
};

class Q4DataReg16Hdw : public Q4DataReg8And16Hdw {
public:
    explicit Q4DataReg16Hdw(short hwFileId);
    short GetDataWidth() override { return 16; }
};

class Q4TestInHdw;

// Counts BUSY polls during a 100-microsecond program pulse and sets the busy time-out.
class GCQ4MeasureBusySpeed {
public:
    explicit GCQ4MeasureBusySpeed(Q4Hdw* q4);
    short MeasureBusySpeed() { return (this->*m_measure)(); }
    short MeasureClassic();
    short MeasureKernel();

private:
    void SetTimeOutFromPolls(uint32_t polls);
    short (GCQ4MeasureBusySpeed::*m_measure)();
    Q4Hdw* m_q4;
};

// Reads both records of the programmer EEPROM through an object's EEPROM lines.
int ReadQ4EepromCalibData(Q4Hdw* q4);
int ReadQ4EepromCfgData(Q4Hdw* q4);

// The object of the programmer's own tasks (object id 10).
class Q4TestInHdw : public Q4DataReg8And16Hdw {
public:
    explicit Q4TestInHdw(short hwFileId);
    ~Q4TestInHdw() override;

    short MeasureBusySpeed() override { return m_busySpeed->MeasureBusySpeed(); }
    unsigned char ReadQuarnHdw() override { return ReadHdwCodeBits() & 7; }
    short GetDataWidth() override { return 16; }
    int CalibDac() override;
    float ScanVsupply() override;

    int ReadEepromCalibData() { return ReadQ4EepromCalibData(this); }
    int ReadEepromCfgData() { return ReadQ4EepromCfgData(this); }

private:
    std::unique_ptr<GCQ4InternEeprom> m_eepromLines;
    std::unique_ptr<GCQ4MeasureBusySpeed> m_busySpeed;
};

// The object of the manufacture-test image (object id 50).
class Q4ManufactureTest : public Q4DataReg8And16Hdw {
public:
    explicit Q4ManufactureTest(short hwFileId);
    ~Q4ManufactureTest() override;

    unsigned char ReadQuarnHdw() override { return ReadHdwCodeBits() & 7; }
    short GetDataWidth() override { return 16; }

    int ReadEepromCalibData() { return ReadQ4EepromCalibData(this); }
    int ReadEepromCfgData() { return ReadQ4EepromCfgData(this); }

    void SetEndo_01_20() { SetL1_Q00(); }
    void ResetEndo_01_20() { ResetL1_Q00(); }
    void SetEndo_21_40() { SetL1_Q21(); }
    void ResetEndo_21_40() { ResetL1_Q21(); }
    void LoadOutBuffer()
    {
        SetL1_Q51();
        ResetL1_Q51();
    }

private:
    std::unique_ptr<GCQ4InternEeprom> m_eepromLines;
};
