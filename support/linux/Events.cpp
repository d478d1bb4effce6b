#include "Events.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

struct Event {
    std::mutex lock;
    std::condition_variable changed;
    bool manualReset = false;
    bool signalled = false;
    bool closed = false;
};

struct EventTable {
    std::mutex lock;
    std::unordered_map<QrnHandle, std::shared_ptr<Event>> events;
    QrnHandle next = 1;
};

EventTable& table()
{
    static EventTable t;
    return t;
}

std::shared_ptr<Event> find(QrnHandle handle)
{
    if (handle == 0)
        return nullptr;
    EventTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.events.find(handle);
    return it == t.events.end() ? nullptr : it->second;
}

} // namespace

QrnHandle CreateEvent(bool manualReset, bool initialState)
{
    auto event = std::make_shared<Event>();
    event->manualReset = manualReset;
    event->signalled = initialState;
    EventTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    while (t.next == 0 || t.events.count(t.next) != 0)
        ++t.next;
    const QrnHandle handle = t.next++;
    t.events.emplace(handle, std::move(event));
    return handle;
}

int CloseHandle(QrnHandle handle)
{
    std::shared_ptr<Event> event;
    {
        EventTable& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.events.find(handle);
        if (it == t.events.end())
            return 0;
        event = std::move(it->second);
        t.events.erase(it);
    }
    {
        std::lock_guard<std::mutex> guard(event->lock);
        event->closed = true;
    }
    event->changed.notify_all();
    return 1;
}

unsigned long WaitForSingleObject(QrnHandle handle, unsigned long milliseconds)
{
    std::shared_ptr<Event> event = find(handle);
    if (!event)
        return WAIT_FAILED;
    std::unique_lock<std::mutex> guard(event->lock);
    auto ready = [&] { return event->signalled || event->closed; };
    if (milliseconds == INFINITE)
        event->changed.wait(guard, ready);
    else if (!event->changed.wait_for(guard, std::chrono::milliseconds(milliseconds), ready))
        return WAIT_TIMEOUT;
    if (event->closed)
        return WAIT_FAILED;
    if (!event->manualReset)
        event->signalled = false;
    return WAIT_OBJECT_0;
}

int SetEvent(QrnHandle handle)
{
    std::shared_ptr<Event> event = find(handle);
    if (!event)
        return 0;
    {
        std::lock_guard<std::mutex> guard(event->lock);
        event->signalled = true;
    }
    if (event->manualReset)
        event->changed.notify_all();
    else
        event->changed.notify_one();
    return 1;
}

int ResetEvent(QrnHandle handle)
{
    std::shared_ptr<Event> event = find(handle);
    if (!event)
        return 0;
    std::lock_guard<std::mutex> guard(event->lock);
    event->signalled = false;
    return 1;
}
