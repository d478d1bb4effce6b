// An 8748/8749 with on-chip EPROM in its programming socket: Vcc on pin 40, ground on pin 20,
// EA and the crystal on; the address (A0-A7 from the data lines, A8-A10 from their lines) is
// latched by a rising RST while the data lines are driven. With T0 high and the data lines
// free it outputs the byte at the latched address; with T0 low a pulse of the programming
// voltage on pin 25 (PROG) writes the driven byte into the EPROM: cells only go from 1 to 0,
// and only under a pulse of the stated width and voltage. Nothing erases it but light.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "SimChip.h"
#include "SimSocket.h"

struct SimI8748Config {
    uint32_t codeSize = 0x800; // 2 KB (8749: 4 KB with A11 on the NEC socket's line)
    int vccPin = 40, gndPin = 20, progPin = 25;
    SimLine rst{1, 2, 0}, t0{1, 2, 1}, ea{1, 5, 1}, vdd{1, 6, 0}, xtal{2, 3, 1};
    SimLine a8{1, 6, 1}, a9{1, 7, 0}, a10{1, 7, 1};
    double vccMin = 4.5, vccMax = 5.5;
    double progMin = 17.0, progMax = 18.5; // the pulse on pin 25
    uint64_t pulseMinNs = 45'000'000, pulseMaxNs = 60'000'000;
};

class SimI8748Chip : public SimChip {
public:
    explicit SimI8748Chip(const SimI8748Config& config) : mCfg(config), mCode(config.codeSize, 0xFF) {}

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 8; }

    uint8_t Code(uint32_t a) const { return mCode[a % mCode.size()]; }
    void SetCode(uint32_t a, uint8_t v) { mCode[a % mCode.size()] = v; }
    const std::vector<uint8_t>& CodeBytes() const { return mCode; }
    uint32_t Latched() const { return mAddress; }
    // Faults: a cell that never programs.
    void SetStuck(uint32_t a) { mStuck[a % mCode.size()] = true; }

    int Pulses() const { return mPulses; }
    // Pulses refused: wrong width or voltage, outside the program mode, or with the data free.
    int Refused() const { return mRefused; }
    int Contentions() const { return mContentions; }

private:
    bool Powered(const SimSocket& s) const;
    bool OutputsOn(const SimSocket& s) const;
    void PulseEnded(const SimSocket& s, uint64_t width);

    SimI8748Config mCfg;
    std::vector<uint8_t> mCode;
    std::map<uint32_t, bool> mStuck;
    uint32_t mAddress = 0;
    bool mRst = false;
    bool mProgHigh = false;
    uint64_t mProgSince = 0;
    double mProgPeak = 0.0;
    bool mContending = false;
    int mPulses = 0, mRefused = 0, mContentions = 0;
};
