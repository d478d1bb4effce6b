// The message log window, gcAddLog and the log's settings page.

#include "gcMessagesLogConfigEntry.h"
#include "gcMessagesWidget.h"
#include "mainTestSupport.h"

#include "gcAddLog.h"
#include "gcConfigDialogBase.h"
#include "gcMainProgDataExchange.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct MessageLogTest : ::testing::Test {
    void SetUp() override
    {
        qtTestApp();
        log = std::make_unique<gcMessagesWidget>(nullptr, "log");
    }
    void TearDown() override
    {
        log.reset();
        gpGlobal->removeAllConfigTabs();
    }
    gcLogTextListItem* line(int i) { return static_cast<gcLogTextListItem*>(log->txtMessages->topLevelItem(i)); }
    int count() { return log->txtMessages->topLevelItemCount(); }
    // Adds lines "L<n>" until the log's line count reaches target.
    void fillTo(uint32_t target)
    {
        for (int n = 0; log->getLineCount() < target; ++n)
            log->addLog(QString("L%1").arg(n), 0);
    }
    std::unique_ptr<gcMessagesWidget> log;
};

TEST_F(MessageLogTest, FreshWindowHoldsCaptionAndInitializingAndRegistersItself)
{
    EXPECT_EQ(gpGlobal->getMessagesWidget(), log.get());
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(logLines(log.get()),
              QStringList({"130 Quarn4Linux - prerelease (ALPHA version 1)", "0 Initializing..."}));
    EXPECT_EQ(line(0)->text(0), "1");
    EXPECT_EQ(line(1)->text(0), "2");
    EXPECT_TRUE(log->btMsgClear->isEnabled());
    EXPECT_TRUE(log->btMsgSave->isEnabled());
    EXPECT_EQ(log->getBlinkTimer()->interval(), 20);
    EXPECT_TRUE(log->getBlinkTimer()->isActive());
    ASSERT_EQ(log->getBlinkItems().size(), 1u);
    EXPECT_EQ(log->getBlinkItems()[0], line(0));
    // The log's settings page went to the hub.
    ASSERT_FALSE(gpGlobal->getConfigDialogList()->empty());
    EXPECT_NE(dynamic_cast<gcMessagesLogConfigEntry*>(gpGlobal->getConfigDialogList()->front()->getWidget()), nullptr);
}

TEST_F(MessageLogTest, ManualClearLeavesCaptionAndDisablesButtonsUntilNextLine)
{
    log->btMsgClear->click();
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(log->getLineCount(), 1u);
    EXPECT_FALSE(log->btMsgClear->isEnabled());
    EXPECT_FALSE(log->btMsgSave->isEnabled());
    gcAddLog("next", 0);
    EXPECT_EQ(logTexts(log.get()).last(), "next");
    EXPECT_EQ(line(1)->text(0), "2");
    EXPECT_TRUE(log->btMsgClear->isEnabled());

    log->btMsgSave->click();
    EXPECT_EQ(logTexts(log.get()).last(), "gcMessagesPrivate: Function not implemented yet!");
}

TEST_F(MessageLogTest, AddLogDropsLinesWithoutRegisteredWindow)
{
    log.reset();
    EXPECT_EQ(gpGlobal->getMessagesWidget(), nullptr);
    gcAddLog("nobody listens", 2); // must not crash
    log = std::make_unique<gcMessagesWidget>(nullptr, "again");
    EXPECT_EQ(logIndexOf(log.get(), "nobody listens"), -1);
    gcAddLog("heard", 1);
    EXPECT_EQ(logLines(log.get()).last(), "1 heard");
}

