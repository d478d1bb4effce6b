// A T87C5101 one-time-programmable 8051 in the socket. Powered (Vcc, ground) with RST high and
// the crystal running, it takes a mode word from its port lines when LVpp rises, and the high
// address byte from them when TEST rises; the port lines then carry the low byte. In a program
// mode (0xCC EPROM, 0x8C encryption array, 0xCE and 0x0E lock bits) a program pulse on output 1,
// active low, with Vpp on the Vpp pin and the data driven programs the byte's zeros (1 -> 0 only),
// when its width lies in the device's window. Read modes put out the EPROM (0xC0, through the
// encryption key: NOT(cell XOR key)), the signature (0x00) or the lock byte (0x80); from
// security level 2 on the EPROM reads 0xFF.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "SimChip.h"

struct SimT87C5101Options {
    uint32_t size = 0x1000;
    std::array<uint8_t, 4> signature{0x58, 0x57, 0xBB, 0xFF}; // at 0x30, 0x31, 0x60, 0x61
    uint32_t keySize = 64;
    int vccPin = 40;
    int gndPin = 20;
    int vppPin = 31;
    double vccMin = 4.5;
    double vppMin = 12.0;
    uint64_t minPulseNs = 80'000;
    uint64_t maxPulseNs = 2'000'000;
};

class SimT87C5101Chip : public SimChip {
public:
    explicit SimT87C5101Chip(SimT87C5101Options options = {});

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 8; }

    std::vector<uint8_t>& Array() { return mArray; }
    std::vector<uint8_t>& Key() { return mKey; }
    uint8_t LockByte() const { return mLock; }
    void SetLockByte(uint8_t v) { mLock = v; }
    const SimT87C5101Options& Options() const { return mOptions; }

    // Fault: the EPROM cell at a takes no pulse.
    void SetStuckCell(uint32_t a) { mStuck.insert(a); }
    // Fault: the key cell i takes no pulse.
    void SetStuckKeyCell(uint32_t i) { mStuckKey.insert(i); }
    // Pulses taken / refused (no program mode, no Vpp, data not driven, width outside the window).
    int Programmed() const { return mProgrammed; }
    int Refused() const { return mRefused; }
    // TEST pulses that latched a high byte.
    int HighLatches() const { return mHighLatches; }
    std::optional<uint8_t> Mode() const { return mMode; }

private:
    bool Powered(const SimSocket& s) const;
    uint16_t DeviceAddress(const SimSocket& s) const;
    void OnPulse(const SimSocket& s);

    SimT87C5101Options mOptions;
    std::vector<uint8_t> mArray;
    std::vector<uint8_t> mKey;
    uint8_t mLock = 0xFF;
    std::set<uint32_t> mStuck;
    std::set<uint32_t> mStuckKey;
    std::optional<uint8_t> mMode;
    uint8_t mHigh = 0;
    bool mLvpp = false;
    bool mTest = false;
    int mProgrammed = 0;
    int mRefused = 0;
    int mHighLatches = 0;
};
