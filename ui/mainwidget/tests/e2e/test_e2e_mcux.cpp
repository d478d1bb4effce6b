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
            gcMainWidget& window = *s.window;
            const char* name = "P89C51 (comparator)";
            s.setMark();
            ASSERT_TRUE(s.clickDevice(name)) << name << " is not in the device tree";
            EXPECT_EQ(s.sinceMark()
                          .filter("simulated socket: P89C51 (comparator) inserted (8051, comparator-programmed)")
                          .size(),
                      1)
                << s.dump();
            SimSocketStation* station = DefaultSimSocket();
            ASSERT_NE(station, nullptr);
            auto* chip = dynamic_cast<SimMcuXChip*>(station->Chip());
            ASSERT_NE(chip, nullptr) << "no 8051 in the socket";

            ASSERT_TRUE(s.loadFile(QString::fromStdString(hex))) << "no file chooser to type into";
            gcBufferDesc* buffer = e2e::firstBuffer(window.getSelectedView());
            ASSERT_NE(buffer, nullptr);
            auto* bytes = static_cast<uint8_t*>(buffer->getData());
            ASSERT_EQ(std::memcmp(bytes, image.data(), image.size()), 0) << "file not loaded into the buffer";

            s.run(window.btHdwAccessProgram);
            EXPECT_TRUE(s.sinceMark().contains("0 Program OK")) << s.dump();
            EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->CodeBytes().begin()))
                << "chip differs from the file";

            std::memset(bytes, 0, image.size());
            s.run(window.btHdwAccessRead);
            EXPECT_TRUE(s.sinceMark().contains("0 Read OK")) << s.dump();
            EXPECT_EQ(std::memcmp(bytes, image.data(), image.size()), 0) << "read-back differs from the file";

            s.run(window.btHdwAccessErase);
            EXPECT_TRUE(s.sinceMark().contains("0 Erase OK")) << s.dump();
            EXPECT_EQ(std::count(chip->CodeBytes().begin(), chip->CodeBytes().end(), 0xFF), 0x1000) << s.dump();
            EXPECT_EQ(chip->Refused(), 0);
        },
        "quarnapp-p89c51.png");
}
