// The whole program with an 8051 on direct pins: the AT89C51 clicked in the tree of the
// shipped definition file fits its chip model into the simulated socket; a program that sdcc
// builds is loaded through the file dialog, programmed, checked in the chip, read back and
// compared, and the chip is erased; the log tells each result.

#include "E2eSdcc.h"
#include "E2eSession.h"
#include "SimLink.h"
#include "SimMcu8051DirectChip.h"
#include "SimSocketStation.h"

#include <algorithm>
#include <cstring>

TEST(QuarnAppMcu8051, ProgramsReadsAndErasesAnAt89C51FromTheShippedDefinitionFile)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    std::vector<uint8_t> image;
    const std::string hex = e2e::buildWithSdcc("mcu8051", 0x1000, image);
    ASSERT_LT(std::count(image.begin(), image.end(), 0xFF), static_cast<long>(image.size()));

    e2e::withTheProgram(
        [&](e2e::Session& s) {
            auto* chip = e2e::selectDevice<SimMcu8051DirectChip>(
                s, "AT89C51", "simulated socket: AT89C51 inserted (8051, direct pins)");
            ASSERT_NE(chip, nullptr) << "no 8051 in the socket";
            e2e::programReadBackAndErase(s, *chip, hex, image);
        },
        "quarnapp-at89c51.png");
}
