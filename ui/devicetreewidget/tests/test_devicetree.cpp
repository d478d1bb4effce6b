#include "gcAddLog.h"
#include "gcApplicationPrevention.h"
#include "gcDefDeviceTreeWidget.h"
#include "gcMainProgDataExchange.h"
#include "qtTestApp.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

gcMainProgDataExchange* gpGlobal = nullptr;

namespace {
QStringList logLines;
}

void gcAddLog(QString text, int level) { logLines << QString::number(level) + " " + text; }

namespace {

// The tree as indented lines; a device with housings below it is marked.
void dump(QTreeWidgetItem* item, int depth, QStringList& out)
{
    QString line = QString(depth * 2, ' ') + item->text(0);
    if (auto* e = dynamic_cast<gcDefListEntry*>(item); e && !e->isDevice())
        line += " [housings]";
    out << line;
    for (int i = 0; i < item->childCount(); ++i)
        dump(item->child(i), depth + 1, out);
}

QStringList dumpTree(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        dump(list->topLevelItem(i), 0, out);
    return out;
}

QTreeWidgetItem* findPath(QTreeWidget* list, const QStringList& path)
{
    QTreeWidgetItem* item = nullptr;
    for (const QString& part : path) {
        QTreeWidgetItem* next = nullptr;
        const int n = item ? item->childCount() : list->topLevelItemCount();
        for (int i = 0; i < n && !next; ++i) {
            QTreeWidgetItem* c = item ? item->child(i) : list->topLevelItem(i);
            if (c->text(0) == part)
                next = c;
        }
        if (!next)
            return nullptr;
        item = next;
    }
    return item;
}

const QStringList kTypeFirst{
    "EPROM",     "  Maker A",    "    27C256", "    27C64", "  Maker B", "    27C64 [housings]",
    "      SO8", "      SOIC28", "FLASH",      "  29F010",  "  Maker A", "    28F256",
};

const QStringList kMakerFirst{
    "Maker A", "  EPROM", "    27C256",           "    27C64", "  FLASH",      "    29F010", "  FLASH", "    28F256",
    "Maker B", "  EPROM", "    27C64 [housings]", "      SO8", "      SOIC28",
};

struct DeviceTree : ::testing::Test {
    void SetUp() override
    {
        qtTestApp();
        hub = std::make_unique<gcMainProgDataExchange>();
        gpGlobal = hub.get();
        logLines.clear();
        oldDir = QDir::currentPath();
        QDir::setCurrent(QStringLiteral(QRN_DEVICETREE_DATA));
        tree = std::make_unique<gcDefDeviceTreeWidget>(nullptr, "tree");
    }
    void TearDown() override
    {
        tree.reset();
        QDir::setCurrent(oldDir);
        hub.reset();
        gpGlobal = nullptr;
    }
    std::unique_ptr<gcMainProgDataExchange> hub;
    std::unique_ptr<gcDefDeviceTreeWidget> tree;
    QString oldDir;
};

TEST_F(DeviceTree, ReadsTheFileAndGroupsByTypeThenMaker)
{
    QProgressBar bar;
    tree->setProgressBar(&bar);
    int highest = -1;
    QObject::connect(&bar, &QProgressBar::valueChanged, [&](int v) { highest = std::max(highest, v); });
    testing::internal::CaptureStdout();
    tree->doRead();
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(dumpTree(tree->lstDevices), kTypeFirst);
    EXPECT_NE(out.find("somethink went wrong with device 27C128"), std::string::npos) << out;
    // clang-format off
    EXPECT_EQ(logLines, QStringList({"0 definition file: " + QDir(QRN_DEVICETREE_DATA).absoluteFilePath("quarn32.def"),
                                     "0 Reading Devices ...", "0 Building Device Tree...", "0 All devices read."}));
    // clang-format on
    EXPECT_GT(highest, 0);
    EXPECT_LE(highest, 100);
    EXPECT_EQ(bar.value(), bar.minimum() - 1) << "the bar is reset after reading";
    EXPECT_EQ(hub->getApplicationExitPrevention(), nullptr);
    EXPECT_TRUE(tree->lstDevices->header()->isHidden());
    EXPECT_EQ(tree->windowTitle(), QString("Devices..."));
    EXPECT_EQ(tree->objectName(), QString("tree"));
}

QStringList topTexts(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0);
    return out;
}

