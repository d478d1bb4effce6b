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
#include <set>
#include <vector>

#include "SimChip.h"
#include "SimSocket.h"

class SimInstrument;

enum class SimMcuXRole : uint8_t {
    None,
    ReadCode,
    ReadCodeLock3, // reads the code; a pulse programs lock bit 3
    ReadSignature, // the signature bytes, and the option byte at 0xFC
    ReadLocks,
    WriteCode,
    WriteTable,  // encryption table byte
    WriteOption, // option byte at 0xFC, from the data lines
    SetOption,   // the option bit, by the mode alone
    Erase,
    EraseConfirm, // the pulse some parts need after the erase; changes nothing
    Lock1,
    Lock2,
    Lock3,
    WriteExtra,  // a byte of the second area
    EraseCheck,  // reads 0x00 once the code memory is erased
    WriteLocks,  // the lock bit at the address (0-2); reads the lock bits back
    EraseVerify, // reads the code whatever the lock bits
};

struct SimMcuXConfig {
    uint32_t codeSize = 0x8000; // power of two
    std::array<uint8_t, 3> signature{0xFF, 0xFF, 0xFF};
    std::array<uint16_t, 3> signatureAt{0x000, 0x100, 0x200};
    std::array<SimLine, 5> modeLines{}; // the mode pins, the first the high bit of the code
    int modeLineCount = 5;
    int vccPin = 40, gndPin = 20, vppPin = 31;
    // The address comes from the device's counter: cleared while RST is low, advanced by
    // every edge of this line.
    bool countedAddress = false;
    SimLine countLine{};
    // A15 reaches the part only while this line is high (the larger parts' socket enable).
    std::optional<SimLine> a15Enable;
    bool needsRst = true;
    SimLine rst{}, enx1{}, slx1{};
    // PROG held low until the device reports ready, instead of a timer pulse.
    bool heldPulse = false;
    // Lock bits 1-3 in the lock byte from this bit on; programmed as 0 or as 1.
    int lockShift = 2;
    bool lockProgrammedZero = false;
    // A lock pulse programs its level (bits 1 to n) rather than its own bit.
    bool lockLevels = false;
    uint32_t tableSize = 0;
    bool readThroughTable = false;
    // Outputs only while chip enable and output enable are low.
    bool gated = false;
    SimLine ce{}, oe{};        // code bytes read as NOT(code XOR table byte)
    uint16_t pulsesNeeded = 1; // timer pulses a byte, table byte or lock bit needs to take
    double vccMin = 4.5, vccMax = 5.5;
    double pulseVccMax = 6.5; // Vcc raised for lock bits and the erase
    double vppMin = 11.5, vppMax = 12.5;
    uint64_t writeMinNs = 200, writeMaxNs = 1'000; // PROG low for a byte write
    uint64_t lockMinNs = 200;                      // PROG low for a lock bit or the erase
    uint64_t writeCycleNs = 50'000;                // the device's own write cycle
    uint64_t eraseCycleNs = 100'000'000;
    std::array<SimMcuXRole, 32> roles{};
    // The comparator-programmed parts: code and lock bytes read back in their write modes
    // (chip and output enable low), the lock bits at 0 and the option bit at 3 among the
    // signature bytes, the option bit on read-back channel 2, a second area of extraSize bytes,
    // an erase pulse of at least eraseMinNs (a timer pulse or PROG held low) that takes only
    // on a memory pre-programmed to 0.
    bool outputsWhileWriting = false;
    bool configInSignature = false;
    bool optionOnChannel2 = false;
    uint32_t extraSize = 0;
    uint64_t eraseMinNs = 0;
    bool preprogramBeforeErase = false;
    bool levelErase = false;
    // Parts that take command bytes instead of mode pins: the byte on the data lines at a
    // rising edge of commandLine picks the role until the next command or a power-off. Their
    // erase and lock pulses are PROG levels with confirmByte on the data lines.
    bool commandLatch = false;
    SimLine commandLine{};
    struct Command {
        uint8_t byte;
        SimMcuXRole role;
    };
    std::array<Command, 8> commands{};
    int commandCount = 0;
    uint8_t confirmByte = 0;
    bool levelLocks = false;
    // Outputs gated by output enable alone.
    bool ceGated = true;
};

