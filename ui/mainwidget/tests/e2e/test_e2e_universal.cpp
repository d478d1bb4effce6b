// A flash of the universal algorithm through the whole program on the simulated instrument:
// the part clicked in the device tree (the socket takes a blank flash model made from its
// configuration record), a file loaded through File > Load, programmed, read back and
// compared, then erased and blank-checked by the erase script.

#include "gcMainWidget.h"
#include "gcMessagesWidget.h"
#include "quarnAppMain.h"

#include "gcDataViewWidget.h"
#include "gcDefDeviceTreeWidget.h"
#include "gcDeviceAccess.h"
#include "gcDeviceBufferDesc.h"
#include "gcFileDialog.h"

#include "SimFlashChip.h"
#include "SimLink.h"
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

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <vector>

#include "E2eSession.h"

namespace {

TEST(QuarnAppUniversal, ProgramsReadsBackAndErasesAUniversalFlash)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    e2e::withTheProgram(
        [](e2e::Session &s) {
            const char *name = "M29F010B (universal)";
            s.setMark();
            ASSERT_TRUE(s.clickDevice(name)) << name << " is not in the device tree";
            EXPECT_EQ(s.sinceMark().filter("embedded-algorithm flash").size(), 1) << s.dump();
            SimSocketStation *socket = DefaultSimSocket();
            ASSERT_NE(socket, nullptr);
            auto *chip = dynamic_cast<SimFlashChip *>(socket->Chip());
            ASSERT_NE(chip, nullptr) << "no flash model in the socket";
            gcDataViewWidget *view = s.window->getSelectedView();
            gcBufferDesc *buffer = e2e::firstBuffer(view);
            ASSERT_NE(buffer, nullptr);
            ASSERT_GE(buffer->getByteSize(), 0x20000u);

            std::vector<uint8_t> data(0x20000);
            for (std::size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<uint8_t>((i * 13 + 5) ^ (i >> 9));
            const std::string file = e2e::writeIntelHex(e2e::outFile("M29F010B.hex"), data);
            s.setMark();
            ASSERT_TRUE(s.loadFile(QString::fromStdString(file))) << "no file chooser to type into";
            auto *bytes = static_cast<uint8_t *>(buffer->getData());
            ASSERT_EQ(std::memcmp(bytes, data.data(), data.size()), 0) << "file not loaded into the buffer";

            s.run(s.window->btHdwAccessProgram);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Program OK")) << s.dump();
            uint32_t differing = 0;
            for (uint32_t a = 0; a < data.size(); ++a)
                differing += chip->Cell(a) != data[a];
            EXPECT_EQ(differing, 0u) << "cells differing from the file after programming";

            std::memset(bytes, 0, data.size());
            s.run(s.window->btHdwAccessRead);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Read OK")) << s.dump();
            EXPECT_EQ(std::memcmp(bytes, data.data(), data.size()), 0) << "read-back differs from the file";

            s.run(s.window->btHdwAccessErase);
            EXPECT_TRUE(s.sinceMark().contains("0 Erase OK")) << s.dump();
            EXPECT_EQ(chip->Erases(), 1);
            EXPECT_TRUE(std::all_of(chip->Cells().begin(), chip->Cells().end(), [](uint16_t c) { return c == 0xFF; }));
        },
        "universal-m29f010b.png");
}

} // namespace
