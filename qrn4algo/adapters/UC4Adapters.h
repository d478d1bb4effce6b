// The socket adapters of the Q4 universal memory algorithm, one per socket layout: the pin
// driver configuration, the latch outputs of the device lines, the address mapping and the
// power-up and power-down of the socket.
#pragma once

#include <memory>

#include "UC4HDWInterface.h"

namespace q4 {

using UC4Adapter = WithSocketData<UC4HDWInterface>;
using CeOeAdapter = WithCeOeLines<UC4Adapter>;
using CeOeA16A17Adapter = WithA16A17Lines<CeOeAdapter>;

class HDWINTERFACE_Ep8Hdw : public CeOeA16A17Adapter {
public:
    using CeOeA16A17Adapter::CeOeA16A17Adapter;
    void Initialize(HDW_CFG_STRUCT* config) override;
    void SetA19() override;
    void ResetA19() override;
    void Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
};

class HDWINTERFACE_Ep8Hdw2 : public HDWINTERFACE_Ep8Hdw {
public:
    using HDWINTERFACE_Ep8Hdw::HDWINTERFACE_Ep8Hdw;
    void Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
};

// A18 on the line the base uses for A19; bit 19 reaches no line.
template <class Base>
class WithA18OnA19Line : public Base {
public:
    using Base::Base;
    void SetA18() override;
    void ResetA18() override;
    void SetA19() override {}
    void ResetA19() override {}
};

class HDWINTERFACE_Ep8Hdw_A18xA19 : public WithA18OnA19Line<HDWINTERFACE_Ep8Hdw> {
public:
    using WithA18OnA19Line<HDWINTERFACE_Ep8Hdw>::WithA18OnA19Line;
};

class HDWINTERFACE_Ep8Hdw2_A18xA19 : public WithA18OnA19Line<HDWINTERFACE_Ep8Hdw2> {
public:
    using WithA18OnA19Line<HDWINTERFACE_Ep8Hdw2>::WithA18OnA19Line;
};

// A 16-bit device in byte mode: address bit 0 on the A-1 line.
class HDWINTERFACE_Ad846P1_A17Hdw : public CeOeA16A17Adapter {
public:
    using CeOeA16A17Adapter::CeOeA16A17Adapter;
    void Initialize(HDW_CFG_STRUCT* config) override;
    void SetAddr(unsigned long a) override;
    void Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
    virtual void EnableWP() {}
    virtual void DisableWP() {}

    void SetRst();
    void ResetRst();
    void SetByte();
    void ResetByte();
    void SetA_1();
    void ResetA_1();
};

class HDWINTERFACE_Ad846P1_A18Hdw : public HDWINTERFACE_Ad846P1_A17Hdw {
public:
    using HDWINTERFACE_Ad846P1_A17Hdw::HDWINTERFACE_Ad846P1_A17Hdw;
    void Initialize(HDW_CFG_STRUCT* config) override;
    void SetA18() override;
    void ResetA18() override;
    void SetEn_A18() override;
    void ResetEn_A18() override;
    void Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
};

class HDWINTERFACE_Ep16Hdw : public CeOeA16A17Adapter {
public:
    using CeOeA16A17Adapter::CeOeA16A17Adapter;
    void Initialize(HDW_CFG_STRUCT* config) override;
    void Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
};

class HDWINTERFACE_LPC8Hdw : public UC4Adapter {
public:
    using UC4Adapter::UC4Adapter;
    void Initialize(HDW_CFG_STRUCT* config) override;
    void Set_RESET_() override;
    void Reset_RESET_() override;
    void Set_AhAl_() override;
    void Reset_AhAl_() override;
    void Set_RC_() override;
    void Reset_RC_() override;
    void Set_OE() override;
    void Reset_OE() override;
    void SetAddr(unsigned long a) override;
    void Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
};

class HDWINTERFACE_TMS2532Hdw : public CeOeAdapter {
public:
    using CeOeAdapter::CeOeAdapter;
    void Initialize(HDW_CFG_STRUCT* config) override;
    void Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
};

class HDWINTERFACE_TS40SA0Hdw : public CeOeAdapter {
public:
    using CeOeAdapter::CeOeAdapter;
    void Initialize(HDW_CFG_STRUCT* config) override;
    void Set_RESET_() override;
    void Reset_RESET_() override;
    void Set_XAWA() override;
    void Reset_XAWA() override;
    void SetAddr(unsigned long a) override;
    void Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
};

class HDWINTERFACE_X28cHdw : public CeOeAdapter {
public:
    using CeOeAdapter::CeOeAdapter;
    void Initialize(HDW_CFG_STRUCT* config) override;
    void SetAddr(unsigned long a) override;
    void Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
};

class HDWINTERFACE_X32iHdw : public HDWINTERFACE_X28cHdw {
public:
    using HDWINTERFACE_X28cHdw::HDWINTERFACE_X28cHdw;
    void Initialize(HDW_CFG_STRUCT* config) override;
    void SetAddr(unsigned long a) override;
    void Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
};

// The adapter of Q4UClass for a selector (1-9, 12, 14, 15); null for any other.
std::unique_ptr<UC4HDWInterface> MakeUC4Adapter(unsigned short selector, Q4Hdw* hardware);

} // namespace q4
