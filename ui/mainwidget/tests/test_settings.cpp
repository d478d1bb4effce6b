// The settings dialog and the main settings page.

#include "gcAppConfigDialog.h"
#include "gcCfgMainDialogEntry.h"
#include "gcMainWidget.h"
#include "gcMessagesWidget.h"
#include "mainTestSupport.h"

#include "gcConfigDialogBase.h"
#include "gcDataViewWidget.h"
#include "gcMainProgDataExchange.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A page that counts how the dialog drives it.
class CountingPage : public gcConfigDialogBase {
public:
    explicit CountingPage(QString caption) : gcConfigDialogBase(nullptr, nullptr, false) { setWindowTitle(caption); }
    void useCurrentSettings() override { ++uses; }
    void doApplySettings() override { ++applies; }
    void doRestoreSettings() override { ++restores; }
    int uses = 0, applies = 0, restores = 0;
};

struct AppSettingsTest : ::testing::Test {
    void SetUp() override
    {
        qtTestApp();
        first = new TestProgrammer("First");
        second = new TestProgrammer("Second");
        window = std::make_unique<gcMainWidget>(nullptr, "", new TestPFList({first, second}));
        mainPage = dynamic_cast<gcCfgMainDialogEntry*>(pageNamed("Main Settings"));
        ASSERT_NE(mainPage, nullptr);
    }
    void TearDown() override
    {
        window.reset();
        delete first;
        delete second;
    }
    static gcConfigDialogBase* pageNamed(const QString& caption)
    {
        for (gcConfigDialogListEntry* e : *gpGlobal->getConfigDialogList())
            if (e->getWidget() && e->getWidget()->windowTitle() == caption)
                return e->getWidget();
        return nullptr;
    }
    static QStringList topics(gcAppConfigDialog& d)
    {
        QStringList out;
        for (int i = 0; i < d.mpIconView->topLevelItemCount(); ++i)
            out << d.mpIconView->topLevelItem(i)->text(0);
        return out;
    }
    static QStringList items(QTreeWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(0);
        return out;
    }
    static QStringList tabs(QTabWidget* t)
    {
        QStringList out;
        for (int i = 0; i < t->count(); ++i)
            out << t->tabText(i);
        return out;
    }
    gcMessagesWidget* log() { return window->getMessages(); }
    TestProgrammer* first = nullptr;
    TestProgrammer* second = nullptr;
    std::unique_ptr<gcMainWidget> window;
    gcCfgMainDialogEntry* mainPage = nullptr;
};

TEST_F(AppSettingsTest, DialogListsPagesNewestFirstAndRaisesTheChosenTopic)
{
    auto* plain = new CountingPage("Plain"); // no icon
    gpGlobal->addGlobalConfigTab(plain);
    {
        gcAppConfigDialog dialog(nullptr, "");
        EXPECT_EQ(dialog.windowTitle(), "Settings...");
        EXPECT_EQ(topics(dialog), QStringList({"Plain", "uiMessagesWidgetConfigBase", "Main Settings"}));
        EXPECT_EQ(plain->uses, 1);
        EXPECT_EQ(dialog.mpWidgetStack->currentWidget(), plain);
        dialog.mpIconView->setCurrentItem(dialog.mpIconView->topLevelItem(2));
        EXPECT_EQ(dialog.mpWidgetStack->currentWidget(), mainPage);
        dialog.mpIconView->setCurrentItem(dialog.mpIconView->topLevelItem(0));
        EXPECT_EQ(dialog.mpWidgetStack->currentWidget(), plain);
    }
    // The pages outlive the dialog, detached.
    EXPECT_EQ(plain->parentWidget(), nullptr);
    EXPECT_EQ(mainPage->parentWidget(), nullptr);
}

TEST_F(AppSettingsTest, SetupMenuRunsTheDialogModallyAndTakesItsPagesBack)
{
    QString shownTitle;
    QWidget* shownPage = nullptr;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<gcAppConfigDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shownTitle = dialog->windowTitle();
        shownPage = dialog->mpWidgetStack->currentWidget();
        dialog->btCancel->click();
    });
    window->optSetup->trigger();
    EXPECT_EQ(shownTitle, "Settings...");
    EXPECT_EQ(shownPage, gpGlobal->getConfigDialogList()->front()->getWidget());
    EXPECT_EQ(mainPage->parentWidget(), nullptr);
    EXPECT_EQ(logTexts(log()).last(), "gcAppConfigDialog::uiBtCancel() (fundament)");
}

