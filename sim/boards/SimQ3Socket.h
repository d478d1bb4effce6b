// The 40-pin socket of the original Q3 board as a chip sees it: address lines (address
// counter plus A16-A19), the data register and its drivers, the control latches, and the
// supplies that the VCP1, VCP2 and ground pin drivers put on each socket pin (the DAC words
// taken at the rising edge of the DAC chip select, nominal volts per step). One chip at a
// time sits in it; the socket feeds the instrument's pin capture and the data comparator
// (read-back channel 0) from it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "SimChip.h"
#include "SimInstrument.h"
#include "SimSocket.h"

class SimQ3Socket final : public SimSocket {
public:
    // The three tables give each socket pin's driver bit (index 1-40), as the board is wired.
    SimQ3Socket(SimInstrument& instrument, std::span<const uint32_t, 41> vcp1Pins,
                std::span<const uint32_t, 41> vcp2Pins, std::span<const uint32_t, 41> gndPins);
    ~SimQ3Socket();
    SimQ3Socket(const SimQ3Socket&) = delete;
    SimQ3Socket& operator=(const SimQ3Socket&) = delete;

    // Puts a chip into the socket (null empties it). The chip must outlive its place here.
    void Insert(SimChip* chip);
    // The same, with the chip seeing view as its socket (lines and data from here, supplies
    // from view).
    void Insert(SimChip* chip, const SimSocket& view);

    uint32_t Address() const override;
    uint16_t DataRegister() const override;
    bool DataDriven() const override { return Line(simlines::Endo); }
    bool Line(SimLine l) const override;
    uint64_t NowNs() const override;
    uint64_t PulseWidthNs() const override;
    int PulseOutput() const override;
    bool PulseActiveLow() const override;

    // Supply VCP1 (1) or VCP2 (2) as its DAC was last set, 0 V before any word.
    double VcpVolts(int channel) const;
    // Driver registers as last strobed.
    uint32_t Vcp1Mask() const;
    uint32_t Vcp2Mask() const;
    uint32_t GndMask() const;
    // Supply on socket pin 1-40 (0 V when no enabled driver reaches it).
    double PinVolts(int pin) const override;
    bool PinGrounded(int pin) const override;
    // Levels on the data pins now: the chip's outputs, else the data register while driven,
    // else all high.
    uint16_t DataPins();

private:
    struct Model;
    std::shared_ptr<Model> m;
};
