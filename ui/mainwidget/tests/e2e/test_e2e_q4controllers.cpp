// A Q4 controller through the whole program on the simulated Q4 programmer: the T87C5101
// clicked in the device tree takes its QRN4DEF line and a blank T87C5101 model in the Q4
// socket; a program assembled by as31 and loaded through File > Load is programmed, read back
// and compared; a part with another signature in the socket is refused with the signature
// read in the log. The Z86E04 is programmed from a file and read back; a part with a byte that
// does not take fails its Program in the log.

#include "gcMainWidget.h"

#include "gcDataViewWidget.h"
#include "gcDeviceBufferDesc.h"

#include "SimLink.h"
#include "SimSocketStation.h"
#include "SimT87C5101Chip.h"
#include "SimZ86eChip.h"

#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "E2eSession.h"

namespace {

// An 8051 program assembled by as31 at test time, with the opcode bytes the 8051 instruction
// set gives it.
constexpr const char* kProgram = "\t.org 0\n\tljmp start\n\t.org 0x40\nstart:\tmov a,#0x3c\n\tmov p1,a\n"
                                 "\trl a\n\tsjmp start\n\t.org 0xff0\n\t.db 0xa5,0x5a\n";
struct Opcodes {
    uint32_t address;
    std::vector<uint8_t> bytes;
};
// clang-format off
const Opcodes kOpcodes[] = {
    {0x000, {0x02, 0x00, 0x40}},                         // LJMP 0040h
    {0x040, {0x74, 0x3C, 0xF5, 0x90, 0x23, 0x80, 0xF9}}, // MOV A,#3Ch; MOV P1,A; RL A; SJMP start
    {0xFF0, {0xA5, 0x5A}},
};
// clang-format on

TEST(QuarnAppQ4Controllers, ProgramsReadsBackAndChecksTheSignatureOfAT87C5101)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    e2e::SimulatedQ4 q4;
    e2e::withTheProgram(
        [](e2e::Session& s) {
            auto* chip = e2e::selectDevice<SimT87C5101Chip>(s, "T87C5101", "a blank T87C5101 for T87C5101 (Q4 socket)");
            ASSERT_NE(chip, nullptr) << "no T87C5101 model in the socket";
            gcBufferDesc* buffer = e2e::selectedBuffer(s, 0x1000);
            ASSERT_NE(buffer, nullptr);
            SimSocketStation* socket = DefaultSimSocket();

            const std::string file = e2e::as31Hex(kProgram, "t87c5101");
            ASSERT_FALSE(file.empty()) << "as31 did not assemble the program";
            ASSERT_TRUE(s.loadFile(QString::fromStdString(file))) << "no file chooser to type into";
            auto* bytes = static_cast<uint8_t*>(buffer->getData());
            for (const Opcodes& o : kOpcodes)
                ASSERT_EQ(std::memcmp(bytes + o.address, o.bytes.data(), o.bytes.size()), 0) << std::hex << o.address;
            const std::vector<uint8_t> code(bytes, bytes + 0x1000);

            s.runOk(s.window->btHdwAccessProgram, "0 Program OK");
            EXPECT_TRUE(std::equal(code.begin(), code.end(), chip->Array().begin()))
                << "EPROM bytes in the part differ from the buffer";
            EXPECT_EQ(chip->Refused(), 0);

            e2e::readBackAndCompare(s, bytes, code);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();

            SimT87C5101Options other = chip->Options(); // the line's pins
            other.signature = {0x58, 0x57, 0xBC, 0xFF};
            socket->Place(std::make_unique<SimT87C5101Chip>(other));
            s.run(s.window->btHdwAccessProgram);
            EXPECT_GT(s.sinceMark().filter("Program failed at 0x00000000: expected 0x5857BB, read 0x5857BC").size(), 0)
                << s.dump();
            auto* refused = dynamic_cast<SimT87C5101Chip*>(socket->Chip());
            ASSERT_NE(refused, nullptr);
            EXPECT_EQ(refused->Programmed(), 0) << "nothing programmed into a part with another signature";
        },
        "t87c5101-q4.png");
}

TEST(QuarnAppQ4Controllers, ProgramsAndReadsBackAZ86EAndReportsAByteThatDoesNotTake)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    e2e::SimulatedQ4 q4;
    e2e::withTheProgram(
        [](e2e::Session& s) {
            auto* chip = e2e::selectDevice<SimZ86eChip>(s, "Z86E04 (Q4)", "a blank Z86E for Z86E04 (Q4) (Q4 socket)");
            ASSERT_NE(chip, nullptr) << "no Z86E model in the socket";
            gcBufferDesc* buffer = e2e::selectedBuffer(s, 0x400);
            ASSERT_NE(buffer, nullptr);
            SimSocketStation* socket = DefaultSimSocket();

            std::vector<uint8_t> data(0x400);
            for (std::size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<uint8_t>((i * 73) ^ (i >> 3));
            e2e::programAndReadBack(s, buffer, data, "z86e04.hex", [chip](uint32_t a) { return chip->Array()[a]; });
            EXPECT_EQ(chip->Refused(), 0);
            EXPECT_EQ(chip->Contentions(), 0);

            auto stuck = std::make_unique<SimZ86eChip>(chip->Options()); // the line's pins
            stuck->SetPulsesNeeded(0x10, 1000);
            SimZ86eChip* part = stuck.get();
            socket->Place(std::move(stuck));
            s.run(s.window->btHdwAccessProgram);
            EXPECT_EQ(s.sinceMark().filter("Program OK").size(), 0) << s.dump();
            EXPECT_GT(s.sinceMark().filter("Program failed").size(), 0) << s.dump();
            EXPECT_EQ(part->ProgramOps().back().address, 0x10u) << "programming stops at the byte";
        },
        "z86e04-q4.png");
}

} // namespace
