// An SX18AC / SX28AC in the Q3 socket's parallel programming mode: a mode command on the data
// lines while Vpp rises selects what the device does (4 read the FUSE word and then program
// memory, 2 read FUSEX, 1 read the third configuration word, 16 erase, 0xFFE program memory or
// FUSE, the part's FUSEX command program FUSEX); after two entry clocks each rising ClkIn moves
// it from the FUSE word to the next program word. Program pulses (data driven, of the allowed
// width) clear bits (1 -> 0) of the word at the position or of FUSEX; a pulse with Rtcc high in
// the erase mode sets program memory, FUSE and FUSEX to 0xFFF. The third word cannot be written.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "SimChip.h"

struct SimSxVariant {
    uint32_t programWords = 0x800;
    int vccPin = 25; // socket pins of the image's wiring
    int vppPin = 15;
    uint16_t fusexCommand = 0x1;
    uint16_t thirdWord = 0xFF5;
    uint64_t minPulseNs = 50'000;
    double vppMin = 11.0;
    // Hardware-file id 61 (SX18AC socket) or 62 (SX28AC socket).
    static SimSxVariant ForImage(short fileId, uint32_t programWords, uint16_t fusexCommand);
};

class SimSxChip : public SimChip {
public:
    explicit SimSxChip(SimSxVariant variant);

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 16; }

    uint16_t Word(uint32_t index) const { return mCells.at(index); }
    void SetWord(uint32_t index, uint16_t v) { mCells.at(index) = v & 0xFFF; }
    uint16_t Fuse() const { return mFuse; }
    void SetFuse(uint16_t v) { mFuse = v & 0xFFF; }
    uint16_t FuseX() const { return mFuseX; }
    void SetFuseX(uint16_t v) { mFuseX = v & 0xFFF; }
    uint16_t Third() const { return mVariant.thirdWord; }
    // Fault: a program word whose zeros never take.
    void SetStuckWord(uint32_t index) { mStuck = index; }
    // Fault: a program word the erase leaves as it is.
    void SetEraseSkips(uint32_t index) { mEraseSkips = index; }
    // Each mode entry: the command taken and the Vcc it was taken at.
    struct Entry {
        uint16_t mode;
        double vcc;
    };
    const std::vector<Entry>& Entries() const { return mEntries; }
    void ClearEntries() { mEntries.clear(); }
    // Widths of the last pulses taken: on a program word, on FUSE, on FUSEX, the erase pulse.
    uint64_t WordPulseNs() const { return mWordPulseNs; }
    uint64_t FusePulseNs() const { return mFusePulseNs; }
    uint64_t FuseXPulseNs() const { return mFuseXPulseNs; }
    uint64_t ErasePulseNs() const { return mErasePulseNs; }
    unsigned Pulses() const { return mPulses; }
    unsigned FusePulses() const { return mFusePulses; }
    unsigned Erases() const { return mErases; }
    unsigned RefusedEntries() const { return mRefused; }
    unsigned ShortPulses() const { return mShortPulses; }

private:
    static constexpr int kAtFuse = -1;
    bool Known(uint16_t command) const;
    uint16_t* Target();

    SimSxVariant mVariant;
    std::vector<uint16_t> mCells;
    uint16_t mFuse = 0xFFF;
    uint16_t mFuseX = 0xFFF;
    bool mPowered = false, mVppOn = false, mInMode = false, mClock = false;
    uint16_t mMode = 0;
    int mEntryClocks = 0;
    int mPosition = kAtFuse;
    std::optional<uint32_t> mStuck;
    std::optional<uint32_t> mEraseSkips;
    std::vector<Entry> mEntries;
    uint64_t mWordPulseNs = 0, mFusePulseNs = 0, mFuseXPulseNs = 0, mErasePulseNs = 0;
    unsigned mPulses = 0, mFusePulses = 0, mErases = 0, mRefused = 0, mShortPulses = 0;
};
