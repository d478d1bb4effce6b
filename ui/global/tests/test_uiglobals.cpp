#include "gcAddLog.h"
#include "gcApplicationPrevention.h"
#include "gcConfigDialogBase.h"
#include "gcMainProgDataExchange.h"
#include "qtTestApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

gcMainProgDataExchange* gpGlobal = nullptr;

namespace {

// Stand-in data views: the hub only stores their addresses.
gcDataViewWidget* view(int n) { return reinterpret_cast<gcDataViewWidget*>(0x1000 + 0x10 * n); }

struct HubTest : ::testing::Test {
    void SetUp() override
    {
        qtTestApp();
        hub = std::make_unique<gcMainProgDataExchange>();
        gpGlobal = hub.get();
    }
    void TearDown() override
    {
        hub.reset();
        gpGlobal = nullptr;
    }
    std::unique_ptr<gcMainProgDataExchange> hub;
};

TEST_F(HubTest, FreshConfigurationHasTheDefaults)
{
    gcGlobalConfig* cfg = hub->getAppConfig();
    EXPECT_EQ(cfg->messagesLog.blinkInterval, 20);
    EXPECT_EQ(cfg->messagesLog.kindColors[2].textColor, QColor(255, 200, 0));
    EXPECT_EQ(cfg->messagesLog.kindColors[2].backgroundColor, QColor(100, 0, 0));
    EXPECT_EQ(cfg->messagesLog.kindColors[3].blinkStep, QColor(0, 6, 6));
    EXPECT_EQ(cfg->dataView.initialBufferSize, 0x400000u);
    EXPECT_EQ(cfg->dataView.font.family(), QString("fixed"));
    EXPECT_EQ(cfg->dataView.font.pointSize(), 10);
    EXPECT_TRUE(cfg->dataView.font.fixedPitch());
    EXPECT_EQ(cfg->dataView.font.styleHint(), QFont::TypeWriter);
    EXPECT_EQ(cfg->dataView.font.styleStrategy(), QFont::NoAntialias);
    EXPECT_FALSE(cfg->dataView.fixedCellsPerLine);
    EXPECT_EQ(cfg->dataView.colorSets[0].colors[5], QColor(55, 55, 55));
    EXPECT_EQ(cfg->dataView.colorSets[1].colors[3], QColor(218, 218, 218));
    EXPECT_EQ(cfg->dataView.colorSets[2].colors[9], QColor(235, 235, 235));
    EXPECT_EQ(cfg->dataView.extraColor1, QColor(255, 0, 0));
    EXPECT_EQ(cfg->plugin.pluginDirectory, QString("./"));

    cfg->messagesLog.blinkInterval = 5;
    cfg->dataView.initialBufferSize = 1;
    cfg->setDefaults();
    EXPECT_EQ(cfg->messagesLog.blinkInterval, 20);
    EXPECT_EQ(cfg->dataView.initialBufferSize, 0x400000u);
    EXPECT_EQ(hub->getMainWidget(), nullptr);
    EXPECT_EQ(hub->getMessagesWidget(), nullptr);
    EXPECT_EQ(hub->getProgrammerFactoryList(), nullptr);
    EXPECT_EQ(hub->getCurrentProgrammer(), nullptr);
}

TEST_F(HubTest, ExitPreventionIsTheFirstArmedOneWhileItLives)
{
    EXPECT_EQ(hub->getApplicationExitPrevention(), nullptr);
    gcApplicationPrevention idle("idle");
    EXPECT_EQ(hub->getApplicationExitPrevention(), nullptr) << "unarmed prevention";

    auto first = std::make_unique<gcApplicationExitPrevention>("first");
    gcApplicationExitPrevention second("second");
    EXPECT_EQ(hub->getApplicationExitPrevention(), first.get());
    EXPECT_STREQ(hub->getApplicationExitPrevention()->getReason(), "first");
    first.reset();
    EXPECT_EQ(hub->getApplicationExitPrevention(), &second);

    gcApplicationPrevention nameless(nullptr);
    EXPECT_EQ(nameless.getReason(), nullptr);
    EXPECT_FALSE(nameless.isAppExitPrevented());
    nameless.preventApplicationExit();
    EXPECT_TRUE(nameless.isAppExitPrevented());

    hub->removePrevention(first.get()); // not listed: nothing happens
    EXPECT_EQ(hub->getApplicationExitPrevention(), &second);
    hub->removeAllPreventions();
    EXPECT_EQ(hub->getApplicationExitPrevention(), nullptr);
}

TEST_F(HubTest, SettingsPagesAreListedNewestFirstAndOwned)
{
    hub->addGlobalConfigTab(nullptr);
    std::vector<QPointer<gcConfigDialogBase>> pages;
    for (const char* name : {"A", "B", "C"}) {
        auto* page = new gcConfigDialogBase(nullptr, name, false);
        pages.emplace_back(page);
        hub->addGlobalConfigTab(page);
    }
    QStringList order;
    for (gcConfigDialogListEntry* e : *hub->getConfigDialogList())
        order << e->getWidget()->objectName();
    EXPECT_EQ(order, QStringList({"C", "B", "A"}));

    delete pages[1].data(); // deleted elsewhere: its entry must not delete it again
    hub->removeAllConfigTabs();
    EXPECT_TRUE(hub->getConfigDialogList()->empty());
    for (auto& p : pages)
        EXPECT_TRUE(p.isNull());
}

TEST_F(HubTest, DataViewsKeepAnnouncementOrderAndSelection)
{
    EXPECT_EQ(hub->getNumDataViews(), 0u);
    EXPECT_EQ(hub->getDataView(0), nullptr);

    hub->notifyDataViewNew(view(1));
    hub->notifyDataViewNew(view(2));
    hub->notifyDataViewNew(view(1)); // announced twice: listed twice
    EXPECT_EQ(hub->getNumDataViews(), 3u);
    EXPECT_EQ(hub->getDataView(1), view(2));
    EXPECT_EQ(hub->getDataView(3), nullptr);
    EXPECT_EQ(hub->getDataViewList(), gcMainProgDataExchange::DataViewList({view(1), view(2), view(1)}));
    EXPECT_EQ(hub->searchDataViewWidget(view(2)), std::optional<std::size_t>(1));
    EXPECT_EQ(hub->searchDataViewWidget(view(1)), std::optional<std::size_t>(0));

    hub->notifyDataViewSelect(view(1));
    hub->notifyDataViewRetitle(view(1));
    hub->notifyDataViewClose(view(1));
    EXPECT_EQ(hub->getSelectedDataView(), nullptr) << "closing the selected view clears it";
    EXPECT_EQ(hub->getDataViewList(), gcMainProgDataExchange::DataViewList({view(2), view(1)}));

    hub->notifyDataViewSelect(view(9)); // never announced: accepted
    EXPECT_EQ(hub->getSelectedDataView(), view(9));
    hub->notifyDataViewClose(view(9)); // not listed: selection cleared, list unchanged
    EXPECT_EQ(hub->getSelectedDataView(), nullptr);
    EXPECT_EQ(hub->getNumDataViews(), 2u);
    EXPECT_FALSE(hub->searchDataViewWidget(view(9)).has_value());
}

} // namespace
