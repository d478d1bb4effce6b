// The socket of a simulated Q3 programmer that takes a blank chip fitting each device the
// program selects, as a user inserts the chip. Only the simulated instrument has one.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "SimQ3Socket.h"
#include "SimSocketChips.h"

class SimSocketStation {
public:
    SimSocketStation(SimInstrument& instrument, std::span<const uint32_t, 41> vcp1Pins,
                     std::span<const uint32_t, 41> vcp2Pins, std::span<const uint32_t, 41> gndPins);
    ~SimSocketStation();
    SimSocketStation(const SimSocketStation&) = delete;
    SimSocketStation& operator=(const SimSocketStation&) = delete;

    // Replaces the chip in the socket with a blank one for the device (or empties the socket
    // when no model fits); returns the line for the message log.
    std::string Fit(const SimSocketRequest& request, const std::string& deviceName);

    // The chip in the socket, null when empty.
    SimParallelChip* Chip() const { return mChip.get(); }

private:
    SimInstrument& mInstrument;
    SimQ3Socket mSocket;
    std::unique_ptr<SimParallelChip> mChip;
};
