// A parallel EPROM or OTP (8 or 16 bits): a program pulse with the programming voltage on its
// Vpp pin, its supply on Vcc and the data drivers on clears the zeros of the data register in
// the addressed cell (1 -> 0 only), when the pulse has the device's width, output, polarity
// and levels (as far as the options state them). UV erase is a test action (EraseAll). An electrically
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
    // The program pulse as the device's program pin must see it: the pulse output (0-3) wired
    // to it and the polarity (-1: any output, not checked), its width in microseconds within
    // widthTolerance (0: any width). A pulse of overPulseUs (or, with overPulseMultiples, of a
    // whole multiple of it) is an over-programming pulse: counted, it changes no cell. Any
    // other pulse is refused.
    int pulseOutput = -1;
    bool pulseActiveLow = true;
    uint32_t pulseUs = 0;
    uint32_t overPulseUs = 0;
    bool overPulseMultiples = false;
    double widthTolerance = 0.05;
    // The device's outputs must be off (OE line high) during a pulse; false where OE is Vpp.
    bool oeHighWhilePulsing = false;
    // Highest level another device pin (not Vcc, Vpp or the erase pin) may carry during a
    // pulse (0: not checked); above it the pulse is refused.
    double maxOtherVolts = 0.0;
};

class SimEpromChip : public SimParallelChip {
public:
    SimEpromChip(uint32_t words, int width, SimPackage package, SimEpromOptions options = {});

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;

    int ErasePulses() const { return mErasePulses; }
    // Pulses given without the programming conditions (no Vpp, no Vcc or data drivers off).
    int IgnoredPulses() const { return mIgnored; }
    // Pulses refused for their width, output, polarity, OE level or a pin over its level.
    int WrongPulses() const { return mWrong; }
    int OverPulses() const { return mOver; }

private:
    SimEpromOptions mOptions;
    int mErasePulses = 0;
    int mEraseCount = 0;
    int mIgnored = 0;
    int mWrong = 0;
    int mOver = 0;
    // The pulse's pin, polarity and levels as the options ask.
    bool PulseConditionsOk(const SimSocket& s) const;
    bool mLevelErase = false;
    bool mPgminv = false;
};
