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
            auto* chip = e2e::selectDevice<SimFlashChip>(s, "M29F010B (universal)", "embedded-algorithm flash");
            ASSERT_NE(chip, nullptr) << "no flash model in the socket";
            gcBufferDesc* buffer = e2e::selectedBuffer(s, 0x20000);
            ASSERT_NE(buffer, nullptr);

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
