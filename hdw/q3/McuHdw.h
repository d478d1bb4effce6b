// Q3 8051-family hardware classes: the 87C5x/89C5x parallel adapters and their variants,
// the C505, AT89C1051/2051 and P87LPC762 adapters.
#pragma once

#include <cstdint>

#include "EpHdw.h"

// Port lines shared by the 87C5x and 89C53x adapters, and their 16-bit addressing.
template <class Base>
class McuPortLines : public Base {
public:
    using Base::Base;

    void SetAdress(unsigned long address) override { this->SetAdress16(address); }
    void SetLvpp() override { this->SetL1_Q70(); }
    void ResetLvpp() override { this->ResetL1_Q70(); }
    void SetP2_6() override { this->SetL1_Q20(); }
    void ResetP2_6() override { this->ResetL1_Q20(); }
    void SetP2_7() override { this->SetL1_Q21(); }
    void ResetP2_7() override { this->ResetL1_Q21(); }
    void SetP3_6() override { this->SetL1_Q51(); }
    void ResetP3_6() override { this->ResetL1_Q51(); }
    void SetP3_7() override { this->SetL1_Q60(); }
    void ResetP3_7() override { this->ResetL1_Q60(); }
    void SetP3_3() override { this->SetL1_Q71(); }
    void ResetP3_3() override { this->ResetL1_Q71(); }
};

// Clock-output lines of the 87C5x and C505 adapters (one assignment for both).
template <class Base>
class McuClockLines : public Base {
public:
    using Base::Base;

    void SetEnx1() override { this->SetL2_Q31(); }
    void ResetEnx1() override { this->ResetL2_Q31(); }
    void SetEnx2() override { this->SetL2_Q40(); }
    void ResetEnx2() override { this->ResetL2_Q40(); }
    void SetXtal1() override { this->SetL2_Q41(); }
    void ResetXtal1() override { this->ResetL2_Q41(); }
    void SetXtal2() override { this->SetL2_Q50(); }
    void ResetXtal2() override { this->ResetL2_Q50(); }
    void SetSlx1() override { this->SetL2_Q51(); }
    void ResetSlx1() override { this->ResetL2_Q51(); }
    void SetSlx2() override { this->SetL2_Q60(); }
    void ResetSlx2() override { this->ResetL2_Q60(); }
};

class Mcu87C5xHdw : public McuClockLines<McuPortLines<Ep8Hdw>> {
public:
    explicit Mcu87C5xHdw(short hdwFileId);

    void SetEnLvpp() override { SetL1_Q61(); }
    void ResetEnLvpp() override { ResetL1_Q61(); }
};

class M87C575Hdw : public Mcu87C5xHdw {
public:
    explicit M87C575Hdw(short hdwFileId);

    void SetPsen() override { SetL2_Q61(); }
    void ResetPsen() override { ResetL2_Q61(); }
};

class M87C748Hdw : public Mcu87C5xHdw {
public:
    explicit M87C748Hdw(short hdwFileId);

    void SetLvpp() override { SetL1_Q51(); }
    void ResetLvpp() override { ResetL1_Q51(); }
    void SetEnLvpp() override { SetL1_Q60(); }
    void ResetEnLvpp() override { ResetL1_Q60(); }
    void ResetAsel() override { ResetL1_Q20(); }
    void SetAsel() override { SetL1_Q20(); }
    void SetEnMcuClk() override { SetL1_Q21(); }
    void ResetEnMcuClk() override { ResetL1_Q21(); }
    void SetMode_M1() override { SetL1_Q70(); }
    void SetSel_Mode_Clk() override { SetL1_Q61(); }
    void LoadModeReg(unsigned short value) override;

    void ResetMode_M1() { ResetL1_Q70(); }
    void ResetSel_Mode_Clk() { ResetL1_Q61(); }
};

// On this adapter both timer operations take nanoseconds: 250 ns a count, rounded up.
class Mcu89C51RCHdw : public Mcu87C5xHdw {
public:
    explicit Mcu89C51RCHdw(short hdwFileId);

    unsigned short CalcTimerWert(unsigned long ns) override { return CalcTimerWert_ns(ns); }
    unsigned short CalcTimerWert_ns(unsigned long ns) override;
};

class W78C5XHdw : public Mcu87C5xHdw {
public:
    explicit W78C5XHdw(short hdwFileId);

    void SetP3_0() override { SetL1_Q20(); }
    void ResetP3_0() override { ResetL1_Q20(); }
    void SetP3_1() override { SetL1_Q21(); }
    void ResetP3_1() override { ResetL1_Q21(); }
    void SetP3_2() override { SetL1_Q51(); }
    void ResetP3_2() override { ResetL1_Q51(); }
    void SetEN_PSEN_RST() override { SetL2_Q61(); }
    void ResetEN_PSEN_RST() override { ResetL2_Q61(); }
};

// The Set_Oel line and P2.7 share L1_Q21, the Set_Cel line and P3.3 share L1_Q71.
class Mcu89C53xHdw : public McuPortLines<Ep8Hdw> {
public:
    explicit Mcu89C53xHdw(short hdwFileId);

