// The MB89P one-time-programmable controllers in their parallel EPROM mode on the Q4: address
// register and data register, CE and OE strobes, program pulses on pulse output 1 repeated
// until the comparator confirms the byte (at most 300).
#pragma once

#include <cstdint>
#include <memory>

#include "AlgostrcMcu.h"
#include "McuAlgoBase.h"
#include "WriteImpulsePin.h"

namespace q4 {

class MB89P_HDWInterface : public MCUxHDWInterface {
public:
    using MCUxHDWInterface::MCUxHDWInterface;

    // The base set-up, the power pins, 100 ms.
    void Initialize(HDW_CFG_STRUCT* config) override;
    void ConfigLogicPins() override {}

    void SetCE();
    void ResetCE();
    void SetOE();
    void ResetOE();
    void SetLVcc();
    void ResetLVcc();
    void SetLVpp();
    void ResetLVpp();
    // Address register 0, A16-A19 low (no lines on this socket).
    void ResetAddr();
    // Counts the register up for the next address, loads it for any other.
    void SetAddr(unsigned long address);
    unsigned long CurrentAddr() const { return mAddr; }

private:
    unsigned long mAddr = 0;
};

class MB89Pxxx : public MCUAlgo {
public:
    using Record = MB90F_CFG_STRUCT;
    MB89Pxxx(Q4Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~MB89Pxxx() override;

    using MCUAlgo::Program;
    using MCUAlgo::Read;
    using MCUAlgo::Verify;

    // 1 with a walk and connection kind 1 (the pin interface made and initialised).
    int Init() override;
    short BlankCheck() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    void Setup() override;
    void ShutDown() override;

    void CreateHDWInterface(Q4Hdw* hdw);
    void ReadOTPROM(unsigned char* buffer);
    void VerifyOTPROM(unsigned char* buffer);
    void BCheckOTPROM();
    void ProgrOTPROM(unsigned char* buffer);
    unsigned short ReadDataByte(unsigned long address);
    bool VerifyDataByte(unsigned long address);
    bool VerifyDataByte(unsigned long address, unsigned short value);
    void WriteDataByte(unsigned long address, unsigned short value);

    MB89P_HDWInterface* Pins() const { return mpPins.get(); }

    static constexpr int kWriteAttempts = 300;

protected:
    bool Failed() const { return McuWord != 0; }
    void Fail() { McuWord = static_cast<uint16_t>(-1); }
    short Result() const { return Failed() ? -1 : 0; }
    static void ShortWait(unsigned long count);
    // Per address of the walk from where it stands, inside the record's start and end address.
    template <class Step>
    void Pass(Step step);
    void Mismatch(unsigned long bufAddr, unsigned expected, unsigned long address);
    // Read, Verify and BlankCheck: power-up, walk to the start address, the pass, power-down.
    template <class PassFn>
    short Action(PassFn pass);

    std::unique_ptr<MB89P_HDWInterface> mpPins;
    MB90F_CFG_STRUCT* mpCfg;
    WriteImpulsePin mPulse;
};

} // namespace q4
