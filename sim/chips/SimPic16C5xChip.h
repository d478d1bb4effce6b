// A PIC16C5x (12-bit words) in its parallel programming mode in the Q3 socket: with the clock
// input (L1 Q20) low, Vpp rises on MCLR while Vdd is on; the device counter starts on the
// configuration word and each falling clock edge moves it on (word 0, ..., the last program
// word, then the four ID words). While the programmer does not drive the data bus the device
// puts the word at the counter on it; a program pulse of the allowed width with the bus driven
// clears the zeros of the data register in that word (1 -> 0), after the pulses the word needs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "SimChip.h"

struct SimPic16C5xVariant {
    uint32_t programWords = 0x200;
    uint64_t minPulseNs = 80'000;
    uint64_t maxPulseNs = 20'000'000;
};

class SimPic16C5xChip : public SimChip {
public:
    SimPic16C5xChip(SimPic16C5xVariant variant, int vddPin, int vppPin);

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 16; }

    // Program words 0 .. programWords - 1, then the IDs; the configuration word apart.
    uint16_t Word(uint32_t index) const { return index < mCells.size() ? mCells[index] : 0; }
    void SetWord(uint32_t index, uint16_t v);
    uint16_t ConfigWord() const { return mConfig; }
    void SetConfigWord(uint16_t v) { mConfig = v & 0xFFF; }
    // Program pulses a word needs before its zeros take (default 1; 0 = never).
    void SetPulsesNeeded(std::function<unsigned(uint32_t index)> needed) { mNeeded = std::move(needed); }
    bool InProgramMode() const { return mInMode; }
    unsigned Entries() const { return mEntries; }
    unsigned RefusedEntries() const { return mRefused; }
    unsigned BadPulses() const { return mBadPulses; }
    unsigned Pulses() const { return mPulseCount; }

private:
    uint16_t* Cell();

    SimPic16C5xVariant mVariant;
    int mVddPin, mVppPin;
    std::vector<uint16_t> mCells;
    std::vector<unsigned> mPulses;
    uint16_t mConfig = 0xFFF;
    std::function<unsigned(uint32_t)> mNeeded;
    bool mPowered = false, mVppOn = false, mInMode = false, mClock = false;
    bool mOnConfig = true;
    uint32_t mCounter = 0;
    unsigned mEntries = 0, mRefused = 0, mBadPulses = 0, mPulseCount = 0;
};
