// The two plug-ins as the program meets them: loaded by the factory list from
// the build's plug-in folder, connected to a simulated Q3 through the
// configuration page, and a PIC16 device whose option page comes from the
// companion plug-in.
#include <gtest/gtest.h>

#include "SimLink.h"
#include "InterfaceDat.h"
#include "HdwCtrl.h"
#include "SimImageSet.h"
#include "SimProgrammer.h"
#include "SimQ3Board.h"
#include "gcDeviceAccess.h"
#include "gcHdwAccess.h"
#include "gcHdwAccessInfo.h"
#include "gcPFList.h"
#include "gcProgrammerFactory.h"
#include "gcdefinterpreter.h"
#include "qtTestApp.h"

#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

std::vector<QString> gLines;
void log(QString text, int) { gLines.push_back(text); }

} // namespace

TEST(QuarnPluginLoading, FactoryListLoadsBothPluginsAndTheyMeetEachOther)
{
    qtTestApp();
    SimProgrammer sim;
    sim.Instrument().SetProgrammerType(1);
    sim.Q4Board().Detach();
    SimQ3Board board(sim.Instrument());
    AttachSimProgrammer(&sim);
    const auto dir = std::filesystem::temp_directory_path() / ("qrnquarn-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(WriteSimImageSet(dir.string() + "/"));

    {
        gcPFList list;
        list.setPluginDirectory(QRN_PLUGIN_DIR);
        list.setLogFunction(log);
        list.loadFactories();
        ASSERT_EQ(list.count(), 1u) << list.lastError();
        gcProgrammerFactory* f = list.at(0);
        ASSERT_NE(f->getInfo(), nullptr);
        EXPECT_EQ(f->getInfo()->getShortName(), QString("Quarn 3 & 4"));
        gcHdwAccess* p = f->getProgrammer();
        ASSERT_NE(p, nullptr);

        std::unique_ptr<QWidget> page(list.getConfigWidget(f));
        ASSERT_NE(page, nullptr);
        page->findChild<QLineEdit*>("mpTxtHdwPath")->setText(QString::fromStdString(dir.string() + "/"));
        page->findChild<QPushButton*>("pushButton2")->click();
        ASSERT_TRUE(p->isConnected());
        EXPECT_EQ(p->getDeviceDefID(), QString("QRN3DEF"));

        gcDefInterpreter def;
        ASSERT_TRUE(def.loadFile(QRN_QUARN_TEST_DATA "/quarn32.def"));
        def.getHousingArray();
        def.getBufferLayoutNameArray();
        def.getBufferLayoutArray();
        gcDefDeviceInfo info;
        ASSERT_TRUE(def.getDeviceInformation("PIC16F84", &info));
        ::testing::internal::CaptureStdout();
        std::unique_ptr<gcDeviceAccess> device(p->createDevice(&info, 0));
        ::testing::internal::GetCapturedStdout();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->getName(), QString("PIC16F84"));
        std::unique_ptr<QWidget> options(device->createDeviceConfigDialog(nullptr));
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(options->windowTitle(), QString("Device Options"));
        options.reset();
        device.reset();
        page.reset();
        ::testing::internal::CaptureStdout();
    }
    // Leaving the list hands the programmer back to its plug-in.
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("~gcQuarnAccess\n"), std::string::npos) << out;
    cHdwCtrl.CloseHdwAccess();
    AttachSimProgrammer(nullptr);
    KH.KernelMode = 0;
    std::filesystem::remove_all(dir);
}
