// The MB90F flash controllers in their parallel flash-programming mode: a byte-wide
// embedded-algorithm flash behind the controller's mode pins, walked sector by sector, with the
// sectors' protection read in the autoselect mode and set by raised-voltage pulses.
#pragma once

#include <cstdint>
#include <memory>

#include "AlgostrcMcu.h"
#include "McuAlgoBase.h"
#include "McuGeneration.h"
#include "WriteImpulsePin.h"

QRN_MCU_NAMESPACE_BEGIN

// The controller's upper address, control and mode lines on the programmer's latches, and the
// device address with counting for the next address.
class MB90F_HDWInterface : public MCUxHDWInterface {
public:
    explicit MB90F_HDWInterface(McuHdw* hdw) : MCUxHDWInterface(hdw) {}

    void Initialize(HDW_CFG_STRUCT* block) override;
    void ConfigLogicPins() override {}

    void ResetAddr();
    void SetAddr(unsigned long address);
    uint32_t CachedAddr() const { return mAddr; }

    void SetA16();
    void ResetA16();
    void SetA17();
    void ResetA17();
    void SetA18();
    void ResetA18();
    void SetA19();
    void ResetA19();
    void SetRST();
    void ResetRST();
    void SetCE();
    void ResetCE();
    void SetOE();
    void ResetOE();
    void SetMD0();
    void ResetMD0();
    void SetMD1();
    void ResetMD1();
    void SetMD2();
    void ResetMD2();
    void SetLVcc();
    void ResetLVcc();

private:
    void SetUpperLines(uint32_t address);

    uint32_t mAddr = 0;
};

class MB90Fxxx : public MCUAlgo {
public:
    using Record = MB90F_CFG_STRUCT;

    // Options word bits.
    static constexpr uint32_t kOptReadArray = 0x01;
    static constexpr uint32_t kOptProtectAfterProgram = 0x02;
    static constexpr uint32_t kOptVppOnProtected = 0x04;
    static constexpr uint32_t kOptEraseWithoutRead = 0x10;

    MB90Fxxx(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~MB90Fxxx() override;

    int Init() override;
    short BlankCheck() override;
    short Erase() override;
    using MCUAlgo::Program;
    using MCUAlgo::Read;
    using MCUAlgo::Verify;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    void Setup() override;
    void ShutDown() override;

    // Device accessors.
    uint16_t ReadData(unsigned long address);
    bool VerifyData(unsigned long address);
    bool VerifyData(unsigned long address, unsigned short value);
    void WriteData(unsigned long address, unsigned short value);

    // Passes over the walk.
    void ReadFLASH(unsigned char* buffer);
    // Gives the range's bytes whose address lies in no sector the erased value: no memory there.
    void FillOutsideFlash(unsigned char* buffer);
    void VerifyFLASH(unsigned char* buffer);
    void BCheckFLASH();
    void ProgrFLASH(unsigned char* buffer);
    void EraseFLASH();

    // Protection.
    void ReadDeviceConfiguration();
    void UpdateOptions();
    void ProtectSectors();
    void UnProtectSectors();

    // Completion waits: a short wait before polling (0: none) and the expected byte.
    void wait_for_READY_ToggleBit6(unsigned long delay, unsigned char expected);
    void wait_for_READY_PollingDataHard(unsigned long delay, unsigned char expected);
    void wait_for_READY_PollingBit7(unsigned long delay, unsigned char expected);
    void wait_for_READY_PollingBit7Hard(unsigned long delay, unsigned char expected);

    uint32_t DeviceProtection() const { return mDeviceProtect; }
    uint32_t SkipMask() const { return mSkip; }
    MB90F_HDWInterface* Pins() const { return mpPins.get(); }

    static constexpr uint64_t kReadyTimeOutMs = 60000;

private:
    void CreateHDWInterface(McuHdw* hdw);
    bool Failed() const { return McuWord != 0; }
    void Fail() { McuWord = static_cast<uint16_t>(0xFFFF); }
    short Result() const { return static_cast<short>(McuWord); }
    uint32_t Options() const { return mpCfg->MbSelected; }
    uint32_t AllSectors() const;
    // The pass may run: the walk stands inside the flash.
    bool InFlash();
    // Protected sectors before erase or program: false when nothing is left to do.
    bool HandleProtected(int message, uint32_t& firstFree);
    void RestoreVpp();
    // One pulse at the address under the protect-pulse pins, then the protect-verify pins.
    void ProtectPulse(unsigned long address);
    void Command(const uint8_t (*cycles)[2], size_t count);
    template <class Op>
    void SectorLoop(bool useSkip, bool skipBelow, Op op);
    void Miscompare(unsigned char expected);
    void PollingHard(unsigned char expected, unsigned char channel);
    void ShortDelay(unsigned long count);
    // The completion waits' bound: past 60 s on the stopwatch or cancelled fails the wait.
    bool WaitOver();
    // A read cycle at the address (CE and OE low) that samples the data lines or the comparator.
    template <class Sample>
    auto ReadCycle(unsigned long address, Sample sample);
    // Message 2267 and the walk forward to the flash start.
    void ToFlashStart();
    // Set-up, the protection read, the action's steps, shut-down; the result.
    template <class Steps>
    short Action(Steps steps, bool readProtection = true);

    std::unique_ptr<MB90F_HDWInterface> mpPins;
    Record* mpCfg = nullptr;
    uint32_t mDeviceProtect = 0;
    uint32_t mSkip = 0;
    bool mVppRaised = false;
    unsigned long mLastHandled = 0;
    WriteImpulsePin mWritePin;
};

QRN_MCU_NAMESPACE_END
