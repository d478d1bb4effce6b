// An 8051 flash controller through the whole program on the simulated Q4 programmer: the
// setting QUARN_SIM_PROGRAMMER=q4 makes the program connect to a Quarn4, the P89C51RA2 clicked
// in the device tree takes its QRN4DEF line (the Q4 library's build of the family) and a blank
// controller model in the Q4 socket; a program assembled by as31 and loaded through File > Load
// is programmed, read back and compared, then the part is erased.

#include "gcMainWidget.h"
#include "gcMessagesWidget.h"
#include "quarnAppMain.h"

#include "gcDataViewWidget.h"
#include "gcDefDeviceTreeWidget.h"
#include "gcDeviceAccess.h"
#include "gcDeviceBufferDesc.h"
#include "gcFileDialog.h"

#include "SimLink.h"
#include "SimMcu8051Chip.h"
#include "SimSocketStation.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <vector>

#include "E2eSession.h"

namespace {

// A small 8051 program assembled by as31 at test time: a reset vector, a loop at 0x100 and a
// table at 0x1FF0, with the opcode bytes the 8051 instruction set gives them.
constexpr const char* kProgram = "\t.org 0\n\tljmp start\n\t.org 0x100\nstart:\tmov a,#0x55\n\tmov p1,a\n"
                                 "\tcpl a\n\tsjmp start\n\t.org 0x1ff0\n\t.db 0x12,0x34,0x56,0x78\n";
struct Opcodes {
    uint32_t address;
    std::vector<uint8_t> bytes;
};
// clang-format off
const Opcodes kOpcodes[] = {
    {0x0000, {0x02, 0x01, 0x00}},                    // LJMP 0100h
    {0x0100, {0x74, 0x55, 0xF5, 0x90, 0xF4, 0x80, 0xF9}},  // MOV A,#55h; MOV P1,A; CPL A; SJMP start
    {0x1FF0, {0x12, 0x34, 0x56, 0x78}},
};
// clang-format on

TEST(QuarnAppQ4Mcu, ProgramsReadsBackAndErasesAP89C51RA2OnTheSimulatedQ4)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    e2e::SimulatedQ4 q4;
    e2e::withTheProgram(
        [](e2e::Session& s) {
            EXPECT_GT(s.lines().filter("Quarn4, programmer type 2").size(), 0) << s.dump();
            EXPECT_TRUE(s.lines().contains("3 Erkannter Typ: Quarn4")) << s.dump();
            auto* chip =
                e2e::selectDevice<SimMcu8051Chip>(s, "P89C51RA2", "a blank P89C51RA2 for P89C51RA2 (Q4 socket)");
            ASSERT_NE(chip, nullptr) << "no 8051 model in the socket";
            EXPECT_TRUE(DefaultSimSocket()->InQ4Socket());
            gcBufferDesc* buffer = e2e::selectedBuffer(s, 0x2000);
            ASSERT_NE(buffer, nullptr);

            const std::string file = e2e::as31Hex(kProgram, "p89c51ra2");
            ASSERT_FALSE(file.empty()) << "as31 did not assemble the program";
            ASSERT_TRUE(s.loadFile(QString::fromStdString(file))) << "no file chooser to type into";
            auto* bytes = static_cast<uint8_t*>(buffer->getData());
            for (const Opcodes& o : kOpcodes)
                ASSERT_EQ(std::memcmp(bytes + o.address, o.bytes.data(), o.bytes.size()), 0) << std::hex << o.address;
            const std::vector<uint8_t> code(bytes, bytes + 0x2000);

            s.runOk(s.window->btHdwAccessProgram, "0 Program OK");
            size_t differing = 0;
            for (uint32_t a = 0; a < code.size(); ++a)
                differing += chip->Code(a) != code[a];
            EXPECT_EQ(differing, 0u) << "code bytes in the part differ from the buffer";
            EXPECT_EQ(chip->Code(0x101), 0x55);

            e2e::readBackAndCompare(s, bytes, code);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();

            s.runOk(s.window->btHdwAccessErase, "0 Erase OK");
            EXPECT_EQ(chip->Code(0), 0xFF);
            EXPECT_EQ(chip->Code(0x1FFF), 0xFF);
            EXPECT_EQ(chip->Contentions(), 0) << "outputs on while the programmer drove the data lines";
        },
        "p89c51ra2-q4.png");
}

} // namespace
