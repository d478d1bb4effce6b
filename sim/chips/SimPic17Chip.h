// A one-time-programmable PIC17 in its test-mode parallel programming in the Q3 socket of the
// PIC17 image. With Vdd on, TEST (L2 Q40) and MCLR (L2 Q31) high and the mode word 0xE100
// driven on the port, Vpp rising on MCLR/Vpp enters the mode. Rising edges on RA1 (L1 Q60, its
// driver enabled by EN_RA1 low, L1 Q21) then step the device: the first latches the address
// from the driven port; after that each location takes three edges: the first puts the word
// on the port (until the second), after the second a program pulse (pulse output 1, active
// high) programs the location, the third moves to the next address unless RA0 (L1 Q51) is
// high. Program memory takes the driven port's zeros (1 -> 0); configuration bit i lives at
// 0xFE00 + i and reads in data bit (i mod 8): a pulse there clears it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "SimChip.h"

struct SimPic17Variant {
    uint32_t programWords = 0x2000;
    uint64_t minPulseNs = 80'000;
    uint64_t maxPulseNs = 20'000'000;
    // Pulses a configuration bit needs (0 = it never programs).
    unsigned configPulses = 60;
};

class SimPic17Chip : public SimChip {
public:
    SimPic17Chip(SimPic17Variant variant, int vddPin, int vppPin);

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 16; }

    uint16_t Word(uint32_t address) const { return address < mCells.size() ? mCells[address] : 0xFFFF; }
    void SetWord(uint32_t address, uint16_t v);
    uint16_t ConfigWord() const { return mConfig; }
    void SetConfigWord(uint16_t v) { mConfig = v; }
    // Program pulses a word needs before its zeros take (default 1; 0 = never).
    void SetPulsesNeeded(std::function<unsigned(uint32_t address)> needed) { mNeeded = std::move(needed); }
    bool InProgramMode() const { return mInMode; }
    unsigned Entries() const { return mEntries; }
    // Vpp rises that did not find the device ready for the mode.
    unsigned RefusedEntries() const { return mRefused; }
    // Pulses of the wrong width, output or polarity, outside the program window or at a
    // location that has no cells, and program memory pulses with the port released.
    unsigned BadPulses() const { return mBadPulses; }
    // Pulses that reached a location.
    unsigned Pulses() const { return mPulseCount; }
    // Times the programmer drove the port while the device put a word on it.
    unsigned BusFights() const { return mBusFights; }
    // RA1 edges of the address latch with the port released.
    unsigned BadLatches() const { return mBadLatches; }

private:
    // Latch: the next RA1 edge takes the address; Ready: the next one puts the word out; Output:
    // the word is out; Window: program pulses reach the location.
    enum class Phase { Latch, Ready, Output, Window };
    uint16_t ReadLocation() const;
    void Step(const SimSocket& s);
    void Pulse(const SimSocket& s);

    SimPic17Variant mVariant;
    int mVddPin, mVppPin;
    std::vector<uint16_t> mCells;
    std::vector<unsigned> mPulses;
    std::vector<unsigned> mConfigPulses;
    uint16_t mConfig = 0xFFFF;
    std::function<unsigned(uint32_t)> mNeeded;
    bool mPowered = false, mVppOn = false, mInMode = false, mRa1 = false;
    Phase mPhase = Phase::Latch;
    uint32_t mAddress = 0;
    unsigned mEntries = 0, mRefused = 0, mBadPulses = 0, mPulseCount = 0, mBusFights = 0, mBadLatches = 0;
};
