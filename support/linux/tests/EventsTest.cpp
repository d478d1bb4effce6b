#include "Events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(Events, HandlesThatNameNoEventDoNothing)
{
    int notAnEvent = 0;
    const QrnHandle handles[] = {0, reinterpret_cast<QrnHandle>(&notAnEvent), -1};
    for (QrnHandle h : handles) {
        SCOPED_TRACE(h);
        EXPECT_EQ(WaitForSingleObject(h, 1), WAIT_FAILED);
        EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_FAILED);
        EXPECT_EQ(SetEvent(h), 0);
        EXPECT_EQ(ResetEvent(h), 0);
        EXPECT_EQ(CloseHandle(h), 0);
    }
}

TEST(Events, AutoResetReleasesOneWaitThenTimesOut)
{
    const QrnHandle e = CreateEvent(false, false);
    ASSERT_NE(e, 0);
    EXPECT_EQ(WaitForSingleObject(e, 1), WAIT_TIMEOUT);
    EXPECT_EQ(SetEvent(e), 1);
    EXPECT_EQ(WaitForSingleObject(e, 1), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 1), WAIT_TIMEOUT);
    EXPECT_EQ(CloseHandle(e), 1);
    EXPECT_EQ(SetEvent(e), 0);
}

TEST(Events, ManualResetStaysSignalledUntilReset)
{
    const QrnHandle e = CreateEvent(true, true);
    EXPECT_EQ(WaitForSingleObject(e, 1), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 1), WAIT_OBJECT_0);
    EXPECT_EQ(ResetEvent(e), 1);
    EXPECT_EQ(WaitForSingleObject(e, 1), WAIT_TIMEOUT);
    CloseHandle(e);
}

TEST(Events, TimeOutWaitsAtLeastItsTime)
{
    const QrnHandle e = CreateEvent(false, false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(e, 20), WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    CloseHandle(e);
}

TEST(Events, SetFromAnotherThreadReleasesAnEndlessWait)
{
    const QrnHandle e = CreateEvent(false, false);
    std::atomic<unsigned long> result{WAIT_TIMEOUT};
    std::thread waiter([&] { result = WaitForSingleObject(e, INFINITE); });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(SetEvent(e), 1);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    CloseHandle(e);
}

TEST(Events, ClosingReleasesWaitersAsFailed)
{
    const QrnHandle e = CreateEvent(true, false);
    std::atomic<unsigned long> result{WAIT_OBJECT_0 + 1};
    std::thread waiter([&] { result = WaitForSingleObject(e, INFINITE); });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(CloseHandle(e), 1);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_FAILED);
}

TEST(Events, HandlesAreDistinctAndNeverZero)
{
    const QrnHandle a = CreateEvent(false, false);
    const QrnHandle b = CreateEvent(false, false);
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);
    SetEvent(a);
    EXPECT_EQ(WaitForSingleObject(b, 1), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(a, 1), WAIT_OBJECT_0);
    CloseHandle(a);
    CloseHandle(b);
}

} // namespace
