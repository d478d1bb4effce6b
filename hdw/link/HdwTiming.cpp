#include "HdwTiming.h"

#include "AbstractHdwBase.h"
#include "BasicIo.h"

// ShortT, cpu and StopClock are defined in HdwGlobals.cpp.

void tLinuxTime::ndelay(unsigned long ns)
{
    const uint32_t us = static_cast<uint32_t>(ns) / 1000;
    udelay(us != 0 ? us + 1 : 1);
}

void tShortTime::SetThePresentHdwPointer(AbstractHdwBase* hdw, Q4Hdw* q4)
{
    mQ4 = q4;
    mInterface = hdw ? hdw->GetInterfaceHdw() : nullptr;
}

void tShortTime::SetDelayCount(unsigned long n)
{
    if (mSpeedFactor == 0.0f)
        mSpeedFactor = 0.1f;
    mRawCount = static_cast<uint32_t>(n);
    const double count = static_cast<double>(static_cast<uint32_t>(n)) / mSpeedFactor;
    mDelayCount = static_cast<uint32_t>(static_cast<int64_t>(count));
    if (mDelayCount == 0)
        mDelayCount = 1;
}

void tStopClock::delay(unsigned long ms) { cpu.mdelay(ms); }
