// A CY7C63001 through the whole program on the simulated instrument: clicked in the device tree
// (the socket takes a blank CY7C63 model), an image that srec_cat writes at test time loaded
// through File > Load, programmed, read back and compared; erase fails and leaves the part
// alone; a secured part refuses the program. On the simulated Q4 the same device runs its Q4
// line.

#include "SimCy7c63Chip.h"
#include "SimSocketStation.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "E2eSession.h"

namespace {

constexpr uint32_t kSize = 0x1000;

TEST(QuarnAppCy7c63, ProgramsAndReadsBackASrecCatImage)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    const std::string hex = e2e::outFile("cy7c63001.hex");
    const std::string command = std::string(QRN_SREC_CAT) +
                                " -generate 0 0x1000 -repeat-string 'CY7C63 low-speed USB' -o '" + hex +
                                "' -Intel > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    e2e::withTheProgram(
        [&](e2e::Session& s) {
            auto* chip = e2e::selectDevice<SimCy7c63Chip>(s, "CY7C63001", "a blank CY7C63 for CY7C63001");
            ASSERT_NE(chip, nullptr) << "no CY7C63 model in the socket";
            gcBufferDesc* buffer = e2e::selectedBuffer(s, kSize);
            ASSERT_NE(buffer, nullptr);

            s.setMark();
            ASSERT_TRUE(s.loadFile(QString::fromStdString(hex))) << "no file chooser to type into";
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            auto* bytes = static_cast<uint8_t*>(buffer->getData());
            ASSERT_EQ(std::memcmp(bytes, "CY7C63 low-speed USBCY7C63", 26), 0) << "the image is not in the buffer";
            const std::vector<uint8_t> image(bytes, bytes + kSize);

            s.runOk(s.window->btHdwAccessProgram, "0 Program OK");
            EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->Cells().begin()))
                << "EPROM bytes in the part differ from the file";
            EXPECT_EQ(chip->Pulses(), static_cast<int>(kSize));

            e2e::readBackAndCompare(s, bytes, image);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_EQ(chip->Refused() + chip->BadEntries() + chip->Contentions(), 0);

            // Nothing erases the EPROM: the action is not offered, and the part keeps its bytes.
            s.run(s.window->btHdwAccessErase);
            EXPECT_TRUE(s.errorsSinceMark().contains("2 Erase failed: the device does not support this action"))
                << s.dump();
            EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->Cells().begin()));

            // A secured part reads blank, so the program cannot be checked into it.
            SimSocketStation* socket = DefaultSimSocket();
            auto secured = std::make_unique<SimCy7c63Chip>(chip->Config());
            secured->SetSecured(true);
            socket->Place(std::move(secured));
            s.run(s.window->btHdwAccessProgram);
            EXPECT_TRUE(s.errorsSinceMark().contains("2 Program failed: the device did not complete the action"))
                << s.dump();
        },
        "cy7c63001.png");
}

TEST(QuarnAppCy7c63, RunsItsQ4LineOnTheSimulatedQ4)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    e2e::SimulatedQ4 q4;
    e2e::withTheProgram(
        [](e2e::Session& s) {
            auto* chip = e2e::selectDevice<SimCy7c63Chip>(s, "CY7C63001", "a blank CY7C63 for CY7C63001 (Q4 socket)");
            ASSERT_NE(chip, nullptr) << "no CY7C63 model in the socket";
            gcBufferDesc* buffer = e2e::selectedBuffer(s, kSize);
            ASSERT_NE(buffer, nullptr);
            std::vector<uint8_t> data(kSize);
            for (uint32_t a = 0; a < kSize; ++a)
                data[a] = static_cast<uint8_t>(a * 29 + (a >> 8));
            e2e::programAndReadBack(s, buffer, data, "cy7c63001-q4.hex", [chip](uint32_t a) { return chip->Cell(a); });
            EXPECT_EQ(chip->Refused() + chip->BadEntries() + chip->Contentions(), 0);
        },
        "cy7c63001-q4.png");
}

} // namespace
