// Loading programmer plug-ins: the pair resolves each other's symbols, the
// init entry point decides what is listed, done runs once per programmer,
// and the list keeps one surface per programmer.
#include <gtest/gtest.h>

#include "fake_plugin.h"
#include "gcPFList.h"
#include "gcProgrammerFactory.h"

#include <QApplication>
#include <QPointer>

#include <dlfcn.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<QString, int>> gLog;
void testLog(QString text, int level) { gLog.emplace_back(text, level); }

// The stand-in programmer's record, reached by loading it ourselves first.
FakeRecord& record()
{
    static void* handle = dlopen(QRN_FAKE_PLUGIN_DIR "libqrnquarn.so", RTLD_LAZY | RTLD_GLOBAL | RTLD_NODELETE);
    EXPECT_NE(handle, nullptr) << dlerror();
    return *static_cast<FakeRecord*>(dlsym(handle, "fakeRecord"));
}

struct PFListTest : ::testing::Test {
    void SetUp() override
    {
        gLog.clear();
        record() = FakeRecord{};
    }
    std::unique_ptr<gcPFList> load(const std::string& dir)
    {
        auto list = std::make_unique<gcPFList>();
        list->setPluginDirectory(dir);
        list->setLogFunction(testLog);
        list->loadFactories();
        return list;
    }
};

} // namespace

TEST_F(PFListTest, ListsTheProgrammerWhoseInitSucceededAndResolvesItsCompanion)
{
    auto list = load(QRN_FAKE_PLUGIN_DIR);
    ASSERT_EQ(list->count(), 1u) << list->lastError();
    EXPECT_EQ(list->at(1), nullptr);
    gcProgrammerFactory* f = list->at(0);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->getProgrammer(), nullptr);
    EXPECT_EQ(record().inits, 1);
    EXPECT_EQ(record().log, &testLog);
    // The programmer calls the companion, which checks the programmer's type.
    EXPECT_EQ(f->getProgrammer()->getTypeString(), QString("companion sees the programmer"));
    EXPECT_EQ(f->getInfo(), nullptr);
    EXPECT_EQ(list->getCurrentProgrammer(), nullptr);
    list->setCurrentProgrammer(f);
    EXPECT_EQ(list->getCurrentProgrammer(), f);
    EXPECT_EQ(f->getActiveDataView(), nullptr);

    list.reset();
    EXPECT_EQ(record().dones, 1);
    EXPECT_EQ(record().destroyed, 1);
}

TEST_F(PFListTest, RefusedInitOrMissingFilesListNothingAndSaySo)
{
    record().refuseInit = true;
    auto refused = load(QRN_FAKE_PLUGIN_DIR);
    EXPECT_EQ(refused->count(), 0u);
    EXPECT_EQ(refused->at(0), nullptr);
    EXPECT_EQ(record().inits, 1);
    EXPECT_EQ(record().dones, 0);
    ASSERT_FALSE(gLog.empty());
    EXPECT_EQ(gLog.back().second, 2);

    gLog.clear();
    auto missing = load("/nonexistent-plugin-dir");
    EXPECT_EQ(missing->count(), 0u);
    EXPECT_FALSE(missing->lastError().empty());
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_TRUE(gLog[0].first.startsWith("Programmer plug-in not loaded"));
    EXPECT_EQ(gLog[0].second, 2);
}

TEST_F(PFListTest, KeepsOneSurfacePerProgrammerAndDropsItBeforeTheProgrammer)
{
    auto list = load(QRN_FAKE_PLUGIN_DIR);
    ASSERT_EQ(list->count(), 1u);
    gcProgrammerFactory* f = list->at(0);
    QWidget* s = list->getSurfaceWidget(f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(list->getSurfaceWidget(f), s);
    EXPECT_EQ(record().surfacesMade, 1);

    // A surface deleted by its parent is made again.
    delete s;
    QWidget* again = list->getSurfaceWidget(f);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(record().surfacesMade, 2);

    QPointer<QWidget> watch(again);
    EXPECT_EQ(list->getSurfaceWidget(nullptr), nullptr);
    EXPECT_EQ(list->getConfigWidget(nullptr), nullptr);
    EXPECT_EQ(list->getConfigWidget(f), nullptr);
    list.reset();
    EXPECT_TRUE(watch.isNull());
}

TEST(PFListDefaults, LooksBesideItsOwnLibrary)
{
    gcPFList list;
    EXPECT_FALSE(list.pluginDirectory().empty());
    EXPECT_EQ(list.pluginDirectory().back(), '/');
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
