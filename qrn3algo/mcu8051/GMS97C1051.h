// 20-pin 8051 controllers whose address is counted, not loaded: a reset clears the device's
// counter and every edge on P3.0 advances it, so the walk only moves forward. Ten timer
// pulses a byte, a 32-byte encryption table, two lock bits, no erase and no lock read-back.
#pragma once

#include "MCU_X.h"

class GMS97C1051 : public MCU_XX {
public:
    // The record its loader stamps.
    using Record = XX_CFG_STRUCT;

    GMS97C1051(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~GMS97C1051() override;

    void ProgrImpulse() override;
    void PowerOn() override;
    void PowerOff() override;
    void CheckSignature() override;
    void ProgrConfigBits() override;
    void ProgrEncrTable(unsigned char* buffer) override;
    uint8_t ReadDataByte(uint32_t address) override;
    void WriteDataByte(uint32_t address, uint8_t byte) override;
    void ReadSetup() override;
    void ProgrSetup() override;
    void SetAddress(uint32_t address) override;

    void AdvanceAddr();
    void ResetAddress();
    void ProgrLockBit(int level);

    static constexpr uint32_t kTableSize = 32;
    static constexpr int kPulsesPerByte = 10;

private:
    uint32_t mXtalLevel = 0;
    uint32_t mAddrCounter = 0;
};
