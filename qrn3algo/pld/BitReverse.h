// A byte with its bit order reversed: bit 0 to bit 7, bit 1 to bit 6 and so on.
#pragma once

#include <cstdint>

constexpr uint8_t ReverseBitOrder(uint8_t v)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        r = static_cast<uint8_t>(r | (((v >> i) & 1) << (7 - i)));
    return r;
}
static_assert(ReverseBitOrder(0x01) == 0x80 && ReverseBitOrder(0x12) == 0x48 && ReverseBitOrder(0xF0) == 0x0F);
