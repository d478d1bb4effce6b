// An 8051 controller of the MCU_X line in parallel programming mode in the 40-pin socket: its
// mode comes from five port pins (P2.6 P2.7 P3.3 P3.6 P3.7, P2.6 the high bit) on the socket's
// latch outputs; it needs Vcc on pin 40, ground on pin 20, RST high and the crystal running;
// writes, lock bits and the chip erase need Vpp on pin 31. PROG is pulse output 1, active low.
// A byte write takes only with a pulse inside the part's window and then runs its own write
// cycle, reported low on the ready line (read-back channel 14) until it ends. Code bytes only
// go from 1 to 0 by a write; the erase sets them and the lock bits back.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "SimChip.h"
#include "SimSocket.h"

class SimInstrument;

enum class SimMcuXRole : uint8_t { None, ReadCode, ReadSignature, ReadLocks, WriteCode, Erase, Lock1, Lock2, Lock3 };

struct SimMcuXConfig {
    uint32_t codeSize = 0x8000;                          // power of two
    std::array<uint8_t, 3> signature{0xFF, 0xFF, 0xFF};  // bytes at 0x000, 0x100, 0x200
    std::array<SimLine, 5> modeLines{};                  // P2.6 P2.7 P3.3 P3.6 P3.7
    SimLine rst{}, enx1{}, slx1{};
    double vccMin = 4.5, vccMax = 5.5;
    double pulseVccMax = 6.5;  // Vcc raised for lock bits and the erase
    double vppMin = 11.5, vppMax = 12.5;
    uint64_t writeMinNs = 200, writeMaxNs = 1'000;  // PROG low for a byte write
    uint64_t lockMinNs = 200;                        // PROG low for a lock bit or the erase
    uint64_t writeCycleNs = 50'000;                  // the device's own write cycle
    uint64_t eraseCycleNs = 100'000'000;
    std::array<SimMcuXRole, 32> roles{};
};

// The AT89C51RC socket and mode table.
SimMcuXConfig SimAt89C51RcConfig(uint32_t codeSize, std::array<uint8_t, 3> signature);

class SimMcuXChip : public SimChip {
public:
    SimMcuXChip(SimInstrument& instrument, const SimMcuXConfig& config);
    ~SimMcuXChip() override;
    SimMcuXChip(const SimMcuXChip&) = delete;
    SimMcuXChip& operator=(const SimMcuXChip&) = delete;

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 8; }

    uint8_t Code(uint32_t a) const { return mCode[a & (mCfg.codeSize - 1)]; }
    void SetCode(uint32_t a, uint8_t v) { mCode[a & (mCfg.codeSize - 1)] = v; }
    const std::vector<uint8_t>& CodeBytes() const { return mCode; }
    // Lock bits 1-3 programmed, as bits 0-2.
    uint8_t Locks() const { return mLocks; }
    void SetLocks(uint8_t v) { mLocks = v; }

    // Faults: a code byte that never takes a write; a ready line that never comes back; a
    // signature of another part; erase pulses a blank array needs (default 1).
    void SetStuck(uint32_t a) { mStuck[a & (mCfg.codeSize - 1)] = true; }
    void SetReadyStuck(bool on) { mReadyStuck = on; }
    void SetSignature(std::array<uint8_t, 3> s) { mCfg.signature = s; }
    void SetErasePulsesNeeded(int n) { mErasePulsesNeeded = n; }

    int Writes() const { return mWrites; }
    int ErasePulses() const { return mErasePulses; }
    // Pulses refused: wrong Vcc, Vpp, clock, reset or width, or given while busy.
    int Refused() const { return mRefused; }
    int Contentions() const { return mContentions; }
    int LockPulses(int n) const { return mLockPulses[static_cast<size_t>(n - 1) % 3]; }

private:
    uint8_t ModeCode(const SimSocket& s) const;
    SimMcuXRole Role(const SimSocket& s) const { return mCfg.roles[ModeCode(s)]; }
    bool Powered(const SimSocket& s, double vccMax) const;
    bool OutputsOn(const SimSocket& s) const;
    bool Ready(uint64_t now) const { return !mReadyStuck && now >= mBusyUntil; }
    void Pulse(const SimSocket& s);

    SimInstrument& mInstrument;
    SimMcuXConfig mCfg;
    std::vector<uint8_t> mCode;
    std::map<uint32_t, bool> mStuck;
    uint8_t mLocks = 0;
    bool mReadyStuck = false;
    int mErasePulsesNeeded = 1;
    int mErasePulsesSinceBlank = 0;
    uint64_t mBusyUntil = 0;
    bool mConnected = false;
    int mWrites = 0, mErasePulses = 0, mRefused = 0, mContentions = 0;
    std::array<int, 3> mLockPulses{};
    bool mContending = false;
};
