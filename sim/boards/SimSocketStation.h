// The socket of a simulated programmer that takes a blank chip fitting each device the program
// selects, as a user inserts the chip. It holds any chip model: the memory chips its table
// fits, or whatever model is placed in it. The chip sits in the Q3 socket, or in the Q4 socket
// while the programmer is a Q4. Only the simulated instrument has one.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "SimQ3Socket.h"
#include "SimQ4Socket.h"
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

    // Puts a chip model into the socket in place of the one there (null empties it); in the
    // Q4 socket it sits in the adapter given.
    void Place(std::unique_ptr<SimChip> chip, SimQ4Adapter adapter = SimQ4Adapter::Dip);

    // The Q4 socket over board from now on (null: the Q3 socket); the chip moves with it.
    void UseQ4Socket(const SimQ4Board* board);
    bool InQ4Socket() const { return mQ4Socket != nullptr; }

    SimInstrument& Instrument() const { return mInstrument; }
    // The chip in the socket, null when empty.
    SimChip* Chip() const { return mChip.get(); }
    // The chip as a parallel memory, null when empty or when it is another kind of chip.
    SimParallelChip* MemoryChip() const;

private:
    // Empties both sockets, then puts the chip (if any) into the one in use.
    void Seat();

    SimInstrument& mInstrument;
    SimQ3Socket mSocket;
    std::unique_ptr<SimQ4Socket> mQ4Socket;
    std::unique_ptr<SimChip> mChip;
    SimQ4Adapter mAdapter = SimQ4Adapter::Dip;
};
