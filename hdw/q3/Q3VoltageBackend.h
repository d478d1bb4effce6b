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

class AbstractQ3EmuTemplate {
public:
    virtual ~AbstractQ3EmuTemplate() = default;

    virtual short GetHdwClassType() = 0;
    virtual void CfgCPD01AfterFpgaLoad() = 0;
    virtual unsigned char ucCalcVcp(float volts, unsigned short channel) = 0;
    virtual void SetDac(unsigned short channel, unsigned short value) = 0;
    virtual void ucSetVcp1(unsigned char value) = 0;
    virtual void ucSetVcp2(unsigned char value) = 0;
    virtual void SetVcp1(float volts) = 0;
    virtual void SetVcp2(float volts) = 0;
    virtual void SelectDacclk() = 0;
    virtual void SelectVcp1Sclk() = 0;
    virtual void SelectVcp2Sclk() = 0;
    virtual void SelectGndSclk() = 0;
    virtual void SetDacCs() = 0;
    virtual void ResetDacCs() = 0;
    virtual void SetVcp1_ST() = 0;
    virtual void ResetVcp1_ST() = 0;
    virtual void SetVcp1_OE() = 0;
    virtual void ResetVcp1_OE() = 0;
    virtual void SetVcp2_ST() = 0;
    virtual void ResetVcp2_ST() = 0;
    virtual void SetVcp2_OE() = 0;
    virtual void ResetVcp2_OE() = 0;
    virtual void SetGnd_ST() = 0;
    virtual void ResetGnd_ST() = 0;
    virtual void SetGnd_OE() = 0;
    virtual void ResetGnd_OE() = 0;
    virtual void ConfigVcp1DriverReg(unsigned long mask) = 0;
    virtual void LoadVcp1Reg(unsigned long mask) = 0;
    virtual void ConfigVcp2DriverReg(unsigned long mask) = 0;
    virtual void LoadVcp2Reg(unsigned long mask) = 0;
    virtual void ConfigGndDriverReg(unsigned short mask) = 0;
    virtual int GetDacOffset(unsigned short channel) = 0;
    virtual int CalibDac() = 0;
    virtual float ScanVsupply() = 0;
    virtual float ScanVBatt() = 0;
    virtual void Ep8Hdw_FloatPin36() = 0;
    virtual void Ep8Hdw_ResetPin36() = 0;
    virtual void Ep16And8Hdw_SetOetri() = 0;
    virtual void Ep16And8Hdw_ResetOetri() = 0;
};
