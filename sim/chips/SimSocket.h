// What a chip model sees of the socket it sits in, whichever programmer board carries it:
// address and data pins, control lines, pulse timing and the supply on each pin.
#pragma once

#include <cstdint>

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
} // namespace simlines

class SimSocket {
public:
    virtual ~SimSocket() = default;

    virtual uint32_t Address() const = 0;
    virtual uint16_t DataRegister() const = 0;
    // Whether the programmer drives the data pins.
    virtual bool DataDriven() const = 0;
    virtual bool Line(SimLine l) const = 0;
    bool OeLow() const { return !Line(simlines::Oel); }
    bool CeLow() const { return !Line(simlines::Cel); }
    virtual uint64_t NowNs() const = 0;
    // Width of the program pulse that starts now (valid at its start event).
    virtual uint64_t PulseWidthNs() const = 0;
    // Pulse output (0-3) the pulse selector lines choose, and whether the pulse is active low.
    virtual int PulseOutput() const = 0;
    virtual bool PulseActiveLow() const = 0;
    // Supply on socket pin 1-40 (0 V when nothing reaches it).
    virtual double PinVolts(int pin) const = 0;
    virtual bool PinGrounded(int pin) const = 0;
};
