// Q3 EPROM and flash hardware classes: the paged EPROM (Ep513Hdw) and the flash adapters.
#pragma once

#include "EpHdw.h"

// Paged EPROM: the device sees the low 14 address bits; bits 14 and up are a page number
// written into the device like a data byte with a WE pulse.
class Ep513Hdw : public Ep8Hdw {
public:
    explicit Ep513Hdw(short hdwFileId);

    void LoadDataReg(unsigned short value) override;
    void SetAdress(unsigned long address) override;

    void Set_WE() { SetL2_Q31(); }
    void Reset_WE() { ResetL2_Q31(); }

private:
    void WritePage(unsigned long address);

    // Restored after every page write; defined before the first data load.
    unsigned short lastDataWord = 0;
};

class Fl28F002Hdw : public Ep8Hdw {
public:
    explicit Fl28F002Hdw(short hdwFileId);

    void SetLvpp() override { SetL2_Q50(); }
    void ResetLvpp() override { ResetL2_Q50(); }
    void SetOE() override { SetL2_Q40(); }
    void ResetOE() override { ResetL2_Q40(); }
    void SetWE() override { SetL2_Q41(); }
    void ResetWE() override { ResetL2_Q41(); }
    unsigned char ReadEPD7() override;
};

class Flash8Hdw : public Ep8Hdw {
public:
    explicit Flash8Hdw(short hdwFileId);

    void Set_WEA15() override { SetL2_Q31(); }
    void Reset_WEA15() override { ResetL2_Q31(); }
    void Set_WEA11() override { SetL2_Q40(); }
    void Reset_WEA11() override { ResetL2_Q40(); }
    void Set_WEA14() override { SetL2_Q41(); }
    void Reset_WEA14() override { ResetL2_Q41(); }
};

class AM29F400Hdw : public Ep8Hdw {
public:
    explicit AM29F400Hdw(short hdwFileId);

    void SetEn_A18() override { SetL2_Q51(); }
    void ResetEn_A18() override { ResetL2_Q51(); }
    void SetBYTE() override { SetL2_Q61(); }
    void ResetBYTE() override { ResetL2_Q61(); }
    void SetA_1() override { SetL2_Q60(); }
    void ResetA_1() override { ResetL2_Q60(); }
    void SetRst() override { SetL1_Q71(); }
    void ResetRst() override { ResetL1_Q71(); }
};
