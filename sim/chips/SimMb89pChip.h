// An MB89P one-time-programmable controller in its parallel EPROM mode: powered (Vcc, ground),
// it puts out the byte at the address register while CE and OE are low and the programmer does
// not drive the data pins. A program pulse on output 1, active low, with CE low, the data
// driven and Vpp on the Vpp pin counts toward the cell's pulses; once the cell has had the
// pulses it needs, the zeros of the data take (1 -> 0 only). Pulses outside the width window or
// without Vpp are refused.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "SimChip.h"

struct SimMb89pOptions {
    uint32_t size = 0x2000;
    int vccPin = 40;
    int gndPin = 20;
    int vppPin = 31;
    double vccMin = 4.5;
    double vppMin = 12.0;
    uint64_t minPulseNs = 50'000;
    uint64_t maxPulseNs = 1'000'000;
};

class SimMb89pChip : public SimChip {
public:
    explicit SimMb89pChip(SimMb89pOptions options = {});

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 8; }

    std::vector<uint8_t>& Array() { return mArray; }
    // Fault: the cell at a takes its zeros only after n pulses (a very large n: never).
    void SetPulsesNeeded(uint32_t a, int n) { mNeeded[a] = n; }
    int Pulses() const { return mPulses; }
    int Refused() const { return mRefused; }
    // Times the device drove its outputs against the programmer's data drivers.
    int Contentions() const { return mContentions; }

private:
    bool Powered(const SimSocket& s) const;

    SimMb89pOptions mOptions;
    std::vector<uint8_t> mArray;
    std::map<uint32_t, int> mNeeded;
    std::map<uint32_t, int> mTaken;
    int mPulses = 0;
    int mRefused = 0;
    int mContentions = 0;
};
