// The whole program against the simulated instrument: start-up as the
// program does it, device selection from the shipped definition file, a data
// file loaded, program, verify on the chip, read back and compare; a
// screenshot of the main window is kept in the build tree.

#include "gcActionWidget.h"
#include "gcMainWidget.h"
#include "gcMessagesWidget.h"
#include "quarnAppMain.h"

#include "gcDataViewWidget.h"
#include "gcDefDeviceTreeWidget.h"
#include "gcDeviceAccess.h"
#include "gcDeviceBufferDesc.h"
#include "gcMainProgDataExchange.h"
#include "gcfilesupport.h"

#include "LinkTransport.h"
#include "SimSocketStation.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <span>
#include <vector>

// Readable failure output for Qt string lists.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(" | ").toStdString(); }

namespace {

std::vector<uint8_t> pattern(std::size_t n, unsigned seed)
{
    std::vector<uint8_t> v(n);
    unsigned x = seed;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

// Intel hex of the bytes from address 0, 16 bytes a line.
std::string writeIntelHex(const std::string& path, const std::vector<uint8_t>& data)
{
    std::ofstream out(path, std::ios::binary);
    uint32_t upper = 0xFFFFFFFF;
    for (std::size_t at = 0; at < data.size(); at += 16) {
        auto record = [&](uint8_t type, uint16_t addr, std::span<const uint8_t> bytes) {
            uint8_t sum = static_cast<uint8_t>(bytes.size() + (addr >> 8) + (addr & 0xFF) + type);
            char head[16];
            std::snprintf(head, sizeof head, ":%02X%04X%02X", unsigned(bytes.size()), unsigned(addr), unsigned(type));
            out << head;
            for (uint8_t b : bytes) {
                char h[3];
                std::snprintf(h, sizeof h, "%02X", unsigned(b));
                out << h;
                sum = static_cast<uint8_t>(sum + b);
            }
            char tail[4];
            std::snprintf(tail, sizeof tail, "%02X", unsigned(static_cast<uint8_t>(-sum)));
            out << tail << "\n";
        };
        if ((at >> 16) != upper) {
            upper = static_cast<uint32_t>(at >> 16);
            const uint8_t ext[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
            record(4, 0, ext);
        }
        const std::size_t n = std::min<std::size_t>(16, data.size() - at);
        record(0, static_cast<uint16_t>(at & 0xFFFF), std::span<const uint8_t>(data.data() + at, n));
    }
    out << ":00000001FF\n";
    return path;
}

// The device's entry, or for a device listed per housing its first housing.
gcDefListEntry* findDevice(QTreeWidgetItem* item, const QString& name)
{
    if (auto* e = dynamic_cast<gcDefListEntry*>(item); e && item->text(0) == name) {
        if (e->isDevice() && e->getDeviceInfo())
            return e;
        for (int i = 0; i < item->childCount(); ++i)
            if (auto* housing = dynamic_cast<gcDefListEntry*>(item->child(i)); housing && housing->isDevice())
                return housing;
    }
    for (int i = 0; i < item->childCount(); ++i)
        if (gcDefListEntry* found = findDevice(item->child(i), name))
            return found;
    return nullptr;
}

gcDefListEntry* findDevice(gcDefDeviceTreeWidget* tree, const QString& name)
{
    for (int i = 0; i < tree->lstDevices->topLevelItemCount(); ++i)
        if (gcDefListEntry* found = findDevice(tree->lstDevices->topLevelItem(i), name))
            return found;
    return nullptr;
}

struct Session {
    gcMainWidget* window = nullptr;
    int mark = 0;
    QStringList lines() const
    {
        QStringList out;
        QTreeWidget* list = window->getMessages()->txtMessages;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            auto* item = static_cast<gcLogTextListItem*>(list->topLevelItem(i));
            out << QString::number(item->getLevel() & 127) + " " + item->text(1);
        }
        return out;
    }
    QStringList sinceMark() const { return lines().mid(mark); }
    void setMark() { mark = static_cast<int>(lines().size()); }
    // Runs one job: the tool button, then Start; returns when the loop ended.
    void run(QToolButton* button)
    {
        setMark();
        button->click();
        window->getActionWidget()->btHdwAccessActionStart->click();
    }
    std::string dump() const { return lines().join("\n").toStdString(); }
};

gcBufferDesc* firstBuffer(gcDataViewWidget* view)
{
    gcDeviceAccess* device = view ? view->getDevice() : nullptr;
    return device && device->getNumBuffers() > 0 ? device->getBuffer(0) : nullptr;
}

struct Part {
    const char* name;
    uint32_t bytes;
};

// Selects the part (the simulated socket takes a blank chip for it), loads the file,
// programs, checks the chip, reads back.
void programAndReadBack(Session& s, const Part& part, unsigned seed)
{
    SCOPED_TRACE(part.name);
    gcDefListEntry* entry = findDevice(s.window->getDeviceTree(), part.name);
    ASSERT_NE(entry, nullptr) << part.name << " is not in the shipped quarn32.def";
    s.setMark();
    s.window->getDeviceTree()->doListClick(entry);
    EXPECT_EQ(s.sinceMark().filter(QString("simulated socket: ") + part.name + " inserted").size(), 1) << s.dump();
    SimSocketStation* socket = DefaultSimSocket();
    ASSERT_NE(socket, nullptr) << "the program is not on the default simulated instrument";
    ASSERT_NE(socket->Chip(), nullptr);
    const SimParallelChip& chip = *socket->Chip();
    gcDataViewWidget* view = s.window->getSelectedView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->getDevice(), nullptr) << s.dump();
    gcBufferDesc* buffer = firstBuffer(view);
    ASSERT_NE(buffer, nullptr);
    ASSERT_GE(buffer->getByteSize(), part.bytes);

    const std::vector<uint8_t> data = pattern(part.bytes, seed);
    const std::string file =
        writeIntelHex(std::string(QRN_E2E_OUT) + "/" + part.name + ".hex", data);
    gcFileSupport formats;
    std::unique_ptr<gcDataFile> hex(formats.createFileSupport("Intel hex-file"));
    ASSERT_NE(hex, nullptr);
    view->globalLoadFromFile(QString::fromStdString(file), hex.get(), view->getActiveBufferOptionWidget());
    auto* bytes = static_cast<uint8_t*>(buffer->getData());
    ASSERT_EQ(std::memcmp(bytes, data.data(), data.size()), 0) << "file not loaded into the buffer";

    s.run(s.window->btHdwAccessProgram);
    EXPECT_EQ(s.sinceMark().filter(QRegularExpression("^2 ")), QStringList()) << s.dump();
    EXPECT_TRUE(s.sinceMark().contains("0 All Jobs finished.")) << s.dump();
    // Verify: the chip holds the file.
    uint32_t wrong = 0;
    for (uint32_t a = 0; a < part.bytes; ++a)
        wrong += chip.Cell(a) != data[a];
    EXPECT_EQ(wrong, 0u) << "cells differing from the file after programming";

    std::memset(bytes, 0, part.bytes);
    s.run(s.window->btHdwAccessRead);
    EXPECT_EQ(s.sinceMark().filter(QRegularExpression("^2 ")), QStringList()) << s.dump();
    EXPECT_EQ(std::memcmp(bytes, data.data(), data.size()), 0) << "read-back differs from the file";
    EXPECT_TRUE(view->isCloseAllowed()) << "the view is free again";
}

// The program as a new user meets it: the default simulated instrument, the
// shipped definition file, a chip in the socket for each selected device.
TEST(QuarnApp, ProgramsAndReadsBackAnEpromAndAFlashFromTheShippedDefinitionFile)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";

