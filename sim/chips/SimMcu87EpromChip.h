// An EPROM 8051 (87C51 style) in the 40-pin socket, programmed one byte per pulse. Its mode comes
// from P2.6, P2.7, P3.3, P3.6 and P3.7 (latch 1 Q20, Q21, Q71, Q51, Q60); P2.7 low enables the
// outputs. It needs Vcc on pin 40, ground on pin 20 and the crystal (latch 2 Q51) running; a
// pulse on PROG (the pulse output) acts only with EA/Vpp (pin 31) at the programming level.
// Modes (P2.6 P2.7 P3.3 P3.6 P3.7):
//   0 1 x 1 1  program code: the pulse clears the zeros of the driven byte (1 -> 0 only)
//   0 0 x 1 1  verify code: the code byte, XNORed with the encryption key byte (a AND 63)
//   0 0 x 0 0  read signature (0x30, 0x31, 0x60, 0x61)
//   0 x 1 0 1  program encryption table: key byte a AND 63 takes the driven byte
//   1 1 x 1 1  program lock bit 1; 1 1 x 0 0 lock bit 2; 1 0 x 1 0 lock bit 3
// Any lock bit ends programming of code and key; lock bit 2 or 3 also ends the verify (the
// outputs read 0xFF). The array erases only by UV light (EraseAll), key and lock bits with it.
#pragma once

#include <array>
#include <set>

#include "SimParallelChip.h"

class SimMcu87EpromChip : public SimParallelChip {
public:
    SimMcu87EpromChip(uint32_t codeSize, std::array<uint8_t, 4> signature);

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;

    void UvErase();
    uint8_t Key(unsigned i) const { return mKey.at(i); }
    bool LockBit(int n) const { return mLocks.count(n) != 0; }
    // Pulses that changed nothing for want of Vpp, clock or a mode that takes a pulse.
    int IgnoredPulses() const { return mIgnored; }

private:
    enum class Mode { None, ProgramCode, VerifyCode, Signature, ProgramKey, Lock1, Lock2, Lock3 };
    Mode ModeOf(const SimSocket& s) const;
    bool Running(const SimSocket& s) const;

    std::array<uint8_t, 4> mSignature;
    std::array<uint8_t, 64> mKey;
    std::set<int> mLocks;
    int mIgnored = 0;
};
