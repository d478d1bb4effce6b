// Queued delays and the stopwatch.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "HdwTiming.h"
#include "SimLinkFixture.h"
#include "tQuarnCmdBuffer.h"

namespace {

// The pair queued last in the driver object's buffer.
quarndrv::CmdPair LastQueued()
{
    const auto& b = *KH.aIO->getRealBuffer();
    return b.instructionCount ? b.pairs[b.instructionCount - 1] : quarndrv::CmdPair{0, 0};
}

} // namespace

TEST_F(SimLinkTest, DelaysQueueTheirMicroseconds)
{
    hdw = std::make_unique<BareHdw>();
    struct Case {
        const char* what;
        void (*queue)();
        quarndrv::Code code;
        uint32_t argument;
    };
    // clang-format off
    const Case cases[] = {
        {"ndelay(999)", [] { cpu.ndelay(999); }, quarndrv::kDelay, 1},
        {"ndelay(1000)", [] { cpu.ndelay(1000); }, quarndrv::kDelay, 2},
        {"ndelay(0)", [] { cpu.ndelay(0); }, quarndrv::kDelay, 1},
        {"udelay(7)", [] { cpu.udelay(7); }, quarndrv::kDelay, 7},
        {"mdelay(5)", [] { cpu.mdelay(5); }, quarndrv::kDelay, 5000},
        {"delay(5)", [] { cpu.delay(5); }, quarndrv::kDelay, 5000},
        {"sdelay(2)", [] { cpu.sdelay(2); }, quarndrv::kDelay, 2000000},
        {"StopClock.delay(3)", [] { StopClock.delay(3); }, quarndrv::kDelay, 3000},
        {"ShortT.delay() after SetDelayCount(40)", [] { ShortT.SetDelayCount(40); ShortT.delay(); }, quarndrv::kShortDelay, 40},
        {"ShortT.delay() after SetDelayCount(0)", [] { ShortT.SetDelayCount(0); ShortT.delay(); }, quarndrv::kShortDelay, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.queue();
        EXPECT_EQ(LastQueued().command, c.code);
        EXPECT_EQ(LastQueued().argument, c.argument);
    }
    // Queued delays pass in virtual time only when the buffer runs.
    EXPECT_EQ(sim.Clock().NowUs(), 0u);
    hdw->EndKrnlOperation();
    EXPECT_GE(sim.Clock().NowUs(), 2000000u + 5000 + 5000 + 3000);
}

TEST(ShortTime, RawCountIsWhatWasGiven)
{
    tShortTime t;
    t.SetDelayCount(0);
    EXPECT_EQ(t.GetDelayCount(), 0u);
    t.SetDelayCount(240);
    EXPECT_EQ(t.GetDelayCount(), 240u);
    EXPECT_EQ(t.GetCpuSpeed(), 1);
}

TEST_F(SimLinkTest, ShortTimeKeepsThePresentObjects)
{
    hdw = std::make_unique<BareHdw>();
    ShortT.SetThePresentHdwPointer(hdw.get(), nullptr);
    EXPECT_EQ(ShortT.GetInterfaceHdw(), hdw->GetInterfaceHdw());
    EXPECT_EQ(ShortT.GetQ4Hdw(), nullptr);
    ShortT.SetThePresentHdwPointer(nullptr, nullptr);
}

TEST(StopClock, MeasuresTheTimeSource)
{
    uint64_t now = 1000000;
    tStopClock::SetTimeSource([&now] { return now; });
    tStopClock clock;
    EXPECT_EQ(clock.Start(), 1000000u);
    EXPECT_EQ(clock.End(), 0u);
    now += 1999;
    EXPECT_EQ(clock.End(), 1u);
    EXPECT_EQ(clock.getDiffTime(), 1999u);
    clock.Start();
    EXPECT_EQ(clock.getDiffTime(), 0u);
    now += 60000000;
    EXPECT_EQ(clock.End(), 60000u);
    tStopClock::SetTimeSource(nullptr);
    // The steady clock again, never the time of day.
    // clang-format off
    const auto us = [] {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    };
    // clang-format on
    const uint64_t before = us();
    const uint64_t ticks = clock.getTimerTicks();
    EXPECT_GE(ticks, before);
    EXPECT_LE(ticks, us());
}

// A measurement that spans a point where a 32-bit microsecond count (or a 32-bit second count
// of the time of day) would wrap still gives the true elapsed time.
TEST(StopClock, MeasuresAcrossAWrapPoint)
{
    struct Case {
        uint64_t start;
        uint64_t elapsedUs;
    };
    // clang-format off
    const Case cases[] = {
        {0xFFFFFFFFull - 500, 2000000},               // 32-bit microseconds: ~71.6 minutes
        {0xFFFFFFFFull, 1},                           // one tick past the wrap
        {0x7FFFFFFFull * 1000000ull - 10, 1499000},   // 32-bit seconds of the time of day
        {0x100000000ull * 3 - 1, 120000000},          // a long erase over a later wrap
    };
    // clang-format on
    for (const Case& c : cases) {
        uint64_t now = c.start;
        tStopClock::SetTimeSource([&now] { return now; });
        tStopClock clock;
        clock.Start();
        now += c.elapsedUs;
        EXPECT_EQ(clock.End(), c.elapsedUs / 1000) << c.start;
        EXPECT_EQ(clock.getDiffTime(), c.elapsedUs) << c.start;
    }
    tStopClock::SetTimeSource(nullptr);
}

// A source replaced while another thread reads stays callable, and readings follow the order
// in which sources were set.
TEST(StopClock, SourceReplacedWhileAnotherThreadReads)
{
    tStopClock::SetTimeSource([] { return uint64_t{0}; });
    std::atomic<bool> stop{false};
    std::atomic<bool> ordered{true};
    std::thread reader([&] {
        tStopClock clock;
        uint64_t last = 0;
        while (!stop.load()) {
            const uint64_t now = clock.getTimerTicks();
            if (now < last)
                ordered = false;
            last = now;
        }
    });
    for (uint64_t i = 1; i <= 2000; ++i)
        tStopClock::SetTimeSource([i] { return i; });
    stop = true;
    reader.join();
    EXPECT_TRUE(ordered.load());
    EXPECT_EQ(tStopClock().getTimerTicks(), 2000u);
    tStopClock::SetTimeSource(nullptr);
}

TEST_F(SimLinkTest, StopClockFollowsTheSimulatorsClock)
{
    hdw = std::make_unique<BareHdw>();
    StopClock.Start();
    cpu.sdelay(60);
    hdw->EndKrnlOperation();
    EXPECT_GE(StopClock.End(), 60000u);
    EXPECT_LT(StopClock.End(), 60100u);
}
