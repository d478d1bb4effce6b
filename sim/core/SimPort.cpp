#include "SimPort.h"

SimPort::SimPort(SimClock& clock, SimInstrument& instrument, uint16_t base)
    : mClock(clock), mInstrument(instrument), mBase(base)
{
}

uint8_t SimPort::In(uint16_t port)
{
    ++mAccesses;
    mClock.AdvanceNs(mAccessNs);
    if (port == mBase)
        return mData;
    if (port == mBase + 1) {
        // Status bit 7 reads the BUSY pin inverted; ACK, PAPER OUT, SELECT and ERROR idle high.
        return static_cast<uint8_t>(0x78 | (mInstrument.ReadBusyForStatus() ? 0x00 : 0x80));
    }
    if (port == mBase + 2)
        return mControl;
    return 0xFF;
}

void SimPort::Out(uint16_t port, uint8_t value)
{
    ++mAccesses;
    mClock.AdvanceNs(mAccessNs);
    if (port == mBase) {
        mData = value;
        mInstrument.OnDataWrite(value);
    } else if (port == mBase + 2) {
        mControl = value;
        mInstrument.OnControlWrite(value);
    }
}
