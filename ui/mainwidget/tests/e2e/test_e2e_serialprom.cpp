// Serial configuration memories through the whole program: the 37LV36 and the XC17S05 (on its
// own adapter) of the shipped definition file, each selected in the tree (the simulated socket
// takes a blank PROM), loaded through the file dialog, programmed, read back and compared, and
// a second program of an all-ones image failing on the one-time-programmable cells; the
// AT17C65 configuration EEPROM programmed, read back and erased.
#include <cstring>

#include "E2eSession.h"
#include "SimI2cEepromChip.h"
#include "SimLink.h"
#include "SimSerialPromChip.h"
#include "SimSocketStation.h"

namespace {

using namespace e2e;

struct Prom {
    const char* name;
    uint32_t bytes;
};

void ProgramReadBackAndRefuse(Session& s, const Prom& part, unsigned seed)
{
    SCOPED_TRACE(part.name);
    auto* prom = selectDevice<SimSerialPromChip>(s, part.name, QString("simulated socket: ") + part.name + " inserted");
    ASSERT_NE(prom, nullptr) << s.dump();

    const std::vector<uint8_t> data = pattern(part.bytes, seed);
    uint8_t* bytes = loadFileExpecting(s, writeIntelHex(outFile(std::string(part.name) + ".hex"), data), data);
    ASSERT_NE(bytes, nullptr);

    s.runOk(s.window->btHdwAccessProgram, "0 Program OK");
    uint32_t wrong = 0;
    for (uint32_t a = 0; a < part.bytes; ++a)
        wrong += prom->Byte(a) != data[a];
    EXPECT_EQ(wrong, 0u) << "cells differing from the file after programming";

    readBackAndCompare(s, bytes, data);

    // Cells only go from 1 to 0: an all-ones image cannot be written over the data.
    std::memset(bytes, 0xFF, part.bytes);
    s.setMark();
    s.run(s.window->btHdwAccessProgram);
    EXPECT_FALSE(s.errorsSinceMark().isEmpty()) << s.dump();
    EXPECT_FALSE(s.sinceMark().contains("0 Program OK")) << s.dump();
}

} // namespace

TEST(QuarnAppSerialProm, ProgramsAndReadsBackA37LVAndAnXC17S)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    withTheProgram(
        [](Session& s) {
            ProgramReadBackAndRefuse(s, Prom{"37LV36", 4536}, 5);
            ProgramReadBackAndRefuse(s, Prom{"XC17S05", 6748}, 8);
        },
        "quarnapp-serialprom.png");
}

TEST(QuarnAppSerialProm, ProgramsReadsBackAndErasesAnAT17C65)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    withTheProgram(
        [](Session& s) {
            constexpr uint32_t kBytes = 0x2000;
            auto* chip = selectDevice<SimI2cEepromChip>(s, "AT17C65", "simulated socket: AT17C65 inserted");
            ASSERT_NE(chip, nullptr) << s.dump();

            const std::vector<uint8_t> data = pattern(kBytes, 9);
            uint8_t* bytes = loadFileExpecting(s, writeIntelHex(outFile("AT17C65.hex"), data), data);
            ASSERT_NE(bytes, nullptr);

            s.runOk(s.window->btHdwAccessProgram, "0 Program OK");
            uint32_t wrong = 0;
            for (uint32_t a = 0; a < kBytes; ++a)
                wrong += chip->Byte(a) != data[a];
            EXPECT_EQ(wrong, 0u) << "cells differing from the file after programming";

            readBackAndCompare(s, bytes, data);

            s.runOk(s.window->btHdwAccessErase, "0 Erase OK");
            EXPECT_EQ(chip->Byte(0), 0xFF);
            EXPECT_EQ(chip->Byte(kBytes - 1), 0xFF);
        },
        "quarnapp-at17.png");
}
