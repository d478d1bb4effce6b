// The whole program with an 8051 on direct pins: the AT89C51 clicked in the tree of the
// shipped definition file fits its chip model into the simulated socket; a program that sdcc
// builds is loaded through the file dialog, programmed, checked in the chip, read back and
// compared, and the chip is erased; the log tells each result.

#include "gcActionWidget.h"
#include "gcDataViewWidget.h"
#include "gcDefDeviceTreeWidget.h"
#include "gcDeviceAccess.h"
#include "gcDeviceBufferDesc.h"
#include "gcFileDialog.h"
#include "gcMainWidget.h"
#include "gcMessagesWidget.h"
#include "quarnAppMain.h"

#include "SimLink.h"
#include "SimMcu8051DirectChip.h"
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
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

// The device entry of the tree (or its first housing) named name.
gcDefListEntry* deviceEntry(QTreeWidgetItem* item, const QString& name)
{
    if (auto* e = dynamic_cast<gcDefListEntry*>(item); e && item->text(0) == name) {
        if (e->isDevice() && e->getDeviceInfo())
            return e;
        for (int i = 0; i < item->childCount(); ++i)
            if (auto* housing = dynamic_cast<gcDefListEntry*>(item->child(i)); housing && housing->isDevice())
                return housing;
    }
    for (int i = 0; i < item->childCount(); ++i)
        if (gcDefListEntry* found = deviceEntry(item->child(i), name))
            return found;
    return nullptr;
}

class Mcu8051Session {
public:
    explicit Mcu8051Session(gcMainWidget& w) : window(w) {}

    QStringList lines() const
    {
        QStringList out;
        QTreeWidget* list = window.getMessages()->txtMessages;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            auto* item = static_cast<gcLogTextListItem*>(list->topLevelItem(i));
            out << QString::number(item->getLevel() & 127) + " " + item->text(1);
        }
        return out;
    }
    QStringList since() const { return lines().mid(mark); }
    std::string dump() const { return lines().join("\n").toStdString(); }

    bool select(const QString& name)
    {
        mark = static_cast<int>(lines().size());
        QTabWidget* tabs = window.getDockTab();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == "Devices")
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        gcDefDeviceTreeWidget* tree = window.getDeviceTree();
        gcDefListEntry* entry = nullptr;
        for (int i = 0; i < tree->lstDevices->topLevelItemCount() && !entry; ++i)
            entry = deviceEntry(tree->lstDevices->topLevelItem(i), name);
        if (!entry)
            return false;
        tree->lstDevices->scrollToItem(entry);
        const QRect r = tree->lstDevices->visualItemRect(entry);
        QTest::mouseClick(tree->lstDevices->viewport(), Qt::LeftButton, {}, r.center());
        return true;
    }

    // File > Load with the name typed into the dialog's chooser.
    bool load(const QString& file)
    {
        mark = static_cast<int>(lines().size());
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
        window.fileLoadAction->trigger();
        return typed;
    }

    void run(QToolButton* action)
    {
        mark = static_cast<int>(lines().size());
        action->click();
        window.getActionWidget()->btHdwAccessActionStart->click();
    }

    uint8_t* bufferBytes() const
    {
        gcDataViewWidget* view = window.getSelectedView();
        gcDeviceAccess* device = view ? view->getDevice() : nullptr;
        gcBufferDesc* b = device && device->getNumBuffers() > 0 ? device->getBuffer(0) : nullptr;
        return b ? static_cast<uint8_t*>(b->getData()) : nullptr;
    }

    gcMainWidget& window;
    int mark = 0;
};

// sdcc builds the test program into the output folder; its Intel hex file and its bytes.
std::string buildWithSdcc(std::vector<uint8_t>& image)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(QRN_E2E_OUT) / "mcu8051";
    fs::create_directories(dir);
    fs::copy_file(fs::path(MCU8051_TEST_DATA) / "blink51.c", dir / "blink51.c", fs::copy_options::overwrite_existing);
    const std::string cmd = "cd '" + dir.string() + "' && sdcc -mmcs51 --code-size 4096 blink51.c >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // The bytes straight from the records, for the comparisons.
    image.assign(0x1000, 0xFF);
    std::ifstream in(dir / "blink51.ihx");
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 11 || line[0] != ':' || line.substr(7, 2) != "00")
            continue;
        const unsigned n = std::stoul(line.substr(1, 2), nullptr, 16);
        const unsigned a = std::stoul(line.substr(3, 4), nullptr, 16);
        for (unsigned i = 0; i < n && a + i < image.size(); ++i)
            image[a + i] = static_cast<uint8_t>(std::stoul(line.substr(9 + 2 * i, 2), nullptr, 16));
    }
    return (dir / "blink51.ihx").string();
}

}  // namespace

TEST(QuarnAppMcu8051, ProgramsReadsAndErasesAnAt89C51FromTheShippedDefinitionFile)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    std::vector<uint8_t> image;
    const std::string hex = buildWithSdcc(image);
    ASSERT_LT(std::count(image.begin(), image.end(), 0xFF), static_cast<long>(image.size()));

    int argc = 1;
    char name[] = "quarnapp";
    char* argv[] = {name, nullptr};
    testing::internal::CaptureStdout();
    const int status = runQuarnApp(argc, argv, [&](gcMainWidget& window) {
        Mcu8051Session s(window);
        ASSERT_TRUE(s.select("AT89C51")) << "AT89C51 is not in the device tree";
        EXPECT_EQ(s.since().filter("simulated socket: AT89C51 inserted (8051, direct pins)").size(), 1) << s.dump();
        SimSocketStation* station = DefaultSimSocket();
        ASSERT_NE(station, nullptr);
        auto* chip = dynamic_cast<SimMcu8051DirectChip*>(station->Chip());
        ASSERT_NE(chip, nullptr) << "no 8051 in the socket";

        ASSERT_TRUE(s.load(QString::fromStdString(hex))) << "no file chooser to type into";
        uint8_t* bytes = s.bufferBytes();
        ASSERT_NE(bytes, nullptr);
        ASSERT_EQ(std::memcmp(bytes, image.data(), image.size()), 0) << "file not loaded into the buffer";

        s.run(window.btHdwAccessProgram);
        EXPECT_TRUE(s.since().contains("0 Program OK")) << s.dump();
        EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->CodeBytes().begin())) << "chip differs from the file";

        std::memset(bytes, 0, image.size());
        s.run(window.btHdwAccessRead);
        EXPECT_TRUE(s.since().contains("0 Read OK")) << s.dump();
        EXPECT_EQ(std::memcmp(bytes, image.data(), image.size()), 0) << "read-back differs from the file";

        s.run(window.btHdwAccessErase);
        EXPECT_TRUE(s.since().contains("0 Erase OK")) << s.dump();
        EXPECT_EQ(std::count(chip->CodeBytes().begin(), chip->CodeBytes().end(), 0xFF), 0x1000) << s.dump();
        EXPECT_TRUE(window.grab().save(QString(QRN_E2E_OUT) + "/quarnapp-at89c51.png"));
        QTimer::singleShot(0, &window, [&window] { window.fileExitAction->trigger(); });
    });
    const std::string out = testing::internal::GetCapturedStdout();
    std::cerr << out;
    EXPECT_EQ(status, 0);
}
