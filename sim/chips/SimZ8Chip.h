// A Z8 one-time-programmable controller in the Q3 socket, driven by named lines: PGM (L1 Q51),
// ADCLK (L1 Q60), CLK (L1 Q61) and the LVpp switch (L1 Q70), with the data register and its
// drivers on the 8-bit data port.
//
// Mode entry: LVpp rises with the supply on; at least 128 CLK pulses follow without Vpp; at the
// first CLK under Vpp, PGM high selects a mode (ADCLK high: the option word, else the array);
// once 7 or more clocks have run and PGM and ADCLK are low again, taking Vpp away enters the
// mode with the address counter at 0. LVpp falling, or losing the supply, leaves it.
// In a mode: an ADCLK pulse with at least one CLK while it is high counts the 10-bit address
// counter up. A PGM pulse with at least one CLK, the data drivers on and Vpp on the Vpp pin is
// a programming operation of the data register at the counter: once a byte has had the pulses
// it needs, the zeros take (1 -> 0 only). The option word's low byte is at address 0, the high
// byte at address 1. The device drives its data port while powered, in a mode, PGM low and the
// programmer's drivers off.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "SimChip.h"

struct SimZ8Package {
    int pins = 18; // bottom-aligned in the 40-pin socket
    int vccPin = 14;
    int gndPin = 5;
    int vppPin = 4;
    double vccMin = 4.5;
    double vppMin = 11.5;
};

class SimZ8Chip : public SimChip {
public:
    // A programming operation the device took (Vpp on, drivers on, clocked PGM pulse).
    struct ProgramOp {
        int mode;
        uint32_t address;
        uint8_t data;
        uint64_t widthNs;
        double vcc;
        double vpp;
    };
    // A mode entered (mode 16 or 17) or left (mode 0), with the time.
    struct ModeChange {
        int mode;
        uint64_t timeNs;
    };

    explicit SimZ8Chip(uint32_t bytes = 1024, SimZ8Package package = {});

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 8; }

    uint8_t Byte(uint32_t a) const { return mArray.at(a); }
    void SetByte(uint32_t a, uint8_t v) { mArray.at(a) = v; }
    const std::vector<uint8_t>& Array() const { return mArray; }
    uint16_t OptionWord() const { return static_cast<uint16_t>(mOption[0] | mOption[1] << 8); }
    void SetOptionWord(uint16_t w);

    // Fault: the array byte at a needs this many programming operations before its zeros take.
    void SetPulsesNeeded(uint32_t a, int n) { mNeeded[a] = n; }
    // Fault: the array byte at a reads `value` while the supply is below `volts` (a byte that
    // holds at the programming Vcc but not at the reading Vcc).
    void SetWeakByte(uint32_t a, uint8_t value, double volts) { mWeak[a] = {value, volts}; }
    // Fault: the option bits never program.
    void SetOptionStuck(bool on) { mOptionStuck = on; }

    int Mode() const { return mMode; }
    uint32_t Counter() const { return mCounter; }
    // Counter steps taken in a mode since construction.
    int Increments() const { return mIncrements; }
    const std::vector<ProgramOp>& ProgramOps() const { return mOps; }
    const std::vector<ModeChange>& ModeChanges() const { return mModes; }
    // PGM pulses in a mode that did not program: no Vpp, drivers off or no clock.
    int IgnoredPulses() const { return mIgnored; }
    bool Powered(const SimSocket& s) const;
    int SocketPin(int devicePin) const { return devicePin + (40 - mPackage.pins) / 2; }
    const SimZ8Package& Package() const { return mPackage; }

private:
    enum class Entry { Idle, Preamble, Select, Done };
    bool VppOn(const SimSocket& s) const;
    void Leave(uint64_t now);
    void OnClock(const SimSocket& s);
    void OnPgmFall(const SimSocket& s);

    std::vector<uint8_t> mArray;
    uint8_t mOption[2] = {0x00, 0xC0};
    bool mOptionStuck = false;
    SimZ8Package mPackage;
    std::map<uint32_t, int> mNeeded;
    std::map<uint32_t, int> mPulses;
    struct Weak {
        uint8_t value;
        double volts;
    };
    std::map<uint32_t, Weak> mWeak;

    bool mPgm = false, mAdclk = false, mClk = false, mLvpp = false;
    Entry mEntry = Entry::Idle;
    int mEntryClocks = 0;
    int mSelected = 0;
    int mMode = 0;
    uint32_t mCounter = 0;
    bool mAdclkClocked = false;
    bool mPgmClocked = false;
    uint64_t mPgmRiseNs = 0;
    int mIncrements = 0;
    int mIgnored = 0;
    std::vector<ProgramOp> mOps;
    std::vector<ModeChange> mModes;
};
