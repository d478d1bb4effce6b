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

    // AbstractQ3EmuTemplate (some also AbstractHdwBase)
    QRN_Q3_VOLTAGE_OVERRIDES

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
