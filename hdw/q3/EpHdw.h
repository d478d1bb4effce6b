// Bases of every Q3 device hardware class: address counter with upper address lines,
// program-pulse timer and base latch lines (Ep16And8Hdw), with an 8-bit (Ep8Hdw) or
// 16-bit (Ep16Hdw) data register.
#pragma once

#include <cstdint>

#include "quarndrv/QuarnDriver.h"

#include "Hdw.h"

class Ep16And8Hdw : public Hdw {
public:
    explicit Ep16And8Hdw(short hdwFileId);

    unsigned char FpgaTest(unsigned short value, unsigned short* readBack) override;

    void SetEndo() override { SetL1_Q00(); }
    void ResetEndo() override { ResetL1_Q00(); }
    void SetAco_Ld() override { SetL1_Q01(); }
    void ResetAco_Ld() override { ResetL1_Q01(); }
    void Set_Oel() override { SetL1_Q20(); }
    void Reset_Oel() override { ResetL1_Q20(); }
    void Set_Cel() override { SetL1_Q21(); }
    void Reset_Cel() override { ResetL1_Q21(); }
    void SetOetri() override { Ep16And8Hdw_SetOetri(); }
    void ResetOetri() override { Ep16And8Hdw_ResetOetri(); }
    void SetA16() override { SetL1_Q51(); }
    void ResetA16() override { ResetL1_Q51(); }
    void SetA17() override { SetL1_Q60(); }
    void ResetA17() override { ResetL1_Q60(); }
    void SetA18() override { SetL1_Q61(); }
    void ResetA18() override { ResetL1_Q61(); }
    void SetA19() override { SetL1_Q70(); }
    void ResetA19() override { ResetL1_Q70(); }

    unsigned char DataIsEqual() override;
    unsigned short ReadEpromData() override;
    void LoadAdressReg(unsigned short address) override;
    void LoadAdress20Reg(unsigned long address) override;
    void CountAdressReg() override;
    void SetAdress(unsigned long address) override;
    void SetUpperAdr(unsigned long address) override;

    unsigned short CalcTimerWert(unsigned long us) override;
    unsigned short CalcTimerWertMin8(unsigned long us) override;
    void LoadTimerSerReg(unsigned short value) override;
    void StartPgmImpuls() override;
    void SelectPgmImpPin(unsigned char pin) override;
    void SetPgmImpHIGH_Activ() override { ResetPgminv(); }
    void SetPgmImpLOW_Activ() override { SetPgminv(); }

    void SetM0() { SetL1_Q10(); }
    void ResetM0() { ResetL1_Q10(); }
    void SetM1() { SetL1_Q11(); }
    void ResetM1() { ResetL1_Q11(); }
    void SetPgminv() { SetL1_Q31(); }
    void ResetPgminv() { ResetL1_Q31(); }
    void SetSpim0() { SetL1_Q40(); }
    void ResetSpim0() { ResetL1_Q40(); }
    void SetSpim1() { SetL1_Q41(); }
    void ResetSpim1() { ResetL1_Q41(); }

    // Timer value for a pulse of t time units at `unit` units a count: -trunc(t / unit).
    static unsigned short TimerCount(unsigned long t, double unit);

protected:
    // M0 set, M1 reset, mode 0, byte 0x00: the device's pins are captured into the register.
    void CaptureDevicePins();
    // M0 and M1 reset, mode 0, the four nibbles of value, most significant first.
    void LoadDataReg16(unsigned short value);
    // Address register without touching the upper lines: unchanged sends nothing, the
    // next address counts, any other loads its low 16 bits. True when something was sent.
    bool SetAdress16(unsigned long address);
    // Reads `bits` bits of the data register (or another register on `channel`) serially,
    // most significant first: M1 set, Endo reset when asked, channel selected.
    unsigned long ReadSerialRegister(unsigned char channel, int bits, bool resetEndo);
    // One kernel-driver register read (code 11, 12, 17, 18 or 20) with the latch state handed
    // over and taken back; return word 0, or 0 with ok false when the buffer did not run.
    static unsigned long KernelRegisterRead(quarndrv::Code code, bool* ok = nullptr);
    bool KernelMode() const;

    uint32_t lastAddress = 0xFFFFFFF0u;
};

class Ep8Hdw : public Ep16And8Hdw {
public:
    explicit Ep8Hdw(short hdwFileId);

    short GetDataWidth() override { return 8; }
    void LoadDataReg(unsigned short value) override;
    unsigned short ReadDatenReg() override { return (this->*readDatenReg)(); }
    void FloatPin36() override { Ep8Hdw_FloatPin36(); }
    void ResetPin36() override { Ep8Hdw_ResetPin36(); }

    unsigned short ReadDatenRegClassic();
    unsigned short ReadDatenRegKernel();

private:
    unsigned short (Ep8Hdw::*readDatenReg)();
};

class Ep16Hdw : public Ep16And8Hdw {
public:
    explicit Ep16Hdw(short hdwFileId);

    short GetDataWidth() override { return 16; }
    void LoadDataReg(unsigned short value) override;
    unsigned short ReadDatenReg() override { return (this->*readDatenReg)(); }

    unsigned short ReadDatenRegClassic();
    unsigned short ReadDatenRegKernel();

private:
    unsigned short (Ep16Hdw::*readDatenReg)();
};
