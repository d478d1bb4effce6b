// Q3 PLD hardware classes: the GAL adapters with their ATF and Cypress variants, and the
// PALCE adapters.
#pragma once

#include "EpHdw.h"

class Gal16v8Hdw : public Ep8Hdw {
public:
    explicit Gal16v8Hdw(short hdwFileId);

    void SetSdin() override { SetL1_Q21(); }
    void ResetSdin() override { ResetL1_Q21(); }
    void EnableOut() override { ResetL1_Q01(); }
    void DisableOut() override { SetL1_Q01(); }
    void SetSclk() override { SetL1_Q20(); }
    void ResetSclk() override { ResetL1_Q20(); }
    void SetP_V() override { SetL1_Q51(); }
    void ResetP_V() override { ResetL1_Q51(); }
    void SetEnlvpp() override { SetL1_Q61(); }
    void ResetEnlvpp() override { ResetL1_Q61(); }
    void SetLvpp() override { SetL1_Q60(); }
    void ResetLvpp() override { ResetL1_Q60(); }
    void SetRAG0() override { SetL2_Q31(); }
    void ResetRAG0() override { ResetL2_Q31(); }
    void SetRAG1() override { SetL2_Q40(); }
    void ResetRAG1() override { ResetL2_Q40(); }
    void SetRAG2() override { SetL2_Q41(); }
    void ResetRAG2() override { ResetL2_Q41(); }
    void SetRAG3() override { SetL2_Q50(); }
    void ResetRAG3() override { ResetL2_Q50(); }
    void SetRAG4() override { SetL2_Q51(); }
    void ResetRAG4() override { ResetL2_Q51(); }
    void SetRAG5() override { SetL2_Q60(); }
    void ResetRAG5() override { ResetL2_Q60(); }
    void SetRagClk() override { SetL1_Q70(); }
    void ResetRagClk() override { ResetL1_Q70(); }
    void SetEnOpUp() override { SetL2_Q61(); }
    void ResetEnOpUp() override { ResetL2_Q61(); }
};

class Gal22v10Hdw : public Gal16v8Hdw {
public:
    explicit Gal22v10Hdw(short hdwFileId);

    void SetPessave() override { SetL1_Q00(); }
    void ResetPessave() override { ResetL1_Q00(); }
    void SetClr() override { SetL1_Q01(); }
    void ResetClr() override { ResetL1_Q01(); }
    void SetBe() override { SetL1_Q71(); }
    void ResetBe() override { ResetL1_Q71(); }
    void SetArch() override { SetL2_Q31(); }
    void ResetArch() override { ResetL2_Q31(); }
    void SetAndBe() override { SetL2_Q40(); }
    void ResetAndBe() override { ResetL2_Q40(); }
};

class Gal6000Hdw : public Gal22v10Hdw {
public:
    explicit Gal6000Hdw(short hdwFileId);

    void SetEnPessave() override { SetL2_Q60(); }
    void ResetEnPessave() override { ResetL2_Q60(); }
    void SetOP() override { SetL1_Q70(); }
    void ResetOP() override { ResetL1_Q70(); }
    void SetOR() override { SetL2_Q41(); }
    void ResetOR() override { ResetL2_Q41(); }
    void SetAND() override { SetL2_Q40(); }
    void ResetAND() override { ResetL2_Q40(); }
};

// 8 microseconds a timer count.
class Atf22v10Hdw : public Gal22v10Hdw {
public:
    explicit Atf22v10Hdw(short hdwFileId);
    unsigned short CalcTimerWert(unsigned long us) override { return CalcTimerWertMin8(us); }
};

// 8 microseconds a timer count.
class Atf16v8Hdw : public Gal16v8Hdw {
public:
    explicit Atf16v8Hdw(short hdwFileId);
    unsigned short CalcTimerWert(unsigned long us) override { return CalcTimerWertMin8(us); }
};

// 16 microseconds a timer count.
class Cyp16v8Hdw : public Gal16v8Hdw {
public:
    explicit Cyp16v8Hdw(short hdwFileId);
    unsigned short CalcTimerWert(unsigned long us) override { return TimerCount(us, 16.0); }
};

