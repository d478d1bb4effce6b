// Compares a fuse or lock value with the one the options ask for. A difference is reported as
// a control byte that reads wrong (AlgoBase.h): the fuse step's address (one past the last
// device address), the value expected and the value read; the action fails.
#pragma once

#include <cstdint>

#include "AlgoBase.h"

inline bool AvrOptionMatches(TAG_ALGO_ERRORINFO& e, int16_t& status, uint32_t lastAddr, uint32_t expected,
                             uint32_t read)
{
    if (read == expected)
        return true;
    ReportControlByte(e, lastAddr + 1, expected, read);
    status = -1;
    return false;
}
