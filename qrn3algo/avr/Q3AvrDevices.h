// Device classes of the older AVR line's parallel branch: the fuse and lock layouts and the
// erase sequences of the AT90S1200-type and AT90S2333-type parts, the AT90S1200 on the
// programmer's low-voltage supply, and the page-organised ATmega163.
#pragma once

#include "Q3AVR.h"

class AT90S1200 : public AT90S {
public:
    using AT90S::AT90S;

    void ReadLFBits() override;
    void ProgrLFBits() override;
    void VerifyLFBits() override;
    void BCheckLFBits() override;
    void EraseChip() override;

private:
    // The fuse bit 0 the device offers as option bit 10 or 11: its expected level (1 = not
    // programmed).
    unsigned FuseBit0Expected() const;
};

// An AT90S1200 powered from the programmer's low-voltage supply.
class AT90SxxP_exp : public AT90S1200 {
public:
    using AT90S1200::AT90S1200;

    void PowerOn() override;
    void PowerOff() override;
};

class AT90S2333 : public AT90S {
public:
    using AT90S::AT90S;

    void ReadLFBits() override;
    void ProgrLFBits() override;
    void VerifyLFBits() override;
    void BCheckLFBits() override;
    void EraseChip() override;

private:
    // Fuse byte (low six bits) and lock byte (bits 2, 1) the options ask for.
    static uint8_t FuseValue(uint32_t options, uint8_t clock);
    static uint8_t LockValue(uint32_t options);
};

// The page-organised ATmega163: FLASH loaded a byte at a time into the page buffer (PAGEL)
// and written a page at a time, two fuse bytes and the boot lock bits.
class ATmega163 : public AT {
public:
    using AT::AT;

    int Config() override;
    void WriteDataByteFLASH(unsigned long a, unsigned char d) override;
    void WritePageFLASH(unsigned long a) override;
    void GetCalibrationByte(unsigned char* buffer) override;
    void ReadLFBits() override;
    void ProgrLFBits() override;
    void VerifyLFBits() override;
    void BCheckLFBits() override;
    void EraseChip() override;

    void LoadDataByte(unsigned char v);
    void PulsePAGEL();

private:
    // The fuse and lock values (bits to program) that options and codes ask for.
    struct Values {
        uint8_t high, low, lock;
    };
    static Values ValuesOf(uint32_t options, uint8_t clock, uint8_t boot);
    // Writes the high and the low fuse byte; false when a ready wait failed.
    bool WriteFuses(const Values& v);
    // Compares the three bytes with the values (lock bits 1 and 2 from options); sets the
    // status on the first difference.
    void CompareFuses(const Values& v, uint32_t options);

    uint32_t LastPageAddr = 0xFFFFFFFFu;
    uint32_t PageMask = 0;
};
