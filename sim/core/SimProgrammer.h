// A whole simulated programmer: virtual clock, instrument, parallel port and kernel driver.
// Tests build one, configure the instrument and hand MakeTransport() to the link.
#pragma once

#include <cstdint>
#include <memory>

#include "SimClock.h"
#include "SimDriver.h"
#include "SimInstrument.h"
#include "SimPort.h"
#include "SimQ4Board.h"
#include "quarndrv/QuarnDriver.h"

class SimProgrammer {
public:
    explicit SimProgrammer(uint16_t base = 0x378);
    SimProgrammer(const SimProgrammer&) = delete;
    SimProgrammer& operator=(const SimProgrammer&) = delete;

    SimClock& Clock() { return mClock; }
    SimInstrument& Instrument() { return mInstrument; }
    // DAC, supplies, comparators, pin drivers and EEPROM of a fourth-generation programmer.
    SimQ4Board& Q4Board() { return mQ4Board; }
    SimPort& Port() { return mPort; }
    SimDriver& Driver() { return mDriver; }

    // A driver transport reaching this programmer's driver (the programmer must outlive it).
    std::unique_ptr<quarndrv::DriverTransport> MakeTransport();

    // Turns the trace and the execution record off (long runs, benchmarks).
    void SetQuiet(bool quiet);

private:
    SimClock mClock;
    SimInstrument mInstrument;
    SimQ4Board mQ4Board{mClock, mInstrument};
    SimPort mPort;
    SimDriver mDriver;
};
