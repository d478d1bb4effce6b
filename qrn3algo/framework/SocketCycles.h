// Bus cycles of the socket interfaces with their own address, chip-enable and output-enable
// lines (Reset = active): the address register moved to a new device address, and a read cycle.
#pragma once

#include <cstdint>

#include "HdwTiming.h"

// The next address counts, any other loads the low 16 bits (no wrap: 0xFFFF to 0 loads). The
// caller sets its upper lines.
template <class HdwT>
void StepAddressRegister(HdwT* hdw, uint32_t cached, uint32_t address)
{
    if ((address & 0xFFFF) == (cached & 0xFFFF))
        return;
    if ((cached & 0xFFFF) + 1 == (address & 0xFFFF))
        hdw->LoadAddrReg(address, 3);
    else
        hdw->LoadAddrReg(address & 0xFFFF, 0);
}

// Address, CE and OE low, a short wait of 2, the sample (the data lines or the comparator), OE
// and CE high.
template <class Pins, class Sample>
auto GatedReadCycle(Pins& p, unsigned long address, Sample sample)
{
    p.SetAddr(address);
    p.ResetCE();
    p.ResetOE();
    ShortT.SetDelayCount(2);
    ShortT.delay();
    const auto v = sample(p);
    p.SetOE();
    p.SetCE();
    return v;
}
