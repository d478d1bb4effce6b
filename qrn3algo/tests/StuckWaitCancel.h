// Cancel while an algorithm waits on a read-back line that never changes (a pulse that never ends,
// a ready line that never comes): the line is held at `level`, the cancel comes `afterUs` after
// the algorithm first selects the channel, and the action must end with -1 well inside the
// wait's own time-out (the power-down after it takes a few milliseconds).
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "AlgoCtrlData.h"
#include "CancelInWait.h"

// With nthSelect, the cancel comes after that selection of the channel (a later wait of the action).
inline void ExpectCancelEndsStuckWait(SimInstrument& inst, const SimClock& clock, TAG_GLOBAL_ALGOCTRL_DATA& ctrl,
                                      uint8_t channel, bool level, const std::function<short()>& action,
                                      uint64_t afterUs = 20'000, unsigned nthSelect = 1)
{
    CancelInWait cancel(inst, clock, [&ctrl] { ctrl.CancelFlag = 1; });
    SimReadbackClaim held = cancel.HoldLine(inst, channel, level);
    cancel.ArmWhen(
        [channel, nthSelect, seen = 0u](const SimEvent& e) mutable {
            return e.kind == SimEvent::ReadbackSelect && e.value == channel && ++seen == nthSelect;
        },
        afterUs);
    EXPECT_EQ(action(), -1);
    ctrl.CancelFlag = 0;
    held.Release();
    ASSERT_TRUE(cancel.Raised()) << "the action never waited on channel " << int(channel);
    EXPECT_LT(cancel.SinceCancelUs(), 500'000u) << "the wait on channel " << int(channel) << " ran on past the cancel";
}

// Cancel while the chip never answers a wait that polls it without a read-back line (a data bit
// that never settles, a ready output that never comes): the cancel comes `afterUs` into the
// action, inside its first wait, and the action must end with -1 well before that wait's time-out.
inline void ExpectCancelEndsWaitOnSilentChip(SimInstrument& inst, const SimClock& clock,
                                             TAG_GLOBAL_ALGOCTRL_DATA& ctrl, const std::function<short()>& action,
                                             uint64_t afterUs)
{
    CancelInWait cancel(inst, clock, [&ctrl] { ctrl.CancelFlag = 1; });
    cancel.Arm(afterUs);
    EXPECT_EQ(action(), -1);
    ctrl.CancelFlag = 0;
    ASSERT_TRUE(cancel.Raised()) << "the action ended before the cancel";
    EXPECT_LT(cancel.SinceCancelUs(), 500'000u) << "the wait ran on past the cancel";
}

// The cancel already up when an action starts whose first wait no cancel check precedes (an
// erase): with the chip never answering, the action ends with -1 at once, not at the time-out.
inline void ExpectRaisedCancelEndsStuckWait(const SimClock& clock, TAG_GLOBAL_ALGOCTRL_DATA& ctrl,
                                            const std::function<short()>& action)
{
    ctrl.CancelFlag = 1;
    const uint64_t start = clock.NowUs();
    EXPECT_EQ(action(), -1);
    ctrl.CancelFlag = 0;
    EXPECT_LT(clock.NowUs() - start, 500'000u) << "the wait ran on past the cancel";
}
