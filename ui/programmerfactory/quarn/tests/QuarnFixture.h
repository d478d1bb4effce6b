#pragma once
// Set-up of the plug-in tests: a simulated programmer of a chosen type on the
// link, its image set in a scratch hardware directory, the plug-in's log and
// message box captured, the definition file of tests/data, and the process-
// wide state of the hardware and control layers returned to its start.

#include <gtest/gtest.h>

#include "HdwCtrl.h"
#include "InterfaceDat.h"
#include "QuarnLog.h"
#include "SimImageSet.h"
#include "SimLink.h"
#include "SimProgrammer.h"
#include "SimQ3Board.h"
#include "TestTempDir.h"
#include "gcDeviceBufferDesc.h"
#include "gcQuarnDeviceAccess.h"
#include "gcQuarnHdwAccess.h"
#include "gcdefinterpreter.h"
#include "gctextcontent.h"
#include "qtTestApp.h"

#include <QString>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace quarn_test {

struct LogLine {
    QString text;
    int level;
};

inline std::vector<LogLine>& logLines()
{
    static std::vector<LogLine> lines;
    return lines;
}
inline void captureLog(QString text, int level) { logLines().push_back({text, level}); }

inline std::vector<QString>& messageBoxes()
{
    static std::vector<QString> boxes;
    return boxes;
}
inline void captureBox(const QString& text) { messageBoxes().push_back(text); }

// Index of the first line with this text at or after from; -1 when none.
inline int findLine(const QString& text, size_t from = 0)
{
    for (size_t i = from; i < logLines().size(); ++i)
        if (logLines()[i].text == text)
            return static_cast<int>(i);
    return -1;
}

} // namespace quarn_test

// A device of the shipped definition file: its category and the generations it has a line for.
struct ShippedDefLine {
    std::string name;
    std::string category;
    bool q3 = false;
    bool q4 = false;
};

// Every device of the shipped file, in file order, read as the device tree reads it.
inline std::vector<ShippedDefLine> shippedDefLines()
{
    std::vector<ShippedDefLine> lines;
    gcDefInterpreter def;
    if (!def.loadFile(QRN_SHIPPED_DEF))
        return lines;
    def.getHousingArray();
    def.getBufferLayoutNameArray();
    def.getBufferLayoutArray();
    gcTextContent* main = def.getMainContext();
    if (main == nullptr || main->getChilds() == nullptr)
        return lines;
    const gcTextContentList& entries = *main->getChilds();
    std::string category;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        auto* s = dynamic_cast<gcTextStringContent*>(it->get());
        if (s == nullptr)
            continue;
        const std::string& text = s->getString();
        if (text.size() > 1 && text.back() == ':') {
            category = text.substr(0, text.size() - 1);
            continue;
        }
        auto next = std::next(it);
        auto* block = next == entries.end() ? nullptr : dynamic_cast<gcTextBlockContent*>(next->get());
        if (block == nullptr)
            continue;
        gcDefDeviceInfo info;
        if (!def.getDeviceInformation(text, block, &info, true))
            continue;
        const std::vector<int> housings = info.getHousingIdList();
        const int housing = housings.empty() ? 0 : housings.front();
        gcDeviceQRNXItem line;
        ShippedDefLine d{text, category};
        d.q3 = info.applyDeviceInformation("QRN3DEF", housing, &line);
        d.q4 = info.applyDeviceInformation("QRN4DEF", housing, &line);
        if (d.q3 || d.q4)
            lines.push_back(d);
        it = next;
    }
    return lines;
}

class QuarnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qtTestApp();
        quarn_test::logLines().clear();
        quarn_test::messageBoxes().clear();
        AddLog = quarn_test::captureLog;
        quarnMessageBox = quarn_test::captureBox;
        AttachSimProgrammer(&sim);
        KH.KernelMode = 1;
        InterfaceDat = DAT_TAG();
        ResetControl();
        dir = TestTempDir("qrnquarn-");
        std::filesystem::create_directories(dir);
        hdwDir = dir.string() + "/";
        ASSERT_TRUE(WriteSimImageSet(hdwDir));
    }

    void TearDown() override
    {
        programmer.reset();
        q3board.reset();
        ResetControl();
        AttachSimProgrammer(nullptr);
        KH.KernelMode = 0;
        InterfaceDat = DAT_TAG();
        AddLog = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    static void ResetControl()
    {
        cHdwCtrl.CloseHdwAccess();
        cHdwCtrl.ResetLptParam();
        cHdwCtrl.QuarnType = kQuarnTypeUnknown;
        cHdwCtrl.EepromCalibFlag = 0;
    }

    // Type 2 is a Q4 programmer; 0, 1 and 4 a Q3 one with the original Q3 board.
    void Programmer(int type)
    {
        sim.Instrument().SetProgrammerType(static_cast<uint8_t>(type));
        if (type == 2)
            return;
        sim.Q4Board().Detach();
        q3board = std::make_unique<SimQ3Board>(sim.Instrument());
    }

    // A programmer object reading its images from the scratch directory.
    gcQuarnHdwAccess& Make()
    {
        programmer = std::make_unique<gcQuarnHdwAccess>();
        programmer->getConfig()->hardwareDirectory = QString::fromStdString(hdwDir);
        return *programmer;
    }

    gcQuarnHdwAccess& Connected(int type)
    {
        Programmer(type);
        gcQuarnHdwAccess& p = Make();
        p.setupConnection();
        EXPECT_TRUE(p.isConnected());
        return p;
    }

    // A device record of the test definition file.
    std::unique_ptr<gcDefDeviceInfo> Device(const std::string& name)
    {
        gcDefInterpreter def;
        EXPECT_TRUE(def.loadFile(QRN_QUARN_TEST_DATA "/quarn32.def"));
        def.getHousingArray();
        def.getBufferLayoutNameArray();
        def.getBufferLayoutArray();
        auto info = std::make_unique<gcDefDeviceInfo>();
        EXPECT_TRUE(def.getDeviceInformation(name, info.get())) << name;
        return info;
    }

    // createDevice for a device of the test file, as the plug-in's own class.
    std::unique_ptr<gcQuarnDeviceAccess> Create(const std::string& name)
    {
        auto info = Device(name);
        ::testing::internal::CaptureStdout();
        gcDeviceAccess* d = programmer->createDevice(info.get(), 0);
        ::testing::internal::GetCapturedStdout();
        return std::unique_ptr<gcQuarnDeviceAccess>(dynamic_cast<gcQuarnDeviceAccess*>(d));
    }

    // createDevice for a device of the shipped file on its first package.
    std::unique_ptr<gcQuarnDeviceAccess> CreateShipped(const std::string& name)
    {
        gcDefInterpreter def;
        EXPECT_TRUE(def.loadFile(QRN_SHIPPED_DEF));
        def.getHousingArray();
        def.getBufferLayoutNameArray();
        def.getBufferLayoutArray();
        gcDefDeviceInfo info;
        if (!def.getDeviceInformation(name, &info)) {
            ADD_FAILURE() << name << " is not in the shipped file";
            return nullptr;
        }
        const std::vector<int> housings = info.getHousingIdList();
        ::testing::internal::CaptureStdout();
        gcDeviceAccess* d = programmer->createDevice(&info, housings.empty() ? 0 : housings.front());
        ::testing::internal::GetCapturedStdout();
        return std::unique_ptr<gcQuarnDeviceAccess>(dynamic_cast<gcQuarnDeviceAccess*>(d));
    }

    SimProgrammer sim;
    std::unique_ptr<SimQ3Board> q3board;
    std::unique_ptr<gcQuarnHdwAccess> programmer;
    std::filesystem::path dir;
    std::string hdwDir;
};
