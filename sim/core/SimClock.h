// Virtual time of the simulated instrument, in nanoseconds. Nothing in simulation sleeps:
// port accesses and queued delays advance this clock.
#pragma once

#include <cstdint>

class SimClock {
public:
    uint64_t NowNs() const { return mNowNs; }
    uint64_t NowUs() const { return mNowNs / 1000; }
    void AdvanceNs(uint64_t ns) { mNowNs += ns; }
    void AdvanceUs(uint64_t us) { mNowNs += us * 1000; }

private:
    uint64_t mNowNs = 0;
};
