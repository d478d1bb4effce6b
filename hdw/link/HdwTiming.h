// Queued delays of the link: tLinuxTime (global cpu, command 13 in microseconds) and
// tShortTime (global ShortT, command 14 in driver delay units), plus the global stopwatch.
#pragma once

#include <cstdint>

#include "BasicIo.h"
#include "tStopClock.h"

class AbstractHdwBase;
class InterfaceHdw;
class Q4Hdw;

class tLinuxTime {
public:
    void ndelay(unsigned long ns);
    void udelay(unsigned long us) { CBH.SetFktNrAndArg(quarndrv::kDelay, static_cast<uint32_t>(us)); }
    void mdelay(unsigned long ms) { udelay(static_cast<uint32_t>(ms) * 1000u); }
    void sdelay(unsigned long s) { mdelay(static_cast<uint32_t>(s) * 1000u); }
    void delay(unsigned long ms) { CBH.SetFktNrAndArg(quarndrv::kDelay, static_cast<uint32_t>(ms) * 1000u); }
};

class tShortTime {
public:
    void SetThePresentHdwPointer(AbstractHdwBase* hdw, Q4Hdw* q4);
    int GetCpuSpeed() const { return 1; }
    void SetDelayCount(unsigned long n);
    void delay() { CBH.SetFktNrAndArg(quarndrv::kShortDelay, mDelayCount); }
    unsigned long GetDelayCount() const { return mRawCount; }
    Q4Hdw* GetQ4Hdw() const { return mQ4; }
    InterfaceHdw* GetInterfaceHdw() const { return mInterface; }

private:
    Q4Hdw* mQ4 = nullptr;
    InterfaceHdw* mInterface = nullptr;
    float mSpeedFactor = 1.0f;
    uint32_t mDelayCount = 1;
    uint32_t mRawCount = 0;
};

extern tShortTime ShortT;
extern tLinuxTime cpu;
extern tStopClock StopClock;
