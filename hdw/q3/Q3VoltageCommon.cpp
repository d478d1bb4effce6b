#include "Q3VoltageCommon.h"

#include "GenericInterfaceHdw.h"
#include "HdwTiming.h"
#include "Q3VoltageBackend.h"
#include "StaticHdwData.h"

int16_t& DacCorrection(unsigned short channel)
{
    return channel == kDacChannelVcp2 ? StaticHdwData.Vcp2DacOffset : StaticHdwData.Vcp1DacOffset;
}

unsigned short OtherDacChannel(unsigned short channel)
{
    if (channel == kDacChannelVcp1)
        return kDacChannelVcp2;
    if (channel == kDacChannelVcp2)
        return kDacChannelVcp1;
    return 0;
}

bool WaitWhileComparator(GenericInterfaceHdw& hdw, uint64_t timeoutMs)
{
    while (hdw.Busy() != 0) {
        if (StopClock.End() > timeoutMs)
            return false;
    }
    return true;
}

int CountComparatorSamples(GenericInterfaceHdw& hdw, int samples)
{
    int count = 0;
    for (int sample = 0; sample < samples; ++sample) {
        if (hdw.Busy() & 0x80)
            ++count;
        cpu.delay(1);
    }
    return count;
}

std::optional<unsigned> SearchComparatorStep(GenericInterfaceHdw& hdw, unsigned start, unsigned long settleMs,
                                             uint64_t timeoutMs, const std::function<void(unsigned)>& setStep)
{
    if (!WaitWhileComparator(hdw, timeoutMs))
        return std::nullopt;
    unsigned n = start;
    for (;;) {
        cpu.delay(settleMs);
        if (CountComparatorSamples(hdw, 10) / 10.0 > 0)
            return n;
        n = (n + 1) & 0xFF;
        if (n > 199)
            return std::nullopt;
        setStep(n);
    }
}
