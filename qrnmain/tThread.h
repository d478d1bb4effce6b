// tThread: one POSIX thread running a user procedure once, or repeatedly until stopped.
// The worker of every programmer action runs on one of these.
#pragma once

#include <pthread.h>

#include <atomic>

using tThreadProc = unsigned int (*)(void*);

class tThread {
public:
    tThread();
    tThread(tThreadProc proc, void* arg, bool keepRunning);
    virtual ~tThread();
    tThread(const tThread&) = delete;
    tThread& operator=(const tThread&) = delete;

    // A run-once thread of proc(arg), already started. Null only when no object could be made;
    // whether the thread itself started is told by wasStarted().
    static tThread* createThread(tThreadProc proc, void* arg);

    virtual bool isAlive();
    virtual void idle();
    virtual void start();
    virtual void stop();
    virtual void releaseTaskFocus();
    virtual bool doSuspend();
    virtual void checkOut();
    virtual void lockSuspend();
    virtual void unlockSuspend();
    virtual void startThread();
    virtual void stopThread();
    virtual void handleUserProc();

    static void* thread_func(void* object);

    // True when the last start created a thread (it may have ended since).
    bool wasStarted() const { return mJoinable; }

    // Replaces pthread_create (null restores it); lets tests refuse thread creation.
    using CreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static void SetThreadCreator(CreateFn fn);

protected:
    void init();

private:
    tThread* mSelf = nullptr;
    std::atomic<bool> mAlive{false};
    bool mStop = false;
    bool mKeepRunning = false;
    pthread_t mThread{};
    bool mJoinable = false; // a created thread not joined yet
    pthread_mutex_t mMutex;
    tThreadProc mProc = nullptr;
    void* mArg = nullptr;
};

// Raises the calling thread's priority by the largest step (nice -20). Without the privilege
// the thread runs on at its priority and the first refusal in the process is reported once.
// True when the priority was raised.
bool RaiseWorkerPriority();
