// The TSOP48 socket adapters of PM16algo: 24-bit addresses with an extension-register edge on
// every address, mode and upper-address lines raised at set-up.
#pragma once

#include <memory>

#include "UC4HDWInterface.h"

namespace q4 {

class TS48Adapter : public WithCeOeLines<WithSocketData<PM16HDWInterface>> {
public:
    using WithCeOeLines<WithSocketData<PM16HDWInterface>>::WithCeOeLines;
    void Set_XLDE() override;
    void Reset_XLDE() override;
    void SetAddr(unsigned long a) override { SetAddr24ER(a); }
    void Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override { ShutDownKeepingCe(); }

    void Set_A19T09();
    void Reset_A19T09();
    void Set_A21T13();
    void Reset_A21T13();
    void Set_RESET();
    void Reset_RESET();
    void Set_ModeA();
    void Reset_ModeA();
    void Set_ModeB();
    void Reset_ModeB();
    void Set_ModeC();
    void Reset_ModeC();

protected:
    // The mode and upper-address lines of the socket variant.
    virtual void RaiseModeLines() = 0;
};

class HDWINTERFACE_TS48SA0Hdw : public TS48Adapter {
public:
    using TS48Adapter::TS48Adapter;
    void Initialize(HDW_CFG_STRUCT* config) override;

protected:
    void RaiseModeLines() override;
};

class HDWINTERFACE_TS48SB0Hdw : public TS48Adapter {
public:
    using TS48Adapter::TS48Adapter;
    void Initialize(HDW_CFG_STRUCT* config) override;

protected:
    void RaiseModeLines() override;
};

// The adapter of PM16algo for a selector (10, 11); null for any other.
std::unique_ptr<UC4HDWInterface> MakePM16Adapter(unsigned short selector, Q4Hdw* hardware);

} // namespace q4
