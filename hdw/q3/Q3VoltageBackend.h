// Voltage back-end of a Q3 hardware object: how the programmable supplies VCP1/VCP2 are set,
// how they and ground reach socket pins, and how the DAC is calibrated. Implemented by the
// original Q3 hardware (Q3HdwOrigin) and by the Q3 emulation on the Q4 (Q3HdwEmulation).
#pragma once

// DAC channel words of the two programmable supplies.
inline constexpr unsigned short kDacChannelVcp1 = 0x100;
inline constexpr unsigned short kDacChannelVcp2 = 0x200;

// Hardware class types that the back-ends report.
inline constexpr short kHdwClassQ3Emulation = 2;
inline constexpr short kHdwClassQ3Origin = 3;

// The back-end operations in their fixed slot order, as (result, name, (parameters), (arguments)).
// BASE: also an AbstractHdwBase operation, which the switch overrides; OWN: the switch reaches
// it its own way; FWD: the switch forwards it under the same name.
#define QRN_Q3_VOLTAGE_OPERATIONS(BASE, OWN, FWD) \
    BASE(short, GetHdwClassType, (), ()) \
    OWN(void, CfgCPD01AfterFpgaLoad, (), ()) \
    OWN(unsigned char, ucCalcVcp, (float volts, unsigned short channel), (volts, channel)) \
    OWN(void, SetDac, (unsigned short channel, unsigned short value), (channel, value)) \
    FWD(void, ucSetVcp1, (unsigned char value), (value)) \
    FWD(void, ucSetVcp2, (unsigned char value), (value)) \
    BASE(void, SetVcp1, (float volts), (volts)) \
    BASE(void, SetVcp2, (float volts), (volts)) \
    FWD(void, SelectDacclk, (), ()) \
    FWD(void, SelectVcp1Sclk, (), ()) \
    FWD(void, SelectVcp2Sclk, (), ()) \
    FWD(void, SelectGndSclk, (), ()) \
    FWD(void, SetDacCs, (), ()) \
    FWD(void, ResetDacCs, (), ()) \
    FWD(void, SetVcp1_ST, (), ()) \
    FWD(void, ResetVcp1_ST, (), ()) \
    FWD(void, SetVcp1_OE, (), ()) \
    FWD(void, ResetVcp1_OE, (), ()) \
    FWD(void, SetVcp2_ST, (), ()) \
    FWD(void, ResetVcp2_ST, (), ()) \
    FWD(void, SetVcp2_OE, (), ()) \
    FWD(void, ResetVcp2_OE, (), ()) \
    FWD(void, SetGnd_ST, (), ()) \
    FWD(void, ResetGnd_ST, (), ()) \
    FWD(void, SetGnd_OE, (), ()) \
    FWD(void, ResetGnd_OE, (), ()) \
    FWD(void, ConfigVcp1DriverReg, (unsigned long mask), (mask)) \
    FWD(void, LoadVcp1Reg, (unsigned long mask), (mask)) \
    FWD(void, ConfigVcp2DriverReg, (unsigned long mask), (mask)) \
    FWD(void, LoadVcp2Reg, (unsigned long mask), (mask)) \
    FWD(void, ConfigGndDriverReg, (unsigned short mask), (mask)) \
    FWD(int, GetDacOffset, (unsigned short channel), (channel)) \
    BASE(int, CalibDac, (), ()) \
    BASE(float, ScanVsupply, (), ()) \
    BASE(float, ScanVBatt, (), ()) \
    FWD(void, Ep8Hdw_FloatPin36, (), ()) \
    FWD(void, Ep8Hdw_ResetPin36, (), ()) \
    FWD(void, Ep16And8Hdw_SetOetri, (), ()) \
    FWD(void, Ep16And8Hdw_ResetOetri, (), ())

// Every operation of the list, as it is declared by an implementation.
#define QRN_Q3_VOLTAGE_OVERRIDE(ret, name, params, args) ret name params override;
#define QRN_Q3_VOLTAGE_OVERRIDES \
    QRN_Q3_VOLTAGE_OPERATIONS(QRN_Q3_VOLTAGE_OVERRIDE, QRN_Q3_VOLTAGE_OVERRIDE, QRN_Q3_VOLTAGE_OVERRIDE)

class AbstractQ3EmuTemplate {
public:
    virtual ~AbstractQ3EmuTemplate() = default;

#define QRN_Q3_VOLTAGE_PURE(ret, name, params, args) virtual ret name params = 0;
    QRN_Q3_VOLTAGE_OPERATIONS(QRN_Q3_VOLTAGE_PURE, QRN_Q3_VOLTAGE_PURE, QRN_Q3_VOLTAGE_PURE)
#undef QRN_Q3_VOLTAGE_PURE
};
