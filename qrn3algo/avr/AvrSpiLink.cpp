#include "AvrSpiLink.h"

#include "HdwTiming.h"

QRN_MCU_NAMESPACE_BEGIN

void AvrSpiLink::PulseCLOCK(long count)
{
    ShortT.SetDelayCount(static_cast<unsigned long>(mClockDelay > 0 ? mClockDelay : 1));
    for (long i = 0; i < count; ++i) {
        mPins->SetSCK();
        ShortT.delay();
        mPins->ResetSCK();
        ShortT.delay();
    }
}

void AvrSpiLink::LoadInstruction(unsigned char b)
{
    for (int bit = 7; bit >= 0; --bit) {
        ((b >> bit) & 1) != 0 ? mPins->SetSDIN() : mPins->ResetSDIN();
        PulseCLOCK(1);
    }
}

void AvrSpiLink::LoadInstructionEx(unsigned char b)
{
    mEcho = 0;
    for (int bit = 7; bit >= 0; --bit) {
        if (mPins->Busy() != 0)
            mEcho = static_cast<unsigned char>(mEcho | (1u << bit));
        ((b >> bit) & 1) != 0 ? mPins->SetSDIN() : mPins->ResetSDIN();
        PulseCLOCK(1);
    }
}

unsigned char AvrSpiLink::ReadData()
{
    unsigned char v = 0;
    for (int bit = 7; bit >= 0; --bit) {
        if (mPins->Busy() != 0)
            v = static_cast<unsigned char>(v | (1u << bit));
        PulseCLOCK(1);
    }
    return v;
}

void AvrSpiLink::CheckSynchronization(unsigned char expected) { mStatus = mEcho == expected ? 0 : kSyncLost; }

bool AvrSpiLink::Send(unsigned char b1, unsigned char b2, unsigned char b3, unsigned char b4)
{
    LoadInstruction(b1);
    LoadInstruction(b2);
    LoadInstructionEx(b3);
    WriteData(b4);
    CheckSynchronization(b2);
    return mStatus == 0;
}

unsigned char AvrSpiLink::Read(unsigned char b1, unsigned char b2, unsigned char b3)
{
    LoadInstruction(b1);
    LoadInstruction(b2);
    LoadInstructionEx(b3);
    const unsigned char v = ReadData();
    CheckSynchronization(b2);
    return mStatus == 0 ? v : 0;
}

QRN_MCU_NAMESPACE_END
