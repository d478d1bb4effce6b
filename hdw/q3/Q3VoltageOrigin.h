// Voltage back-end of Q3 hardware objects on an original Q3 programmer: its serial DAC for
// VCP1/VCP2, the VCP1, VCP2 and GND driver registers, their output enables, and a
// comparator on the busy line for DAC calibration and supply measurement.
#pragma once

#include "GenericInterfaceHdw.h"
#include "Q3VoltageBackend.h"

class Q3HdwOrigin : public AbstractQ3EmuTemplate, public GenericInterfaceHdw {
public:
    explicit Q3HdwOrigin(short hdwFileId);
    ~Q3HdwOrigin() override;

    // AbstractHdwBase
    unsigned char FpgaTest(unsigned short value, unsigned short* readBack) override;
    void LoadBattOn() override;
    void LoadBattOff() override;
    short MeasureBusySpeed() override;
    unsigned char ReadQuarnHdw() override;
    short GetDataWidth() override;

    // AbstractHdwBase and AbstractQ3EmuTemplate
    short GetHdwClassType() override;
    void SetVcp1(float volts) override;
    void SetVcp2(float volts) override;
    int CalibDac() override;
    float ScanVsupply() override;
    float ScanVBatt() override;

    // AbstractQ3EmuTemplate
    void CfgCPD01AfterFpgaLoad() override;
    unsigned char ucCalcVcp(float volts, unsigned short channel) override;
    void SetDac(unsigned short channel, unsigned short value) override;
    void ucSetVcp1(unsigned char value) override;
    void ucSetVcp2(unsigned char value) override;
    void SelectDacclk() override;
    void SelectVcp1Sclk() override;
    void SelectVcp2Sclk() override;
    void SelectGndSclk() override;
    void SetDacCs() override;
    void ResetDacCs() override;
    void SetVcp1_ST() override;
    void ResetVcp1_ST() override;
    void SetVcp1_OE() override;
    void ResetVcp1_OE() override;
    void SetVcp2_ST() override;
    void ResetVcp2_ST() override;
    void SetVcp2_OE() override;
    void ResetVcp2_OE() override;
    void SetGnd_ST() override;
    void ResetGnd_ST() override;
    void SetGnd_OE() override;
    void ResetGnd_OE() override;
    void ConfigVcp1DriverReg(unsigned long mask) override;
    void LoadVcp1Reg(unsigned long mask) override;
    void ConfigVcp2DriverReg(unsigned long mask) override;
    void LoadVcp2Reg(unsigned long mask) override;
    void ConfigGndDriverReg(unsigned short mask) override;
    int GetDacOffset(unsigned short channel) override;
    void Ep8Hdw_FloatPin36() override;
    void Ep8Hdw_ResetPin36() override;
    void Ep16And8Hdw_SetOetri() override;
    void Ep16And8Hdw_ResetOetri() override;

    void ResetFPGA();

    // Nominal voltage of DAC step n on a channel (0x100 or 0x200).
    static float NominalVolts(unsigned n, unsigned short channel);

private:
    // Shifts the low `bits` bits of value into the selected serial chain.
    void ShiftBitsMsbFirst(unsigned value, int bits);
    void ShiftBitsLsbFirst(unsigned long value, int bits);
};