// The AT89C51RC socket and mode table.
SimMcuXConfig SimAt89C51RcConfig(uint32_t codeSize, std::array<uint8_t, 3> signature);
// The AT89S51-type flash part on the AT89C51RC's mode table with its crystal on one line.
SimMcuXConfig SimAt89SxxConfig(uint32_t codeSize, std::array<uint8_t, 3> signature);
// The DS89C420 socket: four mode pins, device-timed writes, a 64-byte table, lock levels and
// the option byte; the IS89C54 on the same socket with three lock bits (and no RST).
SimMcuXConfig SimDs89C420Config(uint32_t codeSize, std::array<uint8_t, 3> signature);
SimMcuXConfig SimIs89C54Config(uint32_t codeSize, std::array<uint8_t, 3> signature);
// The P87C51RA2-type one-time-programmable part: 25 pulses of 100 us at 12.75 V a byte, an
// encryption table the code reads through, three lock bits that do not read back and the
// 6-clock bit.
SimMcuXConfig SimP87C51Ra2Config(uint32_t codeSize, std::array<uint8_t, 3> signature, uint32_t tableSize);
// The MX10FMAXD: modes on P2.6, P3.0, P3.1 and P3.7, bytes gated by CE (P3.3) and OE (P2.7),
// a two-byte signature at 0 and 1, lock bit 3 pulsed in the read mode.
SimMcuXConfig SimMx10FmaxdConfig(uint32_t codeSize, std::array<uint8_t, 2> signature);
// The P89C51-type part programmed under the comparator: modes on P2.6, P3.0, P3.1 and P3.7,
// bytes gated by CE (P3.3) and OE (P2.7), Vpp on pin 31 while powered, the identity at 5, 6
// and 4, three security bits, the option bit when withOption, a 4 KB second area, the erase
// after pre-programming.
SimMcuXConfig SimP89C5xBConfig(uint32_t codeSize, std::array<uint8_t, 3> signature, bool withOption);
// The IS89C51-type part: commands latched on P2.6, output enable on P2.7, the identity at
// 0x30, 0x31 and 0x32 (0xAA there: 12 V pulses), three lock bits that do not read back, the
// erase a 200 ms PROG level with the confirm byte.
SimMcuXConfig SimIs89C51Config(uint32_t codeSize, std::array<uint8_t, 3> signature);
// The 20-pin GMS97C1051 at the bottom of the socket: the counted address, ten pulses a byte,
// a 32-byte table, two lock bits.
SimMcuXConfig SimGms97C1051Config(uint32_t codeSize, std::array<uint8_t, 2> signature);

class SimMcuXChip : public SimChip {
public:
    SimMcuXChip(SimInstrument& instrument, const SimMcuXConfig& config);
    ~SimMcuXChip() override;
    SimMcuXChip(const SimMcuXChip&) = delete;
    SimMcuXChip& operator=(const SimMcuXChip&) = delete;

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 8; }
    // The device address the counter has reached (counted-address parts).
    uint32_t Counter() const { return mCounter; }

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
    // A ready line that toggles on every read and never settles.
    void SetReadyToggles(bool on) { mReadyToggles = on; }
    const std::vector<uint8_t>& Table() const { return mTable; }
    const std::vector<uint8_t>& Extra() const { return mExtra; }
    void SetOption(bool on) { mOption = on; }
    bool OptionProgrammed() const { return mOption; }
    // The Vcc of every code read, in tenths of a volt.
    const std::set<int>& ReadDecivolts() const { return mReadDecivolts; }
    // Held pulses let go before the device reported ready (nothing written).
    int Interrupted() const { return mInterrupted; }

    int Writes() const { return mWrites; }
    int ErasePulses() const { return mErasePulses; }
    // Pulses refused: wrong Vcc, Vpp, clock, reset or width, or given while busy.
    int Refused() const { return mRefused; }
    int Contentions() const { return mContentions; }
    int LockPulses(int n) const { return mLockPulses[static_cast<size_t>(n - 1) % 3]; }

private:
    uint8_t ModeCode(const SimSocket& s) const;
    SimMcuXRole Role(const SimSocket& s) const { return mCfg.commandLatch ? mCommandRole : mCfg.roles[ModeCode(s)]; }
    void LatchCommand(const SimSocket& s);
    bool Powered(const SimSocket& s, double vccMax) const;
    bool OutputsOn(const SimSocket& s) const;
    bool Ready(uint64_t now) const { return !mReadyStuck && now >= mBusyUntil; }
    void Pulse(const SimSocket& s);
    // Whether the pulse in the socket's present mode may start, and its effect.
    bool Accepts(const SimSocket& s, SimMcuXRole role, uint64_t width);
    void Apply(SimMcuXRole role, uint32_t address, uint8_t data);
    void Held(const SimSocket& s);
    uint8_t LockByte() const;
    bool OutputRole(SimMcuXRole r) const;
    bool Blank() const;
    bool Preprogrammed() const;
    // A pulse of width in the erase mode.
    void ErasePulse(const SimSocket& s, SimMcuXRole role, uint64_t width);
    // PROG held low by the pulse output's polarity (the erase of some parts).
    void Level(const SimSocket& s);

    SimInstrument& mInstrument;
    SimMcuXConfig mCfg;
    std::vector<uint8_t> mCode;
    std::vector<uint8_t> mTable;
    std::vector<uint8_t> mExtra;
    bool mLevelLow = false;
    bool mOptionShown = false;
    SimMcuXRole mCommandRole = SimMcuXRole::None;
    bool mCommandLevel = false;
    std::set<int> mReadDecivolts;
    uint64_t mLevelSince = 0;
    bool mOption = false;
    std::map<uint32_t, bool> mStuck;
    std::map<uint32_t, uint16_t> mCharge; // pulses taken so far, by role and address
    bool mReadyToggles = false;
    bool mToggle = false;
    // The held pulse: PROG low since, and the write it started.
    bool mProgLow = false;
    struct Pending {
        SimMcuXRole role;
        uint32_t address;
        uint8_t data;
    };
    std::optional<Pending> mPending;
    int mInterrupted = 0;
    uint8_t mLocks = 0;
    bool mReadyStuck = false;
    int mErasePulsesNeeded = 1;
    int mErasePulsesSinceBlank = 0;
    uint64_t mBusyUntil = 0;
    SimReadbackClaim mReadyLine;
    SimReadbackClaim mOptionLine; // held while the option bit shows
    int mWrites = 0, mErasePulses = 0, mRefused = 0, mContentions = 0;
    std::array<int, 3> mLockPulses{};
    bool mContending = false;
    uint32_t mCounter = 0;
    bool mCountLevel = false;
    bool mCountArmed = false;
    uint32_t Address(const SimSocket& s) const;
};