QStringList childTexts(QTreeWidgetItem* item)
{
    QStringList out;
    for (int i = 0; item && i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

// The definition file the program ships: device types on top, makers below them,
// and the other way round with the check box.
TEST_F(DeviceTree, ShippedFileGroupsByTypeThenMaker)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(QStringLiteral(QRN_SHIPPED_DEF), dir.filePath("quarn32.def")));
    QDir::setCurrent(dir.path());
    tree->doRead();
    const QStringList types{"EEPROM-EPROM",    "EPROM",      "Flash",      "Flash-Q4-Universal",
                            "Flash-Universal", "GAL",        "GAL-Q4",     "MCU-8051",
                            "MCU-8051-Flash",  "MCU-AVR",    "MCU-CY7C63", "MCU-Flash28F",
                            "MCU-Fujitsu",     "MCU-PIC12",  "MCU-PIC16",  "MCU-PIC16C5x",
                            "MCU-PIC17",       "MCU-PIC18",  "MCU-Q4",     "MCU-SX",
                            "MCU-Universal",   "MTP-EPROM",  "NV-RAM",     "PROM",
                            "Serial-EEPROM",   "Serial-PROM"};
    EXPECT_EQ(topTexts(tree->lstDevices), types);
    for (int i = 0; i < tree->lstDevices->topLevelItemCount(); ++i)
        EXPECT_EQ(childTexts(tree->lstDevices->topLevelItem(i)), QStringList{"Generic"}) << i;
    EXPECT_NE(findPath(tree->lstDevices, {"EPROM", "Generic", "27C256"}), nullptr);

    tree->cbShowManuFirst->click();
    EXPECT_EQ(topTexts(tree->lstDevices), QStringList{"Generic"});
    EXPECT_EQ(childTexts(tree->lstDevices->topLevelItem(0)), types);
    EXPECT_NE(findPath(tree->lstDevices, {"Generic", "EPROM", "27C256"}), nullptr);
}

TEST_F(DeviceTree, CheckBoxRegroupsByMakerThenType)
{
    tree->doRead();
    tree->cbShowManuFirst->click();
    EXPECT_TRUE(tree->showManuFirst());
    EXPECT_EQ(dumpTree(tree->lstDevices), kMakerFirst);
    tree->cbShowManuFirst->click();
    EXPECT_EQ(dumpTree(tree->lstDevices), kTypeFirst);
}

TEST_F(DeviceTree, ClickEmitsTheRecordAndHousing)
{
    tree->doRead();
    QSignalSpy selected(tree.get(), &gcDefDeviceTreeWidget::sigDeviceSelect);
    struct Case {
        QStringList path;
        bool emits;
        const char* device;
        int package;
    };
    const Case cases[] = {
        {{"EPROM"}, false, "", 0},
        {{"EPROM", "Maker B"}, false, "", 0},
        {{"EPROM", "Maker B", "27C64"}, false, "", 0},
        {{"EPROM", "Maker B", "27C64", "SO8"}, true, "27C64", 5},
        {{"EPROM", "Maker B", "27C64", "SOIC28"}, true, "27C64", 2},
        {{"EPROM", "Maker A", "27C64"}, true, "27C64", 3},
        {{"EPROM", "Maker A", "27C256"}, true, "", 0},
        {{"FLASH", "29F010"}, true, "29F010", 1},
    };
    for (const Case& c : cases) {
        QTreeWidgetItem* item = findPath(tree->lstDevices, c.path);
        ASSERT_NE(item, nullptr) << c.path.join('/').toStdString();
        selected.clear();
        logLines.clear();
        emit tree->lstDevices->itemClicked(item, 0);
        ASSERT_EQ(selected.size(), c.emits ? 1 : 0) << c.path.join('/').toStdString();
        // A device chosen by its housings says so and shows them; headings stay silent.
        const bool housings = c.path.size() == 3 && !c.emits;
        EXPECT_EQ(logLines, housings ? QStringList{"0 27C64: please choose a package (SO8, SOIC28)"} : QStringList())
            << c.path.join('/').toStdString();
        EXPECT_EQ(item->isExpanded(), housings) << c.path.join('/').toStdString();
        if (!c.emits)
            continue;
        auto* record = selected.at(0).at(0).value<gcDefDeviceInfo*>();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->getDeviceName(), c.device) << c.path.join('/').toStdString();
        EXPECT_EQ(selected.at(0).at(1).toInt(), c.package) << c.path.join('/').toStdString();
        EXPECT_EQ(item->icon(0).isNull(), std::string(c.device).empty()) << "selectable housings carry the icon";
    }
    auto* housing = findPath(tree->lstDevices, {"EPROM", "Maker B", "27C64", "SO8"});
    auto* record = dynamic_cast<gcDefListEntry*>(housing)->getDeviceInfo();
    EXPECT_EQ(record->getHousingIdList(), std::vector<int>({2, 5}));
    EXPECT_EQ(record->getHousingEntries(), std::vector<int>({2, 5}));
    EXPECT_EQ(record->getDefLines().size(), 1u);

    // A real mouse click on a shown tree.
    tree->show();
    tree->lstDevices->expandAll();
    QTreeWidgetItem* maker = findPath(tree->lstDevices, {"FLASH", "Maker A", "28F256"});
    selected.clear();
    QTest::mouseClick(tree->lstDevices->viewport(), Qt::LeftButton, {},
                      tree->lstDevices->visualItemRect(maker).center());
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.at(0).at(0).value<gcDefDeviceInfo*>()->getDeviceName(), "28F256");
    EXPECT_EQ(selected.at(0).at(1).toInt(), 0);
}

