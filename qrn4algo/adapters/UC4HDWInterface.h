// Base of the socket adapters of the Q4 universal memory algorithms: named device lines (empty
// here), the 16- and 24-bit address setters with the upper address lines and the extension
// register latch, data read and compare, and the socket's power-up and power-down.
#pragma once

#include <cstdint>
#include <span>

#include "Q4HDWInterface.h"
#include "Q4Hdw.h"

namespace q4 {

// One run of socket pins that get the same CPD01 command.
struct PinRun {
    uint32_t command;
    uint8_t first;
    uint8_t last;
};

class UC4HDWInterface : public HDWInterface {
public:
    explicit UC4HDWInterface(Q4Hdw* hardware) : HDWInterface(hardware) {}

    virtual void Set_RESET_() {}
    virtual void Reset_RESET_() {}
    virtual void SetA16() {}
    virtual void ResetA16() {}
    virtual void SetA17() {}
    virtual void ResetA17() {}
    virtual void SetA18() {}
    virtual void ResetA18() {}
    virtual void SetEn_A18() {}
    virtual void ResetEn_A18() {}
    virtual void SetA19() {}
    virtual void ResetA19() {}
    virtual void SetEn_A19() {}
    virtual void ResetEn_A19() {}
    virtual void Set_AhAl_() {}
    virtual void Reset_AhAl_() {}
    virtual void Set_RC_() {}
    virtual void Reset_RC_() {}
    virtual void Set_XAWA() {}
    virtual void Reset_XAWA() {}
    virtual void Set_XLDE() {}
    virtual void Reset_XLDE() {}
    // A16-A19 from bits 16-19 through the line operations; higher bits are ignored.
    virtual void SetUpperAddr(unsigned long a);
    // One edge of the extension-register latch line, then a short wait.
    virtual void LoadExtReg();
    // 16-bit register plus the upper lines; counts for the next address, nothing for the same.
    virtual void SetAddr(unsigned long a);
    virtual void SetAddr24(unsigned long a);
    virtual void SetAddr24ER(unsigned long a);
    // The command addresses 0x5555 and 0x2AAA come from the XAWA line instead of a load.
    virtual void SetAddr24WER(unsigned long a);
    virtual void Set_CE() {}
    virtual void Reset_CE() {}
    virtual void Set_OE() {}
    virtual void Reset_OE() {}
    virtual unsigned short ReadDevData() { return 0; }
    virtual unsigned char DataIsEqual() { return 0; }
    // Powers the socket for set-up mode 0-3 (0 read, 1 erase, 2 program, 3 identification).
    virtual void Setup(float, float, unsigned long, unsigned long) {}
    virtual void ShutDown() {}

    uint32_t GetLastAddr() const { return LastAddr; }

protected:
    // Initialize of every adapter: the base's, a new pin configuration, the adapter's socket
    // pins (mode 3, then mode 1 when given), the power pins and 100 ms.
    void InitializeSocket(HDW_CFG_STRUCT* config, std::span<const PinRun> mode3, std::span<const PinRun> mode1);
    void CountAddr();
    // The power head of every adapter's Setup; false (nothing done) when vcc is 0.
    bool PowerHead(float vcc, float vpp);
    // The shut-down the EPROM-style adapters share; withResetLine: L1 Q71 reset after the address.
    void StandardShutDown(bool withResetLine);
    // The shut-down of the adapters that leave chip enable alone.
    void ShutDownKeepingCe();

    uint32_t LastAddr = 0xFFFFFFFEu;
    uint32_t SpecialAddr = 0;
    uint8_t ExtPhase = 0;
};

// The TSOP48 adapters' base: the same class under its own name.
class PM16HDWInterface : public UC4HDWInterface {
public:
    using UC4HDWInterface::UC4HDWInterface;
};

// One SetCpdPinsActive call in the mode with a (pin, command) pair per pin of the runs.
int SendPinRuns(Q4Hdw* hardware, unsigned short mode, std::span<const PinRun> runs);

// An adapter's data operations: the data pins read back and the comparator.
template <class Base>
class WithSocketData : public Base {
public:
    using Base::Base;
    unsigned short ReadDevData() override;
    unsigned char DataIsEqual() override;
};

// Chip enable on L1 Q21 and output enable on L1 Q20, both active low.
template <class Base>
class WithCeOeLines : public Base {
public:
    using Base::Base;
    void Set_CE() override { this->pHdw->SetL1_Q21(); }
    void Reset_CE() override { this->pHdw->ResetL1_Q21(); }
    void Set_OE() override { this->pHdw->SetL1_Q20(); }
    void Reset_OE() override { this->pHdw->ResetL1_Q20(); }
};

// A16 on L1 Q51 and A17 on L1 Q60.
template <class Base>
class WithA16A17Lines : public Base {
public:
    using Base::Base;
    void SetA16() override { this->pHdw->SetL1_Q51(); }
    void ResetA16() override { this->pHdw->ResetL1_Q51(); }
    void SetA17() override { this->pHdw->SetL1_Q60(); }
    void ResetA17() override { this->pHdw->ResetL1_Q60(); }
};

} // namespace q4
