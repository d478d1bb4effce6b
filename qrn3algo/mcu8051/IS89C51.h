// 8051 controllers that take their operations as command bytes latched with a rising edge on
// P2.6 instead of mode pins: read, program byte, signature, erase and erase verify, three lock
// bits that do not read back. The third signature byte 0xAA asks for 12 V around every write,
// lock and erase pulse; the device runs at 5.5 V.
#pragma once

#include "MCU_X.h"

class IS89C51 : public MCU_XX {
public:
    IS89C51(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~IS89C51() override;

    bool RecordFits() const override { return mpDevCfg != nullptr; }

    void PowerOn() override;
    void PowerOff() override;
    void CheckSignature() override;
    void ProgrConfigBits() override;
    uint8_t ReadDataByte(uint32_t address) override;
    void WriteDataByte(uint32_t address, uint8_t byte) override;
    void EraseChip() override;
    void ReadSetup() override;
    void ProgrSetup() override;
    void SetAddress(uint32_t address) override;
    bool ReadAble(uint32_t) override { return false; }

    void ProgrLockBit(int n);

    static constexpr float kRunVcc = 5.5f;
    static constexpr uint32_t kPreprogramSize = 8192;
    static constexpr int kMaxEraseFailures = 50;

private:
    // Latches a command byte: on the data lines, a low-high edge on P2.6.
    void Command(uint8_t command);
    void EraseCommand();

    AT89C51RC_CFG_STRUCT* mpDevCfg = nullptr;
};
