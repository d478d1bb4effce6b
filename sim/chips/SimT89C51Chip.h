// A T89C51 flash microcontroller as it sits in the simulated Q3 socket. SimT89C51Chip is the
// parallel programming mode (SimT89C51ChipLpc.h has the low-pin-count serial mode): it decodes
// the mode word from its port pins (P3.7 L1_Q60, P3.6 L1_Q51, P3.3 L2_Q50, P3.0 L2_Q40, P2.7
// L1_Q21, P2.6 L1_Q20; P3.5 arrives as address bit 15), takes RST (L1_Q71), logic Vcc (L1_Q61),
// EA (L1_Q70) and the clock (L2_Q51) (SimT89C51Lines; the Q4 8051 line wires some elsewhere), and acts on every programming pulse: unlock (0x55, 0xAA),
// lock, erase codes and pulses, HSB load and program, page loads and page programs of FLASH,
// EEPROM, boot area and XAF area, T-codes of the oscillator and shadow-HSB steps. While P2.7 is
// low it drives the byte of the read mode (XAF, signature, HSB, FLASH, EEPROM, boot area). Page
// programs, HSB programs and erases need a pulse of at least 10 ms and keep the ready line low
// for a while; nothing is written while the device is locked.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "SimChip.h"
#include "SimSocket.h"

// Where the parallel protocol's lines sit on the programmer's latches.
struct SimT89C51Lines {
    SimLine p3_7{1, 6, 0};
    SimLine p3_6{1, 5, 1};
    SimLine p3_3{2, 5, 0};
    SimLine p3_0{2, 4, 0};
    SimLine p2_7{1, 2, 1};
    SimLine p2_6{1, 2, 0};
    SimLine rst{1, 7, 1};
    std::optional<SimLine> logicVcc = SimLine{1, 6, 1};
    SimLine lvpp{1, 7, 0};
    SimLine clock{2, 5, 1};
};

// The socket wiring of the Q4 8051 line (P3.3 on L1 Q71, P3.0 on L2 Q50, RST on L1 Q61, no
// logic Vcc switch).
inline constexpr SimT89C51Lines kSimT89C51Q4McuLines{
    .p3_3 = {1, 7, 1}, .p3_0 = {2, 5, 0}, .rst = {1, 6, 1}, .logicVcc = std::nullopt};

struct SimT89C51Options {
    uint32_t flashSize = 0x8000;
    uint32_t eepromSize = 0x800;
    uint32_t bootSize = 0x800;
    uint32_t pageSize = 128;
    // Bytes at signature addresses 0x30, 0x31, 0x60, 0x61 (bits 31-24 down to 7-0).
    uint32_t signature = 0x58D7F7FF;
    uint8_t hsb = 0xFF;
    SimT89C51Lines lines{};
    int vccPin = 40; // socket pins
    int gndPin = 20;
    uint64_t pageProgramNs = 5'000'000;
    uint64_t hsbProgramNs = 5'000'000;
    uint64_t eraseNs = 30'000'000;
};

// What both programming protocols reach: FLASH, EEPROM, boot and XAF areas, the HSB, the
// signature, a page latch (with the 128-byte XAF latch beside it), erases, the ready line and
// the lock that refuses page programs and erases.
class SimT89C51Core : public SimChip {
public:
    explicit SimT89C51Core(SimT89C51Options options);

    int Width() const override { return 8; }

    // The ready line: low while an operation runs, or for good once SetStuckBusy is on.
    bool Ready(uint64_t nowNs) const { return !mStuckBusy && nowNs >= mBusyUntil; }
    void SetStuckBusy(bool on) { mStuckBusy = on; }

    // Contents.
    std::vector<uint8_t>& Flash() { return mFlash; }
    std::vector<uint8_t>& Eeprom() { return mEeprom; }
    std::vector<uint8_t>& Boot() { return mBoot; }
    std::array<uint8_t, 128>& Xaf() { return mXaf; }
    uint8_t Hsb() const { return mHsb; }
    void SetHsb(uint8_t v) { mHsb = v; }
    bool Locked() const { return mLocked; }

