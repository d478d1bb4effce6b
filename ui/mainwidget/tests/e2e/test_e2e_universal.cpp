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
        [](e2e::Session& s) {
            const char* name = "M29F010B (universal)";
            s.setMark();
            ASSERT_TRUE(s.clickDevice(name)) << name << " is not in the device tree";
            EXPECT_EQ(s.sinceMark().filter("embedded-algorithm flash").size(), 1) << s.dump();
            SimSocketStation* socket = DefaultSimSocket();
            ASSERT_NE(socket, nullptr);
            auto* chip = dynamic_cast<SimFlashChip*>(socket->Chip());
            ASSERT_NE(chip, nullptr) << "no flash model in the socket";
            gcDataViewWidget* view = s.window->getSelectedView();
            gcBufferDesc* buffer = e2e::firstBuffer(view);
            ASSERT_NE(buffer, nullptr);
            ASSERT_GE(buffer->getByteSize(), 0x20000u);

            std::vector<uint8_t> data(0x20000);
            for (std::size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<uint8_t>((i * 13 + 5) ^ (i >> 9));
            e2e::programAndReadBack(s, buffer, data, "M29F010B.hex", [chip](uint32_t a) { return chip->Cell(a); });

            s.run(s.window->btHdwAccessErase);
            EXPECT_TRUE(s.sinceMark().contains("0 Erase OK")) << s.dump();
            EXPECT_EQ(chip->Erases(), 1);
            EXPECT_TRUE(std::all_of(chip->Cells().begin(), chip->Cells().end(), [](uint16_t c) { return c == 0xFF; }));
        },
        "universal-m29f010b.png");
}

} // namespace
