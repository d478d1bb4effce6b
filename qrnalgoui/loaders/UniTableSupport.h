// Pieces shared by the two universal device tables: signature keys, step
// lists and the buffer-width bits of BufEnableFlags.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "AlgostrcUni.h"

namespace algoargs {

// A run of consecutive device codes, both ends included.
struct KeyRange {
    uint32_t lo;
    uint32_t hi;
};

constexpr bool KeysContain(std::span<const KeyRange> keys, uint32_t code)
{
    for (const KeyRange& k : keys)
        if (code >= k.lo && code <= k.hi)
            return true;
    return false;
}

// Step-list numbers of the inserters (not the record order).
enum StepList : uint16_t { kListRead = 0, kListProgram = 1, kListErase = 2, kListBlankCheck = 3, kListVerify = 4 };
inline constexpr std::size_t kStepListCount = 5;

// Codes of one step list; a 0 ends it.
using StepCodes = std::array<uint16_t, kStepListSize>;

// The five step lists of a table entry, by inserter list number.
struct StepScript {
    StepCodes read;
    StepCodes program;
    StepCodes erase;
    StepCodes blankCheck;
    StepCodes verify;
};

constexpr std::size_t StepCount(const StepCodes& codes)
{
    std::size_t n = 0;
    while (n < codes.size() && codes[n] != 0)
        ++n;
    return n;
}

// Word of the step list `list` in record order, or null for an unknown list.
uint16_t* StepListOf(UClassActionScript& script, uint16_t list);

// Appends at the list's insert position. A step that would take the last
// word of a list is dropped, so every list keeps its closing 0.
void InsertStep(UClassActionScript& script, int16_t (&positions)[kStepListCount], uint16_t list, uint16_t step);

// Appends every list of `s` through `insert`.
template <typename Insert>
void InsertScript(const StepScript& s, Insert insert)
{
    const StepCodes* lists[kStepListCount] = {&s.read, &s.program, &s.erase, &s.blankCheck, &s.verify};
    for (uint16_t list = 0; list < kStepListCount; ++list)
        for (std::size_t i = 0; i < StepCount(*lists[list]); ++i)
            insert(list, (*lists[list])[i]);
}

// Buffer-width bits (28, 29, 30) admitted for a data width; a device flag
// 0x100 offers only the device's own width.
constexpr uint32_t WidthBits(uint8_t dataWidth, uint32_t deviceFlags)
{
    const bool ownWidthOnly = (deviceFlags & 0x100) != 0;
    switch (dataWidth) {
    case 8:
        return ownWidthOnly ? 0x10000000u : 0x70000000u;
    case 16:
        return ownWidthOnly ? 0x20000000u : 0x60000000u;
    case 32:
        return 0x40000000u;
    default:
        return 0;
    }
}

} // namespace algoargs
