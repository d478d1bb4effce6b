// Named lines of the Z8 one-time-programmable controllers: the program line PGM, the address
// clock ADCLK, the clock CLK and the LVpp switch, as virtual Set/Reset pairs after those of
// HDWAPI. HDWINTERFACE_Z8PExxx drives nothing; HDWAPI_Z8PE003 maps them to latch L1 outputs.
#pragma once

#include "HDWAPI.h"

class HDWINTERFACE_Z8PExxx : public HDWAPI {
public:
    using HDWAPI::HDWAPI;

    virtual void SetPGM() {}
    virtual void ResetPGM() {}
    virtual void SetADCLK() {}
    virtual void ResetADCLK() {}
    virtual void SetCLK() {}
    virtual void ResetCLK() {}
    virtual void SetLVpp() {}
    virtual void ResetLVpp() {}
};

// PGM on L1 Q51, ADCLK on L1 Q60, CLK on L1 Q61, LVpp on L1 Q70.
class HDWAPI_Z8PE003 : public HDWINTERFACE_Z8PExxx {
public:
    using HDWINTERFACE_Z8PExxx::HDWINTERFACE_Z8PExxx;

    void SetPGM() override;
    void ResetPGM() override;
    void SetADCLK() override;
    void ResetADCLK() override;
    void SetCLK() override;
    void ResetCLK() override;
    void SetLVpp() override;
    void ResetLVpp() override;
};
