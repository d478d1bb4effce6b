// The embedded flash of the Fujitsu MB90F and MB91F controllers in their parallel flash mode: an
// embedded-algorithm flash that answers only while the controller's reset and mode lines put it
// in that mode, with the ready line of its embedded operations on read-back channel 10.
// Presets: the byte-wide MB90F (unlock addresses 0xAAAA / 0x5554, sector protection under the
// raised voltages on socket pins 7 and 9) and the 16-bit MB91F361 (unlock 0x555 / 0x2AA on
// A10-A0, unlock bypass).
#pragma once

#include <cstdint>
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

    // MB90F: 8-bit, sectors starting at `sectors` (ascending, first 0 added), 1 MiB of address
    // space; Vcc on socket pin 40, ground on pin 20.
    static SimFlashOptions MB90FOptions(std::vector<uint32_t> sectors);
    static SimPackage MB90FPackage() { return SimPackage{40, 40, 0, 7}; }
    // MB91F361: 16-bit words, the reset line on L2 Q31 (A16, A17 on their lines).
    static SimFlashOptions MB91F361Options(std::vector<uint32_t> sectors);
    static SimPackage MB91FPackage() { return SimPackage{40, 40, 0, 0}; }

private:
    SimInstrument& mInstrument;
    bool mConnected = false;
};
