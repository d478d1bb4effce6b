// A GAL and PALCEs through the whole program on the simulated instrument: the GAL16V8, the
// PALCE16V8 and the PALCE22V10 clicked in the device tree (the socket takes a blank model), a
// fuse map built from the datasheet's JEDEC numbering loaded through File > Load, programmed,
// read back and compared, then erased.

#include "gcMainWidget.h"
#include "gcMessagesWidget.h"
#include "quarnAppMain.h"

#include "gcDataViewWidget.h"
#include "gcDefDeviceTreeWidget.h"
#include "gcDeviceAccess.h"
#include "gcDeviceBufferDesc.h"
#include "gcFileDialog.h"

#include "SimGalChip.h"
#include "SimPalce22Chip.h"
#include "SimPalceChip.h"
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

// GAL16V8 fuses from the datasheet's JEDEC numbering: array fuse = 32 × product term + input,
// XOR n at 2048 + n, signature 2056-2119, AC1 n at 2120 + n, PTD t at 2128 + t, SYN 2192,
// AC0 2193; blank is 1. The buffer holds one byte beyond the fuses.
std::vector<uint8_t> gal16v8Map()
{
    std::vector<uint8_t> f(2195, 1);
    for (int term = 0; term < 64; term += 9)
        f[static_cast<size_t>(32 * term + term % 32)] = 0;
    f[2048 + 2] = 0;
    for (int b = 0; b < 8; ++b)
        f[static_cast<size_t>(2056 + b)] = ('Q' >> b) & 1;
    f[2120 + 5] = 0;
    f[2128 + 10] = 0;
    f[2192] = 0;
    f[2193] = 0;
    return f;
}

// PALCE22V10 fuses: array fuse = 44 × product term + input (terms 0-131), S0 and S1 of
// macrocell n at 5808 + 2n and 5809 + 2n; the buffer holds one byte beyond the 5828 fuses.
std::vector<uint8_t> palce22v10Map()
{
    std::vector<uint8_t> f(5829, 1);
    for (int term = 0; term < 132; term += 11)
        f[static_cast<size_t>(44 * term + term % 44)] = 0;
    f[5808 + 2 * 3] = 0;
    f[5809 + 2 * 7] = 0;
    return f;
}

// The device clicked in the tree gets its model; the fuse map file (the device's fuses and one
// byte beyond) is loaded, programmed, read back, compared and erased; cells() gives the model's
// cells after each action.
void roundTripFromTheTree(const char* device, const char* model, const std::vector<uint8_t>& map,
                          const std::function<std::vector<uint8_t>()>& cells)
{
    const size_t fuses = map.size() - 1;
    e2e::withTheProgram(
        [&](e2e::Session& s) {
            s.setMark();
            ASSERT_TRUE(s.clickDevice(device)) << device << " is not in the device tree";
            EXPECT_EQ(s.sinceMark().filter(QString("a blank ") + model).size(), 1) << s.dump();
            gcDataViewWidget* view = s.window->getSelectedView();
            gcBufferDesc* buffer = e2e::firstBuffer(view);
            ASSERT_NE(buffer, nullptr);
            ASSERT_GE(buffer->getByteSize(), map.size());

            const std::string file = e2e::writeIntelHex(e2e::outFile(std::string(device) + "-fuses.hex"), map);
            s.setMark();
            ASSERT_TRUE(s.loadFile(QString::fromStdString(file))) << "no file chooser to type into";
            auto* bytes = static_cast<uint8_t*>(buffer->getData());
            ASSERT_EQ(std::memcmp(bytes, map.data(), map.size()), 0) << "fuse map not loaded into the buffer";

            s.run(s.window->btHdwAccessProgram);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Program OK")) << s.dump();
            const std::vector<uint8_t> programmed = cells();
            EXPECT_EQ(programmed.size(), fuses) << "no model of the device in the socket";
            EXPECT_TRUE(std::equal(programmed.begin(), programmed.end(), map.begin()))
                << "cells differ from the fuse map";

            std::memset(bytes, 0, map.size());
            s.run(s.window->btHdwAccessRead);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Read OK")) << s.dump();
            EXPECT_EQ(std::memcmp(bytes, map.data(), fuses), 0) << "read-back differs from the fuse map";

            s.run(s.window->btHdwAccessErase);
            EXPECT_TRUE(s.sinceMark().contains("0 Erase OK")) << s.dump();
            const std::vector<uint8_t> erased = cells();
            EXPECT_EQ(static_cast<size_t>(std::count(erased.begin(), erased.end(), 1)), fuses);
        },
        (std::string(device) + ".png").c_str());
}

// The chip in the simulated socket as the given model type.
template <class Chip>
std::vector<uint8_t> socketCells()
{
    SimSocketStation* socket = DefaultSimSocket();
    auto* chip = socket != nullptr ? dynamic_cast<Chip*>(socket->Chip()) : nullptr;
    if (chip == nullptr)
        return {};
    return {chip->Fuses().begin(), chip->Fuses().end()};
}

TEST(QuarnAppGal, ProgramsReadsBackAndErasesAGal16v8FromAFuseMapFile)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    roundTripFromTheTree("GAL16V8", "GAL16V8", gal16v8Map(), socketCells<SimGalChip>);
}

// The PALCE16V8 takes the same datasheet numbering through its row and column registers.
TEST(QuarnAppGal, ProgramsReadsBackAndErasesAPalce16v8FromAFuseMapFile)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    roundTripFromTheTree("PALCE16V8", "PALCE16V8", gal16v8Map(), socketCells<SimPalceChip>);
}

// The PALCE22V10 reads its rows through product-term patterns and programs its macrocell rows.
TEST(QuarnAppGal, ProgramsReadsBackAndErasesAPalce22v10FromAFuseMapFile)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    roundTripFromTheTree("PALCE22V10", "PALCE22V10", palce22v10Map(), socketCells<SimPalce22Chip>);
}

} // namespace
