// Named-pin interface of the ST62Txx algorithm: the ST62 programming-mode lines on the same
// latch outputs as ST62HDWInterface (RST L1_Q40, TM2 L1_Q00, SCLK L1_Q20, SDIN L1_Q21,
// LVpp L1_Q71, EnLVpp L1_Q70), and the HDWAPI pin operations mapped onto them.
#pragma once

#include "HDWAPI.h"

class HDWINTERFACE_ST62Txx : public HDWAPI {
public:
    using HDWAPI::HDWAPI;
    void _SetRst();
    void _ResetRst();
    void _SetTM2();
    void _ResetTM2();
    void _SetSclk();
    void _ResetSclk();
    void _SetSdin();
    void _ResetSdin();
    void _SetLvpp();
    void _ResetLvpp();
    void _SetEnLvpp();
    void _ResetEnLvpp();
};

class HDWAPI_ST62Txx : public HDWINTERFACE_ST62Txx {
public:
    using HDWINTERFACE_ST62Txx::HDWINTERFACE_ST62Txx;
    void SetRst() override { _SetRst(); }
    void ResetRst() override { _ResetRst(); }
    void SetTM2() override { _SetTM2(); }
    void ResetTM2() override { _ResetTM2(); }
    void SetSclk() override { _SetSclk(); }
    void ResetSclk() override { _ResetSclk(); }
    void SetSdin() override { _SetSdin(); }
    void ResetSdin() override { _ResetSdin(); }
    void SetLvpp() override { _SetLvpp(); }
    void ResetLvpp() override { _ResetLvpp(); }
    void SetEnLvpp() override { _SetEnLvpp(); }
    void ResetEnLvpp() override { _ResetEnLvpp(); }
};
