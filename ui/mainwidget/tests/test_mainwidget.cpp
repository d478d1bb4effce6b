// The main window: its parts, start-up, views, device selection and closing.

#include "gcActionWidget.h"
#include "gcMainWidget.h"
#include "gcMessagesWidget.h"
#include "gcWorkspaceInfoWidget.h"
#include "mainTestSupport.h"
#include "quarnAppMain.h"

#include "gcApplicationPrevention.h"
#include "gcConfigDialogBase.h"
#include "gcDataViewWidget.h"
#include "gcDefDeviceTreeWidget.h"
#include "gcMainProgDataExchange.h"
#include "gcdefrecords.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct MainWidgetTest : ::testing::Test {
    void SetUp() override { qtTestApp(); }
    void TearDown() override
    {
        window.reset();
        for (TestProgrammer* p : programmers)
            delete p;
    }
    void make(int n)
    {
        for (int i = 0; i < n; ++i)
            programmers.push_back(new TestProgrammer(QString("P%1").arg(i)));
        list = new TestPFList(programmers);
        window = std::make_unique<gcMainWidget>(nullptr, "", list);
    }
    gcMessagesWidget* log() { return window->getMessages(); }
    std::vector<TestProgrammer*> programmers;
    TestPFList* list = nullptr;
    std::unique_ptr<gcMainWidget> window;
};

TEST_F(MainWidgetTest, BuildsDocksPagesAndRegistersWithTheHub)
{
    make(1);
    EXPECT_EQ(gpGlobal->getMainWidget(), window.get());
    EXPECT_EQ(gpGlobal->getMessagesWidget(), window->getMessages());
    EXPECT_EQ(gpGlobal->getProgrammerFactoryList(), list);
    EXPECT_EQ(list->loads, 1);
    EXPECT_EQ(window->centralWidget(), window->getWorkspace());
    EXPECT_EQ(window->getWorkspace()->objectName(), "gcWorkspace");
    QTabWidget* tabs = window->getDockTab();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Devices");
    EXPECT_EQ(tabs->tabText(1), "Workspace");
    EXPECT_EQ(tabs->tabText(2), "Action!");
    EXPECT_EQ(tabs->widget(0), window->getDeviceTree());
    EXPECT_EQ(window->getMessagesDock()->windowTitle(), "Messages...");
    EXPECT_EQ(window->getMessagesDock()->widget(), window->getMessages());
    EXPECT_EQ(window->dockWidgetArea(window->getMessagesDock()), Qt::BottomDockWidgetArea);
    EXPECT_EQ(window->dockWidgetArea(qobject_cast<QDockWidget*>(tabs->parentWidget())), Qt::LeftDockWidgetArea);
    auto* actionPage = qobject_cast<QScrollArea*>(tabs->widget(2));
    ASSERT_NE(actionPage, nullptr) << "the action panel scrolls in a short dock";
    EXPECT_EQ(actionPage, window->getActionPage());
    EXPECT_EQ(actionPage->widget(), window->getActionWidget());
    // Settings pages: the log's registered after the main one, so it comes first.
    ASSERT_EQ(gpGlobal->getConfigDialogList()->size(), 2u);
    EXPECT_EQ(gpGlobal->getConfigDialogList()->back()->getWidget()->windowTitle(), "Main Settings");
    for (QToolButton* b : {window->btHdwAccessProgram, window->btHdwAccessVerify, window->btHdwAccessBlankCheck,
                           window->btHdwAccessRead, window->btHdwAccessErase}) {
        EXPECT_TRUE(b->isCheckable());
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    }

    window.reset();
    EXPECT_EQ(gpGlobal->getMainWidget(), nullptr);
    EXPECT_EQ(gpGlobal->getProgrammerFactoryList(), nullptr);
    EXPECT_TRUE(gpGlobal->getConfigDialogList()->empty());
}

