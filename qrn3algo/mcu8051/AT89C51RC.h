// 8051 controllers programmed in parallel with five mode pins, a self-timed byte write
// reported on the ready line, a chip erase under Vpp with a raised Vcc, three lock bits and a
// three-byte signature.
#pragma once

#include "MCU_X.h"

class AT89C51RC : public MCU_XX {
public:
    AT89C51RC(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~AT89C51RC() override;

    bool RecordFits() const override { return mpDevCfg != nullptr; }

    void PowerOn() override;
    void PowerOff() override;
    void CheckSignature() override;
    void ReadConfigBits() override;
    void VerifyConfigBits() override;
    void BCheckConfigBits() override;
    void ProgrConfigBits() override;
    void UpdateOptions() override;
    uint8_t ReadDataByte(uint32_t address) override;
    void WriteDataByte(uint32_t address, uint8_t byte) override;
    void EraseChip() override;
    void ReadSetup() override;
    void ProgrSetup() override;
    void SetAddress(uint32_t address) override;
    bool ReadAble(uint32_t mask) override { return (mask & kOptLocks) != 0; }

    void ProgrLockBit(int n);

    // Mode words of the five mode pins.
    static constexpr uint16_t kModeIdle = 0x0000, kModeRead = 0xC000, kModeWrite = 0xC880;
    static constexpr uint16_t kModeErase = 0x0840, kModeReadLocks = 0x40C0;
    static constexpr uint16_t kModeLock[] = {0xC8C0, 0x08C0, 0x4840};

private:
    // The lock-bit steps run when the device offers lock bits that read back.
    bool LockStepsRun();
    uint8_t SelectedLockBits();
    float EraseVcc() const { return mpDevCfg->VccExtra3; }
    // One pulse in the mode under Vpp with Vcc raised to the erase level, then the wait.
    void RaisedVccPulse(uint16_t mode, unsigned long settleMs);

    uint8_t mConfigByte = 0;
    AT89C51RC_CFG_STRUCT* mpDevCfg = nullptr;
};
