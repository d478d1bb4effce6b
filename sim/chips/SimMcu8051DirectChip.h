// An 8751/87C51 EPROM or AT89C51 flash controller programmed pin by pin in the 40-pin
// socket of the 87C5x adapter. The mode comes from five port lines: P2.6 (latch 1 Q20),
// P2.7 (L1 Q21, also the output strobe: low puts the byte on port 0), P3.3 (L1 Q71),
// P3.6 (L1 Q51) and P3.7 (L1 Q60). Vcc on pin 40, ground on pin 20, EA/VPP on pin 31,
// ALE/PROG is pulse output 1; the clock comes from the crystal outputs (L2 Q31 or Q40).
// Cells only go from 1 to 0 under Vpp within the part's window and a pulse of its width;
// a flash part erases only by its erase-mode pulse of at least 10 ms under Vpp. Lock bits,
// the encryption table (reads give code XNOR key), the watchdog bit at 0xFC and the
// signature at 0x30-0x32 are modelled; outputs on while the data lines are driven count as a
// bus contention.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "SimChip.h"

// What a five-line mode code (P2.6 P2.7 P3.3 P3.6 P3.7, P2.6 the high bit) does on a pulse.
enum class SimDirectRole : uint8_t {
    None,
    WriteCode,
    WriteEncryption,
    WriteWatchdog,
    WriteFuse,
    Lock1,
    Lock2,
    Lock3,
    Erase,
};

struct SimMcu8051DirectConfig {
    uint32_t codeSize = 0x1000;                         // power of two
    std::array<uint8_t, 3> signature{0xFF, 0xFF, 0xFF}; // bytes at 0x30, 0x31, 0x32
    double vccMin = 4.5, vccMax = 6.5;
    double vppMin = 11.5, vppMax = 13.0;
    uint64_t pulseMinNs = 1'000; // code and table write pulse window
    uint64_t pulseMaxNs = 110'000;
    uint64_t eraseMinNs = 10'000'000; // erase pulse, flash parts
    uint16_t pulsesNeeded = 1;        // timed pulses a byte, table entry or lock bit needs to take
    uint32_t encTableSize = 32;       // 0: none
    bool lockReadable = true;         // lock byte in mode 00001 (bits 7, 6, 3; 0 = programmed)
    bool hasWatchdog = false;         // bit 3 of the byte at 0xFC in mode 00000
    // Lock pulses pick their bit by the data (bit 7, 6 or 5 low: lock bit 1, 2 or 3) instead of
    // by the mode; a fuse bit (data bit 0 of a WriteFuse pulse) reads as bit 0 in mode 11101.
    bool lockByData = false;
    bool hasFuse = false;
    bool needsClock = true;
    std::array<SimDirectRole, 32> roles{};
};

// The mode strings of the 87C51 EPROM line (no erase) and the AT89C51 flash line (erase
// "10000"); the At89C51RC variant erases in "10100".
SimMcu8051DirectConfig SimDirect8751Config(uint32_t codeSize, std::array<uint8_t, 3> signature);
SimMcu8051DirectConfig SimDirectAt89C51Config(uint32_t codeSize, std::array<uint8_t, 3> signature);
// The AT89S8252 line: lock bits by data in mode 10110, a fuse bit written in mode 01101.
SimMcu8051DirectConfig SimDirectAt89S8252Config(uint32_t codeSize, std::array<uint8_t, 3> signature);

class SimMcu8051DirectChip : public SimChip {
public:
    struct Pulse {
        uint8_t mode;
        SimDirectRole role;
        uint16_t address;
        uint8_t data;
        uint64_t lengthNs;
        bool took;
    };

    explicit SimMcu8051DirectChip(const SimMcu8051DirectConfig& config);

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 8; }

    uint8_t Code(uint32_t a) const { return mCode[a & (mCfg.codeSize - 1)]; }
    void SetCode(uint32_t a, uint8_t v) { mCode[a & (mCfg.codeSize - 1)] = v; }
    const std::vector<uint8_t>& CodeBytes() const { return mCode; }
    const std::vector<uint8_t>& EncryptionTable() const { return mKey; }
    // Lock bits 1-3 programmed, as bits 0-2.
    uint8_t Locks() const { return mLocks; }
    bool Watchdog() const { return mWatchdog; }
    bool Fuse() const { return mFuse; }
    // Faults: a code byte that never takes a write; lock bits (bits 0-2 for lock bits 1-3) that
    // never program; a signature of another part.
    void SetStuck(uint32_t a) { mStuck[a & (mCfg.codeSize - 1)] = true; }
    void SetLocksStuck(uint8_t locks) { mLocksStuck = locks; }
    void SetSignature(std::array<uint8_t, 3> s) { mCfg.signature = s; }

    const std::vector<Pulse>& Pulses() const { return mPulses; }
    std::vector<Pulse> PulsesOf(SimDirectRole role) const;
    // Pulses refused for a wrong Vpp, Vcc, clock or width.
    int Refused() const { return mRefused; }
    int Contentions() const { return mContentions; }
    uint8_t ModeCode(const SimSocket& s) const;

private:
    bool Powered(const SimSocket& s) const;
    bool OutputsOn(const SimSocket& s) const;
    void Apply(const SimSocket& s, uint64_t lengthNs, bool held);
    uint8_t Byte(const SimSocket& s) const;

    SimMcu8051DirectConfig mCfg;
    std::vector<uint8_t> mCode;
    std::vector<uint8_t> mKey;
    std::map<uint32_t, bool> mStuck;
    std::map<uint32_t, uint16_t> mCharge; // pulses taken so far, by role and address
    uint8_t mLocks = 0;
    uint8_t mLocksStuck = 0;
    bool mWatchdog = false;
    bool mFuse = true;
    bool mHeldLowActive = true;
    uint64_t mHeldSince = 0;
    std::vector<Pulse> mPulses;
    int mRefused = 0;
    int mContentions = 0;
    bool mContending = false;
};
