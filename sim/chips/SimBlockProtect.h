// The block protection of serial EEPROMs with two BP bits: none, the upper quarter, the upper
// half or the whole array.
#pragma once

#include <cstdint>

// First protected address of a memory of bytes bytes for BP1/BP0 = bp (bytes when none).
inline uint32_t BlockProtectedFrom(unsigned bp, uint32_t bytes)
{
    switch (bp & 3) {
    case 1:
        return bytes - bytes / 4;
    case 2:
        return bytes / 2;
    case 3:
        return 0;
    default:
        return bytes;
    }
}