    void Set_Oel() override { SetL1_Q21(); }
    void Reset_Oel() override { ResetL1_Q21(); }
    void Set_Cel() override { SetL1_Q71(); }
    void Reset_Cel() override { ResetL1_Q71(); }
    void SetOetri() override {}
    void ResetOetri() override {}
    void SetA16() override {}
    void ResetA16() override {}
    void SetA17() override {}
    void ResetA17() override {}
    void SetA18() override {}
    void ResetA18() override {}
    void SetA19() override {}
    void ResetA19() override {}
    void FloatPin36() override {}
    void ResetPin36() override {}
    void SetP3_0() override { SetL2_Q50(); }
    void ResetP3_0() override { ResetL2_Q50(); }
    void SetP3_1() override { SetL2_Q61(); }
    void ResetP3_1() override { ResetL2_Q61(); }
    // Up to seven characters for P2.6, P2.7, P3.0, P3.1, P3.3, P3.6, P3.7: '1' sets the
    // line, '0' resets it, anything else leaves it; reading stops at the terminating zero.
    void SetDeviceMode(const char* mode) override;
    // P3.7 from bit 2, P3.1 from bit 1, P3.0 from bit 0, P2.6 from bit 3.
    void SetDeviceMode_(unsigned short bits) override;
    void SetQuarz(unsigned short selection) override;
    void ResetQuarz() override;
    void SetRst() override { SetL1_Q61(); }
    void ResetRst() override { ResetL1_Q61(); }
};

class SST89C5xHdw : public Mcu89C53xHdw {
public:
    explicit SST89C5xHdw(short hdwFileId);

    void Set_Cel() override {}
    void Reset_Cel() override {}
    // PSEN and P3.3 are one line.
    void SetPsen() override { SetP3_3(); }
    void ResetPsen() override { ResetP3_3(); }
    void SetRst() override { SetL2_Q50(); }
    void ResetRst() override { ResetL2_Q50(); }
};

class C505Hdw : public McuClockLines<Ep8Hdw> {
public:
    explicit C505Hdw(short hdwFileId);

    void Set_Oel() override { SetL1_Q71(); }
    void Reset_Oel() override { ResetL1_Q71(); }
    void Set_Cel() override {}
    void Reset_Cel() override {}
    void SetLvpp() override { SetL1_Q70(); }
    void ResetLvpp() override { ResetL1_Q70(); }
    void SetEnLvpp() override { SetL1_Q61(); }
    void ResetEnLvpp() override { ResetL1_Q61(); }
    void SetQuarz(unsigned short selection) override;
    void ResetQuarz() override;
    void SetRst() override { SetL1_Q21(); }
    void ResetRst() override { ResetL1_Q21(); }
    void SetPSEL() override { SetL1_Q20(); }
    void ResetPSEL() override { ResetL1_Q20(); }
    void SetMSEL0() override { SetL1_Q51(); }
    void ResetMSEL0() override { ResetL1_Q51(); }
    void SetMSEL1() override { SetL1_Q60(); }
    void ResetMSEL1() override { ResetL1_Q60(); }
    void SetALE() override { SetL2_Q61(); }
    void ResetALE() override { ResetL2_Q61(); }
};

class At89C10xHdw : public Ep8Hdw {
public:
    explicit At89C10xHdw(short hdwFileId);

    void SetXtal1() override { SetL1_Q71(); }
    void ResetXtal1() override { ResetL1_Q71(); }
    void SetP3_7() override { SetL1_Q70(); }
    void ResetP3_7() override { ResetL1_Q70(); }
    void SetRstVpp() override { SetL1_Q01(); }
    void ResetRstVpp() override { ResetL1_Q01(); }
    void SetEnRstVpp() override { SetL1_Q20(); }
    void ResetEnRstVpp() override { ResetL1_Q20(); }
    void SetP3_3() override { SetL1_Q51(); }
    void ResetP3_3() override { ResetL1_Q51(); }
    void SetP3_4() override { SetL1_Q60(); }
    void ResetP3_4() override { ResetL1_Q60(); }
    void SetP3_5() override { SetL1_Q61(); }
    void ResetP3_5() override { ResetL1_Q61(); }
    void SetEn_P3_4() override { SetL2_Q31(); }
    void ResetEn_P3_4() override { ResetL2_Q31(); }
    void SetEn_Xtal1() override { SetL2_Q40(); }
    void ResetEn_Xtal1() override { ResetL2_Q40(); }
    void SetEn_Lvcc() override { SetL2_Q41(); }
    void ResetEn_Lvcc() override { ResetL2_Q41(); }
    void SetLvcc() override { SetL2_Q50(); }
    void ResetLvcc() override { ResetL2_Q50(); }
    // Xtal1 with the driver enabled around the first falling edge after a rising one.
    void SetXtal1_AS() override;
    void ResetXtal1_AS() override;

private:
    uint16_t xtalHandOver = 1;
};

class P87LPC762Hdw : public Ep8Hdw {
public:
    explicit P87LPC762Hdw(short hdwFileId);

    void SetSclk() override { SetL1_Q61(); }
    void ResetSclk() override { ResetL1_Q61(); }
    void SetRst() override { SetL2_Q51(); }
    void ResetRst() override { ResetL2_Q51(); }
    void SetEnRst() override { SetL2_Q50(); }
    void ResetEnRst() override { ResetL2_Q50(); }
    void SetEnSDataIn() override { SetL1_Q70(); }
    void ResetEnSDataIn() override { ResetL1_Q70(); }
    void SetSDataIn() override { SetL1_Q71(); }
    void ResetSDataIn() override { ResetL1_Q71(); }
    void SetEnSclk() override { SetL1_Q60(); }
    void ResetEnSclk() override { ResetL1_Q60(); }
};
