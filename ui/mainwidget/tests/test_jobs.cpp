// Routing of the programmer actions and the job loop.

#include "gcActionWidget.h"
#include "gcMainWidget.h"
#include "gcMessagesWidget.h"
#include "mainTestSupport.h"

#include "gcDataViewWidget.h"
#include "gcMainProgDataExchange.h"
#include "gcdefrecords.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct MainJobsTest : ::testing::Test {
    void SetUp() override
    {
        qtTestApp();
        a = new TestProgrammer("A");
        b = new TestProgrammer("B");
        list = new TestPFList({a, b});
        window = std::make_unique<gcMainWidget>(nullptr, "", list);
        list->setCurrentProgrammer(list->at(0));
        window->handleDeviceSelection(&device, 0);
        viewA = window->getSelectedView();
        ASSERT_NE(viewA, nullptr);
        mark = lineCount();
    }
    void TearDown() override
    {
        window.reset();
        delete a;
        delete b;
    }
    int lineCount() { return window->getMessages()->txtMessages->topLevelItemCount(); }
    // The log lines since the last mark.
    QStringList newLines()
    {
        QStringList all = logTexts(window->getMessages());
        return all.mid(mark);
    }
    struct Buttons {
        bool program, verify, blank, read, erase, start, cancel;
        bool operator==(const Buttons&) const = default;
    };
    Buttons enabled()
    {
        // clang-format off
        return {window->btHdwAccessProgram->isEnabled(), window->btHdwAccessVerify->isEnabled(),
                window->btHdwAccessBlankCheck->isEnabled(), window->btHdwAccessRead->isEnabled(),
                window->btHdwAccessErase->isEnabled(), start()->isEnabled(), cancel()->isEnabled()};
        // clang-format on
    }
    QPushButton* start() { return window->getActionWidget()->btHdwAccessActionStart; }
    QPushButton* cancel() { return window->getActionWidget()->btHdwAccessActionCancel; }
    bool locked(gcDataViewWidget* v) { return v->isReadOnly() && !v->acceptsDeviceChange() && !v->isCloseAllowed(); }
    // A second view bound to programmer B, with a device, selected.
    gcDataViewWidget* viewOfB()
    {
        list->setCurrentProgrammer(list->at(1));
        window->uiFileNew();
        gcDataViewWidget* v = window->getSelectedView();
        window->handleDeviceSelection(&device, 0);
        list->setCurrentProgrammer(list->at(0));
        return v;
    }
    void select(gcDataViewWidget* v) { window->notifyDataViewSelect(v); }

    gcDefDeviceInfo device;
    TestProgrammer* a = nullptr;
    TestProgrammer* b = nullptr;
    TestPFList* list = nullptr;
    std::unique_ptr<gcMainWidget> window;
    gcDataViewWidget* viewA = nullptr;
    int mark = 0;
};

TEST_F(MainJobsTest, ReadPreparesAJobAndLocksTheView)
{
    EXPECT_EQ(enabled(), Buttons({true, true, true, true, true, false, false}));
    window->btHdwAccessRead->click();
    EXPECT_TRUE(a->isReading());
    EXPECT_EQ(newLines(), QStringList({"Prepare DataViews...", "Prepare DataViews]"}));
    EXPECT_TRUE(window->btHdwAccessRead->isChecked());
    EXPECT_EQ(enabled(), Buttons({false, false, false, true, false, true, true}));
    EXPECT_EQ(window->getDockTab()->currentWidget(), window->getActionPage());
    EXPECT_TRUE(locked(viewA));
    EXPECT_EQ(list->at(0)->getActiveDataView(), viewA);
    EXPECT_EQ(window->getActionWidget()->mpLblUserHint->text(), "Please insert the device and press the start button.");

    // Read off again withdraws it.
    mark = lineCount();
    window->btHdwAccessRead->click();
    EXPECT_EQ(newLines(), QStringList({"Cancel Pending"}));
    EXPECT_FALSE(a->isActionPending());
    EXPECT_FALSE(locked(viewA));
    EXPECT_EQ(list->at(0)->getActiveDataView(), nullptr);
    EXPECT_EQ(enabled(), Buttons({true, true, true, true, true, false, false}));
}

