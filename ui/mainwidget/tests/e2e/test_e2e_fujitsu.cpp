// A flash controller through the whole program on the simulated instrument: the MB90F562 clicked
// in the device tree takes a blank MB90F flash model with its part's sectors; a file loaded
// through File > Load is programmed into the flash at 0x70000, read back over other bytes and
// compared (the erased value below the flash, where the part has no memory), then the
// part is erased; a sector protected in the part is left out of the next program and erase.
#include "gcMainWidget.h"

#include "gcDataViewWidget.h"
#include "gcDeviceBufferDesc.h"

#include "SimFujitsuFlashChip.h"
#include "SimLink.h"
#include "SimSocketStation.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "E2eSession.h"

namespace {

constexpr uint32_t kFlash = 0x70000;
constexpr uint32_t kMb90fBuffer = 0x80000;
constexpr uint32_t kBytes = 0x1000;
// The part's second sector (0x78000-0x79FFF) and where the program puts a byte into it.
constexpr size_t kModelSector = 2;
constexpr uint32_t kInSector = 0x78010;

TEST(QuarnAppFujitsu, ProgramsReadsBackAndErasesAnMB90F)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    e2e::withTheProgram(
        [](e2e::Session& s) {
            auto* chip = e2e::selectDevice<SimFujitsuFlashChip>(
                s, "MB90F562", "simulated socket: MB90F562 inserted (MB90F flash, 4 sectors)");
            ASSERT_NE(chip, nullptr) << "no MB90F flash model in the socket";
            gcBufferDesc* buffer = e2e::selectedBuffer(s, kMb90fBuffer);
            ASSERT_NE(buffer, nullptr);

            std::vector<uint8_t> file(kInSector + 1, 0xFF);
            for (uint32_t i = 0; i < kBytes; ++i)
                file[kFlash + i] = static_cast<uint8_t>(i * 7 + 3);
            file[kInSector] = 0x5A;
            const std::string hex = e2e::writeIntelHex(e2e::outFile("mb90f562.hex"), file);
            ASSERT_TRUE(s.loadFile(QString::fromStdString(hex))) << "no file chooser to type into";
            auto* bytes = static_cast<uint8_t*>(buffer->getData());
            ASSERT_EQ(std::memcmp(bytes + kFlash, file.data() + kFlash, file.size() - kFlash), 0);

            s.runOk(s.window->btHdwAccessProgram, "0 Program OK");
            for (uint32_t a = kFlash; a < file.size(); ++a)
                ASSERT_EQ(chip->Cell(a), file[a]) << std::hex << a;

            // The Read defines every byte of the buffer, which holds other bytes before it: the
            // flash as the part holds it, the erased value below it, where the part has no memory.
            const std::vector<uint8_t> other = e2e::pattern(kMb90fBuffer, 562);
            std::ranges::transform(other, bytes, [](uint8_t b) { return b == 0xFF ? uint8_t{0} : b; });
            s.runOk(s.window->btHdwAccessRead, "0 Read OK");
            EXPECT_EQ(std::memcmp(bytes + kFlash, file.data() + kFlash, file.size() - kFlash), 0)
                << "read-back differs from the file";
            for (uint32_t a = 0; a < kMb90fBuffer; ++a)
                ASSERT_EQ(bytes[a], a < kFlash ? 0xFF : chip->Cell(a)) << std::hex << a;

            s.runOk(s.window->btHdwAccessErase, "0 Erase OK");
            EXPECT_EQ(chip->Erases(), 1);
            EXPECT_EQ(chip->Cell(kFlash), 0xFF);
            EXPECT_EQ(chip->Cell(kInSector), 0xFF);

            // A protected sector: program and erase leave it out and still succeed.
            chip->SetSectorProtected(kModelSector, true);
            s.runOk(s.window->btHdwAccessProgram, "0 Program OK");
            EXPECT_EQ(chip->Cell(kFlash), file[kFlash]);
            EXPECT_EQ(chip->Cell(kInSector), 0xFF) << "the protected sector was programmed";
            s.runOk(s.window->btHdwAccessErase, "0 Erase OK");
            EXPECT_EQ(chip->Cell(kFlash), 0xFF);
        },
        "mb90f562.png");
}

} // namespace

namespace {

// Every shipped line of the family: selecting it fits its blank model, and a read of the
// blank part walks the whole layout, on the programmer generation of the line.
struct Shipped {
    const char* device;
    bool q4;
    const char* fitted;
};
// clang-format off
const Shipped kShipped[] = {
    {"MB91F361", false, "MB91F361 flash, 16-bit"},
    {"MB91F361 (EPROM line)", false, "MB91F361 flash, 16-bit"},
    {"MB91F376", false, "MB91F376 flash behind its adapter latch"},
    {"MB91F109", true, "MB91F109 flash, 8-bit"},
    {"M5M28F101", false, "28F-type flash, 128 KB"},
    {"M37753", true, "28F-type flash, 128 KB"},
};
// clang-format on

TEST(QuarnAppFujitsu, EveryShippedLineFitsItsBlankPart)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    for (const Shipped& d : kShipped) {
        SCOPED_TRACE(d.device);
        std::unique_ptr<e2e::SimulatedQ4> q4;
        if (d.q4)
            q4 = std::make_unique<e2e::SimulatedQ4>();
        e2e::withTheProgram(
            [&d](e2e::Session& s) {
                s.setMark();
                ASSERT_TRUE(s.clickDevice(d.device)) << "not in the device tree";
                EXPECT_EQ(
                    s.sinceMark().filter(QString("simulated socket: %1 inserted (%2)").arg(d.device, d.fitted)).size(),
                    1)
                    << s.dump();
                s.runOk(s.window->btHdwAccessRead, "0 Read OK");
            },
            "fujitsu-shipped.png");
    }
}

} // namespace
