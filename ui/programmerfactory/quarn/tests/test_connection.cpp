// Entry points, the interface record, and connecting to simulated Q3 and Q4
// programmers with their identification, failures and the buffer service.
#include "QuarnFixture.h"

#include "GCAlgoControl.h"
#include "QrnmainInterface.h"
#include "gcHdwAccessInfo.h"
#include "gcQuarnConfigWidget.h"

#include <QCheckBox>

using quarn_test::findLine;
using quarn_test::logLines;

extern "C" bool plugin_quarn_init(gcHdwAccess*& programmer, void (*log)(QString, int));
extern "C" bool plugin_quarn_done(gcHdwAccess*& programmer);

TEST_F(QuarnTest, EntryPointsRefuseANullLogAndHandTheProgrammerBack)
{
    gcHdwAccess* p = reinterpret_cast<gcHdwAccess*>(this);
    AddLog = nullptr;
    EXPECT_FALSE(plugin_quarn_init(p, nullptr));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(AddLog, nullptr);

    ASSERT_TRUE(plugin_quarn_init(p, quarn_test::captureLog));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(AddLog, &quarn_test::captureLog);
    EXPECT_EQ(KH.KernelMode, 1);
    EXPECT_FALSE(p->isConnected());
    EXPECT_EQ(p->getType(), -1);
    EXPECT_EQ(p->getDeviceDefID(), QString(""));
    EXPECT_EQ(p->getTypeString(), QString("template-programming-hardware"));
    ASSERT_NE(p->getInfo(), nullptr);
    EXPECT_EQ(p->getInfo()->getShortName(), QString("Quarn 3 & 4"));
    EXPECT_EQ(p->getInfo()->getDescription(), QString("Supports Quarn3 and Quarn4 hardware."));
    ASSERT_NE(p->getInfo()->getPixmap(), nullptr);
    EXPECT_EQ(p->getInfo()->getPixmap()->size(), QSize(150, 150));
    EXPECT_EQ(p->getInfo()->getPlainDeviceActionPixmap()->size(), QSize(100, 230));
    EXPECT_EQ(p->getInfo()->getCurrentDeviceActionText(), QString("Quarn 3 & 4"));

    ASSERT_NE(InterfaceDat.HdwDir, nullptr);
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(plugin_quarn_done(p));
    EXPECT_EQ(InterfaceDat.HdwDir, nullptr) << "points into the deleted programmer";
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "~gcQuarnAccess\n");
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(plugin_quarn_done(p));
}

struct RecordCase {
    const char* label;
    int portIndex;
    bool autoDelay;
    uint16_t port;
    int16_t valid, strobe, read, margin;
    int portIndexBack;
};

TEST_F(QuarnTest, SettingsReachTheInterfaceRecord)
{
    const RecordCase cases[] = {
        {"defaults", 0, false, 0x378, 1, 5, 0, 1, 0},
        {"auto delay", 0, true, 0x378, 0, 0, 0, 1, 0},
        {"second port", 1, false, 0x2F8, 1, 5, 0, 1, 1},
        {"unknown port", 2, false, 0x378, 1, 5, 0, 1, 0},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.label);
        gcQuarnHdwAccess& p = Make();
        p.getConfig()->setDefaults();
        p.getConfig()->portIndex = c.portIndex;
        std::unique_ptr<QWidget> page;
        if (c.autoDelay) {
            page.reset(p.getConfigDialog(nullptr));
            ASSERT_TRUE(p.isAutoModeChecked());
        }
        p.translateConfigToHdw();
        EXPECT_EQ(InterfaceDat.PortAdr, c.port);
        EXPECT_EQ(InterfaceDat.LptParamValid, c.valid);
        EXPECT_EQ(InterfaceDat.LptDelay, c.strobe);
        EXPECT_EQ(InterfaceDat.BusyDelay, c.read);
        EXPECT_EQ(InterfaceDat.SafetyMargin, c.margin);
        EXPECT_STREQ(InterfaceDat.HdwDir, "hdw-files/");
        EXPECT_EQ(InterfaceDat.LoadBattFlag, 0);
        EXPECT_EQ(InterfaceDat.BusyTimeOutCount, 0u);
        p.translateConfigFromHdw();
        EXPECT_EQ(p.getConfig()->portIndex, c.portIndexBack);
        page.reset();
        programmer.reset();
    }
}