// The window opens whole within the screen's available area, maximized and as a normal window.
TEST_F(MainWidgetTest, OpensWholeOnTheScreen)
{
    // A programmer with pictures and a surface the size of the plug-in's.
    programmers.push_back(new TestProgrammer("Q"));
    programmers[0]->info.picture = QPixmap(150, 150);
    programmers[0]->info.actionPicture = QPixmap(100, 230);
    programmers[0]->surfaceMinimum = QSize(285, 161);
    make(0);
    window->initApplication();
    // It fits the smallest screen in use (640 x 480, a virtual display's default) with room for a frame.
    const QSize least = window->minimumSizeHint();
    EXPECT_LE(least.width(), 640 - 40);
    EXPECT_LE(least.height(), 480 - 60);
    const QRect area = window->screen()->availableGeometry();
    showOnScreen(*window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(window->isMaximized());
    EXPECT_TRUE(area.contains(window->frameGeometry()));
    window->showNormal();
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(window->frameGeometry()));
    EXPECT_GE(window->width(), area.width() / 2) << "large enough for a data view";

    // The action panel stays whole in its page when its hint text grows.
    window->getActionWidget()->mpLblUserHint->setText("Please insert the device and press the start button.");
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    auto* page = qobject_cast<QScrollArea*>(window->getActionPage());
    EXPECT_LE(window->getActionWidget()->width(), page->viewport()->width());
}

TEST_F(MainWidgetTest, StartUpConnectsTheFirstProgrammerOnlyAndLogsCaptionLast)
{
    make(2);
    window->initApplication();
    EXPECT_EQ(list->getCurrentProgrammer(), list->at(0));
    EXPECT_EQ(programmers[0]->connectCalls, 1);
    EXPECT_EQ(programmers[1]->connectCalls, 0);
    EXPECT_EQ(window->getDockTab()->currentWidget(), window->getActionPage());
    EXPECT_EQ(window->windowTitle(), "Quarn - prerelease (alpha 1)");
    const QStringList lines = logLines(log());
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2], "130 Quarn - prerelease (alpha 1)");
    EXPECT_EQ(lines.last(), "0 The software is not for serious encouragement.");
}

TEST_F(MainWidgetTest, StartUpWithoutAWorkingProgrammer)
{
    make(1);
    programmers[0]->connectWorks = false;
    window->initApplication();
    EXPECT_EQ(programmers[0]->connectCalls, 1);
    EXPECT_NE(window->getDockTab()->currentWidget(), window->getActionPage());
    window.reset();

    list = new TestPFList({});
    window = std::make_unique<gcMainWidget>(nullptr, "", list);
    window->initApplication();
    EXPECT_EQ(list->getCurrentProgrammer(), nullptr);
    EXPECT_EQ(logTexts(log()).last(), "The software is not for serious encouragement.");
    // Choosing a device now asks for a programmer.
    gcDefDeviceInfo device;
    window->handleDeviceSelection(&device, 0);
    EXPECT_EQ(logLines(log()).last(), "2 Please choose a programmer first!");
    EXPECT_EQ(gpGlobal->getNumDataViews(), 1u);
}

TEST_F(MainWidgetTest, WindowAndBufferMenusFollowTheViews)
{
    make(1);
    // clang-format off
    auto enabled = [&] {
        return std::vector<bool>{window->windowCascade->isEnabled(), window->windowTile->isEnabled(),
                                 window->windowCloseAll->isEnabled(), window->windowClose->isEnabled(),
                                 window->windowMinimizeAll->isEnabled(), window->bfModify->isEnabled()};
    };
    // clang-format on
    EXPECT_EQ(enabled(), std::vector<bool>({false, false, false, false, false, false}));
    window->uiFileNew();
    EXPECT_EQ(enabled(), std::vector<bool>({false, false, false, true, true, true}));
    window->uiFileNew();
    EXPECT_EQ(enabled(), std::vector<bool>({true, true, true, true, true, true}));
    window->uiWindowClose();
    EXPECT_EQ(gpGlobal->getNumDataViews(), 1u);
    // The workspace activates the remaining view, which becomes the selected one.
    EXPECT_EQ(enabled(), std::vector<bool>({false, false, false, true, true, true}));
    window->uiWindowCloseAll();
    EXPECT_EQ(enabled(), std::vector<bool>({false, false, false, false, false, false}));
    // Commands that need a view do nothing without one.
    window->uiFileSave();
    window->uiFileSaveAs();
    window->uiBfModify();
    EXPECT_EQ(gpGlobal->getNumDataViews(), 0u);
}

