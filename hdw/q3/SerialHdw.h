// Q3 serial memory hardware classes: the 24-, 25- and 93-series EEPROM adapters and the
// XC17Sxx configuration PROM adapter.
#pragma once

#include <cstdint>

#include "EpHdw.h"

class Serial24Hdw : public Ep8Hdw {
public:
    explicit Serial24Hdw(short hdwFileId);

    void SetSclk() override { SetL1_Q20(); }
    void ResetSclk() override { ResetL1_Q20(); }
    void SetE0() override { SetL1_Q00(); }
    void ResetE0() override { ResetL1_Q00(); }
    void SetE1() override { SetL1_Q01(); }
    void ResetE1() override { ResetL1_Q01(); }
    void SetE2() override { SetL1_Q21(); }
    void ResetE2() override { ResetL1_Q21(); }
    void SetModeWc() override { SetL1_Q31(); }
    void ResetModeWc() override { ResetL1_Q31(); }
    void SetOE_ModeWc() override { SetL1_Q40(); }
    void ResetOE_ModeWc() override { ResetL1_Q40(); }
    void SetOE_Sdout() override { SetL1_Q60(); }
    void ResetOE_Sdout() override { ResetL1_Q60(); }
};

// Lines of the 25- and 93-series adapters (one assignment for both).
template <class Base>
class SerialCsLines : public Base {
public:
    using Base::Base;

    void SetSdin() override { this->SetL1_Q21(); }
    void ResetSdin() override { this->ResetL1_Q21(); }
    void SetSclk() override { this->SetL1_Q20(); }
    void ResetSclk() override { this->ResetL1_Q20(); }
    void SetCs() override { this->SetL1_Q00(); }
    void ResetCs() override { this->ResetL1_Q00(); }
    void SetPre() override { this->SetL1_Q01(); }
    void ResetPre() override { this->ResetL1_Q01(); }
    void SetW() override { this->SetL1_Q31(); }
    void ResetW() override { this->ResetL1_Q31(); }
    void SetPre_En() override { this->SetL1_Q40(); }
    void ResetPre_En() override { this->ResetL1_Q40(); }
};

class Serial25Hdw : public SerialCsLines<Ep8Hdw> {
public:
    explicit Serial25Hdw(short hdwFileId);
};

// The first falling clock edge after a rising one re-steers VCP1, except on a Q4.
class Serial93Hdw : public SerialCsLines<Ep8Hdw> {
public:
    explicit Serial93Hdw(short hdwFileId);

    void SetSclk() override;
    void ResetSclk() override;

private:
    uint8_t clockHigh = 0;
};

class Xc17sxxHdw : public Ep8Hdw {
public:
    explicit Xc17sxxHdw(short hdwFileId);

    void LoadNibble(unsigned short value) override;
};
