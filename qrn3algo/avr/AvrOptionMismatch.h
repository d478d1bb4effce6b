// Compares a fuse or lock value with the one the options ask for. A difference is reported as
// the AVR lines report it: the fuse step's address (one past the last device address), the
// value expected and the value read, error code 1 and error kind 10; the action fails.
#pragma once

#include <cstdint>

#include "AlgoData.h"

inline bool AvrOptionMatches(TAG_ALGO_ERRORINFO& e, int16_t& status, uint32_t lastAddr, uint32_t expected,
                             uint32_t read)
{
    constexpr uint16_t kErrKindOptions = 10; // option or configuration mismatch
    if (read == expected)
        return true;
    e.ErrAddr = lastAddr + 1;
    e.ErrExpected = expected;
    e.ErrRead = read;
    e.ErrKind = kErrKindOptions;
    e.ErrCode = 1;
    status = -1;
    return false;
}
