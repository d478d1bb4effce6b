// The flash of an MB90F-type controller in its parallel programming mode, behind its 40-pin
// socket adapter: an embedded-algorithm flash (SimFlashChip) that answers only while the
// controller is in that mode. The mode is entered when the reset line rises with the three
// mode lines MD0-MD2 high and the supply up; a falling reset line or a lost supply leaves it.
// Outside the mode bus writes are ignored and the data lines float.
#pragma once

#include "SimFlashChip.h"

namespace simlines {
inline constexpr SimLine Md0{2, 5, 0};
inline constexpr SimLine Md1{2, 5, 1};
inline constexpr SimLine Md2{2, 6, 0};
inline constexpr SimLine Mb90Rst{1, 7, 1};
} // namespace simlines

class SimMb90fFlashChip : public SimFlashChip {
public:
    SimMb90fFlashChip(uint32_t words, int width, SimPackage package, SimFlashOptions options);

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;

    bool ProgrammingMode() const { return mMode; }
    // Bus events that came while the controller was not in its programming mode.
    int IgnoredEvents() const { return mIgnored; }

private:
    bool mMode = false;
    bool mPrevReset = false;
    int mIgnored = 0;
};