TEST_F(QuarnTest, HardwareDirectoryIsCutTo1023Characters)
{
    gcQuarnHdwAccess& p = Make();
    p.getConfig()->hardwareDirectory = QString(2000, 'd');
    p.translateConfigToHdw();
    EXPECT_EQ(std::string(InterfaceDat.HdwDir), std::string(1023, 'd'));
    p.translateConfigFromHdw();
    EXPECT_EQ(p.getConfig()->hardwareDirectory.size(), 1023);
}

struct TypeCase {
    int type;
    const char* name;
    const char* defId;
};

class QuarnTypeTest : public QuarnTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(QuarnTypeTest, ConnectsAndIdentifiesTheProgrammer)
{
    const TypeCase& c = GetParam();
    gcQuarnHdwAccess& p = Connected(c.type);
    ASSERT_TRUE(p.isConnected());
    EXPECT_EQ(p.getType(), c.type);
    EXPECT_EQ(p.getDeviceDefID(), QString(c.defId));
    EXPECT_EQ(p.programmerName(), QString(c.name));
    EXPECT_EQ(p.isQ4(), c.type == 2);

    const int tryLine = findLine("try connect to quarn...");
    const int connecting = findLine("connecting...");
    const int id = findLine(QString("Erkannter Typ: ") + c.name);
    ASSERT_GE(tryLine, 0);
    ASSERT_GT(connecting, tryLine);
    ASSERT_GT(id, connecting);
    EXPECT_EQ(logLines()[tryLine].level, 0);
    EXPECT_EQ(logLines()[connecting].level, 0);
    EXPECT_EQ(logLines()[id].level, 3);
    // The link says which transport it took.
    EXPECT_GE(findLine("  + link: simulated instrument"), 0);

    const QString eeprom = QString::fromLatin1("  + Internal E\xb2PROM detected.");
    if (c.type == 2) {
        const int e = findLine(eeprom, id);
        const int cal = findLine("  + calibrate...", id);
        const int ok = findLine("    + ok", id);
        ASSERT_GT(e, id);
        ASSERT_GT(cal, e);
        ASSERT_GT(ok, cal);
        for (int i : {e, cal, ok})
            EXPECT_EQ(logLines()[i].level, 3);
    } else {
        EXPECT_EQ(findLine(eeprom), -1);
        EXPECT_EQ(findLine("  + calibrate..."), -1);
        EXPECT_EQ(static_cast<size_t>(id), logLines().size() - 1);
    }
    // The FPGA echoes what the test cycle writes.
    EXPECT_EQ(p.doTestCycle(0x1234), 0x1234);

    p.stopConnection();
    EXPECT_FALSE(p.isConnected());
    EXPECT_EQ(p.getType(), -1);
    EXPECT_EQ(p.getDeviceDefID(), QString(""));
    EXPECT_EQ(p.doTestCycle(1), -1);
}

INSTANTIATE_TEST_SUITE_P(Types, QuarnTypeTest,
                         ::testing::Values(TypeCase{0, "Quarn3", "QRN3DEF"}, TypeCase{1, "Quarn3", "QRN3DEF"},
                                           TypeCase{4, "Quarn3", "QRN3DEF"}, TypeCase{2, "Quarn4", "QRN4DEF"}),
                         [](const auto& p) { return "Type" + std::to_string(p.param.type); });

// Without its hardware files the bring-up fails, and the log names the folder it looked in.
TEST_F(QuarnTest, AFailedBringUpLeavesTheProgrammerUnconnected)
{
    struct Case {
        const char* label;
        bool folderExists;
        QString why;
    };
    const Case cases[] = {
        {"empty folder", true, "holds no hardware files (hdwfiles.crc is missing)"},
        {"no folder", false, "does not exist"},
    };
    Programmer(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(dir);
        if (c.folderExists)
            std::filesystem::create_directories(dir);
        logLines().clear();
        gcQuarnHdwAccess& p = Make();
        p.setupConnection();
        EXPECT_FALSE(p.isConnected());
        EXPECT_EQ(p.getType(), -1);
        const int err = findLine("  + error connecting to quarn");
        ASSERT_GE(err, 0);
        EXPECT_EQ(logLines()[err].level, 2);
        const int named = findLine(QString("  + Hdw.-Path: the folder %1 %2").arg(QString::fromStdString(hdwDir), c.why));
        EXPECT_EQ(named, err + 1);
        EXPECT_EQ(findLine("Erkannter Typ: Quarn3"), -1);
        EXPECT_EQ(p.doTestCycle(7), -1);
        programmer.reset();
        ResetControl();
    }
}

