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
    void ucSetVcp1(unsigned char value);
    void ucSetVcp2(unsigned char value);
    void SelectDacclk();
    void SelectVcp1Sclk();
    void SelectVcp2Sclk();
    void SelectGndSclk();
    void SetDacCs();
    void ResetDacCs();
    void SetVcp1_ST();
    void ResetVcp1_ST();
    void SetVcp1_OE();
    void ResetVcp1_OE();
    void SetVcp2_ST();
    void ResetVcp2_ST();
    void SetVcp2_OE();
    void ResetVcp2_OE();
    void SetGnd_ST();
    void ResetGnd_ST();
    void SetGnd_OE();
    void ResetGnd_OE();
    void ConfigVcp1DriverReg(unsigned long mask);
    void LoadVcp1Reg(unsigned long mask);
    void ConfigVcp2DriverReg(unsigned long mask);
    void LoadVcp2Reg(unsigned long mask);
    void ConfigGndDriverReg(unsigned short mask);
    int GetDacOffset(unsigned short channel);
    void Ep8Hdw_FloatPin36();
    void Ep8Hdw_ResetPin36();
    void Ep16And8Hdw_SetOetri();
    void Ep16And8Hdw_ResetOetri();

private:
    // Null only when the hardware API was outside -1..1; forwarders then do nothing.
    AbstractQ3EmuTemplate* backEnd = nullptr;
};
