// Cancel while an algorithm waits on a read-back line that never changes (a pulse that never ends,
// a ready line that never comes): the line is held at `level`, the cancel comes `afterUs` after
// the algorithm first selects the channel, and the action must end with -1 well inside the
// wait's own time-out (the power-down after it takes a few milliseconds).
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "AlgoCtrlData.h"
#include "CancelInWait.h"

inline void ExpectCancelEndsStuckWait(SimInstrument& inst, const SimClock& clock, TAG_GLOBAL_ALGOCTRL_DATA& ctrl,
                                      uint8_t channel, bool level, const std::function<short()>& action,
                                      uint64_t afterUs = 20'000)
{
    CancelInWait cancel(inst, clock, [&ctrl] { ctrl.CancelFlag = 1; });
    SimReadbackClaim held = cancel.HoldLine(inst, channel, level);
    cancel.ArmWhen([channel](const SimEvent& e) { return e.kind == SimEvent::ReadbackSelect && e.value == channel; },
                   afterUs);
    EXPECT_EQ(action(), -1);
    ctrl.CancelFlag = 0;
    held.Release();
    ASSERT_TRUE(cancel.Raised()) << "the action never waited on channel " << int(channel);
    EXPECT_LT(cancel.SinceCancelUs(), 500'000u) << "the wait on channel " << int(channel) << " ran on past the cancel";
}
