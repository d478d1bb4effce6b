// A Z86E one-time-programmable controller in its EPROM mode, an 18-pin part at the bottom of the
// 40-pin socket. Powered (Vcc, ground) it enters the EPROM mode when its EPM pin reaches the high
// voltage and keeps it while powered. AClear (L2 Q51) high clears its address counter, each rise
// of AClock (L1 Q60) counts it up. With CE (L1 Q20) and OE (L1 Q21) low and the programmer's
// drivers off it puts out the byte at the counter. A program pulse on output 1, active low, with
// CE low, OE high, the data driven, Vpp on its VPP pin and a width inside the device's window
// counts toward the cell; once the cell has had the pulses it needs, the zeros of the data take
// (1 -> 0 only). Other pulses are refused.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "SimChip.h"

struct SimZ86eOptions {
    uint32_t size = 1024;
    int pins = 18;  // bottom-aligned in the 40-pin socket
    int vccPin = 5; // device pins
    int gndPin = 14;
    int epmPin = 9;
    int vppPin = 10;
    double vccMin = 4.5;
    double epmMin = 11.5;
    double vppMin = 12.0;
    uint64_t minPulseNs = 950'000;
    uint64_t maxPulseNs = 1'050'000;
};

class SimZ86eChip : public SimChip {
public:
    // A programming pulse the device took.
    struct ProgramOp {
        uint32_t address;
        uint8_t data;
        uint64_t widthNs;
        double vcc;
        double vpp;
    };

    explicit SimZ86eChip(SimZ86eOptions options = {});

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 8; }

    std::vector<uint8_t>& Array() { return mArray; }
    const SimZ86eOptions& Options() const { return mOptions; }
    int SocketPin(int devicePin) const { return devicePin + (40 - mOptions.pins) / 2; }

    // Fault: the cell at a takes its zeros only after n pulses (a very large n: never).
    void SetPulsesNeeded(uint32_t a, int n) { mNeeded[a] = n; }

    bool InEpromMode() const { return mEpromMode; }
    uint32_t Counter() const { return mCounter; }
    // Counter clears and counts since construction.
    int Clears() const { return mClears; }
    int Clocks() const { return mClocks; }
    const std::vector<ProgramOp>& ProgramOps() const { return mOps; }
    int Refused() const { return mRefused; }
    // Times the device drove its outputs against the programmer's data drivers.
    int Contentions() const { return mContentions; }

private:
    bool Powered(const SimSocket& s) const;
    double Volts(const SimSocket& s, int devicePin) const;
    void OnPulse(const SimSocket& s);

    SimZ86eOptions mOptions;
    std::vector<uint8_t> mArray;
    std::map<uint32_t, int> mNeeded;
    std::map<uint32_t, int> mTaken;
    bool mEpromMode = false;
    bool mClear = false;
    bool mClock = false;
    uint32_t mCounter = 0;
    int mClears = 0;
    int mClocks = 0;
    int mRefused = 0;
    int mContentions = 0;
    std::vector<ProgramOp> mOps;
};
