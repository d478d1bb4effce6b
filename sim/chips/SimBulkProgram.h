// The bulk program of the PALCE models: the pulse output held active (low) for 200 ms under the
// programming voltage clears every cell; a shorter hold or a missing voltage is refused.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "SimSocket.h"

class SimBulkProgram {
public:
    // Follows the pulse output; when a hold ends while armed (the device's bulk-program state),
    // clears cells if ready (edit mode and voltage) and the hold was long enough. Counts both.
    void Follow(const SimSocket& s, bool armed, bool ready, std::vector<uint8_t>& cells)
    {
        const bool low = s.PulseActiveLow();
        if (low && !mLow)
            mSince = s.NowNs();
        if (!low && mLow && armed) {
            if (ready && s.NowNs() - mSince >= kHoldNs) {
                std::fill(cells.begin(), cells.end(), uint8_t{0});
                ++mDone;
            } else {
                ++mRefused;
            }
        }
        mLow = low;
    }
    unsigned Done() const { return mDone; }
    unsigned Refused() const { return mRefused; }

private:
    static constexpr uint64_t kHoldNs = 200'000'000;
    bool mLow = false;
    uint64_t mSince = 0;
    unsigned mDone = 0, mRefused = 0;
};
