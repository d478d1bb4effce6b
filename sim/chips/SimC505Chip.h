// A C505-type one-time-programmable 8051 in its programming mode, behind its 40-pin socket
// adapter (EA/Vpp on socket pin 31, Vcc on 40). The mode is entered when PSEL falls while RESET
// is high, the clock runs and the supply is up; a falling RESET or a lost supply leaves it.
// The address comes in two bytes: the high byte is latched from the address lines when PALE
// falls, the low byte follows on the same lines. MSEL1 and MSEL0 choose what the cycles act on:
//   1 1  code: a PROG pulse clears the zeros of the driven byte (1 -> 0 only); PRD low reads it
//   0 1  signature: PRD low reads the identification bytes at 0xFC, 0xFD and 0xFE
//   1 0  lock bits: a PROG pulse programs lock bit 1 for a driven 0 in bit 0 and lock bit 2 for
//        a 0 in bit 1; PRD low reads them in bits 0 and 1 (0 = programmed)
// A PROG pulse acts only with EA/Vpp at the programming level and at least 100 us long. Lock
// bit 1 ends programming of the code, lock bit 2 its read-out (it reads 0xFF).
#pragma once

#include <array>
#include <set>

#include "SimParallelChip.h"

class SimC505Chip : public SimParallelChip {
public:
    SimC505Chip(uint32_t codeSize, std::array<uint8_t, 3> signature);

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;

    bool ProgrammingMode() const { return mMode; }
    bool LockBit(int n) const { return mLocks.count(n) != 0; }
    // PROG pulses that changed nothing: out of the mode, without Vpp, too short, or locked.
    int IgnoredPulses() const { return mIgnored; }

private:
    enum class Select { None, Signature, LockBits, Code };
    Select SelectOf(const SimSocket& s) const;
    bool Clocked(const SimSocket& s) const;
    uint32_t Address(const SimSocket& s) const;

    std::array<uint8_t, 3> mSignature;
    std::set<int> mLocks;
    bool mMode = false;
    bool mPrevPsel = false;
    bool mPrevAle = false;
    uint8_t mHighByte = 0;
    int mIgnored = 0;
};