class Pce16v8Hdw : public Ep8Hdw {
public:
    explicit Pce16v8Hdw(short hdwFileId);

    void SetClk() override { SetL1_Q00(); }
    void ResetClk() override { ResetL1_Q00(); }
    void SetSdin() override { SetL1_Q01(); }
    void ResetSdin() override { ResetL1_Q01(); }
    void SetMode4() override { SetL1_Q60(); }
    void ResetMode4() override { ResetL1_Q60(); }
    void SetMode5() override { SetL1_Q61(); }
    void ResetMode5() override { ResetL1_Q61(); }
    void SetMode6() override { SetL1_Q70(); }
    void ResetMode6() override { ResetL1_Q70(); }
    void SetMode7() override { SetL1_Q71(); }
    void ResetMode7() override { ResetL1_Q71(); }
    void EnableOut() override { Reset_Enoutp(); }
    void DisableOut() override { Set_Enoutp(); }
    void SetVppl() override { SetL2_Q40(); }
    void ResetVppl() override { ResetL2_Q40(); }
    unsigned short ReadPceData() override;

    void Set_Enoutp() { SetL2_Q31(); }
    void Reset_Enoutp() { ResetL2_Q31(); }
    // The data register read at port level, Endo untouched.
    unsigned short ReadPceDatenReg();
};

// 16-bit data register read at port level only.
class Pce22v10Hdw : public Ep16Hdw {
public:
    explicit Pce22v10Hdw(short hdwFileId);

    unsigned short ReadDatenReg() override;
    unsigned short ReadEpromData() override;
    void SetClk() override { SetL1_Q00(); }
    void ResetClk() override { ResetL1_Q00(); }
    void SetSdin() override { SetL1_Q01(); }
    void ResetSdin() override { ResetL1_Q01(); }
    void SetP_V() override { SetL2_Q41(); }
    void ResetP_V() override { ResetL2_Q41(); }
    void SetBe() override { SetL2_Q40(); }
    void ResetBe() override { ResetL2_Q40(); }
    void SetEnlvpps() override { SetL1_Q20(); }
    void ResetEnlvpps() override { ResetL1_Q20(); }
    void SetEdt() override { SetL1_Q51(); }
    void ResetEdt() override { ResetL1_Q51(); }
    void SetVp() override { SetL1_Q60(); }
    void ResetVp() override { ResetL1_Q60(); }
    void SetCsrPrld() override { SetL1_Q61(); }
    void ResetCsrPrld() override { ResetL1_Q61(); }
    void SetRsr() override { SetL2_Q31(); }
    void ResetRsr() override { ResetL2_Q31(); }
    void SetBp() override { SetL2_Q50(); }
    void ResetBp() override { ResetL2_Q50(); }
};

class Pce24v10Hdw : public Pce22v10Hdw {
public:
    explicit Pce24v10Hdw(short hdwFileId);

    void SetMode4() override { SetL1_Q60(); }
    void ResetMode4() override { ResetL1_Q60(); }
    void SetMode5() override { SetL1_Q61(); }
    void ResetMode5() override { ResetL1_Q61(); }
    void SetMode6() override { SetL1_Q70(); }
    void ResetMode6() override { ResetL1_Q70(); }
    // Mode7 and Mode8 are one line.
    void SetMode7() override { SetMode8(); }
    void ResetMode7() override { ResetMode8(); }
    void SetMode8() override { SetL1_Q71(); }
    void ResetMode8() override { ResetL1_Q71(); }
    void SetVppl() override { SetL2_Q31(); }
    void ResetVppl() override { ResetL2_Q31(); }
    void SetLvcc() override { SetL2_Q40(); }
    void ResetLvcc() override { ResetL2_Q40(); }
};

class Pce26v12Hdw : public Pce22v10Hdw {
public:
    explicit Pce26v12Hdw(short hdwFileId);

    void SetLvcc() override { SetL1_Q71(); }
    void ResetLvcc() override { ResetL1_Q71(); }
    unsigned short CalcTimerWert(unsigned long us) override { return CalcTimerWertMin8(us); }
};
