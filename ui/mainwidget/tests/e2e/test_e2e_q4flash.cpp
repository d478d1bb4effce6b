// A flash of the Q4 universal memory algorithm through the whole program on the simulated Q4:
// the 39SF010 clicked in the device tree takes its QRN4DEF line and a blank flash model made
// from its record in the Q4 socket; a file loaded through File > Load is programmed, read back
// and compared, the part erased, and a part with another signature refused.

#include "SimFlashChip.h"
#include "SimLink.h"
#include "SimSocketStation.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "E2eSession.h"

namespace {

TEST(QuarnAppQ4Flash, ProgramsReadsBackErasesAndIdentifiesAFlashOnTheSimulatedQ4)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    e2e::SimulatedQ4 q4;
    e2e::withTheProgram(
        [](e2e::Session& s) {
            EXPECT_GT(s.lines().filter("Quarn4, programmer type 2").size(), 0) << s.dump();
            auto* chip = e2e::selectDevice<SimFlashChip>(
                s, "39SF010 (Q4)", "blank 8-bit embedded-algorithm flash, 131072 words, Q4 socket");
            ASSERT_NE(chip, nullptr) << "no flash model in the socket";
            EXPECT_TRUE(DefaultSimSocket()->InQ4Socket());
            gcBufferDesc* buffer = e2e::selectedBuffer(s, 0x20000);
            ASSERT_NE(buffer, nullptr);

            std::vector<uint8_t> data(0x20000);
            for (std::size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<uint8_t>((i * 29 + 7) ^ (i >> 10));
            e2e::programAndReadBack(s, buffer, data, "39SF010-q4.hex", [chip](uint32_t a) { return chip->Cell(a); });

            s.runOk(s.window->btHdwAccessErase, "0 Erase OK");
            EXPECT_TRUE(std::all_of(chip->Cells().begin(), chip->Cells().end(), [](uint16_t c) { return c == 0xFF; }));

            // Another part in the socket: identification refuses it before a cell is written.
            chip->SetSignature(0xBF, 0xB6);
            s.setMark();
            s.run(s.window->btHdwAccessProgram);
            EXPECT_FALSE(s.sinceMark().contains("0 Program OK")) << s.dump();
            EXPECT_EQ(s.errorsSinceMark().filter("expected 0xBFB5, read 0xBFB6").size(), 1) << s.dump();
            EXPECT_TRUE(std::all_of(chip->Cells().begin(), chip->Cells().end(), [](uint16_t c) { return c == 0xFF; }));
        },
        "q4flash-39sf010.png");
}

} // namespace