TEST_F(QuarnTest, AnUnknownTypeIsNotAccepted)
{
    Programmer(3);
    gcQuarnHdwAccess& p = Make();
    p.setupConnection();
    EXPECT_FALSE(p.isConnected());
    EXPECT_EQ(p.getType(), -1);
    // Either the bring-up refuses the type, or the plug-in does.
    // The simulated bring-up already refuses type 3.
    const int failed = findLine("  + error connecting to quarn");
    ASSERT_GE(failed, 0);
    EXPECT_EQ(logLines()[failed].level, 2);
    EXPECT_EQ(findLine("Erkannter Typ: "), -1);
    for (const auto& line : logLines())
        EXPECT_FALSE(line.text.contains("Hdw.-Path")) << "the hardware files were there";

    // The plug-in's own check, for a bring-up that lets such a type through.
    const std::pair<int, const char*> names[] = {{0, "Quarn3"}, {1, "Quarn3"}, {4, "Quarn3"}, {2, "Quarn4"},
                                                 {3, ""},       {5, ""},       {-1, ""}};
    for (const auto& [type, name] : names)
        EXPECT_EQ(gcQuarnHdwAccess::programmerNameOfType(type), QString(name)) << type;
}

TEST_F(QuarnTest, ReconnectingKeepsTheBuffersAndLeavesNoAlgorithmControlBehind)
{
    gcQuarnHdwAccess& p = Connected(1);
    const int id = p.allocateNewBuffer(64);
    ASSERT_GT(id, 0);
    auto* data = static_cast<unsigned char*>(p.getBufferData(id));
    ASSERT_NE(data, nullptr);
    data[5] = 0xA5;

    p.setupConnection();
    ASSERT_TRUE(p.isConnected());
    auto* again = static_cast<unsigned char*>(p.getBufferData(id));
    ASSERT_EQ(again, data);
    EXPECT_EQ(again[5], 0xA5);
    EXPECT_EQ(p.getBufferData(id + 100), nullptr);

    // Both controls of a connection go with it (the leak checker sees the rest).
    p.stopConnection();
    EXPECT_EQ(pcAC, nullptr);
    p.destroyBuffer(id);
    EXPECT_EQ(p.getBufferData(id), nullptr);

    // The control layer forgets the buffer control that goes with the programmer.
    EXPECT_NE(pcBC, nullptr);
    ::testing::internal::CaptureStdout();
    programmer.reset();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(pcBC, nullptr);
}

TEST_F(QuarnTest, BufferServiceNeedsABufferControl)
{
    gcQuarnHdwAccess& p = Make();
    EXPECT_EQ(p.allocateNewBuffer(16), 0);
    EXPECT_EQ(p.getBufferData(1), nullptr);
    p.destroyBuffer(1);
}

TEST_F(QuarnTest, AQ4WithoutItsEepromStaysConnectedWithoutTheDetectionLine)
{
    Programmer(2);
    sim.Q4Board().Eeprom().SetAbsent(true);
    gcQuarnHdwAccess& p = Make();
    p.setupConnection();
    ASSERT_TRUE(p.isConnected());
    EXPECT_EQ(p.getType(), 2);
    const int id = findLine("Erkannter Typ: Quarn4");
    ASSERT_GE(id, 0);
    EXPECT_EQ(findLine(QString::fromLatin1("  + Internal E\xb2PROM detected.")), -1);
    const int cal = findLine("  + calibrate...", id);
    ASSERT_GT(cal, id);
    // Calibration does not need the EEPROM.
    EXPECT_GT(findLine("    + ok", cal), cal);
}

TEST_F(QuarnTest, ClearingAJobSelectsTheIdleHardwareObjectOfTheType)
{
    const std::pair<int, short> cases[] = {{2, 11}, {4, 10}, {0, 11}, {1, 11}};
    for (const auto& [type, object] : cases) {
        SCOPED_TRACE(type);
        gcQuarnHdwAccess& p = Connected(type);
        ASSERT_EQ(p.getType(), type);
        p.doClearAction();
        ASSERT_NE(cHdwCtrl.GetCurrentHdw(), nullptr);
        EXPECT_EQ(cHdwCtrl.GetCurrentHdw()->GetHdwObjectId(), object);
        EXPECT_EQ(cHdwCtrl.GetCurrentHdw()->GetHdwFileId(), 9);
        programmer.reset();
        ResetControl();
        q3board.reset();
    }
}
