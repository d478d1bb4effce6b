#include "gcDevPIC16xxxKindSpec.h"

#include "gcQuarnDeviceAccess.h"

gcDevPIC16xxxKindSpec::gcDevPIC16xxxKindSpec(gcQuarnDeviceAccess* device)
    : mpDevice(device), mDeviceAlive(device ? device->lifeToken() : nullptr)
{
}

gcDevPIC16xxxKindSpec::~gcDevPIC16xxxKindSpec() = default;

unsigned char* gcDevPIC16xxxKindSpec::block()
{
    if (!mpDevice || !mDeviceAlive || mpDevice->getBufferSize() <= kWordOffset + 1)
        return nullptr;
    return static_cast<unsigned char*>(mpDevice->getBufferData());
}

bool gcDevPIC16xxxKindSpec::cfgIsPowerUpTimerEnabled() { return !testBit(getConfigWord(), 3); }
bool gcDevPIC16xxxKindSpec::cfgIsWDTEnabled() { return testBit(getConfigWord(), 2); }
int gcDevPIC16xxxKindSpec::cfgGetOszillatorIndex() { return getConfigWord() & 3; }

unsigned gcDevPIC16xxxKindSpec::cfgGetIDs(unsigned index)
{
    unsigned char* b = block();
    return b && index < 4 ? b[kIdOffset + 2 * index] : 0;
}

void gcDevPIC16xxxKindSpec::setPowerUpTimerEnabled(bool on) { setConfigWord(setBit(getConfigWord(), 3, !on)); }
void gcDevPIC16xxxKindSpec::setWDTEnabled(bool on) { setConfigWord(setBit(getConfigWord(), 2, on)); }

void gcDevPIC16xxxKindSpec::setOszillatorIndex(int index) { setConfigWord((getConfigWord() & ~3) | (index & 3)); }

void gcDevPIC16xxxKindSpec::setIDs(unsigned index, unsigned value)
{
    unsigned char* b = block();
    if (b && index < 4)
        b[kIdOffset + 2 * index] = static_cast<unsigned char>(value & 0xFF);
}

void gcDevPIC16xxxKindSpec::setConfigWord(int value)
{
    unsigned char* b = block();
    if (!b)
        return;
    b[kWordOffset] = static_cast<unsigned char>(value & 0xFF);
    b[kWordOffset + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

short gcDevPIC16xxxKindSpec::getConfigWord()
{
    unsigned char* b = block();
    if (!b)
        return 0;
    return static_cast<short>(b[kWordOffset] | (b[kWordOffset + 1] << 8));
}

bool gcDevPIC16xxxKindSpec::testBit(short value, unsigned short bit)
{
    return bit < 32 && ((static_cast<int>(value) >> bit) & 1) != 0;
}

short gcDevPIC16xxxKindSpec::setBit(short value, unsigned short bit, bool on)
{
    if (bit >= 16)
        return value;
    const int mask = 1 << bit;
    return static_cast<short>(on ? (value | mask) : (value & ~mask));
}

void gcDevSpecPIC16F8x::setCodeProtection(bool on)
{
    const int w = getConfigWord();
    setConfigWord(on ? (w & 0x000F) : (w | 0x3FF0));
}

void gcDevSpecPIC16R8x::setCodeProtection(bool on)
{
    const int w = getConfigWord();
    setConfigWord(on ? (w & 0x008F) : (w | 0x3F70));
}

void gcDevSpecPIC16R8x::setDataProtection(bool on) { setConfigWord(setBit(getConfigWord(), 7, !on)); }
