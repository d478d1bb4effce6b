// A GAL and a PEEL on the Q4 GAL and PEEL algorithms through the whole program on the simulated
// Q4: the GAL16LV8 clicked in the device tree takes its QRN4DEF line and a blank GAL model in the
// Q4 socket; a fuse map in the datasheet's JEDEC numbering loaded through File > Load is
// programmed (with its verify), read back and compared, the part erased, and a part of another
// type refused. The PEEL22CV10 goes the same way on a PEEL model.

#include "SimGalChip.h"
#include "SimLink.h"
#include "SimPeelChip.h"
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
            auto* chip =
                e2e::selectDevice<SimGalChip>(s, "GAL16LV8 (Q4)", "a blank GAL16V8 for GAL16LV8 (Q4) in the Q4 socket");
            ASSERT_NE(chip, nullptr) << "no GAL model in the socket";
            EXPECT_TRUE(DefaultSimSocket()->InQ4Socket());
            gcBufferDesc* buffer = e2e::selectedBuffer(s, 2194);
            ASSERT_NE(buffer, nullptr);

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
            e2e::programRefused(s);
            EXPECT_TRUE(std::all_of(chip->Fuses().begin(), chip->Fuses().end(), [](uint8_t f) { return f == 1; }));
        },
        "q4pld-gal16lv8.png");
}

// PEEL22CV10 fuses: the array in 133 JEDEC lines of 44 fuses (5852), then 42 architecture fuses
// and the 64-fuse signature; blank is 1.
std::vector<uint8_t> peel22cv10Map()
{
    std::vector<uint8_t> f(5958, 1);
    for (int line = 0; line < 133; line += 7)
        f[static_cast<size_t>(44 * line + (line * 5) % 44)] = 0;
    f[5852 + 5] = 0;
    f[5892] = 0;
    for (int b = 0; b < 8; ++b)
        f[static_cast<size_t>(5894 + 16 + b)] = ('P' >> b) & 1;
    return f;
}

// The device cell of a PEEL22CV10 fuse. The device's term line t is fuse t of every JEDEC line,
// its fuses in byte groups 0-16 (8 a group, least significant bit first) at term t; the
// architecture fuses are nibbles on bits 0, 2, 4 and 6 of groups 17-26 at term 44, the last two on
// bits 2 and 4 of the security byte (group 27); the signature fills groups 17-24 at term 63.
// Device address: group × 256 + term.
uint8_t peel22cv10Cell(const SimPeelChip& chip, uint32_t fuse)
{
    auto bit = [&chip](uint32_t group, uint32_t term, uint32_t b) {
        return static_cast<uint8_t>(chip.Byte(static_cast<uint16_t>(group * 256 + term)) >> b & 1);
    };
    if (fuse < 5852)
        return bit(fuse / 44 / 8, fuse % 44, fuse / 44 % 8);
    if (fuse < 5892)
        return bit(17 + (fuse - 5852) / 4, 44, 2 * ((fuse - 5852) % 4));
    if (fuse < 5894)
        return bit(27, 44, fuse == 5892 ? 2 : 4);
    return bit(17 + (fuse - 5894) / 8, 63, (fuse - 5894) % 8);
}

TEST(QuarnAppQ4Pld, ProgramsReadsBackAndErasesAPeel22cv10OnTheSimulatedQ4)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    e2e::SimulatedQ4 q4;
    e2e::withTheProgram(
        [](e2e::Session& s) {
            auto* chip = e2e::selectDevice<SimPeelChip>(s, "PEEL22CV10 (Q4)",
                                                        "a blank PEEL22CV10 for PEEL22CV10 (Q4) in the Q4 socket");
            ASSERT_NE(chip, nullptr) << "no PEEL model in the socket";
            gcBufferDesc* buffer = e2e::selectedBuffer(s, 5958);
            ASSERT_NE(buffer, nullptr);

            const std::vector<uint8_t> map = peel22cv10Map();
            e2e::programAndReadBack(s, buffer, map, "peel22cv10-q4-fuses.hex",
                                    [chip](uint32_t a) { return peel22cv10Cell(*chip, a); });
            EXPECT_EQ(chip->Erases(), 1u);
            EXPECT_FALSE(chip->Secured()); // the loader's action flags leave the security bit alone

            s.runOk(s.window->btHdwAccessErase, "0 Erase OK");
            EXPECT_EQ(chip->Erases(), 2u);
            for (uint32_t a = 0; a < map.size(); ++a)
                ASSERT_EQ(peel22cv10Cell(*chip, a), 1) << "fuse " << a << " not erased";
        },
        "q4pld-peel22cv10.png");
}

} // namespace
