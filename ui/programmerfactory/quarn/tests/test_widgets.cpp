// Configuration page, programmer surface and connection test dialog, offscreen.
#include "QuarnFixture.h"

#include "HdwDirectory.h"

#include "gcQuarnConfigWidget.h"
#include "gcQuarnPSWidget.h"
#include "gcTestQuarnWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <filesystem>
#include <fstream>
#include <functional>

using quarn_test::findLine;
using quarn_test::logLines;

namespace {

// A programmer whose test cycle answers from a rule, without hardware.
class EchoProgrammer : public gcQuarnHdwAccess {
public:
    std::function<int(unsigned short)> answer = [](unsigned short v) { return static_cast<int>(v); };
    int doTestCycle(unsigned short value) override { return answer(value); }
};

// Runs the dialog's steps until it stops or n steps are done.
void runSteps(gcTestQuarnWidget& d, uint32_t n)
{
    while (d.isRunning() && d.stepCount() < n)
        d.doOneTestStep();
}

} // namespace

TEST_F(QuarnTest, ConfigPageShowsTheSettingsAndClampsThem)
{
    gcQuarnHdwAccess& p = Make();
    p.getConfig()->setDefaults();
    auto page = std::unique_ptr<QWidget>(p.getConfigDialog(nullptr));
    auto* w = static_cast<gcQuarnConfigWidget*>(page.get());
    EXPECT_EQ(p.configPage(), w);
    EXPECT_EQ(w->windowTitle(), QString("Quarn Configuration"));
    // The values in effect: the node the link opens, the folder the hardware files come from.
    EXPECT_EQ(w->mpTxtDevice->text(), QString("/dev/quarn-lpt"));
    EXPECT_TRUE(w->mpTxtDevice->isReadOnly());
    EXPECT_EQ(w->mpcbLPTPort->currentText(), QString("0x378"));
    EXPECT_EQ(w->mpTxtHdwPath->text(), QString::fromStdString(ProgramDirectory()) + "hdw-files/");
    EXPECT_EQ(w->mpSbDelayBeforeStrobe->value(), 5);
    EXPECT_EQ(w->mpSbDelayBeforeRead->value(), 0);
    EXPECT_EQ(w->mpSbDelaySaveMargin->value(), 1);
    EXPECT_TRUE(w->mpcbAutoDelay->isChecked());
    EXPECT_EQ(w->tabWidget2->tabText(0), QString("Settings"));
    EXPECT_EQ(w->tabWidget2->tabText(1), QString("Fine Tune"));

    gcQuarnConfig c;
    c.delayBeforeStrobe = 150;
    c.delaySaveMargin = 0;
    c.portIndex = 1;
    w->makeSettings(&c);
    EXPECT_EQ(w->mpSbDelayBeforeStrobe->value(), 99);
    EXPECT_EQ(w->mpSbDelaySaveMargin->value(), 1);
    gcQuarnConfig back;
    w->takeSettings(&back);
    // The device field is not what the link opens: taking the settings does not log it.
    EXPECT_EQ(findLine("/dev/quarn-lpt"), -1);
    EXPECT_EQ(back.delayBeforeStrobe, 99);
    EXPECT_EQ(back.delaySaveMargin, 1);
    EXPECT_EQ(back.portIndex, 1);
    w->takeSettings(nullptr);
    w->makeSettings(nullptr);

    // Destroying the page stores its values in the programmer.
    w->mpTxtDevice->setText("/dev/other");
    page.reset();
    EXPECT_EQ(p.getConfig()->device, QString("/dev/other"));
    EXPECT_EQ(p.getConfig()->delayBeforeStrobe, 99);
    // A programmer whose page is gone uses its stored settings and manual timing.
    EXPECT_EQ(p.configPage(), nullptr);
    EXPECT_FALSE(p.isAutoModeChecked());
    p.applyCurrentSettings();
    p.useCurrentSettings();
    p.translateConfigToHdw();
    EXPECT_EQ(InterfaceDat.LptDelay, 99);
    EXPECT_EQ(InterfaceDat.LptParamValid, 1);
}

