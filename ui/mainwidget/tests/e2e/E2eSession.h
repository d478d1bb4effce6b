// What the family end-to-end tests share with the main one: the program driven as a user
// drives it (tree clicks, File > Load through the dialog, action and Start buttons, the log).
#pragma once

#include "gcActionWidget.h"
#include "gcMainWidget.h"
#include "gcMessagesWidget.h"
#include "quarnAppMain.h"

#include "gcDataViewWidget.h"
#include "gcDefDeviceTreeWidget.h"
#include "gcDeviceAccess.h"
#include "gcDeviceBufferDesc.h"
#include "gcFileDialog.h"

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
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "SimLink.h"
#include "SimSocketStation.h"
#include "gcdfhexintel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <span>
#include <string>
#include <vector>

namespace e2e {

// The simulated programmer is a Q4 for the duration of one program run.
class SimulatedQ4 {
public:
    SimulatedQ4() { setenv(kSimProgrammerSetting, "q4", 1); }
    ~SimulatedQ4()
    {
        unsetenv(kSimProgrammerSetting);
        SetDefaultSimProgrammerType(0);
    }
    SimulatedQ4(const SimulatedQ4&) = delete;
    SimulatedQ4& operator=(const SimulatedQ4&) = delete;
};

// Intel hex of the bytes from address 0, 16 bytes a line.
inline std::string writeIntelHex(const std::string& path, const std::vector<uint8_t>& data)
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
inline gcDefListEntry* findDevice(QTreeWidgetItem* item, const QString& name)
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

inline gcDefListEntry* findDevice(gcDefDeviceTreeWidget* tree, const QString& name)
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
    QStringList errorsSinceMark() const { return sinceMark().filter(QRegularExpression("^2 ")); }
    void setMark() { mark = static_cast<int>(lines().size()); }
    std::string dump() const { return lines().join("\n").toStdString(); }

    QPushButton* startButton() const { return window->getActionWidget()->btHdwAccessActionStart; }
    QPushButton* cancelButton() const { return window->getActionWidget()->btHdwAccessActionCancel; }

    // Brings a page of the left dock to the front by its tab.
    void showPage(const QString& title)
    {
        QTabWidget* tabs = window->getDockTab();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == title)
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
    }

    // Clicks the device in the tree (opening its folders); false when it is not there.
    bool clickDevice(const QString& name)
    {
        showPage("Devices");
        gcDefDeviceTreeWidget* tree = window->getDeviceTree();
        gcDefListEntry* entry = findDevice(tree, name);
        if (!entry)
            return false;
        tree->lstDevices->scrollToItem(entry);
        const QRect r = tree->lstDevices->visualItemRect(entry);
        if (r.isEmpty())
            return false;
        QTest::mouseClick(tree->lstDevices->viewport(), Qt::LeftButton, {}, r.center());
        return true;
    }

    // File > Load: once the dialog is up, opens the file's folder in its chooser,
    // types the name and presses Enter. False when no usable chooser showed.
    bool loadFile(const QString& file)
    {
        bool typed = false;
        int tries = 0;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<gcFileDialog*>(QApplication::activeModalWidget());
            if (!dlg) {
                if (++tries > 500)
                    poll.stop();
                return;
            }
            poll.stop();
            QFileDialog* chooser = dlg->getFileDialog();
            auto* edit = chooser->findChild<QLineEdit*>("fileNameEdit");
            if (!chooser->isVisible() || !edit || !edit->isVisible()) {
                dlg->reject();
                return;
            }
            chooser->setDirectory(QFileInfo(file).absolutePath());
            QTest::keyClicks(edit, QFileInfo(file).fileName());
            QTest::keyClick(edit, Qt::Key_Return);
            typed = true;
            if (dlg->isVisible())
                dlg->reject();
        });
        poll.start();
        window->fileLoadAction->trigger();
        return typed;
    }

    // Presses an action's tool button, then Start; returns when the job loop ended.
    void run(QToolButton* button)
    {
        setMark();
        button->click();
        startButton()->click();
    }

    // Runs the action and checks that it logged no error and its result line.
    void runOk(QToolButton* button, const char* resultLine)
    {
        run(button);
        EXPECT_EQ(errorsSinceMark(), QStringList()) << dump();
        EXPECT_TRUE(sinceMark().contains(resultLine)) << dump();
    }
};