TEST_F(AppSettingsTest, ApplyOkAndCancelReachEveryPageThenTheDialog)
{
    auto* page = new CountingPage("Counting");
    gpGlobal->addGlobalConfigTab(page);
    gcAppConfigDialog dialog(nullptr, "");
    dialog.btApply->click();
    EXPECT_EQ(page->applies, 1);
    EXPECT_EQ(logTexts(log()).last(), "gcAppConfigDialog::uiBtApply() (fundament)");
    const int applyLine = logIndexOf(log(), "gcCfgMainDialogEntry::doApplySettings()");
    EXPECT_GE(applyLine, 0);
    EXPECT_LT(applyLine, logIndexOf(log(), "gcAppConfigDialog::uiBtApply() (fundament)"));

    dialog.show();
    dialog.btCancel->click();
    EXPECT_EQ(page->restores, 1);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_GE(logIndexOf(log(), "gcCfgMainDialogEntry::doRestoreSettings()"), 0);
    EXPECT_EQ(logTexts(log()).last(), "gcAppConfigDialog::uiBtCancel() (fundament)");

    dialog.show();
    dialog.btOk->click();
    EXPECT_EQ(page->applies, 2);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    dialog.show();
    dialog.close(); // the window frame rejects without restoring
    EXPECT_EQ(page->restores, 1);
}

// Ok checks every programmer's settings: what is wrong is logged and shown before the dialog closes.
TEST_F(AppSettingsTest, OkSaysWhatIsWrongWithAProgrammersSettings)
{
    gcAppConfigDialog dialog(nullptr, "");
    QStringList shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown << box->text();
            box->accept();
        }
    });
    watch.start(10);

    dialog.show();
    dialog.btOk->click();
    EXPECT_TRUE(shown.isEmpty()) << "nothing is wrong";

    second->settingsProblem = "Hdw.-Path: the folder /nowhere/ does not exist";
    dialog.show();
    dialog.btOk->click();
    EXPECT_EQ(shown, QStringList{second->settingsProblem});
    EXPECT_GE(logLines(log()).indexOf("2 " + second->settingsProblem), 0);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(AppSettingsTest, MainPageListsProgrammersAndTheirSettingsPages)
{
    window->getPFList()->setCurrentProgrammer(window->getPFList()->at(1));
    mainPage->useCurrentSettings();
    EXPECT_EQ(items(mainPage->lstHdw), QStringList({"(none)", "First", "Second"}));
    EXPECT_EQ(mainPage->getSelectedFactory(), window->getPFList()->at(1));
    EXPECT_EQ(tabs(mainPage->mpPluginConfigTab), QStringList({"Second (Selected)", "First"}));
    EXPECT_EQ(mainPage->mpHdwText->text(), "Description of Second");
    EXPECT_TRUE(mainPage->btHdwConfig->isEnabled());
    mainPage->btHdwConfig->click();
    EXPECT_EQ(mainPage->mpMainTab->currentIndex(), 1);

    mainPage->lstHdw->setCurrentItem(mainPage->lstHdw->topLevelItem(0));
    EXPECT_EQ(mainPage->getSelectedFactory(), nullptr);
    EXPECT_FALSE(mainPage->btHdwConfig->isEnabled());
    EXPECT_TRUE(mainPage->mpHdwText->text().isEmpty());
    EXPECT_EQ(tabs(mainPage->mpPluginConfigTab), QStringList({"First", "Second"}));
    EXPECT_FALSE(mainPage->checkBox3->isChecked());
    EXPECT_FALSE(mainPage->checkBox4->isChecked());
}

TEST_F(AppSettingsTest, PlaceholderPageIsFreedAndProgrammerPagesHandedBack)
{
    gcCfgMainDialogEntry page;
    QPointer<QWidget> placeholder = page.tab_3;
    ASSERT_FALSE(placeholder.isNull());
    page.useCurrentSettings();
    EXPECT_TRUE(placeholder.isNull()) << "the empty Default page goes at the first rebuild";
    QPointer<QWidget> programmerPage = page.mpPluginConfigTab->widget(0);
    ASSERT_FALSE(programmerPage.isNull());
    page.removeConfigTabs();
    ASSERT_FALSE(programmerPage.isNull()) << "the programmer's page stays with its programmer";
    EXPECT_EQ(programmerPage->parentWidget(), nullptr);
}

TEST_F(AppSettingsTest, ApplyMakesTheChosenProgrammerCurrentAndConnectsItOnce)
{
    mainPage->useCurrentSettings();
    mainPage->lstHdw->setCurrentItem(mainPage->lstHdw->topLevelItem(2));
    mainPage->doApplySettings();
    EXPECT_EQ(window->getPFList()->getCurrentProgrammer(), window->getPFList()->at(1));
    EXPECT_EQ(second->connectCalls, 1);
    mainPage->doApplySettings();
    EXPECT_EQ(second->connectCalls, 1) << "a connected programmer is not reconnected";

    // A view made now is bound to it; "(none)" leaves views as they are.
    window->uiFileNew();
    gcDataViewWidget* view = window->getSelectedView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getProgrammer(), window->getPFList()->at(1));
    mainPage->lstHdw->setCurrentItem(mainPage->lstHdw->topLevelItem(0));
    mainPage->doApplySettings();
    EXPECT_EQ(window->getPFList()->getCurrentProgrammer(), nullptr);
    EXPECT_EQ(view->getProgrammer(), window->getPFList()->at(1));

    // Cancel restores nothing.
    mainPage->doRestoreSettings();
    EXPECT_EQ(window->getPFList()->getCurrentProgrammer(), nullptr);
}

} // namespace