// The settings dialog asks at Ok what is wrong with the shown settings: the message names the folder.
TEST_F(QuarnTest, ConfigPageSaysWhatIsWrongWithTheHardwareFolder)
{
    gcQuarnHdwAccess& p = Make();
    auto page = std::unique_ptr<QWidget>(p.getConfigDialog(nullptr));
    auto* w = static_cast<gcQuarnConfigWidget*>(page.get());
    const QString folder = QString::fromStdString(hdwDir);
    std::filesystem::create_directories(dir / "empty");
    std::ofstream(dir / "plain") << "x";
    struct Case {
        QString text;
        QString problem;
    };
    const Case cases[] = {
        {folder, ""},
        {folder + "missing/", "Hdw.-Path: the folder " + folder + "missing/ does not exist"},
        {folder + "plain", "Hdw.-Path: " + folder + "plain is not a folder"},
        {folder + "empty/", "Hdw.-Path: the folder " + folder + "empty/ holds no hardware files (hdwfiles.crc is missing)"},
    };
    for (const Case& c : cases) {
        w->mpTxtHdwPath->setText(c.text);
        EXPECT_EQ(w->checkSettings(), c.problem) << c.text.toStdString();
        EXPECT_EQ(p.checkSettings(), c.problem) << "the programmer asks its page";
    }
    // A relative text is checked where it is looked for: from the program's folder.
    w->mpTxtHdwPath->setText("no-such-hdw-folder/");
    EXPECT_EQ(w->checkSettings(), "Hdw.-Path: the folder " + QString::fromStdString(ProgramDirectory()) +
                                      "no-such-hdw-folder/ does not exist");

    // A folder named without its '/' gets one: the file names follow the text directly.
    w->mpTxtHdwPath->setText(folder + "empty");
    gcQuarnConfig taken;
    w->takeSettings(&taken);
    EXPECT_EQ(taken.hardwareDirectory, folder + "empty/");

    // Without a page the programmer checks its stored settings.
    page.reset();
    p.getConfig()->hardwareDirectory = folder + "missing/";
    EXPECT_EQ(p.checkSettings(), "Hdw.-Path: the folder " + folder + "missing/ does not exist");
}

TEST_F(QuarnTest, BothConnectButtonsConnectWithTheEditedValues)
{
    Programmer(1);
    for (const char* button : {"pushButton2", "btBtConnect2"}) {
        SCOPED_TRACE(button);
        gcQuarnHdwAccess& p = Make();
        auto page = std::unique_ptr<QWidget>(p.getConfigDialog(nullptr));
        auto* w = static_cast<gcQuarnConfigWidget*>(page.get());
        w->mpTxtDevice->setText("/dev/edited");
        w->mpTxtHdwPath->setText(QString::fromStdString(hdwDir));
        logLines().clear();
        w->findChild<QPushButton*>(button)->click();
        EXPECT_TRUE(p.isConnected());
        const int tryLine = findLine("try connect to quarn...");
        const int connecting = findLine("connecting...");
        ASSERT_GE(tryLine, 0);
        EXPECT_GT(connecting, tryLine);
        // The log names the link actually used, not the unused device field.
        EXPECT_EQ(findLine("/dev/edited"), -1);
        EXPECT_GT(findLine("  + link: simulated instrument"), connecting);
        EXPECT_EQ(p.getConfig()->device, QString("/dev/edited"));
        // Auto delay: the bring-up tuned the timing itself.
        EXPECT_TRUE(w->isAutoModeChecked());
        page.reset();
        programmer.reset();
        ResetControl();
    }
}

TEST_F(QuarnTest, TestButtonConnectsFirstAndOpensTheDialogOnlyWhenConnected)
{
    Programmer(1);
    gcQuarnHdwAccess& p = Make();
    auto page = std::unique_ptr<QWidget>(p.getConfigDialog(nullptr));
    auto* w = static_cast<gcQuarnConfigWidget*>(page.get());

    // Nothing to connect to: no dialog opens.
    w->mpTxtHdwPath->setText("/nonexistent-hdw-dir/");
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            d->reject();
        }
    });
    w->uiBtTestQuarn();
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(p.isConnected());

    // Connected: the dialog runs the test until closed.
    w->mpTxtHdwPath->setText(QString::fromStdString(hdwDir));
    QString status;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<gcTestQuarnWidget*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        opened = true;
        runSteps(*d, 20);
        status = d->mpStatusText->text();
        d->uiBtCancelTest();
        d->uiBtOk();
    });
    w->uiBtTestQuarn();
    EXPECT_TRUE(p.isConnected());
    EXPECT_TRUE(opened);
    EXPECT_EQ(status, QString("Testing..."));
}