    int PagePrograms() const { return mPagePrograms; }
    int FlashErases() const { return mFlashErases; }
    int EepromErases() const { return mEepromErases; }
    int HsbWrites() const { return mHsbWrites; }
    // Page programs, HSB writes and erases refused because the device was locked.
    int RefusedWhileLocked() const { return mRefused; }

protected:
    enum class Target { None, Flash, Eeprom, Boot, Xaf };

    std::vector<uint8_t>* Memory(Target t);
    // Byte of an area (0xFF beyond it), of the XAF area, or of the signature at 0x30, 0x31,
    // 0x60, 0x61.
    uint8_t ReadArea(Target t, uint32_t address);
    uint8_t SignatureByte(uint32_t address) const;
    // A byte into the page latch; with xafToo also into the XAF latch.
    void Load(uint32_t address, uint8_t data, bool xafToo);
    void ProgramPage(Target target, uint64_t now);
    void EraseArea(Target target, uint64_t now);
    void WriteHsb(uint8_t value, uint64_t now);
    void ClearLatches();

    SimT89C51Options mOpt;
    std::vector<uint8_t> mFlash, mEeprom, mBoot;
    std::array<uint8_t, 128> mXaf{};
    uint8_t mHsb;
    bool mLocked = true;
    // Page latch: bytes by offset in the page, the page address of the last load.
    std::vector<std::optional<uint8_t>> mLatch;
    std::array<std::optional<uint8_t>, 128> mXafLatch{};
    uint32_t mLatchPage = 0;
    bool mLatchUsed = false;
    uint64_t mBusyUntil = 0;
    bool mStuckBusy = false;
    int mPagePrograms = 0;
    int mFlashErases = 0;
    int mEepromErases = 0;
    int mHsbWrites = 0;
    int mRefused = 0;
};

class SimT89C51Chip : public SimT89C51Core {
public:
    // One programming pulse as the device saw it.
    struct Pulse {
        uint16_t word;    // mode word, P3.5 included
        uint16_t address; // address lines (bit 15 cleared when it carried P3.5)
        uint8_t data;     // data lines (0xFF while the programmer does not drive them)
        bool driven;
        uint32_t lengthUs; // pulse length from the timer (2-microsecond ticks)
    };

    explicit SimT89C51Chip(SimT89C51Options options = {});

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;

    uint8_t ShadowHsb() const { return mShadowHsb; }
    bool ShadowHsbWritten() const { return mShadowWritten; }
    bool OscillatorOff() const { return mOscOff; }

    // What reached the device.
    const std::vector<Pulse>& Pulses() const { return mPulses; }
    void ClearPulses() { mPulses.clear(); }
    // Pulses in a mode word the device does not know.
    int UnknownPulses() const { return mUnknown; }
    // Page-program, HSB-program and erase pulses too short to act.
    int ShortPulses() const { return mShort; }
    // Whether the device was powered and in programming mode at the last event.
    bool Active() const { return mActive; }

private:
    bool Powered(const SimSocket& s) const;
    // The mode word on the pins; with outputEnabled P2.7 (held low as output enable) counts as
    // set, as in every read mode.
    uint16_t ModeWord(const SimSocket& s, bool outputEnabled = false) const;
    uint16_t AddressLines(const SimSocket& s) const;
    void OnPulse(const SimSocket& s, uint16_t timer);
    void PowerLost();

    uint8_t mShadowHsb = 0xFF;
    bool mShadowWritten = false;
    uint8_t mHsbLatch = 0xFF;
    bool mHsbLoaded = false;
    bool mOscOff = false;
    int mUnlockStep = 0;
    int mOscStep = 0;
    Target mEraseArmed = Target::None;
    bool mActive = false;
    std::vector<Pulse> mPulses;
    int mUnknown = 0;
    int mShort = 0;
};