TEST_F(MessageLogTest, KindsPickTheirColoursAndBlinkBitPulsesTheBackground)
{
    struct Case {
        int level;
        bool ownColours; // kinds 0..3
        QColor text, background;
        bool blinks;
        QColor blinkStart;
    };
    // clang-format off
    const Case cases[] = {
        {0, true, {0, 0, 0}, {225, 225, 225}, false, {}},
        {1, true, {200, 50, 50}, {225, 225, 225}, false, {}},
        {2, true, {255, 200, 0}, {100, 0, 0}, false, {}},
        {3, true, {255, 255, 255}, {100, 125, 125}, false, {}},
        {258, true, {255, 200, 0}, {100, 0, 0}, false, {}},   // bits above 7 ignored
        {4, false, {}, {}, false, {}},                        // the list's own colours
        {128, true, {0, 0, 0}, {}, true, {225, 225, 225}},    // blinking info
        {132, false, {}, {}, true, {100, 0, 0}},              // pulses from the error colours
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        log->addLog("x", c.level);
        auto* item = line(count() - 1);
        const QVariant fg = item->data(1, Qt::ForegroundRole);
        const QVariant bg = item->data(1, Qt::BackgroundRole);
        if (c.ownColours) {
            EXPECT_EQ(fg.value<QBrush>().color(), c.text);
            if (!c.blinks) {
                EXPECT_EQ(bg.value<QBrush>().color(), c.background);
            }
        } else {
            EXPECT_FALSE(fg.isValid());
            if (!c.blinks) {
                EXPECT_FALSE(bg.isValid());
            }
        }
        if (c.blinks) {
            EXPECT_EQ(bg.value<QBrush>().color(), c.blinkStart);
            EXPECT_EQ(log->getBlinkItems().back(), item);
        } else {
            EXPECT_NE(log->getBlinkItems().back(), item);
        }
    }
    // Colours are read from the configuration at each paint.
    auto& info = gpGlobal->getAppConfig()->messagesLog.kindColors[0];
    info.textColor = QColor(1, 2, 3);
    EXPECT_EQ(line(1)->data(1, Qt::ForegroundRole).value<QBrush>().color(), QColor(1, 2, 3));
    gpGlobal->getAppConfig()->messagesLog.setDefaults();
}

TEST_F(MessageLogTest, ErrorLineRedChannelBouncesBetweenLimits)
{
    log->addLog("err", 130);
    auto* item = line(count() - 1);
    std::vector<int> reds;
    for (int i = 0; i < 80; ++i) {
        item->doBlink();
        reds.push_back(item->getBlinkColor().red());
    }
    // 100 + 6k up to 250, then 256 limited to 255 and back down by 6.
    EXPECT_EQ(reds[0], 106);
    EXPECT_EQ(reds[24], 250);
    EXPECT_EQ(reds[25], 255);
    EXPECT_EQ(reds[26], 249);
    EXPECT_EQ(reds[66], 9);
    EXPECT_EQ(reds[67], 3);
    EXPECT_EQ(reds[68], 0);
    EXPECT_EQ(reds[69], 6);
    // The error step has no green or blue part.
    EXPECT_EQ(item->getBlinkColor().green(), 0);
    EXPECT_EQ(item->getBlinkColor().blue(), 0);
}

TEST_F(MessageLogTest, BlinkTimerMovesEveryBlinkingLineOnly)
{
    log->addLog("steady", 1);
    log->addLog("blink", 129);
    auto* steady = line(count() - 2);
    auto* blink = line(count() - 1);
    const QColor before = blink->getBlinkColor();
    const QColor steadyBefore = steady->getBlinkColor();
    QTest::qWait(120);
    EXPECT_NE(blink->getBlinkColor(), before);
    EXPECT_EQ(steady->getBlinkColor(), steadyBefore);
    EXPECT_NE(line(0)->getBlinkColor(), QColor(100, 0, 0)) << "caption line pulses too";
}

TEST_F(MessageLogTest, DefaultBoundWarnsAtLine996AndClearsAfter1000)
{
    fillTo(995);
    ASSERT_EQ(count(), 996);
    EXPECT_EQ(logLines(log.get())[995], "129 Messagewindow is nearly full!");
    EXPECT_EQ(line(995)->text(0), "996");
    // The line that reached the mark stays selected, not the warning.
    EXPECT_EQ(log->txtMessages->currentItem(), line(994));
    fillTo(1000);
    EXPECT_EQ(count(), 1000);
    log->addLog("after", 2);
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(logLines(log.get()), QStringList({"130 Quarn4Linux - prerelease (ALPHA version 1)", "2 after"}));
    EXPECT_EQ(line(1)->text(0), "2");
    ASSERT_EQ(log->getBlinkItems().size(), 1u) << "cleared lines no longer blink";
}

