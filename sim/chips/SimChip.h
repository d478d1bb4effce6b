// A chip in the simulated programmer's socket. It sees the socket's pins after every decoded
// instrument event and drives the data pins while its outputs are on.
#pragma once

#include <cstdint>
#include <optional>

#include "SimInstrument.h"
#include "SimSocket.h"

class SimChip {
public:
    virtual ~SimChip() = default;
    // Called after each decoded event, with the socket already showing its effect.
    virtual void OnEvent(const SimEvent& e, const SimSocket& socket) = 0;
    // The word on the data pins while the outputs are on, else nullopt.
    virtual std::optional<uint16_t> Output(const SimSocket& socket) = 0;
    // Data width in bits (8 or 16).
    virtual int Width() const = 0;
};
