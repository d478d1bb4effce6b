// The ST62 software protection byte, read and programmed the same way by both ST62
// algorithm classes: ROM window 63, at 0xFFA, or at 0xFEF on devices whose byte at 0xFFA
// has the low nibble 9.
#pragma once

#include <cstdint>

#include "HdwTiming.h"

struct St62SwProtection {
    static constexpr uint32_t kSelected = 0x4000; // its flag in the selected-options word
    static constexpr uint8_t kWindow = 63;
    static constexpr uint16_t kAddr = 0xFFA;
    static constexpr uint16_t kAltAddr = 0xFEF;

    uint32_t AltAddr = 0;   // the byte lies at 0xFEF
    uint32_t Protected = 0; // the byte reads nonzero

    // Algo gives EnterRomMode(bool programming), SetRomWindowRegister, ReadDataByte,
    // ProgrDataByteTurbo and ShutDown.
    template <class Algo>
    short Read(Algo& a)
    {
        short s = a.EnterRomMode(false);
        if (s != 0)
            return s;
        s = a.SetRomWindowRegister(kWindow);
        unsigned char value = 0;
        if (s == 0)
            s = a.ReadDataByte(DataAddress(kAddr), value);
        if (s == 0 && (value & 0x0F) == 9) {
            AltAddr = 1;
            s = a.ReadDataByte(DataAddress(kAltAddr), value);
        }
        if (s == 0 && value != 0)
            Protected = 1;
        a.ShutDown();
        cpu.delay(10);
        return s;
    }

    void Show(uint32_t& selected) const
    {
        if (Protected != 0)
            selected |= kSelected;
        else
            selected &= ~kSelected;
    }

    // Writes 0xFF to the byte unless the device is protected already.
    template <class Algo>
    short Program(Algo& a)
    {
        if (Protected != 0)
            return 0;
        short s = a.EnterRomMode(true);
        if (s != 0)
            return s;
        s = a.SetRomWindowRegister(kWindow);
        if (s == 0)
            s = a.ProgrDataByteTurbo(DataAddress(AltAddr != 0 ? kAltAddr : kAddr), 0xFF);
        a.ShutDown();
        cpu.delay(10);
        return s;
    }

    static unsigned char DataAddress(uint16_t romAddress)
    {
        return static_cast<unsigned char>(0x40 + (romAddress & 0x3F));
    }
};
