// A PEEL logic device in the simulated socket, in its edit mode: a byte-wide array addressed by
// a low byte latched from the data pins at the rising edge of ALE and high address lines, with
// a mode pattern on four lines (1 read, 3 program, 2 erase) and a strobe on pulse output 1
// (active high; a timer pulse or the output held by the polarity line). Edit mode needs Vcc on
// the Vcc pin, ground and the edit voltage on the edit pin. A program strobe clears the bits of
// the addressed byte that the data pins hold 0 (only 1 to 0, a pulse of the least width, too
// long a pulse corrupts the byte); an erase strobe of the least width sets every byte to 0xFF.
// While reading, the strobe line's active level makes the device drive the byte on its pins.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "SimChip.h"

struct SimPeelGeometry {
    const char* Name;
    uint8_t EditPin; // socket pins (40-pin socket, device at the bottom)
    uint8_t VccPin;
    uint8_t GndPin;
    std::vector<SimLine> HighLines; // high address bits, bit 0 first
    uint16_t SecurityAddress;       // bit 0 of this byte clear: the device is secured
};

namespace simpeel {
extern const SimPeelGeometry kPeel18cv8;  // 20 pins, five high address lines
extern const SimPeelGeometry kPeel22cv10; // 24 pins
extern const SimPeelGeometry kPa7024;     // 24 pins, four high address lines
} // namespace simpeel

struct SimPeelParams {
    double EditVolts = 14.0; // edit voltage, within 0.35 V
    uint32_t ProgramUs = 10000;
    uint32_t EraseUs = 100000;
    uint32_t MaxPulseFactor = 4; // a program pulse beyond this many times the least corrupts the byte
};

class SimPeelChip : public SimChip {
public:
    SimPeelChip(const SimPeelGeometry& geometry, SimPeelParams params);
    ~SimPeelChip() override;

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 8; }

    const SimPeelGeometry& Geometry() const;
    // The byte at a device address (high × 256 + low), and set.
    uint8_t Byte(uint16_t address) const;
    void SetByte(uint16_t address, uint8_t value);
    bool Secured() const;

    // Fault injection: an address whose byte never programs.
    void SetStuckAddress(int address);

    // What the chip saw.
    unsigned Erases() const;
    unsigned BytesProgrammed() const;
    unsigned RefusedStrobes() const; // program or erase strobes without edit mode or voltage
    unsigned Overstressed() const;
    // Every address a program strobe reached, in order.
    const std::vector<uint16_t>& Written() const;
    void ClearCounts();

private:
    struct Model;
    std::unique_ptr<Model> m;
};
