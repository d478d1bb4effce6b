// 8051 flash controllers with a security byte: three lock bits, and on the Rx2 parts an
// extra security bit 7 and two configuration bytes. Pins take a four-bit mode code; the
// erase runs zeroing, erase, compare-and-repeat and closing passes.
#pragma once

#include <array>
#include <cstdint>

#include "McuGeneration.h"
#include "Q4MCU_8051.h"

QRN_MCU_NAMESPACE_BEGIN

// Roles of the mode table entries.
enum class P89Mode : uint8_t {
    ReadCode = 0,
    ReadDeviceData = 1,
    WriteCode = 2,
    Unused = 3,
    WriteProtection = 4,
    EraseZeroing = 5,
    EraseSecondPass = 6,
    EraseConfigPass = 7,
    ErasePulse = 8,
    EraseRepeatPulse = 9,
    EraseClosingPulse = 10,
    ConfigErasePulse = 11,
    ConfigRepeatPulse = 12,
    ConfigClosingPulse = 13,
    BlankCompare = 14,
    SecurityCompare = 15,
    ConfigCompare = 16,
};

inline constexpr std::size_t kP89ModeCount = 17;
using P89ModeTable = std::array<uint16_t, kP89ModeCount>;

inline constexpr P89ModeTable kP89C51BModes = {0, 15, 3, 10, 6, 3, 11, 0, 1, 1, 7, 0, 0, 0, 4, 5, 0};
inline constexpr P89ModeTable kP89C51Rx2Modes = {0, 15, 1, 2, 2, 3, 4, 5, 7, 7, 12, 9, 9, 14, 10, 11, 11};

class Q4MCU_P89C51B : public Q4MCU_8051 {
public:
    Q4MCU_P89C51B(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Q4MCU_P89C51B() override;

    void Setup() override;
    void ShutDown() override;
    void ReadDeviceData() override;
    void SetReadMode() override;
    void SetProgrMode() override;
    void ResetProgrMode() override {}
    void BCheckLockBits() override;
    void ProgrLockBits() override;
    void ReadLockBits() override;
    void VerifyLockBits() override;
    void ProgrMemory() override;
    void EraseDevice() override;

    // The byte at 0x2003 of an erased device; written with bit 7 set to set security bit 7.
    virtual unsigned char byteCofigErased() { return 0; }
    // Masks of lock bits 1-3 in the security byte.
    virtual unsigned char bitLockBit1() { return 1; }
    virtual unsigned char bitLockBit2() { return 2; }
    virtual unsigned char bitLockBit3() { return 4; }

    using Q4MCU_8051::SetDeviceMode;
    // Bit 3 drives P2.6, bit 2 P3.7, bit 1 P3.1, bit 0 P3.0, in this order.
    void SetDeviceMode(unsigned short mode);
    void ShowLockBitsStatus();

    uint8_t Security() const { return mSecurity; }
    uint8_t CfgByte0() const { return mCfgByte0; }
    uint8_t CfgByte1000() const { return mCfgByte1000; }
    const P89ModeTable& Modes() const { return mModes; }

protected:
    void Mode(P89Mode role) { SetDeviceMode(mModes[static_cast<std::size_t>(role)]); }
    unsigned char AllLockBits() { return static_cast<unsigned char>(bitLockBit1() | bitLockBit2() | bitLockBit3()); }
    // The first option item with the bit, or null.
    OptionEntry* FindOption(uint32_t bit);
    // SetAddr, Reset_CE, Reset_OE, Busy, Set_OE, Set_CE: true when the device byte equals
    // the data register.
    bool CompareCycle(unsigned long adr);
    // Mode, read-back channel 0, 8 us pulses and the comparator direction of a write step.
    void WriteStepSetup();
    // Up to 30 pulses, with or without the data driven, each followed by a compare; false
    // when none matched.
    bool WriteAndCompare(bool driven);
    // One pulse at every address from first to last with the data register driven.
    void PulseRange(unsigned long first, unsigned long last);
    // Timed pulse at address 4 in the repeat mode, then back to the compare mode.
    void RepeatPulse(P89Mode repeat, P89Mode compare);
    // Mode, then one pulse at each of 0-0xFFF with the data driven; with a pulse length,
    // that length and 0 in the data register first.
    void DrivenPass(P89Mode role, unsigned long pulseUs = 0);
    // Mode, a 290 ms long pulse with CE low, then the waits of 0 and 10 ms.
    void ClosingPulse(P89Mode role);
    // Long pulse of the given length in microseconds, CE low, then a 0 ms wait.
    void LongPulse(unsigned long us);

    uint8_t mSecurity = 0;
    uint8_t mCfgByte0 = 0;
    uint8_t mCfgByte1000 = 0;
    uint8_t mHasCfgBytes = 0;
    uint8_t mHasSecBit7 = 0;
    P89ModeTable mModes = kP89C51BModes;
};

class Q4MCU_P89C51Rx2 : public Q4MCU_P89C51B {
public:
    Q4MCU_P89C51Rx2(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Q4MCU_P89C51Rx2() override = default;

    unsigned char bitLockBit1() override { return 2; }
    unsigned char bitLockBit2() override { return 4; }
    unsigned char bitLockBit3() override { return 8; }
};

QRN_MCU_NAMESPACE_END