TEST_F(DeviceTree, CheckBoxDuringABuildRestartsItOnce)
{
    tree->doRead();
    logLines.clear();
    QString reason;
    QTimer::singleShot(0, tree.get(), [&] {
        reason = QString::fromLatin1(hub->getApplicationExitPrevention()->getReason());
        tree->cbShowManuFirst->click();
    });
    testing::internal::CaptureStdout();
    tree->buildDeviceTree();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("cancel..."), std::string::npos);
    EXPECT_EQ(reason, QString("Die Bauteil-Darstellung wird gerade aktualisiert."));
    EXPECT_EQ(dumpTree(tree->lstDevices), kMakerFirst);
    EXPECT_EQ(logLines, QStringList({"0 Building Device Tree...", "0 All devices read."}));
    EXPECT_FALSE(tree->isBuilding());
}

TEST_F(DeviceTree, CheckBoxDuringTheReadWaitsForTheWholeFile)
{
    bool builtDuringRead = true;
    QString reason;
    QTimer::singleShot(0, tree.get(), [&] {
        reason = QString::fromLatin1(hub->getApplicationExitPrevention()->getReason());
        tree->cbShowManuFirst->click();
        builtDuringRead = tree->lstDevices->topLevelItemCount() != 0 || tree->isBuilding();
    });
    tree->doRead();
    EXPECT_EQ(reason, QString("Die Bauteilliste wird gerade geladen."));
    EXPECT_FALSE(builtDuringRead);
    EXPECT_EQ(logLines.count("0 Building Device Tree..."), 1);
    EXPECT_EQ(dumpTree(tree->lstDevices), kMakerFirst) << "the read's own build takes the new grouping";
    EXPECT_EQ(hub->getApplicationExitPrevention(), nullptr);
}

TEST_F(DeviceTree, UnreadableOrBrokenFileLeavesTheTreeEmpty)
{
    tree->doRead();
    ASSERT_GT(tree->lstDevices->topLevelItemCount(), 0);
    logLines.clear();

    QTemporaryDir empty;
    QDir::setCurrent(empty.path());
    tree->doRead();
    EXPECT_EQ(tree->lstDevices->topLevelItemCount(), 0);
    EXPECT_TRUE(logLines.isEmpty()) << "a missing file is not logged";

    QDir::setCurrent(QStringLiteral(QRN_DEVICETREE_DATA "/broken"));
    testing::internal::CaptureStdout();
    tree->doRead();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(tree->lstDevices->topLevelItemCount(), 0);
    // clang-format off
    EXPECT_EQ(logLines, QStringList({"0 definition file: " + QDir(QRN_DEVICETREE_DATA "/broken").absoluteFilePath("quarn32.def"),
                                     "0 Reading Devices ...",
                                     "2 quarn32.def: parse error - missing close block sequence (block opened in line 5)"}))
        // clang-format on
        << "the reason the tree stays empty is logged";
    EXPECT_NE(out.find("missing close block"), std::string::npos) << out;
}

// The definition file is ISO 8859-1: names show as their characters and reach the terminal in
// UTF-8; the file itself is read as it is.
TEST_F(DeviceTree, Latin1NamesShowAndPrintAsTheirCharacters)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("quarn32.def"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("housing_list { \"DIP28\" }\n"
               "\"EPROM:\"\n\":Cr\xe8me\"\n"
               "\"27C\xe4\" {\n  device_housing_list { 0 }\n  QRN3DEF: 1 0 0 0 8 1 0 10 0 0 0 8 FF 0 0 : X\n}\n"
               "\"27C\xe9\" ( broken )\n");
    file.close();
    QDir::setCurrent(dir.path());
    testing::internal::CaptureStdout();
    tree->doRead();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(dumpTree(tree->lstDevices), QStringList({"EPROM", QString::fromUtf8("  Cr\u00e8me"),
                                                       QString::fromUtf8("    27C\u00e4")}));
    EXPECT_NE(out.find("somethink went wrong with device 27C\xc3\xa9"), std::string::npos) << out;
    EXPECT_EQ(out.find('\xe9'), std::string::npos) << "no ISO 8859-1 byte on the terminal";
}

TEST_F(DeviceTree, HousingIdOutsideTheListShowsQuestionMarks)
{
    gcStringList housings{"DIP8", "SO8"};
    gcDefDeviceInfo record;
    record.setDeviceName("24C02");
    record.addDefLine("QRN3DEF: 1 1, 9 0 0 8 1 0 10 0 0 0 8 FF 0 0 : X");
    auto* group = new QTreeWidgetItem(tree->lstDevices, QStringList{"EEPROM"});
    tree->addDevice("24C02", nullptr, &record, &housings);
    tree->addDevice("24C02", group, nullptr, &housings);
    tree->addDevice("24C02", group, &record, nullptr);
    EXPECT_EQ(group->childCount(), 0) << "nothing without parent, record and housings";

    testing::internal::CaptureStdout();
    tree->addDevice("24C02", group, &record, &housings);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(dumpTree(tree->lstDevices), QStringList({"EEPROM", "  24C02 [housings]", "    ???", "    SO8"}));
    EXPECT_NE(out.find("Id out of range (9)! "), std::string::npos) << out;
}

} // namespace
