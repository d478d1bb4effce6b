// AbstractHdwBase: the 24 operations common to every hardware object.
#pragma once

class InterfaceHdw;

class AbstractHdwBase {
public:
    virtual ~AbstractHdwBase() = default;
    virtual unsigned char FpgaTest(unsigned short value, unsigned short* readBack) = 0;
    virtual short GetHdwFileId() = 0;
    virtual short GetHdwObjectId() = 0;
    virtual void SetVcp1(float volts) = 0;
    virtual void SetVcp2(float volts) = 0;
    virtual void LoadBattOn() = 0;
    virtual void LoadBattOff() = 0;
    virtual void EndKrnlOperation() = 0;
    virtual void SetBusyTimeOutCount(unsigned long n) = 0;
    virtual void SetINI() = 0;
    virtual void QuarnOn() = 0;
    virtual void SetLptDelay(unsigned long n) = 0;
    virtual void SetBusyDelay(unsigned long n) = 0;
    virtual short LoadFPGA() = 0;
    virtual short MeasureBusySpeed() = 0;
    virtual unsigned long GetBusyTimeOutCount() = 0;
    virtual unsigned char ReadQuarnHdw() = 0;
    virtual short GetDataWidth() = 0;
    virtual void resetFPGA() = 0;
    virtual int CalibDac() = 0;
    virtual float ScanVsupply() = 0;
    virtual float ScanVBatt() = 0;
    virtual short GetHdwClassType() = 0;
    virtual InterfaceHdw* GetInterfaceHdw() = 0;
};
