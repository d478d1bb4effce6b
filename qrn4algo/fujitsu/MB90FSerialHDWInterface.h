// The pin-level layer of the MB90F serial boot connection on the Q4: CPD01 pin configurations
// for the boot mode, reset and mode pins, a watchdog pulse, and byte transfers through the
// programmer's serial engine (sending) or clocked bit by bit by the host (receiving).
#pragma once

#include <cstdint>
#include <functional>

#include "AlgostrcMcu.h"

class Q4Hdw;

namespace q4 {

class MB90FxxSerialHDWInterface {
public:
    explicit MB90FxxSerialHDWInterface(Q4Hdw* hdw) : pHdw(hdw) {}
    MB90FxxSerialHDWInterface(const MB90FxxSerialHDWInterface&) = delete;
    MB90FxxSerialHDWInterface& operator=(const MB90FxxSerialHDWInterface&) = delete;
    // Supplies to 0 V and pin drivers off when Initialize has run.
    virtual ~MB90FxxSerialHDWInterface();

    virtual void SetRST();
    virtual void ResetRST();
    virtual short ResetComm() { return 0; }
    virtual void SetP01ModePin(int on);
    virtual short InitSerPort(uint32_t flags);
    virtual short InitKernCom(uint32_t flags);
    // 0, or -1 when a ready wait ran out.
    virtual short CLkDataOut(const unsigned char* data, short n, char mode);
    virtual short CLkDataIn(unsigned char* data, short n, char mode);

    // Supplies, pin drivers and the base configuration; reset and watchdog times from the record.
    void Initialize(const MB90F_CFG_STRUCT* record);
    void SetModePins(short value);
    void InitReset(uint32_t flags);
    void DoReset(short modePins);
    void DisableReset();
    void InitWDTtimer(uint32_t flags);
    void DisableWDTtimer();
    void SetInterBytedelay(unsigned long us) { mInterByteUs = us; }
    void SetResetPol(unsigned long polarity) { mResetPolarity = polarity; }
    void SetResetTime(unsigned long us) { mResetUs = us; }
    void SetWDTtime(unsigned long us) { mWatchdogUs = us; }
    // Waits for the target's ready signal (read-back channel 14) at most 10 s: 0, or -1 (also
    // when the cancel check set by SetCancelCheck says so).
    short CheckBusy_TGL();
    void SetCancelCheck(std::function<bool()> cancelled) { mCancelled = std::move(cancelled); }
    void ResetACKBusy();

    void StartWDT();
    void StopWDT();
    void SetSclk();
    void ResetSclk();
    void SetSdin();
    void ResetSdin();
    void EnSerStart();
    void DisSerStart();
    void SetWrite();
    void SetRead();
    void EnSerCLK();
    void DisSerCLK();
    void Sel500KHzCLK();
    void EnP1Out();
    void DisP1Out();
    void ResetCrtl1();
    void ResetCrtl2();
    void ResetCrtl3();

    void ConfigLogicPins();
    void ConfigLogicPinsP01Pullup();
    void ConfigLogicPinsP01comp();
    void ConfigLogicPinsKernelMode();
    void ConfigLogicPinsRSTenable();
    void ConfigLogicPinsRSTdisable();
    void ConfigLogicPinsWDTenable();
    void ConfigLogicPinsWDTdisable();
    void ConfigLogicPinsVCCenable();

    void LedBusyOn();
    void LedReadyOn();
    void EnableOeGND();
    void DisableOeGND();
    void EnableOeVCCP();
    void DisableOeVCCP();
    void SetVccp(float volts);
    void SetVcomp(float volts);
    void SetVls(float volts);
    void LoadDataReg(unsigned short value);
    void SetReadbackChannel(unsigned char channel);
    unsigned char Busy();

    unsigned long InterByteDelay() const { return mInterByteUs; }
    unsigned long ResetPolarity() const { return mResetPolarity; }

    static constexpr uint32_t kFlagResetUsed = 0x2;
    static constexpr uint32_t kFlagWatchdogUsed = 0x4;
    static constexpr uint32_t kFlagResetHigh = 0x8;

private:
    // The wait before each byte: the inter-byte delay, or the ready signal when it is 0.
    short PreByteWait();
    static void WaitUs(unsigned long us);
    // The reset line to its active (true) or idle level.
    void DriveReset(bool active);

    Q4Hdw* pHdw;
    uint8_t mInitialized = 0;
    unsigned long mInterByteUs = 0;
    unsigned long mResetPolarity = 0;
    unsigned long mResetUs = 0;
    unsigned long mWatchdogUs = 0;
    std::function<bool()> mCancelled;
};

} // namespace q4
