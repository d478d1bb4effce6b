#include "RecordHandle.h"

#include <mutex>
#include <unordered_map>

namespace {
struct HandleTable {
    std::mutex lock;
    std::unordered_map<uint32_t, void*> pointers;
    uint32_t next = 1;
};

HandleTable& table()
{
    static HandleTable t;
    return t;
}
} // namespace

uint32_t RegisterRecordPointer(void* pointer)
{
    if (pointer == nullptr)
        return 0;
    HandleTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    uint32_t handle = t.next;
    while (handle == 0 || t.pointers.count(handle) != 0)
        ++handle;
    t.next = handle + 1;
    t.pointers[handle] = pointer;
    return handle;
}

void* RecordPointer(uint32_t handle)
{
    if (handle == 0)
        return nullptr;
    HandleTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.pointers.find(handle);
    return it == t.pointers.end() ? nullptr : it->second;
}

void ReleaseRecordPointer(uint32_t handle)
{
    HandleTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.pointers.erase(handle);
}
