// Layer between GenericInterfaceHdw and Hdw that gives every Q3 hardware object its voltage
// back-end, chosen by the hardware API when the object is made, and forwards the supply,
// DAC and pin-driver operations to it.
#pragma once

#include "GenericInterfaceHdw.h"
#include "Q3VoltageBackend.h"

class Q3_Q4_HdwSwitch : public GenericInterfaceHdw {
public:
    explicit Q3_Q4_HdwSwitch(short hdwFileId);
    ~Q3_Q4_HdwSwitch() override;
    Q3_Q4_HdwSwitch(const Q3_Q4_HdwSwitch&) = delete;
    Q3_Q4_HdwSwitch& operator=(const Q3_Q4_HdwSwitch&) = delete;

    // Makes the back-end for a hardware API: -1 or 0 the original Q3 hardware, 1 the
    // emulation on the Q4. Any other API makes none and returns 0.
    int Switcher(short api, short hdwFileId);
    AbstractQ3EmuTemplate* GetEmuPointer() const { return backEnd; }

    short GetHdwClassType() override;
    void SetVcp1(float volts) override;
    void SetVcp2(float volts) override;
    int CalibDac() override;
    float ScanVsupply() override;
    float ScanVBatt() override;

    void CfgCPD01AfterFpgaLoadIfNecessary();
    unsigned char ucCalcVcp(float volts, unsigned short channel);
    void SetDac(unsigned short channel, unsigned char value);
#define QRN_Q3_SWITCH_SKIP(ret, name, params, args)
#define QRN_Q3_SWITCH_FORWARD(ret, name, params, args) ret name params;
    QRN_Q3_VOLTAGE_OPERATIONS(QRN_Q3_SWITCH_SKIP, QRN_Q3_SWITCH_SKIP, QRN_Q3_SWITCH_FORWARD)
#undef QRN_Q3_SWITCH_FORWARD
#undef QRN_Q3_SWITCH_SKIP

private:
    // Null only when the hardware API was outside -1..1; forwarders then do nothing.
    AbstractQ3EmuTemplate* backEnd = nullptr;
};
