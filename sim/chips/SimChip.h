// A chip in the simulated programmer's socket. It sees the socket's pins after every decoded
// instrument event and drives the data pins while its outputs are on.
#pragma once

#include <cstdint>
#include <optional>

#include "SimInstrument.h"

class SimQ3Socket;

class SimChip {
public:
    virtual ~SimChip() = default;
    // Called after each decoded event, with the socket already showing its effect.
    virtual void OnEvent(const SimEvent& e, const SimQ3Socket& socket) = 0;
    // The word on the data pins while the outputs are on, else nullopt.
    virtual std::optional<uint16_t> Output(const SimQ3Socket& socket) = 0;
    // Data width in bits (8 or 16).
    virtual int Width() const = 0;
};

// A control line of the programmer: latch 1-3, cell 0-7, output 0-1.
struct SimLine {
    uint8_t latch = 1;
    uint8_t cell = 0;
    uint8_t output = 0;
};

namespace simlines {
inline constexpr SimLine Endo{1, 0, 0};
inline constexpr SimLine Oel{1, 2, 0};
inline constexpr SimLine Cel{1, 2, 1};
inline constexpr SimLine A16{1, 5, 1};
inline constexpr SimLine A17{1, 6, 0};
inline constexpr SimLine A18{1, 6, 1};
inline constexpr SimLine A19{1, 7, 0};
inline constexpr SimLine Vcp1St{2, 0, 1};
inline constexpr SimLine Vcp1Oe{2, 1, 0};
inline constexpr SimLine Vcp2St{2, 1, 1};
inline constexpr SimLine Vcp2Oe{2, 2, 0};
inline constexpr SimLine GndSt{2, 2, 1};
inline constexpr SimLine GndOe{2, 3, 0};
inline constexpr SimLine L2Q31{2, 3, 1};
inline constexpr SimLine L2Q40{2, 4, 0};
inline constexpr SimLine L2Q41{2, 4, 1};
inline constexpr SimLine L2Q50{2, 5, 0};
inline constexpr SimLine SclkSel0{2, 7, 0};
inline constexpr SimLine SclkSel1{2, 7, 1};
}  // namespace simlines
