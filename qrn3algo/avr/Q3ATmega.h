// The older AVR line's parallel protocol on the ATmega-type socket lines (XA0/XA1, BS1/BS2,
// PAGEL, OE, reset and the low-voltage supply as lines of their own, WR from the pulse timer):
// Q3ATmega writes FLASH a page at a time; Q3ATmega161 holds the ATmega161's fuse and lock
// bytes and writes each only when it differs from what the device holds.
#pragma once

#include <cstdint>

#include "Q3AVR.h"

class Q3ATmega : public AT {
public:
    using AT::AT;

    using AT::PulseWR;

    int Config() override;
    unsigned char ReadDataByteFLASH(unsigned long a) override;
    void WriteDataByteFLASH(unsigned long a, unsigned char d) override;
    void PowerOn() override;
    void PowerOff() override;
    void WritePageFLASH(unsigned long a) override;
    void SetXA(unsigned char xa1, unsigned char xa0) override;
    void SetBS(unsigned char b) override;
    void SetBS2(unsigned char b) override;
    void PulseXTAL1() override;
    void PulseWR() override;
    unsigned char ReadDataByte() override;

    virtual void BCheckOptionsLF(unsigned short) {}
    virtual void VerifyOptionsLF(unsigned short) {}
    virtual void SetOptionsLF(unsigned short) {}

protected:
    // A byte onto the bus, latched as XA1/XA0 selects.
    void Latch(unsigned char xa1, unsigned char xa0, unsigned char v);

    uint32_t LastPageAddr = 0xFFFFFFFFu;
    uint32_t PageMask = 0;
};

class Q3ATmega161 : public Q3ATmega {
public:
    using Q3ATmega::Q3ATmega;

    void ReadLFBits() override;
    void ProgrLFBits() override;
    void VerifyLFBits() override;
    void BCheckLFBits() override;
    void EraseChip() override;

    void LoadDataByte(unsigned char v);

private:
    // Reads the fuse and the lock byte into the members.
    void ReadBytes();
    // The bytes the device holds for the options and code (0 = programmed).
    static uint8_t FuseByte(uint32_t options, uint8_t code);
    static uint8_t LockByte(uint32_t options);
    // Writes v with the command when it differs from held; false when the ready wait failed.
    bool WriteIfChanged(unsigned char command, uint8_t v, uint16_t held);
    void Compare(uint32_t options, uint8_t code);

    uint16_t Fuse = 0xFFFF; // as last read
    uint16_t Lock = 0xFFFF;
};
