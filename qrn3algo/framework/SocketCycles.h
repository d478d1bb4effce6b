// Bus cycles of the socket interfaces with their own address, chip-enable and output-enable
// lines (Reset = active): the address register moved to a new device address, a read cycle, and
// the supply steps that open and close a power-up.
#pragma once

#include <cstdint>

#include "BasicIo.h"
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

// Power-up's first steps: address 0, the supplies set, ground on and 100 ms to settle; the
// interrupt window then opens for the line steps that follow.
template <class Pins>
void SuppliesUp(Pins& p, float vcc, float vpp)
{
    p.ResetAddr();
    p.SetVcc(vcc);
    p.SetVpp(vpp);
    p.SetGnd_OE();
    cpu.delay(100);
    Disable();
}

// Power-down's last steps, once the lines are off: CE released, the interrupt window closed, the
// supplies back to 5 V, the data register cleared and ground off 80 ms later.
template <class Pins>
void SuppliesDown(Pins& p)
{
    p.ResetCE();
    Enable();
    p.SetVpp(5.0f);
    p.SetVcc(5.0f);
    p.LoadDataRegister(0);
    cpu.delay(80);
    p.ResetGnd_OE();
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
