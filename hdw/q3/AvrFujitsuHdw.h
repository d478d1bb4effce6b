// Q3 hardware classes of the AVR parallel and serial adapters, the Fujitsu MB90F/MB91F
// flash controllers and the C164CI.
#pragma once

#include "EpHdw.h"
#include "SerialHdw.h"

class ATmegaHdw : public Ep8Hdw {
public:
    explicit ATmegaHdw(short hdwFileId);

    void SetXtal1() override { SetL1_Q01(); }
    void ResetXtal1() override { ResetL1_Q01(); }
    void SetLvcc() override { SetL1_Q20(); }
    void ResetLvcc() override { ResetL1_Q20(); }
    void SetOE() override { SetL1_Q51(); }
    void ResetOE() override { ResetL1_Q51(); }
    void SetRST() override { SetL1_Q21(); }
    void ResetRST() override { ResetL1_Q21(); }
    void SetX0() override { SetL1_Q60(); }
    void ResetX0() override { ResetL1_Q60(); }
    void SetX1() override { SetL1_Q61(); }
    void ResetX1() override { ResetL1_Q61(); }
    void SetBS1() override { SetL1_Q70(); }
    void ResetBS1() override { ResetL1_Q70(); }
    void SetBS2() override { SetL1_Q71(); }
    void ResetBS2() override { ResetL1_Q71(); }
    void SetPAGEL() override { SetL2_Q40(); }
    void ResetPAGEL() override { ResetL2_Q40(); }
};

// AVR serial adapter on the 93-series lines; its clock has no supply steering.
class At90sxxHdw : public Serial93Hdw {
public:
    explicit At90sxxHdw(short hdwFileId);

    void SetSclk() override { SetL1_Q20(); }
    void ResetSclk() override { ResetL1_Q20(); }
    void SetXtal1() override { SetL1_Q41(); }
    void ResetXtal1() override { ResetL1_Q41(); }
    void SetXtal1_L() override { SetL1_Q40(); }
    void ResetXtal1_L() override { ResetL1_Q40(); }
    void SetEn_Sdout_L() override { SetL1_Q51(); }
    void ResetEn_Sdout_L() override { ResetL1_Q51(); }
    void SetSdout_L() override { SetL1_Q60(); }
    void ResetSdout_L() override { ResetL1_Q60(); }
    void SetEn_Sclk() override { SetL1_Q01(); }
    void ResetEn_Sclk() override { ResetL1_Q01(); }
    unsigned char ReadSclk() override;
};

class MB90F523Hdw : public Ep8Hdw {
public:
    explicit MB90F523Hdw(short hdwFileId);

    void SetRst() override { SetL1_Q71(); }
    void ResetRst() override { ResetL1_Q71(); }
    void SetMD0() override { SetL2_Q50(); }
    void ResetMD0() override { ResetL2_Q50(); }
    void SetMD1() override { SetL2_Q51(); }
    void ResetMD1() override { ResetL2_Q51(); }
    void SetMD2() override { SetL2_Q60(); }
    void ResetMD2() override { ResetL2_Q60(); }
};

class MB90F562Hdw : public MB90F523Hdw {
public:
    explicit MB90F562Hdw(short hdwFileId);
};

class MB91F361Hdw : public Ep16Hdw {
public:
    explicit MB91F361Hdw(short hdwFileId);

    void SetRst() override { SetL2_Q31(); }
    void ResetRst() override { ResetL2_Q31(); }
};

class C164CIHdw : public Ep16Hdw {
public:
    explicit C164CIHdw(short hdwFileId);
};
