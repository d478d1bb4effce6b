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

// Clicks the device and takes the blank model its selection placed in the Q4 socket and the
// device's first buffer, which holds at least size bytes.
template <class Chip>
void selectDevice(e2e::Session& s, const QString& name, const char* model, uint32_t size, SimSocketStation*& socket,
                  Chip*& chip, gcBufferDesc*& buffer)
{
    s.setMark();
    ASSERT_TRUE(s.clickDevice(name)) << name.toStdString() << " is not in the device tree";
    const QString placed = QString("a blank %1 for %2 (Q4 socket)").arg(model, name);
    EXPECT_EQ(s.sinceMark().filter(placed).size(), 1) << s.dump();
    socket = DefaultSimSocket();
    ASSERT_NE(socket, nullptr);
    chip = dynamic_cast<Chip*>(socket->Chip());
    ASSERT_NE(chip, nullptr) << "no " << model << " model in the socket";
    buffer = e2e::firstBuffer(s.window->getSelectedView());
    ASSERT_NE(buffer, nullptr);
    ASSERT_GE(buffer->getByteSize(), size);
}

TEST(QuarnAppQ4Controllers, ProgramsReadsBackAndChecksTheSignatureOfAT87C5101)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    e2e::SimulatedQ4 q4;
    e2e::withTheProgram(
        [](e2e::Session& s) {
            SimSocketStation* socket = nullptr;
            SimT87C5101Chip* chip = nullptr;
            gcBufferDesc* buffer = nullptr;
            selectDevice(s, "T87C5101", "T87C5101", 0x1000, socket, chip, buffer);
            if (testing::Test::HasFatalFailure())
                return;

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

TEST(QuarnAppQ4Controllers, ProgramsAndReadsBackAZ86EAndReportsAByteThatDoesNotTake)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    e2e::SimulatedQ4 q4;
    e2e::withTheProgram(
        [](e2e::Session& s) {
            SimSocketStation* socket = nullptr;
            SimZ86eChip* chip = nullptr;
            gcBufferDesc* buffer = nullptr;
            selectDevice(s, "Z86E04 (Q4)", "Z86E", 0x400, socket, chip, buffer);
            if (testing::Test::HasFatalFailure())
                return;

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
