// A timekeeper NV-RAM through the whole program: the DS12887 of the shipped definition file
// selected in the tree (the simulated socket takes a timekeeper), loaded through the file
// dialog, programmed (its clock frozen for the write and the verify), read back, compared and
// erased to the clock's register image.
#include <cstring>

#include "DSGeneric.h"
#include "E2eSession.h"
#include "SimLink.h"
#include "SimSocketStation.h"
#include "SimTimekeeperChip.h"

using namespace e2e;

TEST(QuarnAppNvram, ProgramsReadsBackAndErasesADS12887)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    withTheProgram(
        [](Session& s) {
            constexpr uint32_t kBytes = 128;
            auto* timekeeper = selectDevice<SimTimekeeperChip>(s, "DS12887", "simulated socket: DS12887 inserted");
            ASSERT_NE(timekeeper, nullptr) << s.dump();
            SimTimekeeperChip& chip = *timekeeper;

            std::vector<uint8_t> data(kBytes);
            for (uint32_t a = 0; a < kBytes; ++a)
                data[a] = static_cast<uint8_t>(a * 29 + 7);
            data[11] = 0x06; // the clock runs after programming
            uint8_t* bytes = loadFileExpecting(s, writeIntelHex(outFile("DS12887.hex"), data), data);
            ASSERT_NE(bytes, nullptr);

            s.runOk(s.window->btHdwAccessProgram, "0 Program OK");
            uint32_t wrong = 0;
            for (uint32_t a = 0; a < kBytes; ++a)
                wrong += a != 12 && a != 13 && chip.Byte(a) != data[a];
            EXPECT_EQ(wrong, 0u) << "bytes differing from the file after programming";

            std::memset(bytes, 0, kBytes);
            s.run(s.window->btHdwAccessRead);
            EXPECT_TRUE(s.sinceMark().contains("0 Read OK")) << s.dump();
            EXPECT_EQ(std::memcmp(bytes + 14, data.data() + 14, kBytes - 14), 0)
                << "read-back RAM differs from the file";
            EXPECT_EQ(bytes[11], 0x06);

            s.runOk(s.window->btHdwAccessErase, "0 Erase OK");
            EXPECT_EQ(chip.Byte(11), DS12887::RegData[11]);
            EXPECT_EQ(chip.Byte(kBytes - 1), 0x00);
        },
        "quarnapp-nvram.png");
}
