// The third-generation hardware object that the Q3 algorithms drive: every programmer
// line, register, timer and read-back any Q3 device family needs, as virtual operations
// that do nothing here; each device hardware class overrides those its FPGA image serves.
#pragma once

#include "HdwOperations.h"
#include "Q3Q4HdwSwitch.h"
#include "UnservedOps.h"

class Hdw : public Q3_Q4_HdwSwitch {
public:
    explicit Hdw(short hdwFileId);
    ~Hdw() override;

    // Command buffer runs that failed so far (kernel-driver mode): a value read while this
    // rose never came from the instrument. Each is hardware error kHdwErrBufferExecution.
    static uint32_t LinkFailureCount();
    static constexpr uint16_t kHdwErrBufferExecution = 2022;

    // AbstractHdwBase operations that Hdw answers itself.
    unsigned char FpgaTest(unsigned short value, unsigned short* readBack) override;
    void LoadBattOn() override;
    void LoadBattOff() override;
    short MeasureBusySpeed() override;
    unsigned char ReadQuarnHdw() override;
    short GetDataWidth() override;

    // Device lines, registers and timers, in their fixed slot order (HdwOperations.h): each
    // does nothing here (a result reads 0), except LoadAddrReg.
#define QRN_HDW_UNSERVED(ret, name, params) \
    virtual ret name params { return Unserved<ret>(#name); }
#define QRN_HDW_OWN(ret, name, params) virtual ret name params;
    QRN_HDW_OPERATIONS(QRN_HDW_UNSERVED, QRN_HDW_OWN)
#undef QRN_HDW_OWN
#undef QRN_HDW_UNSERVED

    // Called by name.
    void LedBusyOn();
    void LedReadyOn();
    void SetVcp1Slope(float volts);
    void SetVcp2Slope(float volts);

private:
    // The empty default of an operation this object's class does not serve; recorded in
    // test builds.
    template <class R>
    R Unserved(const char* operation)
    {
        unservedops::Record(GetHdwObjectId(), operation);
        return R();
    }

    void RampDac(unsigned short channel, float volts);
};
