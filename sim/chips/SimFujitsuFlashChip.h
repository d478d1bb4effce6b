// The embedded flash of the Fujitsu MB90F and MB91F controllers in their parallel flash mode: an
// embedded-algorithm flash that answers only while the controller's reset and mode lines put it
// in that mode, with the ready line of its embedded operations on read-back channel 10.
// Presets: the byte-wide MB90F (unlock addresses 0xAAAA / 0x5554, sector protection under the
// raised voltages on socket pins 7 and 9), the 16-bit MB91F361 (unlock 0x555 / 0x2AA on
// A10-A0, unlock bypass) and the MB91F376, whose adapter latches address bits 12-19 from the
// address register on a CLOCK rise while LOAD is low and SAO high.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "SimFlashChip.h"
#include "SimInstrument.h"

class SimFujitsuFlashChip : public SimFlashChip {
public:
    static constexpr uint8_t kReadyChannel = 10;

    SimFujitsuFlashChip(SimInstrument& instrument, uint32_t words, int width, SimPackage package,
                        SimFlashOptions options);
    ~SimFujitsuFlashChip() override;
    SimFujitsuFlashChip(const SimFujitsuFlashChip&) = delete;
    SimFujitsuFlashChip& operator=(const SimFujitsuFlashChip&) = delete;

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;

    // The adapter's upper-address latch: SAO, LOAD and CLOCK lines.
    struct UpperLatch {
        SimLine sao;
        SimLine load;
        SimLine clock;
    };
    void SetUpperLatch(UpperLatch latch) { mLatch = latch; }
    uint32_t LatchedUpper() const { return mUpper; }

    // Every controller sits in the 40-pin socket with Vcc on pin 40; pin 7 raises the
    // identification and protection mode.
    static SimPackage Package() { return SimPackage{40, 40, 0, 7}; }
    // MB90F: 8-bit, sectors starting at `sectors` (ascending, first 0 added).
    static SimFlashOptions MB90FOptions(std::vector<uint32_t> sectors);
    // MB91F109: its flash in the same byte mode behind the same reset, mode and supply lines.
    static SimFlashOptions MB91F109Options(std::vector<uint32_t> sectors) { return MB90FOptions(std::move(sectors)); }
    // MB91F361: 16-bit words, the reset line on L2 Q31 (A16, A17 on their lines).
    static SimFlashOptions MB91F361Options(std::vector<uint32_t> sectors);
    // MB91F376: reset on L1 Q51 and the mode line on L2 Q31; the latch on L1 Q70, Q60, Q61.
    static SimFlashOptions MB91F376Options(std::vector<uint32_t> sectors);
    static UpperLatch MB91F376Latch() { return {SimLine{1, 7, 0}, SimLine{1, 6, 0}, SimLine{1, 6, 1}}; }

private:
    class LatchedSocket;

    SimInstrument& mInstrument;
    SimReadbackClaim mReadyLine;
    std::optional<UpperLatch> mLatch;
    bool mPrevClock = false;
    uint32_t mUpper = 0;
};
