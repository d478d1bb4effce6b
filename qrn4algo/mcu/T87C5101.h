// The T87C5101 one-time-programmable 8051 on the Q4: a mode word and the address on one port,
// the high address byte latched by a pulse on the TEST pin; bytes programmed by one timed
// pulse each under Vpp; an encryption array and lock bits for the security level.
#pragma once

#include <cstdint>
#include <memory>

#include "AlgostrcMcu.h"
#include "McuAlgoBase.h"
#include "WriteImpulsePin.h"

namespace q4 {

class T87C5101_HDWInterface : public MCUxHDWInterface {
public:
    using MCUxHDWInterface::MCUxHDWInterface;

    // The base set-up, logic pins, power pins, 100 ms.
    void Initialize(HDW_CFG_STRUCT* block) override;

    virtual void SetRST();
    virtual void ResetRST();
    virtual void SetTEST();
    virtual void ResetTEST();
    virtual void SetLVpp();
    virtual void ResetLVpp();
    // The value on the 16-bit address register (the device's port lines).
    virtual void SetAddr(unsigned short value);
    // 1: L2 Q51 and Q31; 2: L2 Q60 and Q40; other values nothing.
    virtual void SetQuarz(unsigned short n);
    virtual void ResetQuarz();
};

class T87C5101_24Pin_HDWInterface : public T87C5101_HDWInterface {
public:
    using T87C5101_HDWInterface::T87C5101_HDWInterface;
    void ConfigLogicPins() override {}
};

class T87C5101_28Pin_HDWInterface : public T87C5101_HDWInterface {
public:
    using T87C5101_HDWInterface::T87C5101_HDWInterface;
    void ConfigLogicPins() override {}
};

class T87C5101 : public MCUAlgo {
public:
    using Record = T87C5101_CFG_STRUCT;
    T87C5101(Q4Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~T87C5101() override;

    using MCUAlgo::Program;
    using MCUAlgo::Read;
    using MCUAlgo::Verify;

    // 1 with a walk and a pin interface of variant 1 or 2.
    int Init() override;
    // 0 blank, -1 not blank or failed (0 is success, as for every other action).
    short BlankCheck() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    void Setup() override;
    void ShutDown() override;
    virtual void CheckSignature();
    virtual void SetDeviceMode(unsigned short modeWord);

    void CreateHDWInterface(Q4Hdw* hdw);
    void ReadEPROM(unsigned char* buffer);
    void VerifyEPROM(unsigned char* buffer);
    void BCheckEPROM();
    void ProgramEPROM(unsigned char* buffer);
    void ProgramEncrArray(unsigned char* buffer);
    void VerifyEncrArray(unsigned char* buffer);
    void ReadLockBits();
    void WriteLockBits();
    unsigned char ReadDataByte(unsigned short address);
    bool VerifyDataByte(unsigned short address);
    bool VerifyDataByte(unsigned short address, unsigned char value);
    void WriteDataByte(unsigned short address, unsigned char data);
    void PulseTEST();
    void LoadAddress(unsigned short address);
    static unsigned short GetSecurityLevel(unsigned char lockByte);
    void RaiseVpp();
    void DownVpp();

    T87C5101_HDWInterface* Pins() const { return mpPins.get(); }
    uint32_t Signature() const { return mSignature; }
    unsigned char LockByte() const { return mLockByte; }

protected:
    bool Failed() const { return McuWord != 0; }
    void Fail() { McuWord = static_cast<uint16_t>(-1); }
    short Result() const { return Failed() ? -1 : 0; }
    uint32_t Flags() const { return mpCfg->Area.McuSelected; }
    uint16_t KeySize() const { return mpCfg->McuWord1; }
    uint16_t& SecurityLevel() { return mpCfg->McuWord2; }
    static void ShortWait();
    // Whether the walk stands inside the record's first to last device address.
    bool InRange();
    // Per address of the walk from where it stands: cancel, progress, the step; the walk
    // ends after the last device address.
    template <class Step>
    void ArrayLoop(Step step);
    void Mismatch(unsigned long bufAddr, unsigned expected, unsigned short address);
    void RecordMismatch(unsigned long bufAddr, unsigned expected, unsigned read);
    // Cleared result, power-up and signature check; false when the action cannot go on.
    bool Begin();
    // The encryption key fits the buffer behind the EPROM image and its size is a power of two.
    bool KeyFits() const;

    uint16_t mCachedAddr = 0;
    uint8_t mCacheValid = 0;
    std::unique_ptr<T87C5101_HDWInterface> mpPins;
    T87C5101_CFG_STRUCT* mpCfg;
    uint32_t mSignature = 0;
    unsigned char mLockByte = 0;
    WriteImpulsePin mPulse;
    uint8_t mVppOn = 0;
};

} // namespace q4