// Bytes of a repeatable test pattern.
inline std::vector<uint8_t> pattern(std::size_t n, unsigned seed)
{
    std::vector<uint8_t> v(n);
    unsigned x = seed;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

// Clicks the device in the tree; the selection must log socketLine once. The model the
// simulated socket then holds, as a Chip; null (the failure recorded) when the device is not
// in the tree or the socket holds no Chip.
template <class Chip>
Chip* selectDevice(Session& s, const QString& device, const QString& socketLine)
{
    s.setMark();
    if (!s.clickDevice(device)) {
        ADD_FAILURE() << device.toStdString() << " is not in the device tree";
        return nullptr;
    }
    EXPECT_EQ(s.sinceMark().filter(socketLine).size(), 1) << s.dump();
    SimSocketStation* socket = DefaultSimSocket();
    EXPECT_NE(socket, nullptr) << "no simulated socket";
    return socket != nullptr ? dynamic_cast<Chip*>(socket->Chip()) : nullptr;
}

// A fresh file in the test's output folder.
inline std::string outFile(const std::string& name) { return std::string(QRN_E2E_OUT) + "/" + name; }

// Assembles an 8051 program with as31 into the Intel hex file <name>.hex; empty when as31 failed.
inline std::string as31Hex(const char* program, const std::string& name)
{
    const std::string source = outFile(name + ".asm"), hex = outFile(name + ".hex");
    std::ofstream(source) << program;
    std::remove(hex.c_str());
    const std::string command = "as31 -Fhex -O" + hex + " " + source + " > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !QFileInfo::exists(QString::fromStdString(hex)))
        return {};
    return hex;
}

inline gcBufferDesc* firstBuffer(gcDataViewWidget* view)
{
    gcDeviceAccess* device = view ? view->getDevice() : nullptr;
    return device && device->getNumBuffers() > 0 ? device->getBuffer(0) : nullptr;
}

// The selected view's first buffer when it holds at least size bytes; null (the failure
// recorded) otherwise.
inline gcBufferDesc* selectedBuffer(Session& s, std::size_t size)
{
    gcBufferDesc* buffer = firstBuffer(s.window->getSelectedView());
    EXPECT_NE(buffer, nullptr) << "no buffer in the selected view";
    if (buffer == nullptr)
        return nullptr;
    EXPECT_GE(buffer->getByteSize(), size);
    return buffer->getByteSize() >= size ? buffer : nullptr;
}

// Loads the file through File > Load; the selected view's first buffer must then start with
// expected. Its bytes; null (the failure recorded) otherwise.
inline uint8_t* loadFileExpecting(Session& s, const std::string& file, std::span<const uint8_t> expected)
{
    s.setMark();
    if (!s.loadFile(QString::fromStdString(file))) {
        ADD_FAILURE() << "no file chooser to type into";
        return nullptr;
    }
    gcBufferDesc* buffer = firstBuffer(s.window->getSelectedView());
    EXPECT_NE(buffer, nullptr) << "no buffer in the selected view";
    auto* bytes = buffer != nullptr ? static_cast<uint8_t*>(buffer->getData()) : nullptr;
    if (bytes == nullptr || std::memcmp(bytes, expected.data(), expected.size()) != 0) {
        ADD_FAILURE() << "file not loaded into the buffer";
        return nullptr;
    }
    return bytes;
}

// Empties the buffer's bytes of the data, reads the device and compares them with the data.
inline void readBackAndCompare(Session& s, uint8_t* bytes, std::span<const uint8_t> data)
{
    std::memset(bytes, 0, data.size());
    s.run(s.window->btHdwAccessRead);
    EXPECT_TRUE(s.sinceMark().contains("0 Read OK")) << s.dump();
    EXPECT_EQ(std::memcmp(bytes, data.data(), data.size()), 0) << "read-back differs from the file";
}

// Runs Program on a part that must refuse it: no "0 Program OK", a "Program failed" error.
inline void programRefused(Session& s)
{
    s.run(s.window->btHdwAccessProgram);
    EXPECT_FALSE(s.sinceMark().contains("0 Program OK")) << s.dump();
    EXPECT_FALSE(s.errorsSinceMark().filter("Program failed").isEmpty()) << s.dump();
}

// Whether the chip's FLASH and then its EEPROM hold the image (the FLASH bytes first); the first
// difference is reported.
template <class Chip>
bool holdsFlashThenEeprom(const Chip& chip, std::span<const uint8_t> image, uint32_t flashBytes)
{
    for (uint32_t a = 0; a < flashBytes; ++a) {
        if (chip.Flash(a) != image[a]) {
            ADD_FAILURE() << "FLASH differs from the file at " << a;
            return false;
        }
    }
    for (uint32_t e = 0; flashBytes + e < image.size(); ++e) {
        if (chip.Eeprom(e) != image[flashBytes + e]) {
            ADD_FAILURE() << "EEPROM differs from the file at " << e;
            return false;
        }
    }
    return true;
}

// Runs each shell command (its output dropped); each must succeed.
inline void runTools(std::span<const std::string> commands)
{
    for (const std::string& cmd : commands)
        EXPECT_EQ(std::system((cmd + " >/dev/null 2>&1").c_str()), 0) << cmd;
}

// The bytes of an Intel hex file over size bytes of 0xFF.
inline std::vector<uint8_t> hexImage(const std::string& hex, std::size_t size)
{
    std::vector<uint8_t> image(size, 0xFF);
    EXPECT_TRUE(gcDFHexIntel().doReadFile(hex, image.data(), 0, image.size() - 1, 0)) << hex;
    return image;
}

// Loads the data into the buffer through File > Load (an Intel hex file of that name), programs
// it, checks each device cell (cell(a) for buffer byte a), reads it back and compares.
inline void programAndReadBack(Session& s, gcBufferDesc* buffer, const std::vector<uint8_t>& data,
                               const std::string& hexName, const std::function<uint16_t(uint32_t)>& cell)
{
    uint8_t* bytes = loadFileExpecting(s, writeIntelHex(outFile(hexName), data), data);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(bytes, static_cast<uint8_t*>(buffer->getData())) << "the file went to another buffer";

    s.runOk(s.window->btHdwAccessProgram, "0 Program OK");
    uint32_t differing = 0;
    for (uint32_t a = 0; a < data.size(); ++a)
        differing += cell(a) != data[a];
    EXPECT_EQ(differing, 0u) << "cells differing from the file after programming";

    readBackAndCompare(s, bytes, data);
    EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
}

// Starts the program, runs the steps in it, closes it with File > Exit; the
// program must end normally.
inline void withTheProgram(const std::function<void(Session&)>& steps, const char* shot)
{
    int argc = 1;
    char name[] = "quarnapp";
    char* argv[] = {name, nullptr};
    Session s;
    testing::internal::CaptureStdout();
    const int status = runQuarnApp(argc, argv, [&](gcMainWidget& window) {
        s.window = &window;
        EXPECT_TRUE(s.lines().filter("simulated").size() > 0) << s.dump();
        steps(s);
        const QString file = QString(QRN_E2E_OUT) + "/" + shot;
        EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
        QTimer::singleShot(0, &window, [&window] { window.fileExitAction->trigger(); });
    });
    const std::string out = testing::internal::GetCapturedStdout();
    std::cerr << out; // failures reported while stdout was captured
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("Finish.\n"), std::string::npos);
}

} // namespace e2e