TEST_F(MainWidgetTest, OpenWithoutAViewMakesOneAndAsksForTheFile)
{
    make(1);
    bool dialogShown = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            dialogShown = true;
            dialog->close();
        }
    });
    window->fileOpenAction->trigger();
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(gpGlobal->getNumDataViews(), 1u);
    EXPECT_NE(window->getSelectedView(), nullptr);
}

TEST_F(MainWidgetTest, DeviceSelectionMakesAViewAndHandsItTheProgrammersDevice)
{
    make(1);
    list->setCurrentProgrammer(list->at(0));
    gcDefDeviceInfo device;
    window->handleDeviceSelection(nullptr, 0);
    EXPECT_EQ(gpGlobal->getNumDataViews(), 0u);

    const int before = log()->txtMessages->topLevelItemCount();
    window->handleDeviceSelection(&device, 3);
    ASSERT_EQ(gpGlobal->getNumDataViews(), 1u);
    EXPECT_GE(logIndexOf(log(), "Has Programmer", before), 0);
    gcDataViewWidget* view = window->getSelectedView();
    ASSERT_NE(view->getDevice(), nullptr);
    EXPECT_EQ(TestDevice::alive, 1);
    // The tool buttons follow the device's capabilities.
    EXPECT_TRUE(window->btHdwAccessProgram->isEnabled());
    EXPECT_TRUE(window->btHdwAccessRead->isEnabled());
    EXPECT_TRUE(window->btHdwAccessVerify->isEnabled());

    programmers[0]->createWorks = false;
    window->handleDeviceSelection(&device, 0);
    EXPECT_EQ(logLines(log()).last(),
              "2 The current programmer doest not support this device! Please choose another device or "
              "select another programmer.");
    EXPECT_EQ(view->getDevice() != nullptr, true) << "the view keeps its device";

    window->uiWindowCloseAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TestDevice::alive, 0);
    EXPECT_FALSE(window->btHdwAccessProgram->isEnabled()) << "closing the last view disables the tool bar";
}

TEST_F(MainWidgetTest, CloseIsRefusedWhileAPreventionIsRegistered)
{
    make(1);
    window->show();
    {
        gcApplicationExitPrevention busy("reading the device list");
        EXPECT_FALSE(window->close());
        EXPECT_EQ(logLines(log()).last(), "1 Kann die Anwendung nicht beenden! (reading the device list) ");
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_TRUE(window->close());
}

TEST_F(MainWidgetTest, CloseIsRefusedWhileAJobIsPendingOrRunning)
{
    make(1);
    list->setCurrentProgrammer(list->at(0));
    gcDefDeviceInfo device;
    window->show();
    window->handleDeviceSelection(&device, 0);
    window->btHdwAccessRead->click();
    ASSERT_TRUE(programmers[0]->isActionPending());
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(logTexts(log()).last().startsWith("Kann die Anwendung nicht beenden!"));
    programmers[0]->running = true; // as if started
    EXPECT_FALSE(window->close());
    programmers[0]->running = false;
    window->uiBtHdwAccessCancel();
    EXPECT_TRUE(window->close());
}

} // namespace

// Started from another directory, the program works from its own directory
// when its definition file is there and not in the working directory.
TEST(ProgramDirectoryTest, WorkingDirectoryMovesOnlyWhenTheDefinitionFileIsBesideTheProgramAlone)
{
    struct Case {
        bool inWorking;
        bool inProgram;
        bool moves;
    };
    const Case cases[] = {{false, true, true}, {true, true, false}, {true, false, false}, {false, false, false}};
    const QString before = QDir::currentPath();
    for (const Case& c : cases) {
        QTemporaryDir working, program;
        ASSERT_TRUE(working.isValid() && program.isValid());
        auto touch = [](const QString& dir) {
            QFile f(QDir(dir).filePath("quarn32.def"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        };
        if (c.inWorking)
            touch(working.path());
        if (c.inProgram)
            touch(program.path());
        ASSERT_TRUE(QDir::setCurrent(working.path()));
        EXPECT_EQ(useProgramDirectoryForItsFiles(program.path()), c.moves) << c.inWorking << c.inProgram;
        const QString expected = QFileInfo(c.moves ? program.path() : working.path()).canonicalFilePath();
        EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(), expected) << c.inWorking << c.inProgram;
        QDir::setCurrent(before);
    }
    EXPECT_FALSE(useProgramDirectoryForItsFiles(QString()));
}
