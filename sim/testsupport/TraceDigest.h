// A short digest of what reached the simulated instrument: the count of decoded events and a hash
// of their kinds, command bytes, values and the time between them. Two runs with equal digests
// sent the same commands in the same order with the same delays; a test pins a call sequence by
// comparing an action's digest with the one it had when the sequence was known to be right.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>

#include "SimInstrument.h"

struct TraceDigest {
    uint64_t events = 0;
    uint64_t hash = 0;
    bool operator==(const TraceDigest&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const TraceDigest& d)
{
    return os << "{" << d.events << ", 0x" << std::hex << d.hash << std::dec << "}";
}

// Folds events into a digest one at a time.
class TraceDigester {
public:
    void Add(const SimEvent& e)
    {
        if (mDigest.events == 0)
            mLast = e.timeNs;
        Mix(e.kind);
        Mix(e.byte | uint64_t{e.mode} << 8 | uint64_t{e.latch} << 16 | uint64_t{e.cell} << 24 | uint64_t{e.q0} << 32 |
            uint64_t{e.q1} << 40);
        Mix(e.value);
        Mix(e.timeNs - mLast);
        mLast = e.timeNs;
        ++mDigest.events;
    }
    void Restart() { *this = TraceDigester(); }
    const TraceDigest& Value() const { return mDigest; }

private:
    void Mix(uint64_t v)
    {
        constexpr uint64_t kPrime = 0x100000001B3ull;
        for (int i = 0; i < 8; ++i, v >>= 8) {
            mDigest.hash ^= v & 0xFF;
            mDigest.hash *= kPrime;
        }
    }

    TraceDigest mDigest{0, 0xCBF29CE484222325ull};
    uint64_t mLast = 0;
};

inline TraceDigest DigestOf(const SimInstrument& instrument)
{
    TraceDigester d;
    for (const SimEvent& e : instrument.Trace())
        d.Add(e);
    return d.Value();
}

// The digest of the events the instrument decodes from now on, taken as they come, without
// keeping a trace (for actions whose trace would be large).
inline std::shared_ptr<TraceDigester> ListenForDigest(SimInstrument& instrument)
{
    auto d = std::make_shared<TraceDigester>();
    instrument.AddListener([d](const SimEvent& e) { d->Add(e); });
    return d;
}
