// A short digest of what reached the simulated instrument: the count of decoded events and a hash
// of their kinds, command bytes, values and the time between them. Two runs with equal digests
// sent the same commands in the same order with the same delays; a test pins a call sequence by
// comparing an action's digest with the one it had when the sequence was known to be right.
#pragma once

#include <cstdint>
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

inline TraceDigest DigestOf(const SimInstrument& instrument)
{
    constexpr uint64_t kPrime = 0x100000001B3ull;
    TraceDigest d{0, 0xCBF29CE484222325ull};
    auto mix = [&](uint64_t v) {
        for (int i = 0; i < 8; ++i, v >>= 8) {
            d.hash ^= v & 0xFF;
            d.hash *= kPrime;
        }
    };
    uint64_t last = instrument.Trace().empty() ? 0 : instrument.Trace().front().timeNs;
    for (const SimEvent& e : instrument.Trace()) {
        mix(e.kind);
        mix(e.byte | uint64_t{e.mode} << 8 | uint64_t{e.latch} << 16 | uint64_t{e.cell} << 24 | uint64_t{e.q0} << 32 |
            uint64_t{e.q1} << 40);
        mix(e.value);
        mix(e.timeNs - last);
        last = e.timeNs;
        ++d.events;
    }
    return d;
}
