// The simulated parallel port: data, status and control registers at a base address, wired to
// the simulated instrument. Every access costs virtual time, as a real port access does.
#pragma once

#include <cstdint>

#include "PortIo.h"
#include "SimClock.h"
#include "SimInstrument.h"

class SimPort final : public PortBus {
public:
    SimPort(SimClock& clock, SimInstrument& instrument, uint16_t base = 0x378);

    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;

    uint16_t Base() const { return mBase; }
    uint8_t Data() const { return mData; }
    uint8_t Control() const { return mControl; }
    uint64_t AccessCount() const { return mAccesses; }
    const SimInstrument& Instrument() const { return mInstrument; }
    // Virtual time one access takes (1 microsecond by default).
    void SetAccessNs(uint64_t ns) { mAccessNs = ns; }

private:
    SimClock& mClock;
    SimInstrument& mInstrument;
    uint16_t mBase;
    uint8_t mData = 0;
    uint8_t mControl = 0;
    uint64_t mAccesses = 0;
    uint64_t mAccessNs = 1000;
};
