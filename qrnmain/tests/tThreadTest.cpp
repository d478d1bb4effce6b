#include "tThread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "DebugOutput.h"

namespace {

std::atomic<int> gCalls{0};
unsigned int CountCall(void* arg)
{
    ++gCalls;
    if (arg != nullptr)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return 0;
}

// Waits (bounded) until the thread body has left; false when it never did.
bool WaitUntilEnded(tThread& t)
{
    for (int i = 0; i < 20000 && t.isAlive(); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return !t.isAlive();
}

class ThreadObject : public ::testing::Test {
protected:
    void SetUp() override { gCalls = 0; }
    void TearDown() override { tThread::SetThreadCreator(nullptr); }
};

TEST_F(ThreadObject, RunOnceCallsItsProcedureOnceAndEndsByItself)
{
    tThread* t = tThread::createThread(&CountCall, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->wasStarted());
    ASSERT_TRUE(WaitUntilEnded(*t));
    EXPECT_EQ(gCalls, 1);
    t->stop(); // returns at once: the body has ended
    t->stop(); // joined already: nothing to join again
    EXPECT_EQ(gCalls, 1);
    delete t;
}

TEST_F(ThreadObject, RestartOfAnEndedThreadRunsAgain)
{
    tThread t(&CountCall, nullptr, false);
    t.start();
    ASSERT_TRUE(WaitUntilEnded(t));
    // The ended thread is joined before the object takes a new one.
    t.start();
    ASSERT_TRUE(WaitUntilEnded(t));
    t.stop();
    EXPECT_EQ(gCalls, 2);
}

TEST_F(ThreadObject, KeepRunningLoopsUntilStopAfterTheCurrentPass)
{
    int marker = 0;
    tThread t(&CountCall, &marker, true);
    t.start();
    while (gCalls < 3)
        std::this_thread::yield();
    EXPECT_TRUE(t.isAlive());
    t.stop();
    const int after = gCalls;
    EXPECT_FALSE(t.isAlive());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(gCalls, after);
}

TEST_F(ThreadObject, NullProcedureKeepRunningLoopsUntilStop)
{
    auto* t = new tThread(nullptr, nullptr, true);
    t->start();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(t->isAlive());
    delete t; // the destructor stops and joins
}

TEST_F(ThreadObject, StartOnARunningThreadStopsItFirst)
{
    int marker = 0;
    tThread t(&CountCall, &marker, true);
    t.start();
    while (gCalls < 1)
        std::this_thread::yield();
    t.start();
    const int before = gCalls;
    while (gCalls < before + 2)
        std::this_thread::yield();
    t.stop();
    EXPECT_FALSE(t.isAlive());
}

TEST_F(ThreadObject, RefusedThreadCreationRunsNothing)
{
    tThread::SetThreadCreator([](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; });
    tThread* t = tThread::createThread(&CountCall, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->wasStarted());
    EXPECT_FALSE(t->isAlive());
    t->stop();
    delete t;
    EXPECT_EQ(gCalls, 0);
}

std::atomic<int> gNice{100};
unsigned int RecordNice(void*)
{
    errno = 0;
    gNice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    return 0;
}

TEST_F(ThreadObject, WorkerRaisesItsPriorityOrSaysOnceThatItMayNot)
{
    std::string said;
    SetDebugOutputSink([&said](const char* text) { said += text; });
    const int ownNice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    for (int run = 0; run < 3; ++run) {
        tThread* t = tThread::createThread(&RecordNice, nullptr);
        t->stop();
        delete t;
        if (gNice != -20) {
            // Not permitted: the worker kept its creator's priority and ran anyway.
            EXPECT_EQ(gNice, ownNice);
            EXPECT_NE(said.find("not permitted"), std::string::npos);
        }
    }
    SetDebugOutputSink(nullptr);
    // Said once at most, however many workers ran.
    EXPECT_EQ(said.find("not permitted"), said.rfind("not permitted"));
}

} // namespace
