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
            s.setMark();
            ASSERT_TRUE(s.clickDevice("DS12887")) << "DS12887 is not in the device tree";
            EXPECT_EQ(s.sinceMark().filter("simulated socket: DS12887 inserted").size(), 1) << s.dump();
            SimSocketStation* socket = DefaultSimSocket();
            ASSERT_TRUE(socket != nullptr && socket->Chip() != nullptr) << s.dump();
            auto& chip = dynamic_cast<SimTimekeeperChip&>(*socket->Chip());

            std::vector<uint8_t> data(kBytes);
            for (uint32_t a = 0; a < kBytes; ++a)
                data[a] = static_cast<uint8_t>(a * 29 + 7);
            data[11] = 0x06; // the clock runs after programming
            s.setMark();
            ASSERT_TRUE(s.loadFile(QString::fromStdString(writeIntelHex(outFile("DS12887.hex"), data))));
            auto* bytes = static_cast<uint8_t*>(firstBuffer(s.window->getSelectedView())->getData());
            ASSERT_EQ(std::memcmp(bytes, data.data(), data.size()), 0) << "file not loaded into the buffer";

            s.run(s.window->btHdwAccessProgram);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Program OK")) << s.dump();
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

            s.run(s.window->btHdwAccessErase);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Erase OK")) << s.dump();
            EXPECT_EQ(chip.Byte(11), DS12887::RegData[11]);
            EXPECT_EQ(chip.Byte(kBytes - 1), 0x00);
        },
        "quarnapp-nvram.png");
}
