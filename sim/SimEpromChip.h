// A parallel EPROM or OTP (8 or 16 bits): a program pulse with the programming voltage on its
// Vpp pin, its supply on Vcc and the data drivers on clears the zeros of the data register in
// the addressed cell (1 -> 0 only). UV erase is a test action (EraseAll). An electrically
// erasable EPROM also erases the whole array under a pulse with the erase voltage on its erase
// pin (or, for parts erased by a level, while the pulse output is held switched). A PROM only
// reads.
#pragma once

#include "SimParallelChip.h"

struct SimEpromOptions {
    bool programmable = true;
    // Electrical erase: a pulse with Vpp present and this device pin at eraseVolts or more is an
    // erase pulse; this many erase pulses blank the array. 0: no electrical erase.
    int erasePin = 0;
    double eraseVolts = 11.5;
    int erasePulses = 1;
    // The erase pulse is the pulse output held at its other level (pulse polarity switched to
    // active-high and back) instead of a timed program pulse.
    bool eraseByLevel = false;
};

class SimEpromChip : public SimParallelChip {
public:
    SimEpromChip(uint32_t words, int width, SimPackage package, SimEpromOptions options = {});

    void OnEvent(const SimEvent& e, const SimQ3Socket& socket) override;
    std::optional<uint16_t> Output(const SimQ3Socket& socket) override;

    int ErasePulses() const { return mErasePulses; }
    // Pulses given without the programming conditions (no Vpp, no Vcc or data drivers off).
    int IgnoredPulses() const { return mIgnored; }

private:
    SimEpromOptions mOptions;
    int mErasePulses = 0;
    int mEraseCount = 0;
    int mIgnored = 0;
    bool mLevelErase = false;
    bool mPgminv = false;
};
