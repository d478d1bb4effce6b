#include "tStopClock.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct Source {
    std::function<uint64_t()> read;
};

// The polling loops read the time on every look at the busy line: the current source is one
// atomic load, no lock. A replaced source is kept to the end of the process, since a reader on
// another thread may still be calling it; sources change only when a programmer is attached.
std::atomic<const Source*> gSource{nullptr};

std::mutex& RetiredMutex()
{
    static std::mutex m;
    return m;
}

std::vector<std::unique_ptr<const Source>>& Retired()
{
    static std::vector<std::unique_ptr<const Source>> retired;
    return retired;
}

} // namespace

void tStopClock::SetTimeSource(std::function<uint64_t()> source)
{
    const Source* next = source ? new Source{std::move(source)} : nullptr;
    std::lock_guard lock(RetiredMutex());
    if (const Source* old = gSource.exchange(next, std::memory_order_acq_rel))
        Retired().emplace_back(old);
}

uint64_t tStopClock::getTimerTicks() const
{
    if (const Source* s = gSource.load(std::memory_order_acquire))
        return s->read();
    // A steady clock: a time-of-day step (or wrap) never shortens or stretches a time-out.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

uint64_t tStopClock::Start()
{
    mStart = getTimerTicks();
    mEnd = 0;
    mDiff = 0;
    return mStart;
}

uint64_t tStopClock::End()
{
    mEnd = getTimerTicks();
    mDiff = getTimerTicks() - mStart;
    return (mEnd - mStart) / 1000;
}
