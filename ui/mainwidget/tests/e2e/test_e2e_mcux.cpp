// The whole program with an 8051 of the named-pin line: the P89C51 programmed under the
// comparator, clicked in the tree of the shipped definition file, fits its chip model into the
// simulated socket; a program that sdcc builds is loaded through the file dialog, programmed,
// checked in the chip, read back and compared, and erased; the log tells each
// result.

#include "E2eSdcc.h"
#include "E2eSession.h"
#include "SimLink.h"
#include "SimMcuXChip.h"
#include "SimSocketStation.h"

#include <algorithm>
#include <cstring>

TEST(QuarnAppMcuX, ProgramsReadsAndErasesAP89C51FromTheShippedDefinitionFile)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    std::vector<uint8_t> image;
    const std::string hex = e2e::buildWithSdcc("mcux", 0x1000, image);
    ASSERT_LT(std::count(image.begin(), image.end(), 0xFF), static_cast<long>(image.size()));

    e2e::withTheProgram(
        [&](e2e::Session& s) {
            auto* chip = e2e::selectDevice<SimMcuXChip>(
                s, "P89C51 (comparator)",
                "simulated socket: P89C51 (comparator) inserted (8051, comparator-programmed)");
            ASSERT_NE(chip, nullptr) << "no 8051 in the socket";
            e2e::programReadBackAndErase(s, *chip, hex, image);
            EXPECT_EQ(chip->Refused(), 0);
        },
        "quarnapp-p89c51.png");
}
