// The AVR serial programming link: four-byte instructions clocked out on SDIN/SCK, most
// significant bit first, the device's output read on read-back channel 10; the device echoes
// the second byte while the third is sent, and every instruction checks that echo.
#pragma once

#include <cstdint>

#include "AvrHdwInterface.h"
#include "McuGeneration.h"

QRN_MCU_NAMESPACE_BEGIN

class AvrSpiLink {
public:
    static constexpr short kSyncLost = 2367;

    AvrSpiLink(short& status) : mStatus(status) {}
    void Bind(AVR_HDWInterface* pins, int32_t clockDelay)
    {
        mPins = pins;
        mClockDelay = clockDelay;
    }

    void PulseCLOCK(long count);
    void LoadInstruction(unsigned char b);
    void LoadInstructionEx(unsigned char b);
    void WriteData(unsigned char b) { LoadInstruction(b); }
    unsigned char ReadData();
    // Status 0 when the echo equals expected, else 2367.
    void CheckSynchronization(unsigned char expected);

    // One instruction that sends its fourth byte; true when the echo of b2 came back.
    bool Send(unsigned char b1, unsigned char b2, unsigned char b3, unsigned char b4);
    // One instruction that reads its fourth byte; 0 with status 2367 when the echo failed.
    unsigned char Read(unsigned char b1, unsigned char b2, unsigned char b3);
    unsigned char Echo() const { return mEcho; }

    // Memory instructions (FLASH byte address: word address a >> 1, odd = high byte).
    unsigned char ReadFlash(unsigned long a)
    {
        return Read((a & 1) != 0 ? 0x28 : 0x20, (a >> 9) & 0xFF, (a >> 1) & 0xFF);
    }
    unsigned char ReadEeprom(unsigned long a) { return Read(0xA0, (a >> 8) & 0xFF, a & 0xFF); }
    bool WriteFlash(unsigned long a, unsigned char d)
    {
        return Send((a & 1) != 0 ? 0x48 : 0x40, (a >> 9) & 0xFF, (a >> 1) & 0xFF, d);
    }
    bool WriteEeprom(unsigned long a, unsigned char d) { return Send(0xC0, (a >> 8) & 0xFF, a & 0xFF, d); }
    bool LoadPage(unsigned long a, uint32_t pageMask, unsigned char d)
    {
        return Send((a & 1) != 0 ? 0x48 : 0x40, 0x00, (a >> 1) & pageMask & 0xFF, d);
    }
    bool WritePage(unsigned long a, unsigned char highMask)
    {
        return Send(0x4C, (a >> 9) & highMask, (a >> 1) & 0xFF, 0xFF);
    }

private:
    short& mStatus;
    AVR_HDWInterface* mPins = nullptr;
    int32_t mClockDelay = 1;
    unsigned char mEcho = 0;
};

QRN_MCU_NAMESPACE_END
