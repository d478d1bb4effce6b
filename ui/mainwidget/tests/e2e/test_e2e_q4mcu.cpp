// An 8051 flash controller through the whole program on the simulated Q4 programmer: the
// setting QUARN_SIM_PROGRAMMER=q4 makes the program connect to a Quarn4, the P89C51RA2 clicked
// in the device tree takes its QRN4DEF line (the Q4 library's build of the family) and a blank
// controller model in the Q4 socket; a program loaded through File > Load is programmed, read
// back and compared, then the part is erased.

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

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <vector>

#include "E2eSession.h"

namespace {

// The setting for the duration of one program run.
class SimulatedQ4 {
public:
    SimulatedQ4() { setenv(kSimProgrammerSetting, "q4", 1); }
    ~SimulatedQ4()
    {
        unsetenv(kSimProgrammerSetting);
        SetDefaultSimProgrammerType(0);
    }
};

// 8 KB of code: a reset vector jumping over a table, then bytes of a pattern.
std::vector<uint8_t> code8k()
{
    std::vector<uint8_t> c(0x2000);
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = static_cast<uint8_t>((i * 29 + 7) ^ (i >> 8));
    c[0] = 0x02;  // LJMP 0x0100
    c[1] = 0x01;
    c[2] = 0x00;
    return c;
}

TEST(QuarnAppQ4Mcu, ProgramsReadsBackAndErasesAP89C51RA2OnTheSimulatedQ4)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    SimulatedQ4 q4;
    e2e::withTheProgram(
        [](e2e::Session &s) {
            EXPECT_GT(s.lines().filter("Quarn4, programmer type 2").size(), 0) << s.dump();
            EXPECT_TRUE(s.lines().contains("3 Erkannter Typ: Quarn4")) << s.dump();
            s.setMark();
            ASSERT_TRUE(s.clickDevice("P89C51RA2")) << "P89C51RA2 is not in the device tree";
            EXPECT_EQ(s.sinceMark().filter("a blank P89C51RA2 for P89C51RA2 (Q4 socket)").size(), 1) << s.dump();
            SimSocketStation *socket = DefaultSimSocket();
            ASSERT_NE(socket, nullptr);
            EXPECT_TRUE(socket->InQ4Socket());
            auto *chip = dynamic_cast<SimMcu8051Chip *>(socket->Chip());
            ASSERT_NE(chip, nullptr) << "no 8051 model in the socket";
            gcBufferDesc *buffer = e2e::firstBuffer(s.window->getSelectedView());
            ASSERT_NE(buffer, nullptr);
            ASSERT_GE(buffer->getByteSize(), 0x2000u);

            const std::vector<uint8_t> code = code8k();
            const std::string file = e2e::writeIntelHex(e2e::outFile("P89C51RA2-code.hex"), code);
            ASSERT_TRUE(s.loadFile(QString::fromStdString(file))) << "no file chooser to type into";
            auto *bytes = static_cast<uint8_t *>(buffer->getData());
            ASSERT_EQ(std::memcmp(bytes, code.data(), code.size()), 0) << "program not loaded into the buffer";

            s.run(s.window->btHdwAccessProgram);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Program OK")) << s.dump();
            size_t differing = 0;
            for (uint32_t a = 0; a < code.size(); ++a)
                differing += chip->Code(a) != code[a];
            EXPECT_EQ(differing, 0u) << "code bytes in the part differ from the file";

            std::memset(bytes, 0, code.size());
            s.run(s.window->btHdwAccessRead);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Read OK")) << s.dump();
            EXPECT_EQ(std::memcmp(bytes, code.data(), code.size()), 0) << "read-back differs from the file";

            s.run(s.window->btHdwAccessErase);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Erase OK")) << s.dump();
            EXPECT_EQ(chip->Code(0), 0xFF);
            EXPECT_EQ(chip->Code(0x1FFF), 0xFF);
            EXPECT_EQ(chip->Contentions(), 0) << "outputs on while the programmer drove the data lines";
        },
        "p89c51ra2-q4.png");
}

} // namespace
