#include "tStopClock.h"

#include <chrono>
#include <mutex>

namespace {

std::mutex& SourceMutex()
{
    static std::mutex m;
    return m;
}

std::function<uint64_t()>& Source()
{
    static std::function<uint64_t()> source;
    return source;
}

}  // namespace

void tStopClock::SetTimeSource(std::function<uint64_t()> source)
{
    std::lock_guard lock(SourceMutex());
    Source() = std::move(source);
}

uint64_t tStopClock::getTimerTicks() const
{
    {
        std::lock_guard lock(SourceMutex());
        if (Source())
            return Source()();
    }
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
