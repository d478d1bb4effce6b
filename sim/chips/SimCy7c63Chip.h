// A CY7C63 one-time-programmable USB controller in its programming socket. Powered (Vcc at
// read level, ground), it enters the register-access mode when LVpp rises with DP and DM low,
// RW and ADDR high, followed by at least the entry count of transfer clocks, DM rising, and
// exactly the arm count of further clocks. Then each falling transfer clock takes the driven
// byte: a register number while ADDR is high, the register's value while it is low (RW low in
// both); while the clock is high with RW high and ADDR low the device puts the selected
// register out. Register 0x40 takes the mode (2 EPROM, 4 security bit) and reads bit 5 low when
// secured; 0x84/0x85 hold the EPROM address, 0x87 its byte. A program pulse (output 1, active
// high) with the byte driven, RW low, Vcc at the programming level and Vpp on the Vpp pin clears
// the byte's zeros (1 -> 0 only) in mode 2 with register 0x87 selected, or sets the security bit
// in mode 4, when its width lies in the window and the lines hold until it ends. A secured
// device reads blank.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "SimChip.h"
#include "SimSocket.h"

struct SimCy7c63Config {
    uint32_t size = 0x800;
    int vccPin = 40, gndPin = 10, vppPin = 31;
    SimLine rw{1, 5, 1}, addr{1, 6, 0}, tclk{1, 6, 1}, lvpp{1, 7, 1}, dp{2, 4, 0}, dm{2, 4, 1};
    int pulseOutput = 1;
    double vccMin = 4.5, vccMax = 5.5;         // reading and mode entry
    double vccProgMin = 6.0, vccProgMax = 6.5; // during a program pulse
    double vppMin = 12.0, vppMax = 13.5;
    uint64_t pulseMinNs = 80'000, pulseMaxNs = 1'000'000;
    int entryClocks = 200, armClocks = 800;
};

class SimCy7c63Chip : public SimChip {
public:
    explicit SimCy7c63Chip(const SimCy7c63Config& config = {}) : mCfg(config), mCells(config.size, 0xFF) {}

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 8; }

    const SimCy7c63Config& Config() const { return mCfg; }
    uint8_t Cell(uint32_t a) const { return mCells[a % mCells.size()]; }
    void SetCell(uint32_t a, uint8_t v) { mCells[a % mCells.size()] = v; }
    const std::vector<uint8_t>& Cells() const { return mCells; }
    bool Secured() const { return mSecured; }
    void SetSecured(bool on) { mSecured = on; }

    // Faults: a byte that takes only its n-th pulse, a byte that never takes, a security bit
    // that takes only its n-th pulse (0: never).
    void SetPulsesNeeded(uint32_t a, int n) { mNeeded[a % mCells.size()] = n; }
    void SetStuck(uint32_t a) { mStuck.insert(a % mCells.size()); }
    void SetSecurityPulsesNeeded(int n) { mSecurityNeeded = n; }

    // Pulses taken (EPROM bytes and security bit), pulses refused (no program mode, wrong
    // register, lines, voltages or width, or the lines let go before the pulse ended).
    int Pulses() const { return mPulses; }
    int SecurityPulses() const { return mSecurityPulses; }
    int Refused() const { return mRefused; }
    int PulsesAt(uint32_t a) const;
    // Entries into the register mode, entries refused, bus clocks outside it, data clashes.
    int Entries() const { return mEntries; }
    int BadEntries() const { return mBadEntries; }
    int StrayClocks() const { return mStrayClocks; }
    int Contentions() const { return mContentions; }
    // Values written to a register since the start.
    int Writes(uint8_t reg) const;

private:
    enum class Phase { Off, Armed, Registers, Refused };
    struct PendingPulse {
        uint8_t mode;
        uint16_t address;
        uint8_t data;
        uint64_t endNs;
    };

    bool Powered(const SimSocket& s) const;
    bool PulseLinesHold(const SimSocket& s) const;
    std::optional<uint8_t> RegisterOut(const SimSocket& s) const;
    void OnClockFall(const SimSocket& s);
    void OnPulse(const SimSocket& s);
    // Lands or drops the pulse in flight as of now.
    void SettlePulse(const SimSocket& s);
    void Commit(const PendingPulse& p);
    void Leave();

    SimCy7c63Config mCfg;
    std::vector<uint8_t> mCells;
    bool mSecured = false;
    std::map<uint32_t, int> mNeeded;
    std::set<uint32_t> mStuck;
    int mSecurityNeeded = 1;
    std::map<uint32_t, int> mPulsesAt;
    std::map<uint8_t, int> mWrites;

    Phase mPhase = Phase::Off;
    int mClocks = 0;
    bool mLvpp = false, mDm = false, mTclk = false;
    uint8_t mReg = 0, mMode = 0, mAddrLow = 0, mAddrHigh = 0;
    std::optional<PendingPulse> mPending;
    bool mContending = false;

    int mPulses = 0, mSecurityPulses = 0, mSecurityTaken = 0, mRefused = 0;
    int mEntries = 0, mBadEntries = 0, mStrayClocks = 0, mContentions = 0;
};
