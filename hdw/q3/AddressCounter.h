// Address counter with upper address lines, shared by the hardware classes that drive one.
#pragma once

#include <cstdint>

// Moves the counter to `address`: nothing when it is there already, one count step to the next
// address (upper lines set again on a 64 KiB boundary), else a load of the low 16 bits and the
// upper lines. `last` holds the counter's address between calls.
template <class Lines>
void MoveAddressCounter(Lines& lines, uint32_t& last, unsigned long address)
{
    const uint32_t a = static_cast<uint32_t>(address);
    if (a == last)
        return;
    if (a == last + 1) {
        lines.CountAdressReg();
        if ((a & 0xFFFF) == 0)
            lines.SetUpperAdr(a);
    } else {
        lines.LoadAdressReg(static_cast<unsigned short>(a & 0xFFFF));
        lines.SetUpperAdr(a);
    }
    last = a;
}