TEST_F(MainJobsTest, CancelButtonOnAPendingJobReleasesTheView)
{
    window->btHdwAccessProgram->click();
    ASSERT_TRUE(a->isWriting());
    mark = lineCount();
    cancel()->click();
    EXPECT_EQ(newLines(), QStringList({"Cancel Pending", "Cancel Running"}));
    EXPECT_FALSE(window->btHdwAccessProgram->isChecked());
    EXPECT_FALSE(locked(viewA));
    EXPECT_EQ(enabled(), Buttons({true, true, true, true, true, false, false}));
}

TEST_F(MainJobsTest, StartRunsTheJobLoopUntilAllJobsFinished)
{
    window->btHdwAccessErase->click();
    a->pollsToFinish = 5;
    bool sawRunningState = false;
    a->onPoll = [&](int n) {
        if (n == 2) {
            sawRunningState = enabled() == Buttons({false, false, false, false, false, false, true}) &&
                              window->btHdwAccessErase->isChecked() && locked(viewA) && window->isJobLoopRunning();
        }
    };
    mark = lineCount();
    start()->click();
    EXPECT_TRUE(sawRunningState);
    EXPECT_EQ(a->jobsFinished, 1);
    EXPECT_EQ(newLines(),
              QStringList({"Start me!", "Execute program jobs...", "Cancel Running", "All Jobs finished."}));
    EXPECT_FALSE(window->isJobLoopRunning());
    EXPECT_FALSE(window->btHdwAccessErase->isChecked());
    EXPECT_FALSE(locked(viewA));
    EXPECT_EQ(enabled(), Buttons({true, true, true, true, true, false, false}));
}

TEST_F(MainJobsTest, JobWhoseEndIsOnlySeenAsNotInProgressStillFreesItsView)
{
    a->endsQuietly = true;
    window->btHdwAccessRead->click();
    mark = lineCount();
    start()->click();
    EXPECT_EQ(a->jobsFinished, 1);
    EXPECT_EQ(newLines().last(), "All Jobs finished.");
    EXPECT_FALSE(locked(viewA));
    EXPECT_EQ(list->at(0)->getActiveDataView(), nullptr);
    EXPECT_FALSE(window->btHdwAccessRead->isChecked());
    EXPECT_EQ(enabled(), Buttons({true, true, true, true, true, false, false}));
}

TEST_F(MainJobsTest, FailedPreparationsAndStart)
{
    struct Case {
        QToolButton* button;
        const char* failure;
    };
    for (const Case& c :
         {Case{window->btHdwAccessRead, "Read failed!"}, Case{window->btHdwAccessProgram, "Write failed!"},
          Case{window->btHdwAccessErase, "Erase failed!"}}) {
        a->initWorks = false;
        mark = lineCount();
        c.button->click();
        // The button going off again runs the release path.
        EXPECT_EQ(logLines(window->getMessages()).mid(mark),
                  QStringList({QString("2 ") + c.failure, "0 Cancel Running"}));
        EXPECT_FALSE(c.button->isChecked());
        EXPECT_FALSE(locked(viewA));
    }

    a->initWorks = true;
    a->startWorks = false;
    window->btHdwAccessRead->click();
    mark = lineCount();
    start()->click();
    EXPECT_EQ(newLines(), QStringList({"Start me!", "Start failed!", "Cancel Running"}));
    EXPECT_FALSE(locked(viewA));
    EXPECT_EQ(list->at(0)->getActiveDataView(), nullptr);
    EXPECT_EQ(enabled(), Buttons({true, true, true, true, true, false, false}));
}

TEST_F(MainJobsTest, VerifyAndBlankcheckOnlyToggle)
{
    window->btHdwAccessVerify->click();
    window->btHdwAccessBlankCheck->click();
    EXPECT_TRUE(window->btHdwAccessVerify->isChecked());
    EXPECT_EQ(newLines(), QStringList());
    EXPECT_FALSE(a->isActionPending());
    EXPECT_FALSE(start()->isEnabled());
    EXPECT_FALSE(locked(viewA));
}

TEST_F(MainJobsTest, SiblingViewsOfABusyProgrammerCannotBeSelected)
{
    window->uiFileNew();
    gcDataViewWidget* sibling = window->getSelectedView();
    gcDataViewWidget* other = viewOfB();
    select(viewA);
    window->btHdwAccessRead->click();
    EXPECT_FALSE(sibling->isSelectable());
    EXPECT_TRUE(other->isSelectable());
    // A view of the same programmer made meanwhile is locked out too.
    window->uiFileNew();
    gcDataViewWidget* late = window->getSelectedView();
    EXPECT_FALSE(late->isSelectable());
    // The other programmer's view follows its own programmer.
    select(other);
    EXPECT_EQ(enabled(), Buttons({true, true, true, true, true, false, false}));
    EXPECT_FALSE(window->btHdwAccessRead->isChecked());
    select(viewA);
    EXPECT_TRUE(window->btHdwAccessRead->isChecked());
    EXPECT_TRUE(a->isReading()) << "switching views withdraws nothing";
    EXPECT_EQ(b->cancelCalls, 0);
    window->uiBtHdwAccessCancel();
    EXPECT_TRUE(sibling->isSelectable());
    EXPECT_TRUE(late->isSelectable());
}

