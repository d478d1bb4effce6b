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

    // AbstractQ3EmuTemplate (some also AbstractHdwBase)
    QRN_Q3_VOLTAGE_OVERRIDES

    void ResetFPGA();

    // Nominal voltage of DAC step n on a channel (0x100 or 0x200).
    static float NominalVolts(unsigned n, unsigned short channel);

private:
    // Shifts the low `bits` bits of value into the selected serial chain.
    void ShiftBitsMsbFirst(unsigned value, int bits);
    void ShiftBitsLsbFirst(unsigned long value, int bits);
};
