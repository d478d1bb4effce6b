// 8051-type flash controllers with three lock bits, a boot vector, a status byte and an
// optional 12-clock bit: every write is a timed pulse and a compare in a second mode, retried
// a bounded number of times; chip erase is a series of long pulses with an erase check.
#pragma once

#include <cstdint>

#include "AlgostrcMcu.h"
#include "Bclass.h"

class PH89C51RX : public I_BaseClass2 {
public:
    using Record = PH89C51RX_CFG_STRUCT;

    PH89C51RX(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using I_BaseClass2::Program;
    using I_BaseClass2::Read;
    using I_BaseClass2::Verify;

    bool RecordFits() const override { return RecordIs<Record>(); }
    int Init() override;
    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;

    void Setup(uint32_t pair);
    void ShutDown();
    void ReadSetup() { Setup(0); }
    void VerifySetup();
    void BlankCheckSetup() { VerifySetup(); }
    void ProgramSetup();
    void EraseSetup();
    short Signature_();
    short ReadLoop(unsigned char* buffer);
    uint8_t ReadDataByte(uint32_t address);
    short ProgramLoop(unsigned char* buffer);
    short ProgrImpulse();
    short WriteDataByte(uint16_t writeMode, uint16_t checkMode, uint32_t address, uint8_t data);
    short WriteLockBits(uint32_t address, uint8_t value);
    short WriteBVectorByte(uint8_t value);
    short WriteStatusByte(uint8_t value);
    short Write12Clock();
    short EraseBVSBytes();
    short CompareLoop(unsigned char* buffer);

private:
    bool Usable() const { return mpCfg != nullptr && mpHdw != nullptr && mReady; }
    void Short(unsigned long n);
    void Mode(uint16_t mode, bool pause);
    // A long pulse held by the pulse polarity, in the present mode, then the settle count up.
    void LongPulse();
    // Write-and-check with the check done by the caller's compare.
    short WriteAndCheck(uint16_t writeMode, uint32_t writeAddress, uint8_t data, uint16_t checkMode,
                        uint32_t checkAddress, bool twelveClock);
    // Reads the bytes of a mode at addresses 0.. n-1.
    uint8_t ModeByte(uint32_t address);

    PH89C51RX_CFG_STRUCT* mpCfg = nullptr;
    Hdw* mpHdw = nullptr;
    bool mReady = false;
    uint32_t mCheckIdent = 1;
    uint32_t mSettleCount = 2;
    uint32_t mPulseMicros = 30;
    uint32_t mEraseMicros = 500000;
};
