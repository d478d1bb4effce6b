// Voltage back-end of Q3 hardware objects on a Q4 programmer: a complete Q4 hardware object
// that sets up the CPD01 pin drivers per Q3 image family, turns Q3 driver-register masks into
// pin-driver commands, maps the Q3 DAC onto the Q4 DAC and calibrates with the Q4 comparator.
#pragma once

#include "Q3VoltageBackend.h"
#include "Q4Hdw.h"

class Q3HdwEmulation : public Q4Hdw, public AbstractQ3EmuTemplate {
public:
    explicit Q3HdwEmulation(short hdwFileId);
    ~Q3HdwEmulation() override;

    // AbstractHdwBase
    unsigned char FpgaTest(unsigned short value, unsigned short* readBack) override;
    void LoadBattOn() override;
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

    // The pin-driver set-up of the Q3 image family of GetHdwFileId().
    void CfgQ4ForEmulationHdw();

    // Nominal voltage of 8-bit DAC step n.
    static float NominalVolts(unsigned n);

private:
    // Pin-driver commands for one supply: `connect` where the pin's table word shares a bit
    // with mask, `release` elsewhere; transmitted, not activated.
    void LoadSupplyPins(const uint32_t* pinTable, unsigned long mask, uint32_t connect, uint32_t release);
    void BaseSupplies();
    void AllPins(uint32_t command);
};

// The Q4 object behind a Q3 object's voltage back-end, or null when the back-end is the
// original Q3 hardware (or there is none).
Q4Hdw* Q4HdwOfBackEnd(AbstractQ3EmuTemplate* backEnd);
