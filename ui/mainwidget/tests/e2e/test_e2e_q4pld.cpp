// A GAL on the Q4 GAL algorithms through the whole program on the simulated Q4: the GAL16LV8
// clicked in the device tree takes its QRN4DEF line and a blank GAL model in the Q4 socket; a
// fuse map in the datasheet's JEDEC numbering loaded through File > Load is programmed (with its
// verify), read back and compared, the part erased, and a part of another type refused.

#include "SimGalChip.h"
#include "SimLink.h"
#include "SimQ4PldFitter.h"
#include "SimSocketStation.h"

#include <algorithm>
#include <vector>

#include "E2eSession.h"

namespace {

// GAL16LV8 fuses: array fuse = 32 × product term + input, XOR n at 2048 + n, signature
// 2056-2119, AC1 n at 2120 + n, PTD t at 2128 + t, SYN 2192, AC0 2193; blank is 1.
std::vector<uint8_t> gal16lv8Map()
{
    std::vector<uint8_t> f(2194, 1);
    for (int term = 0; term < 64; term += 5)
        f[static_cast<size_t>(32 * term + (term * 7) % 32)] = 0;
    f[2048 + 6] = 0;
    for (int b = 0; b < 8; ++b)
        f[static_cast<size_t>(2056 + 8 + b)] = ('4' >> b) & 1;
    f[2120 + 1] = 0;
    f[2128 + 40] = 0;
    f[2192] = 0;
    return f;
}

TEST(QuarnAppQ4Pld, ProgramsReadsBackAndErasesAGal16lv8OnTheSimulatedQ4)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    e2e::SimulatedQ4 q4;
    e2e::withTheProgram(
        [](e2e::Session& s) {
            EXPECT_GT(s.lines().filter("Quarn4, programmer type 2").size(), 0) << s.dump();
            const char* name = "GAL16LV8 (Q4)";
            s.setMark();
            ASSERT_TRUE(s.clickDevice(name)) << name << " is not in the device tree";
            EXPECT_EQ(s.sinceMark().filter("a blank GAL16V8 for GAL16LV8 (Q4) in the Q4 socket").size(), 1) << s.dump();
            SimSocketStation* socket = DefaultSimSocket();
            ASSERT_NE(socket, nullptr);
            EXPECT_TRUE(socket->InQ4Socket());
            auto* chip = dynamic_cast<SimGalChip*>(socket->Chip());
            ASSERT_NE(chip, nullptr) << "no GAL model in the socket";
            gcBufferDesc* buffer = e2e::firstBuffer(s.window->getSelectedView());
            ASSERT_NE(buffer, nullptr);
            ASSERT_GE(buffer->getByteSize(), 2194u);

            const std::vector<uint8_t> map = gal16lv8Map();
            e2e::programAndReadBack(s, buffer, map, "gal16lv8-q4-fuses.hex",
                                    [chip](uint32_t a) { return chip->Fuses()[a]; });
            EXPECT_EQ(chip->Erases(), 1u);

            s.runOk(s.window->btHdwAccessErase, "0 Erase OK");
            EXPECT_TRUE(std::all_of(chip->Fuses().begin(), chip->Fuses().end(), [](uint8_t f) { return f == 1; }));

            // A part of another type in the socket: its PES is refused before a cell changes.
            SimQ4GalPes other;
            other.DeviceCode = 28;
            chip->SetPes(PackQ4GalPes(other, 8));
            s.setMark();
            s.run(s.window->btHdwAccessProgram);
            EXPECT_FALSE(s.sinceMark().contains("0 Program OK")) << s.dump();
            EXPECT_GT(s.errorsSinceMark().filter("Program failed").size(), 0) << s.dump();
            EXPECT_TRUE(std::all_of(chip->Fuses().begin(), chip->Fuses().end(), [](uint8_t f) { return f == 1; }));
        },
        "q4pld-gal16lv8.png");
}

} // namespace
