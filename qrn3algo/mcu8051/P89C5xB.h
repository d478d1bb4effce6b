// 8051 controllers programmed under the data comparator: each byte is pulsed and compared
// until it reads back right (at most 30 pulses); the chip erase pre-programs the memory and
// gives erase pulses until the comparator passes. Three security bits; P89C5xX2 adds one
// option bit (bit 7 of the byte at 3).
#pragma once

#include "MCU_X.h"

class P89C5xB : public MCU_XX {
public:
    P89C5xB(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~P89C5xB() override;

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
    void EraseChip() override;
    void ProgramLoop(unsigned char* buffer) override;
    void ReadSetup() override;
    void ProgrSetup() override;
    void SetAddress(uint32_t address) override;
    bool ReadAble(uint32_t mask) override { return (mask & kOptLocks) != 0; }

    void ProgrImpulseLong(unsigned long microseconds);

    static constexpr uint32_t kOptBit = 0x80000;
    static constexpr int kMaxPulses = 30;
    static constexpr int kMaxErasePulses = 255;

protected:
    bool CompareAt(uint32_t address, bool load, uint8_t expected, uint16_t& actual) override;

private:
    // Pulses in the present mode until the read-back channel reads 1: true when it did
    // within 30 pulses.
    bool PulseUntilSet(unsigned char channel, bool withData);
    // The comparator at the address with chip and output enable low.
    bool ComparatorAt(uint32_t address);
    // One extra erase pulse at address 4, then back to the check mode.
    void ExtraErasePulse(uint16_t checkMode);
    bool OptionSteps();
    bool LockSteps();

    uint8_t mConfigByte = 0;
    AT89C51RC_CFG_STRUCT* mpDevCfg = nullptr;
};

class P89C5xX2 : public P89C5xB {
public:
    using P89C5xB::P89C5xB;
    bool ReadAble(uint32_t mask) override { return (mask & (kOptLocks | kOptBit)) != 0; }
};
