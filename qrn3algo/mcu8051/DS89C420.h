// 8051 controllers with device-timed writes: the pulse line is held until the device reports
// ready on the ready line. DS89C420: four mode pins, a 64-byte encryption table, three lock
// levels and a device option, none read back; IS89C54: three lock bits read back and a
// signature whose third byte asks for 12 V around its pulses.
#pragma once

#include "MCU_X.h"

// The held pulse both devices share: PROG low until the ready line reads 1 or the time-out.
// Both have the mode pins P3.7, P3.6, P2.7, P2.6 and the signature at 0x30 and 0x31.
class MCU_XHeld : public MCU_XX {
public:
    MCU_XHeld(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    bool RecordFits() const override { return mpDevCfg != nullptr; }
    // A byte at the address, and a write of one with the device's own pulse.
    uint8_t ReadDataByte(uint32_t address) override;
    void WriteDataByte(uint32_t address, uint8_t byte) override;

protected:
    void HeldPulse(unsigned long timeoutMs, unsigned long settleCount);
    // Reads the signature bytes at 0x30, 0x31 and third; compares the first two once.
    void CheckSignatureAt(uint32_t third, unsigned long settleCount);

    AT89C51RC_CFG_STRUCT* mpDevCfg = nullptr;
};

class DS89C420 : public MCU_XHeld {
public:
    using MCU_XHeld::MCU_XHeld;

    void ProgrImpulse() override;
    void PowerOn() override;
    void PowerOff() override;
    void CheckSignature() override;
    void ReadConfigBits() override;
    void ProgrConfigBits() override;
    void ProgrEncrTable(unsigned char* buffer) override;
    void WriteDataByte(uint32_t address, uint8_t byte) override;
    void EraseChip() override;
    void ReadSetup() override;
    void ProgrSetup() override;
    void SetAddress(uint32_t address) override;
    bool ReadAble(uint32_t) override { return false; }

    void ProgrImpulseLong();

    static constexpr uint32_t kOptDevice = 0x40000;
    static constexpr uint32_t kTableSize = 64;
    static constexpr unsigned long kEraseTimeOutMs = 160000;

private:
    uint8_t mOptionByte = 0;
    uint8_t mConfigByte = 0;
};

class IS89C54 : public MCU_XHeld {
public:
    using MCU_XHeld::MCU_XHeld;

    void ProgrImpulse() override;
    void PowerOn() override;
    void PowerOff() override;
    void CheckSignature() override;
    void ReadConfigBits() override;
    void VerifyConfigBits() override;
    void BCheckConfigBits() override;
    void ProgrConfigBits() override;
    void UpdateOptions() override;
    void EraseChip() override;
    void ReadSetup() override;
    void ProgrSetup() override;
    void SetAddress(uint32_t address) override;
    bool ReadAble(uint32_t mask) override { return (mask & kOptLocks) != 0; }

    void ProgrLockBit(int n);

    static constexpr unsigned long kReadyTimeOutMs = 8000;

private:
    uint8_t SelectedLockBits();
    bool LockStepsRun();

    uint8_t mConfigByte = 0;
};
