#include "ST62Link.h"

#include "HdwTiming.h"

using namespace st62link;
using st62msg::kNoCounterEcho;
using st62msg::kNoRegisterEcho;

namespace {

constexpr int kWriteTries = 5;
constexpr uint64_t kEepromTimeoutMs = 600;

} // namespace

int St62ProtectedAddr(unsigned long address)
{
    struct Range {
        unsigned long first, last;
    };
    static constexpr Range kProtected[] = {{0xFA0, 0xFEF}, {0xFF8, 0xFFB}, {0x1000, 0x100F}, {0x1800, 0x180F}};
    for (const Range& r : kProtected)
        if (address >= r.first && address <= r.last)
            return 1;
    return 0;
}

void St62Link::Cycle(unsigned char value)
{
    const uint16_t word = mPort.Invert() != 0 ? static_cast<uint16_t>(~value) : value;
    const int dataClocks = mWordCycles ? 13 : 8;
    mReceived = 0;
    for (int i = 0; i < dataClocks; ++i) {
        mPort.Sclk(true);
        mPort.Sdin(((word >> i) & 1) != 0);
        if (mPort.Sdout() != 0)
            mReceived = static_cast<uint16_t>(mReceived | (1u << i));
        mPort.Sclk(false);
    }
    for (int i = dataClocks; i < 13; ++i) {
        mPort.Sclk(true);
        mPort.Sclk(false);
    }
}

bool St62Link::CounterEchoed(uint16_t step)
{
    if ((mReceived & 0xFF) != (mCounter & 0xFF))
        return false;
    mCounter = static_cast<uint16_t>(mCounter + step);
    return true;
}

short St62Link::WriteRegister(unsigned char reg, unsigned char value)
{
    Cycle(kCmdWrite);
    Cycle(reg);
    if (!CounterEchoed(3))
        return kNoCounterEcho;
    Cycle(0x00);
    Cycle(value);
    return 0;
}

short St62Link::WriteEchoedRegister(unsigned char reg, unsigned char value)
{
    const short s = WriteRegister(reg, value);
    if (s != 0)
        return s;
    return ReceivedByte() == value ? 0 : kNoRegisterEcho;
}

short St62Link::ReadDataByte(unsigned char address, unsigned char& value)
{
    Cycle(kCmdRead);
    Cycle(address);
    if (!CounterEchoed(2))
        return kNoCounterEcho;
    Cycle(0x00);
    Cycle(0x00);
    value = ReceivedByte();
    return 0;
}

short St62Link::ReadByte(unsigned char address, unsigned char& value)
{
    mPort.VppOutput(false);
    cpu.delay(70);
    return ReadDataByte(address, value);
}

short St62Link::ProgrByte(unsigned char address, unsigned char value)
{
    mPort.VppOutput(true);
    Cycle(kCmdWrite);
    Cycle(address);
    if (!CounterEchoed(3))
        return kNoCounterEcho;
    Cycle(value);
    cpu.delay(4);
    Cycle(0x00);
    return 0;
}

short St62Link::ProgrDataByte(unsigned char address, unsigned char value)
{
    for (int attempt = 0; attempt < kWriteTries; ++attempt) {
        short s = ProgrByte(address, value);
        if (s != 0)
            return s;
        unsigned char read = 0;
        s = ReadByte(address, read);
        if (s != 0)
            return s;
        if (read == value)
            return ProgrByte(address, value);
    }
    return -1;
}

short St62Link::ProgrDataByteTurbo(unsigned char address, unsigned char value)
{
    for (int round = 0; round < kWriteTries; ++round) {
        for (int write = 0; write < 2; ++write) {
            if (write == 1)
                Cycle(0x00);
            Cycle(kCmdWrite);
            Cycle(address);
            if (!CounterEchoed(3))
                return kNoCounterEcho;
            Cycle(value);
            cpu.delay(4);
        }
        // The echo of the second write shows what the first one left in the cell.
        const bool programmed = ReceivedByte() == value;
        Cycle(0x00);
        if (programmed)
            return 0;
    }
    return -1;
}

short St62Link::ProgrDataByteEEPROM(unsigned char offset, unsigned char value)
{
    const short s = WriteRegister(offset, value);
    if (s != 0)
        return s;
    StopClock.Start();
    for (;;) {
        unsigned char control = 0;
        const short r = ReadDataByte(mPort.EepromControlRegister(), control);
        if (r != 0)
            return r;
        if ((control & 0x02) == 0)
            return 0;
        if (StopClock.End() > kEepromTimeoutMs || mPort.Cancelled())
            return -1;
    }
}
