// An 8051 flash controller in parallel programming mode in the 40-pin socket. Its mode comes
// from P2.6, P3.7, P3.1 and P3.0 (latch 1 Q20, latch 1 Q60, latch 2 Q61, latch 2 Q50, as a
// four-bit code in that order); OE is latch 1 Q21, CE latch 1 Q71, PSEN latch 1 Q51, RST
// latch 1 Q61, the crystal latch 2 Q51 with Q31. It needs Vcc on pin 40, ground on pin 20,
// RST high, PSEN low and the clock running; writes and erase pulses need Vpp on pin 31.
// PROG is pulse output 1: a timer pulse, or the output held active between two polarity
// changes. A write pulse takes only with OE high and a length near the part's write pulse;
// an erase pulse needs at least 10 ms. Code bytes only go from 1 to 0 when written; the
// erase needs its zeroing passes first, and a part can be made to need extra erase pulses.
// Outputs on while the programmer drives the data lines count as a bus contention.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "SimChip.h"

// What the chip does in a mode code.
enum class SimMcuRole : uint8_t {
    None,
    ReadCode,        // outputs the code byte
    ReadStatus,      // outputs identity, security and configuration bytes by address
    WriteCode,       // a pulse ANDs the driven data into the code byte
    WriteProtection, // a pulse programs a lock bit, bit 7 or a configuration byte
    EraseSecondPass, // pulses over 0-0xFFF with 0 driven prepare the erase
    ConfigPass,      // pulses over 0-0xFFF with 0 driven prepare the configuration erase
    ErasePulse,      // erases code, lock bits and bit 7
    ClosingPulse,
    ConfigErasePulse, // erases the configuration bytes
    ConfigClosingPulse,
};

struct SimMcu8051Config {
    uint32_t codeSize = 0x2000; // power of two
    uint32_t ident = 0;         // bytes at 0x5005, 0x6006 and 0x4004
    std::array<uint8_t, 3> lockMasks{2, 4, 8};
    bool hasSecBit7 = true;
    bool hasCfgBytes = true;
    uint8_t erasedConfig = 0;        // byte at 0x2003 with bit 7 clear
    bool preconditionedErase = true; // erase only after the zeroing passes
    uint64_t writePulseNs = 8000;    // nominal write pulse; within a quarter of it takes
    std::array<SimMcuRole, 16> roles{};
};

// The families' mode codes.
SimMcu8051Config SimP89C51Rx2Config(uint32_t codeSize, uint32_t ident, uint8_t erasedConfig);
SimMcu8051Config SimP89C51BConfig(uint32_t codeSize, uint32_t ident);
// The generic line's mode strings: read 0, write 3, compare after write 5, erase 1, blank 4.
SimMcu8051Config SimGeneric8051Config(uint32_t codeSize);

class SimMcu8051Chip : public SimChip {
public:
    struct Pulse {
        uint8_t mode;
        SimMcuRole role;
        uint16_t address;
        uint16_t dataRegister;
        bool driven;    // the programmer drove the data lines
        bool longPulse; // held by polarity, not the timer
        uint64_t lengthNs;
    };

    explicit SimMcu8051Chip(const SimMcu8051Config& config);

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 8; }

    uint8_t Code(uint32_t a) const { return mCode[a & (mCfg.codeSize - 1)]; }
    void SetCode(uint32_t a, uint8_t v) { mCode[a & (mCfg.codeSize - 1)] = v; }
    const std::vector<uint8_t>& CodeBytes() const { return mCode; }
    uint8_t Lock() const { return mLock; }
    void SetLock(uint8_t v) { mLock = v; }
    bool Bit7() const { return mBit7; }
    void SetBit7(bool on) { mBit7 = on; }
    uint8_t Cfg0() const { return mCfg0; }
    uint8_t Cfg1000() const { return mCfg1000; }
    void SetCfg(uint8_t cfg0, uint8_t cfg1000)
    {
        mCfg0 = cfg0;
        mCfg1000 = cfg1000;
    }
    // Faults: erase pulses the security byte, the code and the configuration bytes need
    // (default 1 each); a code byte that needs n write pulses before it takes its data
    // (0 = never); protection writes that never take.
    void SetErasePulsesNeeded(int security, int code, int config);
    void SetWritePulsesNeeded(uint32_t a, int n) { mNeeded[a & (mCfg.codeSize - 1)] = n; }
    void SetProtectionStuck(bool on) { mProtectionStuck = on; }
    // A code byte the erase does not reach: it keeps this value.
    void SetEraseStuck(uint32_t a, uint8_t v) { mEraseStuck[a & (mCfg.codeSize - 1)] = v; }

    // Pulses that reached the chip in programming state (CE low), in order.
    const std::vector<Pulse>& Pulses() const { return mPulses; }
    void ClearPulses() { mPulses.clear(); }
    // The pulses of a role.
    std::vector<Pulse> PulsesOf(SimMcuRole role) const;
    // Times the chip's outputs came on while the programmer drove the data lines.
    int Contentions() const { return mContentions; }
    // Mode code on the port pins now.
    uint8_t ModeCode(const SimSocket& s) const;
    bool Active(const SimSocket& s) const;

private:
    bool VppOk(const SimSocket& s) const;
    bool OutputsOn(const SimSocket& s) const;
    // Whether a pulse of this role and length does anything.
    bool Takes(SimMcuRole role, uint64_t lengthNs) const;
    uint8_t StatusByte(uint16_t a) const;
    void Apply(const SimSocket& s, bool longPulse, uint64_t lengthNs);
    void WriteCode(uint32_t a, uint8_t data);
    void Erase();

    SimMcu8051Config mCfg;
    std::vector<uint8_t> mCode;
    std::vector<int> mWritePulses;
    std::map<uint32_t, int> mNeeded;
    std::map<uint32_t, uint8_t> mEraseStuck;
    uint8_t mLock = 0;
    bool mBit7 = false;
    uint8_t mCfg0 = 0;
    uint8_t mCfg1000 = 0;
    bool mProtectionStuck = false;

    // Erase state.
    std::bitset<4096> mSecondPass;
    std::bitset<4096> mConfigPass;
    int mSecurityNeeded = 1, mCodeNeeded = 1, mConfigNeeded = 1;
    int mErasePulses = 0;
    int mConfigPulses = 0;
    bool mErasing = false;
    bool mConfigErasing = false;

    // PROG held active by polarity: start time, and whether it began in programming state.
    bool mPolarityLowActive = false;
    uint64_t mHeldSince = 0;
    bool mHeldValid = false;

    std::vector<Pulse> mPulses;
    int mContentions = 0;
    bool mContending = false;
};
