// The workspace page and the action page.

#include "gcActionWidget.h"
#include "gcMainWidget.h"
#include "gcWorkspaceInfoWidget.h"
#include "mainTestSupport.h"

#include "gcDataViewWidget.h"
#include "gcMainProgDataExchange.h"

#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct MainDocksTest : ::testing::Test {
    void SetUp() override
    {
        qtTestApp();
        programmer = new TestProgrammer("Q");
        window = std::make_unique<gcMainWidget>(nullptr, "", new TestPFList({programmer}));
        window->getPFList()->setCurrentProgrammer(window->getPFList()->at(0));
        page = window->getWorkspaceInfo();
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        window.reset();
        delete programmer;
    }
    QStringList children()
    {
        QStringList out;
        QTreeWidgetItem* top = page->getWorkspaceItem();
        for (int i = 0; top && i < top->childCount(); ++i)
            out << top->child(i)->text(0);
        return out;
    }
    QTreeWidgetItem* childFor(gcDataViewWidget* v) { return page->findViewItem(v); }
    QMdiSubWindow* subOf(gcDataViewWidget* v) { return qobject_cast<QMdiSubWindow*>(v->parentWidget()); }

    TestProgrammer* programmer = nullptr;
    std::unique_ptr<gcMainWidget> window;
    gcWorkspaceInfoWidget* page = nullptr;
};

TEST_F(MainDocksTest, WorkspaceListMirrorsOpenViews)
{
    ASSERT_EQ(page->lstWorkspace->topLevelItemCount(), 2);
    EXPECT_EQ(page->lstWorkspace->topLevelItem(1)->text(0), "Application");
    EXPECT_EQ(children(), QStringList({"<empty>"}));

    window->uiFileNew();
    gcDataViewWidget* a = window->getSelectedView();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(children(), QStringList({a->windowTitle()}));
    EXPECT_EQ(page->lstWorkspace->currentItem(), childFor(a));
    window->uiFileNew();
    gcDataViewWidget* b = window->getSelectedView();
    EXPECT_EQ(children().size(), 2);
    EXPECT_EQ(page->lstWorkspace->currentItem(), childFor(b));

    a->setCaption("renamed");
    EXPECT_EQ(childFor(a)->text(0), "renamed");

    window->uiWindowCloseAll();
    EXPECT_EQ(children(), QStringList({"<empty>"}));
    EXPECT_EQ(gpGlobal->getNumDataViews(), 0u);
    EXPECT_EQ(page->lstWorkspace->topLevelItem(1)->childCount(), 0) << "Application never gets children";
}

TEST_F(MainDocksTest, DoubleClickMinimizesSelectedViewAndRestoresIt)
{
    window->show();
    window->uiFileNew();
    gcDataViewWidget* a = window->getSelectedView();
    window->uiFileNew();
    gcDataViewWidget* b = window->getSelectedView();
    ASSERT_NE(a, b);

    page->uiDataViewSelect(childFor(b));
    EXPECT_TRUE(subOf(b)->isMinimized());
    page->uiDataViewSelect(childFor(b));
    EXPECT_FALSE(subOf(b)->isMinimized());

    // Another view is brought forward and becomes the selected one.
    page->uiDataViewSelect(childFor(a));
    EXPECT_EQ(gpGlobal->getSelectedDataView(), a);
    EXPECT_FALSE(subOf(a)->isMinimized());

    // Entries without a view do nothing.
    page->uiDataViewSelect(page->getWorkspaceItem());
    page->uiDataViewSelect(page->findTopItem("Application"));
    EXPECT_EQ(gpGlobal->getSelectedDataView(), a);
    EXPECT_FALSE(subOf(a)->isMinimized());
}

TEST_F(MainDocksTest, ActionPageStartsEmptyAndShowsTheProgrammerSurface)
{
    gcActionWidget action(nullptr, "");
    EXPECT_FALSE(action.btHdwAccessActionStart->isEnabled());
    EXPECT_FALSE(action.btHdwAccessActionCancel->isEnabled());
    EXPECT_TRUE(action.mpLblUserHint->text().isEmpty());
    EXPECT_EQ(action.mpSurfaceStack->currentIndex(), 0);
    EXPECT_EQ(action.mpDevicePixmap->size(), QSize(100, 230));
    EXPECT_FALSE(action.mpProgrammerPixmap->pixmap().isNull());

    // In the window: the current programmer's surface and hint.
    gcActionWidget* actionPage = window->getActionWidget();
    window->notifyCurrentProgrammerPluginChanged();
    ASSERT_NE(actionPage->mpSurfaceStack->currentWidget(), nullptr);
    EXPECT_EQ(actionPage->mpSurfaceStack->currentWidget()->objectName(), "surface of Q");
    EXPECT_FALSE(actionPage->mpHdwAccessActionFrame->isHidden());
    EXPECT_EQ(actionPage->mpLblUserHint->text(), "Q");

    // A view without a programmer shows the empty page and hides Start and Cancel.
    window->getPFList()->setCurrentProgrammer(nullptr);
    window->uiFileNew();
    ASSERT_EQ(window->getSelectedView()->getProgrammer(), nullptr);
    EXPECT_EQ(actionPage->mpSurfaceStack->currentIndex(), 0);
    EXPECT_TRUE(actionPage->mpHdwAccessActionFrame->isHidden());
    EXPECT_TRUE(actionPage->mpLblUserHint->text().isEmpty());
}

} // namespace
