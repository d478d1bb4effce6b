#include "SimFujitsuFlashChip.h"

#include <utility>

SimFujitsuFlashChip::SimFujitsuFlashChip(SimInstrument& instrument, uint32_t words, int width, SimPackage package,
                                         SimFlashOptions options)
    : SimFlashChip(words, width, package, std::move(options)), mInstrument(instrument)
{
}

SimFujitsuFlashChip::~SimFujitsuFlashChip()
{
    if (mConnected)
        mInstrument.SetReadbackSource(kReadyChannel, nullptr);
}

void SimFujitsuFlashChip::OnEvent(const SimEvent& e, const SimSocket& socket)
{
    if (!mConnected) {
        // Taken at the first event: a chip that replaces another is made before the old one
        // releases the line.
        mInstrument.SetReadbackSource(kReadyChannel, [this] { return !Busy(mInstrument.Now()); });
        mConnected = true;
    }
    SimFlashChip::OnEvent(e, socket);
}

namespace {

// What both controllers' flashes share: embedded algorithms, the program pulse as the write
// strobe, their times and a DQ5 time limit of 20 s.
SimFlashOptions ControllerFlash(std::vector<uint32_t> sectors)
{
    SimFlashOptions o;
    o.style = SimFlashStyle::Embedded;
    o.pulseIsWe = true;
    o.sectors = std::move(sectors);
    o.programNs = 16'000;
    o.chipEraseNs = 50'000'000;
    o.timeLimitNs = 20'000'000'000;
    return o;
}

} // namespace

SimFlashOptions SimFujitsuFlashChip::MB90FOptions(std::vector<uint32_t> sectors)
{
    SimFlashOptions o = ControllerFlash(std::move(sectors));
    o.unlock1 = 0xAAAA;
    o.unlock2 = 0x5554;
    o.unlockMask = 0xFFFF;
    // Byte mode: A-1 is the lowest address line, so the sector status answers at byte
    // address 4 of a sector in the autoselect mode.
    o.idShift = 1;
    o.hvOePin = 9;
    // Flash mode: reset released, MD0-MD2 high, the level-shifted supply on.
    o.modeLines = {SimLine{1, 7, 1}, SimLine{2, 5, 0}, SimLine{2, 5, 1}, SimLine{2, 6, 0}, SimLine{2, 6, 1}};
    return o;
}

SimFlashOptions SimFujitsuFlashChip::MB91F361Options(std::vector<uint32_t> sectors)
{
    SimFlashOptions o = ControllerFlash(std::move(sectors));
    o.unlock1 = 0x555;
    o.unlock2 = 0x2AA;
    o.unlockMask = 0x7FF;
    o.unlockBypass = true;
    o.modeLines = {simlines::L2Q31};
    return o;
}
