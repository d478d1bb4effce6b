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

std::vector<uint8_t> Bitstream(std::size_t n, unsigned seed)
{
    std::vector<uint8_t> v(n);
    unsigned x = seed;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

void ProgramReadBackAndRefuse(Session& s, const Prom& part, unsigned seed)
{
    SCOPED_TRACE(part.name);
    s.setMark();
    ASSERT_TRUE(s.clickDevice(part.name)) << part.name << " is not in the device tree";
    EXPECT_EQ(s.sinceMark().filter(QString("simulated socket: ") + part.name + " inserted").size(), 1) << s.dump();
    SimSocketStation* socket = DefaultSimSocket();
    ASSERT_TRUE(socket != nullptr && socket->Chip() != nullptr) << s.dump();
    auto& prom = dynamic_cast<SimSerialPromChip&>(*socket->Chip());

    const std::vector<uint8_t> data = Bitstream(part.bytes, seed);
    s.setMark();
    ASSERT_TRUE(s.loadFile(QString::fromStdString(writeIntelHex(outFile(std::string(part.name) + ".hex"), data))));
    gcBufferDesc* buffer = firstBuffer(s.window->getSelectedView());
    ASSERT_NE(buffer, nullptr);
    auto* bytes = static_cast<uint8_t*>(buffer->getData());
    ASSERT_EQ(std::memcmp(bytes, data.data(), data.size()), 0) << "file not loaded into the buffer";

    s.run(s.window->btHdwAccessProgram);
    EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
    EXPECT_TRUE(s.sinceMark().contains("0 Program OK")) << s.dump();
    uint32_t wrong = 0;
    for (uint32_t a = 0; a < part.bytes; ++a)
        wrong += prom.Byte(a) != data[a];
    EXPECT_EQ(wrong, 0u) << "cells differing from the file after programming";

    std::memset(bytes, 0, part.bytes);
    s.setMark();
    s.run(s.window->btHdwAccessRead);
    EXPECT_TRUE(s.sinceMark().contains("0 Read OK")) << s.dump();
    EXPECT_EQ(std::memcmp(bytes, data.data(), data.size()), 0) << "read-back differs from the file";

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
            s.setMark();
            ASSERT_TRUE(s.clickDevice("AT17C65")) << "AT17C65 is not in the device tree";
            EXPECT_EQ(s.sinceMark().filter("simulated socket: AT17C65 inserted").size(), 1) << s.dump();
            SimSocketStation* socket = DefaultSimSocket();
            ASSERT_TRUE(socket != nullptr && socket->Chip() != nullptr) << s.dump();
            auto& chip = dynamic_cast<SimI2cEepromChip&>(*socket->Chip());

            const std::vector<uint8_t> data = Bitstream(kBytes, 9);
            s.setMark();
            ASSERT_TRUE(s.loadFile(QString::fromStdString(writeIntelHex(outFile("AT17C65.hex"), data))));
            auto* bytes = static_cast<uint8_t*>(firstBuffer(s.window->getSelectedView())->getData());
            ASSERT_EQ(std::memcmp(bytes, data.data(), data.size()), 0) << "file not loaded into the buffer";

            s.run(s.window->btHdwAccessProgram);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Program OK")) << s.dump();
            uint32_t wrong = 0;
            for (uint32_t a = 0; a < kBytes; ++a)
                wrong += chip.Byte(a) != data[a];
            EXPECT_EQ(wrong, 0u) << "cells differing from the file after programming";

            std::memset(bytes, 0, kBytes);
            s.run(s.window->btHdwAccessRead);
            EXPECT_TRUE(s.sinceMark().contains("0 Read OK")) << s.dump();
            EXPECT_EQ(std::memcmp(bytes, data.data(), data.size()), 0) << "read-back differs from the file";

            s.run(s.window->btHdwAccessErase);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Erase OK")) << s.dump();
            EXPECT_EQ(chip.Byte(0), 0xFF);
            EXPECT_EQ(chip.Byte(kBytes - 1), 0xFF);
        },
        "quarnapp-at17.png");
}