TEST_F(QuarnTest, SurfaceStartsEmptyAndDisabled)
{
    gcQuarnHdwAccess& p = Make();
    std::unique_ptr<QWidget> owner(p.getProgrammerSurface(nullptr));
    auto* s = static_cast<gcQuarnPSWidget*>(owner.get());
    EXPECT_EQ(p.surface(), s);
    EXPECT_EQ(s->windowTitle(), QString("Quarn"));
    for (QLineEdit* f : {s->txtStartAddr, s->txtCurrentAddr, s->txtEndAddr}) {
        EXPECT_TRUE(f->text().isEmpty());
        EXPECT_FALSE(f->isEnabled());
        EXPECT_TRUE(f->isReadOnly());
        EXPECT_EQ(f->maximumWidth(), 80);
    }
    int n = 1;
    for (QRadioButton* b : {s->btIC1, s->btIC2, s->btIC3, s->btIC4}) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_FALSE(b->isChecked());
        EXPECT_EQ(b->text(), QString("IC %1").arg(n++));
    }
    // A second surface becomes the one jobs write to; the first stays alive.
    std::unique_ptr<QWidget> second(p.getProgrammerSurface(nullptr));
    EXPECT_EQ(p.surface(), second.get());
    second.reset();
    EXPECT_EQ(p.surface(), nullptr);
    p.doUpdateUIOnStart();
    p.doUpdateUIOnStop();
}

TEST_F(QuarnTest, ConnectionTestDialogCountsComparesAndStops)
{
    EchoProgrammer echo;
    struct Case {
        const char* label;
        std::function<int(unsigned short)> answer;
        uint32_t stopAt;
        QString status;
        QString count;
        QString data;
        // clang-format off
    } cases[] = {
        {"echo", [](unsigned short v) { return int(v); }, 65535, "Test passed.", "65535", "ffff"},
        {"zero at 300", [](unsigned short v) { return v == 300 ? 0 : int(v); }, 300,
         QString::asprintf("Test failed (%d != %d)", 300, 0), "300", "12c"},
        {"unconnected", [](unsigned short) { return -1; }, 1, QString::asprintf("Test failed (%d != %d)", 1, -1),
         "1", "1"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        echo.answer = c.answer;
        gcTestQuarnWidget d(&echo);
        EXPECT_EQ(d.windowTitle(), QString("Test Quarn"));
        EXPECT_TRUE(d.isRunning());
        EXPECT_FALSE(d.btOk->isEnabled());
        EXPECT_EQ(d.mpStatusText->text(), QString("Testing..."));
        runSteps(d, 70000);
        EXPECT_FALSE(d.isRunning());
        EXPECT_EQ(d.stepCount(), c.stopAt);
        EXPECT_EQ(d.mpStatusText->text(), c.status);
        EXPECT_EQ(d.mpCountText->text(), c.count);
        EXPECT_EQ(d.mpDataText->text(), c.data);
        EXPECT_TRUE(d.btOk->isEnabled());
        EXPECT_FALSE(d.btCancelTest->isEnabled());
        EXPECT_EQ(d.mpTestProgress->value(), 0);
        EXPECT_FALSE(d.mpTestProgress->isEnabled());
    }
}

TEST_F(QuarnTest, ConnectionTestRefreshesEveryEleventhStepAndCancels)
{
    EchoProgrammer echo;
    gcTestQuarnWidget d(&echo);
    runSteps(d, 10);
    EXPECT_TRUE(d.mpCountText->text().isEmpty());
    runSteps(d, 11);
    EXPECT_EQ(d.mpCountText->text(), QString("11"));
    EXPECT_EQ(d.mpDataText->text(), QString("b"));
    runSteps(d, 21);
    EXPECT_EQ(d.mpCountText->text(), QString("11"));
    runSteps(d, 22);
    EXPECT_EQ(d.mpCountText->text(), QString("22"));
    EXPECT_EQ(d.mpDataText->text(), QString("16"));
    runSteps(d, 25);
    d.btCancelTest->click();
    EXPECT_FALSE(d.isRunning());
    EXPECT_EQ(d.mpStatusText->text(), QString("Test has been canceled."));
    EXPECT_TRUE(d.btOk->isEnabled());
    EXPECT_FALSE(d.btCancelTest->isEnabled());
    EXPECT_EQ(d.mpCountText->text(), QString("22"));

    // The timer drives the steps through the event loop.
    gcTestQuarnWidget timed(&echo);
    for (int i = 0; i < 1000 && timed.stepCount() < 5; ++i)
        QApplication::processEvents();
    EXPECT_GE(timed.stepCount(), 5u);
    timed.uiBtCancelTest();
}

TEST_F(QuarnTest, ConnectionTestOnTheSimulatedProgrammerPasses)
{
    gcQuarnHdwAccess& p = Connected(1);
    gcTestQuarnWidget d(&p);
    runSteps(d, 70000);
    EXPECT_EQ(d.mpStatusText->text(), QString("Test passed."));
    EXPECT_EQ(d.stepCount(), 65535u);
}
