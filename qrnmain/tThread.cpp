#include "tThread.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <new>

#include "DebugOutput.h"

namespace {
std::atomic<tThread::CreateFn> gCreate{&pthread_create};
std::once_flag gPriorityRefused;
} // namespace

bool RaiseWorkerPriority()
{
    errno = 0;
    const int result = nice(-20);
    if (result == -1 && errno != 0) {
        std::call_once(gPriorityRefused, [] {
            OutputDebugString("Worker threads run at normal priority: raising it was not permitted\n");
        });
        return false;
    }
    return true;
}

void tThread::SetThreadCreator(CreateFn fn) { gCreate.store(fn != nullptr ? fn : &pthread_create); }

tThread::tThread() { init(); }

tThread::tThread(tThreadProc proc, void* arg, bool keepRunning)
{
    init();
    mProc = proc;
    mArg = arg;
    mKeepRunning = keepRunning;
}

void tThread::init()
{
    mSelf = this;
    mProc = nullptr;
    mArg = nullptr;
    mKeepRunning = false;
    mAlive.store(false, std::memory_order_release);
    mStop = false;
    pthread_mutex_init(&mMutex, nullptr);
}

tThread::~tThread()
{
    stopThread();
    pthread_mutex_destroy(&mMutex);
}

tThread* tThread::createThread(tThreadProc proc, void* arg)
{
    auto* thread = new (std::nothrow) tThread(proc, arg, false);
    if (thread != nullptr)
        thread->start();
    return thread;
}

bool tThread::isAlive() { return mAlive.load(std::memory_order_acquire); }
void tThread::idle() { handleUserProc(); }
void tThread::start() { startThread(); }
void tThread::stop() { stopThread(); }
void tThread::releaseTaskFocus() { usleep(1); }

bool tThread::doSuspend()
{
    lockSuspend();
    const bool stopping = mStop;
    unlockSuspend();
    return stopping;
}

void tThread::checkOut() { mAlive.store(false, std::memory_order_release); }
void tThread::lockSuspend() { pthread_mutex_lock(&mMutex); }
void tThread::unlockSuspend() { pthread_mutex_unlock(&mMutex); }

void tThread::startThread()
{
    // A thread that ended by itself is still joined before its handle is reused.
    if (mJoinable)
        stopThread();
    // Alive before the body runs, so a body that ends at once leaves it false.
    mAlive.store(true, std::memory_order_release);
    mJoinable = gCreate.load()(&mThread, nullptr, &tThread::thread_func, this) == 0;
    if (!mJoinable)
        mAlive.store(false, std::memory_order_release);
}

void tThread::stopThread()
{
    lockSuspend();
    mStop = true;
    unlockSuspend();
    if (mJoinable) {
        pthread_join(mThread, nullptr);
        mJoinable = false;
    }
    lockSuspend();
    mStop = false;
    unlockSuspend();
}

void tThread::handleUserProc()
{
    if (mProc != nullptr)
        mProc(mArg);
    if (!mKeepRunning) {
        lockSuspend();
        mStop = true;
        unlockSuspend();
    }
}

void* tThread::thread_func(void* object)
{
    auto* self = static_cast<tThread*>(object);
    RaiseWorkerPriority();
    // A run-once procedure runs even when a stop came before the first pass, so that every
    // started action reaches its end.
    bool pending = !self->mKeepRunning;
    while (pending || !self->doSuspend()) {
        pending = false;
        self->idle();
    }
    self->checkOut();
    return nullptr;
}