    int argc = 1;
    char name[] = "quarnapp";
    char* argv[] = {name, nullptr};
    Session s;
    testing::internal::CaptureStdout();
    const int status = runQuarnApp(argc, argv, [&](gcMainWidget& window) {
        s.window = &window;
        EXPECT_TRUE(s.lines().filter("simulated").size() > 0) << s.dump();
        programAndReadBack(s, Part{"27C256", 0x8000}, 1);
        programAndReadBack(s, Part{"28F010", 0x20000}, 2);
        const QString shot = QString(QRN_E2E_OUT) + "/quarnapp-main-window.png";
        EXPECT_TRUE(window.grab().save(shot)) << shot.toStdString();
        QTimer::singleShot(0, &window, [&window] { window.close(); });
    });
    const std::string out = testing::internal::GetCapturedStdout();
    std::cerr << out;  // failures reported while stdout was captured
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("Finish.\n"), std::string::npos);
}

TEST(QuarnApp, SurvivesSigtrapAndEndsWithStatusZero)
{
    int argc = 1;
    char name[] = "quarnapp";
    char* argv[] = {name, nullptr};
    testing::internal::CaptureStdout();
    bool closed = false;
    const int status = runQuarnApp(argc, argv, [&](gcMainWidget& window) {
        // Without a driver node the program takes the simulated instrument and says so.
        Session s{&window};
        EXPECT_GT(s.lines().filter("simulated instrument").size(), 0) << s.dump();
        const QString shot = QString(QRN_E2E_OUT) + "/quarnapp-start-up.png";
        EXPECT_TRUE(window.grab().save(shot)) << shot.toStdString();
        std::raise(SIGTRAP);
        QTimer::singleShot(0, &window, [&] { closed = window.close(); });
    });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(closed);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("Finish.\n"), std::string::npos);
}

} // namespace
