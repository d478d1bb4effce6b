// A Q4 controller through the whole program on the simulated Q4 programmer: the T87C5101
// clicked in the device tree takes its QRN4DEF line and a blank T87C5101 model in the Q4
// socket; a program assembled by as31 and loaded through File > Load is programmed, read back
// and compared; a part with another signature in the socket is refused with the signature
// read in the log.

#include "gcMainWidget.h"

#include "gcDataViewWidget.h"
#include "gcDeviceBufferDesc.h"

#include "SimLink.h"
#include "SimSocketStation.h"
#include "SimT87C5101Chip.h"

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
            s.setMark();
            ASSERT_TRUE(s.clickDevice("T87C5101")) << "T87C5101 is not in the device tree";
            EXPECT_EQ(s.sinceMark().filter("a blank T87C5101 for T87C5101 (Q4 socket)").size(), 1) << s.dump();
            SimSocketStation* socket = DefaultSimSocket();
            ASSERT_NE(socket, nullptr);
            auto* chip = dynamic_cast<SimT87C5101Chip*>(socket->Chip());
            ASSERT_NE(chip, nullptr) << "no T87C5101 model in the socket";
            gcBufferDesc* buffer = e2e::firstBuffer(s.window->getSelectedView());
            ASSERT_NE(buffer, nullptr);
            ASSERT_GE(buffer->getByteSize(), 0x1000u);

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

            std::memset(bytes, 0, code.size());
            s.runOk(s.window->btHdwAccessRead, "0 Read OK");
            EXPECT_EQ(std::memcmp(bytes, code.data(), code.size()), 0) << "read-back differs from the file";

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

} // namespace
