// Socket lines of the 8051 flash controllers on the Q4MCU_8051 line: port pins, OE and CE,
// PSEN, RST, the logic level of EA/Vpp and the crystal, each on one programmer latch
// output, and the device address with counting for the next address.
#pragma once

#include <cstdint>

#include "McuGeneration.h"
#include "WriteImpulsePin.h"

QRN_MCU_NAMESPACE_BEGIN

class Q4MCU_8051HDWInterface : public MCUxHDWInterface {
public:
    explicit Q4MCU_8051HDWInterface(McuHdw* hdw) : MCUxHDWInterface(hdw) {}
    ~Q4MCU_8051HDWInterface() override = default;

    // Binds the record's power part, loads the pin drivers and lets them settle.
    void Initialize(HDW_CFG_STRUCT* cfg) override;
    // Same address: nothing; next address: one count; else a load of the low 16 bits.
    virtual void SetAddr(unsigned long adr);

    void SetP2_6();
    void ResetP2_6();
    void SetP2_7();
    void ResetP2_7();
    void Set_OE() { SetP2_7(); }
    void Reset_OE() { ResetP2_7(); }
    void SetP3_0();
    void ResetP3_0();
    void SetP3_1();
    void ResetP3_1();
    void SetP3_3();
    void ResetP3_3();
    void Set_CE() { SetP3_3(); }
    void Reset_CE() { ResetP3_3(); }
    void SetP3_6();
    void ResetP3_6();
    void SetPSEN() { SetP3_6(); }
    void ResetPSEN() { ResetP3_6(); }
    void SetP3_7();
    void ResetP3_7();
    void SetLVpp();
    void ResetLVpp();
    void SetRST();
    void ResetRST();
    // A16-A19 are not wired on this socket.
    void SetA16() {}
    void ResetA16() {}
    void SetA17() {}
    void ResetA17() {}
    void SetA18() {}
    void ResetA18() {}
    void SetA19() {}
    void ResetA19() {}

    // Kind 1: first oscillator (select, then enable); kind 2: the second; others nothing.
    void SetQuarz(unsigned short kind);
    void ResetQuarz();

    unsigned long GetLastAddr() const { return mLastAddr; }

protected:
    uint32_t mLastAddr = 0xFFFFFFFEu;
};

class Q4MCU_8051Rx2HDWInterface : public Q4MCU_8051HDWInterface {
public:
    using Q4MCU_8051HDWInterface::Q4MCU_8051HDWInterface;
    void Initialize(HDW_CFG_STRUCT* cfg) override { Q4MCU_8051HDWInterface::Initialize(cfg); }
};

QRN_MCU_NAMESPACE_END
