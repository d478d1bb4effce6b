// Handshake record between the worker running an algorithm and the UI side.
// Every word is shared by two threads: stores release, loads acquire.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// One 32-bit word of the handshake record.
template <class T>
class SharedWord {
public:
    SharedWord() noexcept : mValue(T{}) {}
    T load() const noexcept { return mValue.load(std::memory_order_acquire); }
    void store(T v) noexcept { mValue.store(v, std::memory_order_release); }
    SharedWord& operator=(T v) noexcept
    {
        store(v);
        return *this;
    }
    operator T() const noexcept { return load(); }

private:
    std::atomic<T> mValue;
    static_assert(std::atomic<T>::is_always_lock_free);
};

struct TAG_GLOBAL_ALGOCTRL_DATA {
    SharedWord<int32_t> CancelFlag;
    SharedWord<uint32_t> CurrentAddr;
    SharedWord<int32_t> AddrWaiting;
    SharedWord<int32_t> MessageId;
    SharedWord<int32_t> MessageKind;    // 1 none, 2 one long, 3 two longs, 4 one float, 5 two floats
    SharedWord<uint32_t> MessageParam1; // a float as its bit pattern
    SharedWord<uint32_t> MessageParam2;
    SharedWord<int32_t> MessageWaiting;
    SharedWord<int32_t> AddrEvent;
    SharedWord<int32_t> MessageEvent;
    SharedWord<int32_t> TerminationFlag;
};

static_assert(sizeof(SharedWord<int32_t>) == 4);
static_assert(sizeof(TAG_GLOBAL_ALGOCTRL_DATA) == 44);
static_assert(offsetof(TAG_GLOBAL_ALGOCTRL_DATA, CurrentAddr) == 4);
static_assert(offsetof(TAG_GLOBAL_ALGOCTRL_DATA, MessageWaiting) == 28);
static_assert(offsetof(TAG_GLOBAL_ALGOCTRL_DATA, TerminationFlag) == 40);
