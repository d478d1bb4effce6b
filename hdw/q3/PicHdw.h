// Q3 PIC and SX hardware classes. The PIC pulse adapters re-steer a programmable supply
// around the program pulse while the pulse is active-low, except on a Q4 programmer.
#pragma once

#include "EpHdw.h"

class Pic1Hdw : public Ep16Hdw {
public:
    explicit Pic1Hdw(short hdwFileId);

    void StartPgmImpuls() override { StartPulseSteered(false); }
    void SetPgmImpHIGH_Activ() override { HighActiveSteered(false); }
    void SetPgmImpLOW_Activ() override;
    void SetPIC_ClkIn() override { SetL1_Q20(); }
    void ResetPIC_ClkIn() override { ResetL1_Q20(); }
    void SetPIC_Rtcc() override { SetL1_Q21(); }
    void ResetPIC_Rtcc() override { ResetL1_Q21(); }

protected:
    void StartPulseSteered(bool supply2);
    void HighActiveSteered(bool supply2);

private:
    void SteerSupply(bool supply2);
};

class Pic2Hdw : public Pic1Hdw {
public:
    explicit Pic2Hdw(short hdwFileId);

    void StartPgmImpuls() override { StartPulseSteered(true); }
    void SetPgmImpHIGH_Activ() override { HighActiveSteered(true); }
};

class Pic3Hdw : public Ep16Hdw {
public:
    explicit Pic3Hdw(short hdwFileId);

    void SetMclr() override { SetL1_Q51(); }
    void ResetMclr() override { ResetL1_Q51(); }
    void SetRb6() override { SetL1_Q61(); }
    void ResetRb6() override { ResetL1_Q61(); }
    void SetRb7() override { SetL1_Q70(); }
    void ResetRb7() override { ResetL1_Q70(); }
    unsigned char ReadRb7() override;
};

class PIC17CXXHdw : public Ep16Hdw {
public:
    explicit PIC17CXXHdw(short hdwFileId);

    void SetMclr() override { SetL2_Q31(); }
    void ResetMclr() override { ResetL2_Q31(); }
    void SetEN_RA1() override { SetL1_Q21(); }
    void ResetEN_RA1() override { ResetL1_Q21(); }
    void SetRA0() override { SetL1_Q51(); }
    void ResetRA0() override { ResetL1_Q51(); }
    void SetRA1() override { SetL1_Q60(); }
    void ResetRA1() override { ResetL1_Q60(); }
    void SetRA2() override { SetL1_Q61(); }
    void ResetRA2() override { ResetL1_Q61(); }
    void SetRA3() override { SetL1_Q70(); }
    void ResetRA3() override { ResetL1_Q70(); }
    void SetRA4() override { SetL1_Q71(); }
    void ResetRA4() override { ResetL1_Q71(); }
    void SetTEST() override { SetL2_Q40(); }
    void ResetTEST() override { ResetL2_Q40(); }
};

// Timer scale of the SX controllers: 32 microseconds a count.
class SxHdw {
public:
    SxHdw() = default;
    virtual unsigned short CalcTimerWert(unsigned long us);
    virtual ~SxHdw() = default;
};

class Sx18ACHdw : public SxHdw, public Pic1Hdw {
public:
    explicit Sx18ACHdw(short hdwFileId);
    unsigned short CalcTimerWert(unsigned long us) override { return SxHdw::CalcTimerWert(us); }
};

class Sx28ACHdw : public Pic2Hdw, public SxHdw {
public:
    explicit Sx28ACHdw(short hdwFileId);
    unsigned short CalcTimerWert(unsigned long us) override { return SxHdw::CalcTimerWert(us); }
};
