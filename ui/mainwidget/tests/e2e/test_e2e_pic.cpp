// A serial PIC16 through the whole program on the simulated instrument: the PIC16F84A clicked
// in the device tree (the socket takes a blank PIC16 model), a program that gpasm assembles at
// test time loaded through File > Load (program words, IDs, configuration word and data EEPROM
// in one hex file), programmed, read back and compared, then erased.

#include "gcMainWidget.h"
#include "gcMessagesWidget.h"
#include "quarnAppMain.h"

#include "gcDataViewWidget.h"
#include "gcDefDeviceTreeWidget.h"
#include "gcDeviceAccess.h"
#include "gcDeviceBufferDesc.h"
#include "gcFileDialog.h"

#include "SimLink.h"
#include "SimPic16Chip.h"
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
#include <functional>
#include <iostream>
#include <vector>

#include "E2eSession.h"

namespace {

constexpr uint32_t kWords = 0x400;
constexpr uint32_t kIdByte = 0x4000;
constexpr uint32_t kConfigByte = 0x400E;
constexpr uint32_t kDataByte = 0x4200;
constexpr uint32_t kDataBytes = 64;

uint16_t wordAt(const uint8_t* b, uint32_t byte) { return static_cast<uint16_t>(b[byte] | b[byte + 1] << 8); }

TEST(QuarnAppPic, ProgramsReadsBackAndErasesAPic16F84AFromAnAssembledProgram)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    const std::string hex = e2e::outFile("PIC16F84A.hex");
    const std::string command = std::string(QRN_GPASM) + " -q -p 16f84a -D EEDATA -o '" + hex + "' '" +
                                QRN_PIC_ASM_DIR + "/serial14.asm' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    e2e::withTheProgram(
        [&](e2e::Session& s) {
            s.setMark();
            ASSERT_TRUE(s.clickDevice("PIC16F84A")) << "PIC16F84A is not in the device tree";
            EXPECT_EQ(s.sinceMark().filter("simulated socket: PIC16F84A inserted").size(), 1) << s.dump();
            SimSocketStation* socket = DefaultSimSocket();
            ASSERT_NE(socket, nullptr);
            auto* chip = dynamic_cast<SimPic16Chip*>(socket->Chip());
            ASSERT_NE(chip, nullptr) << "no PIC16 model in the socket";
            gcBufferDesc* buffer = e2e::firstBuffer(s.window->getSelectedView());
            ASSERT_NE(buffer, nullptr);
            ASSERT_GE(buffer->getByteSize(), kDataByte + 2 * kDataBytes);

            s.setMark();
            ASSERT_TRUE(s.loadFile(QString::fromStdString(hex))) << "no file chooser to type into";
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            auto* bytes = static_cast<uint8_t*>(buffer->getData());
            ASSERT_EQ(wordAt(bytes, 0), 0x3055) << "the assembled program is not in the buffer";
            ASSERT_EQ(wordAt(bytes, kConfigByte), 0x3FF1);
            const std::vector<uint8_t> image(bytes, bytes + kDataByte + 2 * kDataBytes);

            s.run(s.window->btHdwAccessProgram);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Program OK")) << s.dump();
            for (uint32_t a = 0; a < kWords; ++a)
                ASSERT_EQ(chip->Program(a), wordAt(image.data(), 2 * a) & 0x3FFF) << "word " << a;
            EXPECT_EQ(chip->ConfigSpace(7), 0x3FF1);
            EXPECT_EQ(chip->ConfigSpace(1), 2);
            EXPECT_EQ(chip->Data(4), 'i');

            std::memset(bytes, 0, image.size());
            s.run(s.window->btHdwAccessRead);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Read OK")) << s.dump();
            for (uint32_t a = 0; a < kWords; ++a)
                ASSERT_EQ(wordAt(bytes, 2 * a), wordAt(image.data(), 2 * a) & 0x3FFF) << "read-back word " << a;
            EXPECT_EQ(wordAt(bytes, kConfigByte), 0x3FF1);
            EXPECT_EQ(bytes[kIdByte + 6], 4);
            EXPECT_EQ(bytes[kDataByte + 2], 0x34);

            s.run(s.window->btHdwAccessErase);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Erase OK")) << s.dump();
            EXPECT_TRUE(s.sinceMark().filter("Erase").filter(QRegularExpression("^[12] ")).isEmpty()) << s.dump();
            EXPECT_EQ(chip->Program(0), 0x3FFF);
            EXPECT_EQ(chip->ConfigSpace(7), 0x3FFF);
            EXPECT_EQ(chip->Data(0), 0xFF);
            EXPECT_EQ(chip->BadPulses() + chip->CutCycles() + chip->Contentions(), 0u);
        },
        "pic16f84a.png");
}

} // namespace
