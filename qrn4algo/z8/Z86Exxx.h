// The Q4 algorithm of the Z86E one-time-programmable controllers in their EPROM mode: the
// device's address counter is cleared by AClear and counted by AClock (the pin interface keeps
// a copy, so it only clocks forward); each byte is driven onto the device and given 1 ms program
// pulses under Vpp until the programmer's data comparator confirms it (at most 25).
#pragma once

#include <cstdint>
#include <memory>

#include "AlgostrcMcu.h"
#include "McuAlgoBase.h"
#include "WriteImpulsePin.h"

namespace q4 {

// AClear on L2 Q51, AClock L1 Q60, CE L1 Q20, OE L1 Q21, LVcc L1 Q61, LVpp L1 Q70, EPM L1 Q71.
class Z86Exxx_HDWInterface : public MCUxHDWInterface {
public:
    using MCUxHDWInterface::MCUxHDWInterface;

    // The base set-up, the logic pins, the power pins, 100 ms.
    void Initialize(HDW_CFG_STRUCT* config) override;

    virtual void SetAClear();
    virtual void ResetAClear();
    virtual void SetAClock();
    virtual void ResetAClock();
    virtual void SetCE();
    virtual void ResetCE();
    virtual void SetOE();
    virtual void ResetOE();
    virtual void SetLVcc();
    virtual void ResetLVcc();
    virtual void SetLVpp();
    virtual void ResetLVpp();
    virtual void SetEPM();
    virtual void ResetEPM();

    // Clears the device's counter when it stands above address (or is not known), then
    // clocks it up to address.
    void SetAddr(unsigned long address);
    void InvalidateAddr() { mAddr = kInvalidAddr; }
    uint32_t CurrentAddr() const { return mAddr; }

    static constexpr uint32_t kInvalidAddr = 0x80000000u;

private:
    uint32_t mAddr = kInvalidAddr;
};

class Z86E041_HDWInterface : public Z86Exxx_HDWInterface {
public:
    using Z86Exxx_HDWInterface::Z86Exxx_HDWInterface;
    void ConfigLogicPins() override {}
};

class Z86Exxx : public MCUAlgo {
public:
    using Record = XX_Q4CFG_STRUCT;
    Z86Exxx(Q4Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Z86Exxx() override;

    using MCUAlgo::Program;
    using MCUAlgo::Read;
    using MCUAlgo::Verify;

    // 1 with a pin interface (variant 1), a range the counter reaches and good pin texts.
    int Init() override;
    // 0 success, -1 failure or cancel.
    short BlankCheck() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    void Setup() override;
    void ShutDown() override;

    void CreateHDWInterface(Q4Hdw* hdw);
    void ReadEPROM(unsigned char* buffer);
    void VerifyEPROM(unsigned char* buffer);
    void BCheckEPROM();
    void ProgramEPROM(unsigned char* buffer);
    unsigned char ReadDataByte(unsigned short address);
    // A mismatch sets the result word to -1.
    void VerifyDataByte(unsigned short address, unsigned char expected);
    // A byte not confirmed after kWriteAttempts pulses sets the result word to -1.
    void WriteDataByte(unsigned short address, unsigned char data);

    Z86Exxx_HDWInterface* Pins() const { return mpPins.get(); }

    static constexpr int kWriteAttempts = 25;
    static constexpr unsigned long kPulseUs = 1000;
    // The addresses the algorithm serves (its device's 10-bit counter).
    static constexpr uint32_t kCounterSize = 1024;
    // Vpp joins the EPM pin in Setup, the VPP pin while programming.
    static constexpr unsigned long kEpmPin = 20;
    static constexpr unsigned long kVppPin = 21;

protected:
    bool Failed() const { return McuWord != 0; }
    void Fail() { McuWord = static_cast<uint16_t>(-1); }
    short Result() const { return Failed() ? -1 : 0; }
    uint32_t Flags() const { return mpCfg->SelectedOptions; }
    static void ShortWait(unsigned long count);
    // Per address from the one the caller took: a cancel fails the walk; a step answering
    // false ends it.
    template <class Step>
    void Walk(Step step);
    // Compares the walk with buffer, or with the blank value without one.
    void CompareEPROM(const unsigned char* buffer);
    // Read, Verify and BlankCheck: power-up, the walk when there is one, power-down.
    template <class WalkFn>
    short Action(bool run, WalkFn walk);

    XX_Q4CFG_STRUCT* mpCfg;
    std::unique_ptr<Z86Exxx_HDWInterface> mpPins;
};

} // namespace q4
