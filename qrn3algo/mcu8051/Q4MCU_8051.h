// Base of the 8051 flash controller line on the microcontroller framework: the five
// actions, the read, verify, blank-check and program loops over the address walk, the
// byte cycles on the programmer's data comparator, and seven-character mode strings for
// the device's port pins. Device classes replace the power sequence, the identity step,
// the code write, the erase and the lock-bit steps.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "AlgostrcMcu.h"
#include "McuAlgoBase.h"
#include "McuGeneration.h"
#include "Q4MCU_8051HDWInterface.h"

QRN_MCU_NAMESPACE_BEGIN

class Q4MCU_8051 : public MCUAlgo {
public:
    // The configuration record this class reads, as the loader of its number stamps it.
    using Record = XX_Q4CFG_STRUCT;
    Q4MCU_8051(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Q4MCU_8051() override;

    int Init() override;
    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    using MCUAlgo::Program;
    using MCUAlgo::Read;
    using MCUAlgo::Verify;
    void Setup() override;
    void ShutDown() override;

    // Seven characters for P2.6, P2.7, P3.0, P3.1, P3.3, P3.6, P3.7: '1' sets the pin,
    // '0' resets it, anything else leaves it; a shorter string changes nothing, a longer
    // one drives its first seven.
    virtual void SetDeviceMode(const char* mode);
    virtual void SetReadMode();
    virtual void SetProgrMode();
    virtual void ResetProgrMode();
    virtual void WriteDataByte(unsigned long adr, unsigned char data);
    virtual unsigned char ReadDataByte(unsigned long adr);
    // Compares the device byte with data (or with the data register already loaded);
    // a difference sets the status to failed.
    virtual void VerifyDataByte(unsigned long adr, unsigned char data);
    virtual void VerifyDataByte(unsigned long adr);
    virtual void BCheckLockBits() {}
    virtual void ProgrLockBits() {}
    virtual void ReadLockBits() {}
    virtual void VerifyLockBits() {}
    virtual void ProgrMemory();
    virtual void EraseDevice();

    void ProgrDataByte(unsigned long adr, unsigned char data);
    void BCheckMemory();
    void VerifyMemory();
    void ReadMemory();

    Q4MCU_8051HDWInterface* GetPins() const { return mpPins.get(); }

protected:
    bool Good() const { return McuWord == 0; }
    void Fail() { McuWord = static_cast<uint16_t>(-1); }
    // The action's result: 0 good, -1 failed or cancelled.
    short Result() const { return Good() ? 0 : -1; }
    // False (and the status failed) when the user has cancelled.
    bool NotCancelled();
    void ShortDelay(unsigned long count);
    void WaitMs(unsigned long ms);
    void SetPulseLength(unsigned long us);
    void Pulse();
    void PulseLong();
    void Report(unsigned long address) { AddrManager.ShowAddr(1, address); }
    void ReportLast(unsigned long address) { AddrManager.ShowAddr(0, address); }
    unsigned char BufferByte() const { return mpBuffer[AddrManager.GetBufAddr()]; }
    uint8_t BlankByte() const { return static_cast<uint8_t>(mpCfg->BlankValue); }
    // An action needs an initialised pin object; false when Init did not make one.
    bool Ready() const { return mpCfg != nullptr && mpPins != nullptr; }
    // Runs one action between Setup and ShutDown; steps run while the status is good.
    template <class Steps>
    short RunAction(unsigned char* buffer, bool needsBuffer, Steps steps);
    // Runs the steps in order while the status is good, then ShutDown.
    using Step = void (Q4MCU_8051::*)();
    short RunSteps(unsigned char* buffer, bool needsBuffer, std::initializer_list<Step> steps);

    XX_Q4CFG_STRUCT* mpCfg = nullptr;
    unsigned char* mpBuffer = nullptr;
    std::unique_ptr<Q4MCU_8051HDWInterface> mpPins;
};

QRN_MCU_NAMESPACE_END
