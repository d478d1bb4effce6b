// The W78C51 electrically erasable controllers: each action runs a batch table of steps;
// modes on P3.0-P3.3, a read cycle on P3.3/P3.7, per-byte program and read-back, a 14.5 V
// erase and two lock bits in the security byte at 0xFFFF.
#pragma once

#include <cstdint>

#include "MicCntrl.h"

class MicW78C51 : public Mic8751 {
public:
    MicW78C51(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using Mic8751::Program;
    using Mic8751::Read;
    using Mic8751::Verify;

    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    void AfterReadSetup() override;
    void ReadSetup() override;

    void SetBitMask(const char* mode);
    short ReadMem(unsigned char* buffer, unsigned short mode);
    uint8_t ReadDataWord(unsigned long address);
    uint16_t GetDeviceId();
    short VerifyDeviceId(unsigned char* buffer, unsigned short);
    short ProgPulse(unsigned long micros);
    short ProgramMem(unsigned char* buffer, unsigned short);
    short EraseMem(unsigned char* buffer, unsigned short);
    short ProgramLockBit(unsigned char* buffer, unsigned short n);
    short NewPostVerify(unsigned char* buffer, unsigned short);
    short NewPostBlankCheck(unsigned char* buffer, unsigned short);

    static constexpr float kEraseVolts = 14.5f;
    static constexpr uint16_t kWrongDeviceId = 2362;

private:
    void ShortDelay();
    // The read cycle, with the pulse line switched to active-high around it when asked.
    uint8_t ReadCycle(unsigned long address, bool pulseHigh);
    // The first address from 0 to DeviceEnd whose byte differs from the data register, or -1.
    long FirstNotBlank();

    float mVcp2Level = 0.0f;
};
