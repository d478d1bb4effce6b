// A fuse or lock value an AVR holds other than the action asks for, the values the failure
// must name and what the failing action sends, for the fuse-step tests of the AVR lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "AlgoData.h"
#include "SimAvrChip.h"
#include "TraceDigest.h"

enum class AvrAction { Program, Verify, Blank };

struct AvrFuseFault {
    const char* what;
    AvrAction action;
    uint32_t options;          // selected on top of the defaults
    uint16_t stuckFuses;       // fuse bits that do not program (low | high << 8)
    int fuses, lock;           // what the device holds before the action (-1: as fitted)
    uint32_t expected, read;   // the values the failure names
    TraceDigest sent;          // what the failing action sends (on a Q3)
    TraceDigest sentOnQ4 = {}; // on a Q4, for the lines built for both
};

// The device's side of the fault.
inline void ApplyFuseFault(SimAvrChip& chip, const AvrFuseFault& f)
{
    chip.SetStuckFuseBits(f.stuckFuses);
    if (f.fuses >= 0)
        chip.SetFuses(static_cast<uint16_t>(f.fuses));
    if (f.lock >= 0)
        chip.SetLock(static_cast<uint8_t>(f.lock));
}

// The action failed at the fuse step, one past the last device address, with the values
// expected and read (error code 1, kind 10), and sent what it always sent.
inline void ExpectFuseStepError(short result, const TAG_ALGO_ERRORINFO& e, uint32_t lastAddr, const AvrFuseFault& f,
                                const TraceDigest& sent, const TraceDigest& pinned)
{
    EXPECT_EQ(result, -1);
    EXPECT_EQ(e.ErrCode, 1);
    EXPECT_EQ(e.ErrKind, 10);
    EXPECT_EQ(e.ErrAddr, lastAddr + 1);
    EXPECT_EQ(e.ErrExpected, f.expected);
    EXPECT_EQ(e.ErrRead, f.read);
    EXPECT_EQ(sent, pinned);
}