TEST_F(MessageLogTest, BoundEdgeCases)
{
    // Without the warning the clear still comes.
    log->setWarnBeforeAutoclear(false);
    log->setMaxMessages(20);
    fillTo(20);
    EXPECT_EQ(logIndexOf(log.get(), "Messagewindow is nearly full!"), -1);
    log->addLog("wrap", 0);
    EXPECT_EQ(count(), 2);

    // Lowering the bound below the count clears at the next line.
    fillTo(10);
    log->setMaxMessages(5);
    log->addLog("low", 0);
    EXPECT_EQ(logTexts(log.get()).last(), "low");
    EXPECT_EQ(count(), 2);

    // A bound of 1 keeps the caption and the newest line.
    log->setMaxMessages(1);
    log->addLog("a", 0);
    log->addLog("b", 0);
    EXPECT_EQ(logTexts(log.get()), QStringList({"Quarn4Linux - prerelease (ALPHA version 1)", "b"}));
}

TEST_F(MessageLogTest, BoundBelowOneIsRaisedSoAddingStillEnds)
{
    for (int bad : {0, -7}) {
        log->setMaxMessages(bad);
        EXPECT_EQ(log->getMaxMessages(), 1);
        log->addLog("still works", 0);
        EXPECT_EQ(logTexts(log.get()).last(), "still works");
    }
}

TEST_F(MessageLogTest, LineNumbersSwitchOffAndBackRenumbersFromTop)
{
    log->addLog("three", 0);
    log->setShowLineNumbers(false);
    for (int i = 0; i < count(); ++i)
        EXPECT_TRUE(line(i)->text(0).isEmpty());
    log->addLog("four", 0);
    EXPECT_TRUE(line(3)->text(0).isEmpty());
    log->setShowLineNumbers(true);
    for (int i = 0; i < count(); ++i)
        EXPECT_EQ(line(i)->text(0), QString::number(i + 1));
}

TEST_F(MessageLogTest, SettingsPageShowsAndAppliesTheWindowsSettings)
{
    auto* page = dynamic_cast<gcMessagesLogConfigEntry*>(gpGlobal->getConfigDialogList()->front()->getWidget());
    ASSERT_NE(page, nullptr);
    page->cbShowLineNumbers->setChecked(false);
    page->useCurrentSettings();
    EXPECT_TRUE(page->cbShowLineNumbers->isChecked());
    EXPECT_TRUE(page->cbWarnBeforeAutoclear->isChecked());
    EXPECT_EQ(page->sbMaxMessages->value(), 1000);
    EXPECT_EQ(page->sbMaxMessages->minimum(), 1) << "the log needs a bound of at least 1";
    EXPECT_GE(page->sbMaxMessages->maximum(), 1000);

    // Restore keeps the edits on the page and leaves the window alone.
    page->cbShowLineNumbers->setChecked(false);
    page->sbMaxMessages->setValue(50);
    page->doRestoreSettings();
    EXPECT_TRUE(log->getShowLineNumbers());
    EXPECT_FALSE(page->cbShowLineNumbers->isChecked());

    page->cbWarnBeforeAutoclear->setChecked(false);
    page->doApplySettings();
    EXPECT_FALSE(log->getShowLineNumbers());
    EXPECT_FALSE(log->getWarnBeforeAutoclear());
    EXPECT_EQ(log->getMaxMessages(), 50);
    for (int i = 0; i < count(); ++i)
        EXPECT_TRUE(line(i)->text(0).isEmpty());

    // The spin box cannot hand the window a bound of 0.
    page->sbMaxMessages->setValue(0);
    page->doApplySettings();
    EXPECT_EQ(log->getMaxMessages(), 1);
}

} // namespace