TEST_F(MainJobsTest, EndOfOneProgrammersJobLeavesTheOtherRunning)
{
    gcDataViewWidget* viewB = viewOfB();
    window->btHdwAccessProgram->click(); // on B
    ASSERT_TRUE(b->isWriting());
    select(viewA);
    window->btHdwAccessRead->click(); // on A
    ASSERT_TRUE(a->isReading());

    a->pollsToFinish = 4;
    b->pollsToFinish = 40;
    bool bIntactWhenAEnded = false;
    // While A's loop runs, the user starts B's job from B's view.
    QTimer::singleShot(0, window.get(), [&] {
        select(viewB);
        start()->click();
    });
    b->onPoll = [&](int) {
        if (a->jobsFinished == 1 && !bIntactWhenAEnded)
            bIntactWhenAEnded = b->running && b->isWriting() && locked(viewB) &&
                                window->btHdwAccessProgram->isChecked() && cancel()->isEnabled();
    };
    a->onPoll = [&](int n) {
        // Hold A until B runs.
        if (n == a->pollsToFinish - 1 && !b->running)
            a->pollsToFinish++;
    };
    mark = lineCount();
    select(viewA);
    start()->click();
    EXPECT_EQ(a->jobsFinished, 1);
    EXPECT_EQ(b->jobsFinished, 1);
    EXPECT_TRUE(bIntactWhenAEnded);
    EXPECT_EQ(b->cancelsWhileRunning, 0);
    EXPECT_EQ(a->cancelsWhileRunning, 0);
    EXPECT_FALSE(locked(viewA));
    EXPECT_FALSE(locked(viewB));
    EXPECT_EQ(newLines().count("All Jobs finished."), 1);
    EXPECT_EQ(newLines().count("Execute program jobs..."), 1);
    EXPECT_EQ(newLines().last(), "All Jobs finished.");
}

TEST_F(MainJobsTest, CancelWhileRunningStopsTheJob)
{
    window->btHdwAccessRead->click();
    a->pollsToFinish = 1000000;
    a->onPoll = [&](int n) {
        if (n == 3)
            QTimer::singleShot(0, window.get(), [&] { cancel()->click(); });
    };
    mark = lineCount();
    start()->click();
    EXPECT_EQ(a->cancelsWhileRunning, 1);
    EXPECT_EQ(a->jobsFinished, 0);
    const QStringList lines = newLines();
    EXPECT_GE(lines.indexOf("Cancel Running"), 0);
    EXPECT_EQ(lines.last(), "All Jobs finished.");
    EXPECT_FALSE(locked(viewA));
}

TEST_F(MainJobsTest, TheProgrammersResultLineFollowsTheJobLoopsLines)
{
    window->btHdwAccessProgram->click();
    a->pollsToFinish = 2;
    a->onPoll = [this](int n) {
        if (n == 2)
            a->pendingResult = "Program OK";
    };
    mark = lineCount();
    start()->click();
    EXPECT_EQ(newLines(), QStringList({"Start me!", "Execute program jobs...", "Cancel Running", "All Jobs finished.",
                                       "Program OK"}));
}

TEST_F(MainJobsTest, ARefusedDeviceLeavesTheProgrammerAlone)
{
    window->btHdwAccessProgram->click();
    ASSERT_TRUE(a->isActionPending());
    const int created = a->createCalls;
    mark = lineCount();
    window->handleDeviceSelection(&device, 0);
    EXPECT_EQ(a->createCalls, created) << "no device was made for the refused change";
    EXPECT_EQ(logLines(window->getMessages()).mid(mark),
              QStringList({"2 Device change is fobidden. (Programmeraction in progress or pending)"}));
    EXPECT_TRUE(a->isActionPending());
    // With the job withdrawn the change goes through.
    cancel()->click();
    window->handleDeviceSelection(&device, 0);
    EXPECT_EQ(a->createCalls, created + 1);
}

} // namespace
