// A simulated 8051-type flash controller of the T89C51xx2 line in the Q3 socket (40-pin
// package, Vcc on pin 40, ground on pin 20) on the Mcu89C53x adapter. It is in programming
// mode while RST, P3.0 and P3.1 are high and its crystal runs; it then decodes the four-bit
// mode on P3.7, P3.6, P3.3 and P2.6, reads with OE (P2.7) low, and acts on the programmer's
// timed pulses: 14 us byte loads into its one-page latch, 10 ms page and extra-row
// programming, chip erase, the unlock and lock sequences, the hardware security byte (HSB)
// and, on the page-form parts, the oscillator command and the shadow HSB.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "SimChip.h"

enum class SimT89Form {
    SingleStep, // HSB written by one pulse in mode 1; extra-row bytes loaded in mode 11
    Page,       // HSB loaded in mode 1, programmed in mode 11; extra-row bytes loaded in mode 8;
                // the first program pulse after loading erases the loaded bytes
};

struct SimT89C51xx2Options {
    uint32_t codeBytes = 0x10000;
    SimT89Form form = SimT89Form::SingleStep;
    uint32_t signature = 0x58D7EC20; // bytes at 0x30, 0x31, 0x60, 0x61, first one highest
    uint8_t hsb = 0xFF;
    bool hsbStuck = false; // a faulty HSB that keeps its value through every write
};

class SimT89C51xx2Chip : public SimChip {
public:
    // Socket lines of the adapter.
    static constexpr SimLine kP3_7{1, 6, 0};
    static constexpr SimLine kP3_6{1, 5, 1};
    static constexpr SimLine kP3_3{1, 7, 1};
    static constexpr SimLine kP2_6{1, 2, 0};
    static constexpr SimLine kOe{1, 2, 1}; // P2.7
    static constexpr SimLine kRst{1, 6, 1};
    static constexpr SimLine kP3_0{2, 5, 0};
    static constexpr SimLine kP3_1{2, 6, 1};
    static constexpr SimLine kSlx1{2, 5, 1}; // crystal oscillator select
    static constexpr SimLine kEnx1{2, 3, 1}; // crystal output enable
    static constexpr int kVccPin = 40;
    static constexpr int kGndPin = 20;
    static constexpr uint32_t kRowBytes = 128;

    // A program pulse in mode 12 (code page) or 9 (extra row): the loaded addresses it took.
    struct ProgramOp {
        uint8_t mode = 0;
        bool erased = false; // the pulse erased the loaded bytes instead of programming them
        std::vector<uint32_t> addresses;
    };

    explicit SimT89C51xx2Chip(SimT89C51xx2Options options = {});

    void OnEvent(const SimEvent& e, const SimSocket& s) override;
    std::optional<uint16_t> Output(const SimSocket& s) override;
    int Width() const override { return 8; }

    uint8_t Code(uint32_t a) const { return mCode.at(a); }
    void SetCode(uint32_t a, uint8_t v) { mCode.at(a) = v; }
    uint8_t Row(uint32_t a) const { return mRow.at(a); }
    void SetRow(uint32_t a, uint8_t v) { mRow.at(a) = v; }
    uint8_t Hsb() const { return mHsb; }
    void SetHsb(uint8_t v) { mHsb = v; }
    void SetSignature(uint32_t s) { mOptions.signature = s; }
    uint8_t SignatureByte(uint32_t a) const;

    // What the chip received.
    const std::vector<ProgramOp>& ProgramOps() const { return mOps; }
    int ChipErases() const { return mChipErases; }
    int HsbWrites() const { return mHsbWrites; }
    int Unlocks() const { return mUnlocks; }
    int Locks() const { return mLocks; }
    // Pulses the chip did not act on: unpowered, program, erase and HSB pulses while locked,
    // pulses of the wrong length (loads 14 us, programs and erases 10 ms), a load outside the
    // page already latched, and a program of bytes loaded for the other memory.
    int IgnoredPulses() const { return mIgnored; }
    int PageLoadTests() const { return mPageLoadTests; }
    // The oscillator command (0x69 then 0x96 in mode 3) arrived since the chip was made.
    bool OscillatorOff() const { return mOscillatorOff; }
    std::optional<uint8_t> ShadowHsb() const { return mShadowHsb; }
    // Times the mode lines changed to `mode` while RST was high; the lines change one at a
    // time, so modes passed on the way count too (none passes through 14, the code read).
    int ModeEntries(int mode) const { return mModeEntries.at(static_cast<size_t>(mode & 15)); }
    bool Unlocked() const { return mUnlocked; }

private:
    bool Powered(const SimSocket& s) const;
    int Mode(const SimSocket& s) const;
    void PowerLost();
    void Pulse(const SimEvent& e, const SimSocket& s);
    void Load(int mode, uint32_t address, uint8_t data);
    void ProgramLoaded(uint8_t mode);
    void WriteHsb(uint8_t value);
    bool Writable(const SimEvent& e);
    bool LoadPulse(const SimEvent& e);

    SimT89C51xx2Options mOptions;
    std::vector<uint8_t> mCode;
    std::array<uint8_t, kRowBytes> mRow{};
    uint8_t mHsb;
    std::map<uint32_t, uint8_t> mLatch; // loaded bytes by address
    int mLatchMode = 0;                 // mode the latched bytes were loaded in
    bool mLatchUsed = false;            // a program pulse took the latch: the next load starts anew
    bool mLatchErased = false;
    std::optional<uint8_t> mHsbLatch;
    bool mPowered = false;
    int mMode = -1;
    std::array<int, 16> mModeEntries{};
    bool mUnlocked = false;
    std::optional<uint8_t> mUnlockFirst;
    std::optional<uint8_t> mOscFirst;
    bool mOscillatorOff = false;
    std::optional<uint8_t> mShadowHsb;
    std::vector<ProgramOp> mOps;
    int mChipErases = 0;
    int mHsbWrites = 0;
    int mUnlocks = 0;
    int mLocks = 0;
    int mIgnored = 0;
    int mPageLoadTests = 0;
};
