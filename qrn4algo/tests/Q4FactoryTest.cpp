// The Q4 factory: its number table, the numbers it refuses, the shared-class pairs and what a
// filled row creates.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "Q4AlgoNumberTable.h"
#include "Q4Makealgo.h"
#include "Q4UniversalAlgo.h"
#include "Qrn4AlgoBase.h"

namespace {

// An algorithm class only these tests know, to show what a filled row creates.
class ProbeQ4Algo : public q4::xAlgo {
public:
    using Record = Q4UC_CFG_STRUCT;
    ProbeQ4Algo(Q4Hdw* hdw, TAG_DEVICE_PARA* dp, TAG_UI_ALGODATA_QRN3* ui)
        : xAlgo(hdw, dp, ui), seenHdw(hdw), seenPara(dp), seenUi(ui)
    {
    }
    short CheckProcess() override { return 0; }
    unsigned short GetEpMax() override { return 1; }
    unsigned short GetEpNumber() override { return 0; }
    unsigned short SetEpNumber(unsigned short n) override { return n; }
    void SetSinglNullMode() override {}
    Q4Hdw* seenHdw;
    TAG_DEVICE_PARA* seenPara;
    TAG_UI_ALGODATA_QRN3* seenUi;
};

std::unique_ptr<AbstractAlgoBase> Create(uint32_t number, Q4Hdw* hdw = nullptr, TAG_UI_ALGODATA_QRN3* ui = nullptr)
{
    TAG_DEVICE_PARA dp{};
    dp.AlgoNumber = number;
    return std::unique_ptr<AbstractAlgoBase>(CreateQrn4Algo(hdw, &dp, ui));
}

} // namespace

TEST(Q4AlgoNumberTable, Holds75NumbersIn40001To40081And40502)
{
    const auto table = Q4AlgoTable();
    std::set<uint32_t> numbers;
    for (const Q4AlgoRow& r : table)
        numbers.insert(r.Number);
    EXPECT_EQ(numbers.size(), table.size()) << "a number has two rows";
    EXPECT_EQ(table.size(), 75u);
    std::set<uint32_t> expected;
    for (uint32_t n = 40001; n <= 40081; ++n)
        expected.insert(n);
    for (uint32_t gap : {40039u, 40045u, 40054u, 40061u, 40064u, 40065u, 40070u})
        expected.erase(gap);
    expected.insert(40502);
    EXPECT_EQ(numbers, expected);
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                               [](const Q4AlgoRow& a, const Q4AlgoRow& b) { return a.Number < b.Number; }));
}

TEST(Q4AlgoNumberTable, SharedClassesServeTheirTwoNumbersAndNoOtherClassRepeats)
{
    const std::map<uint32_t, uint32_t> pairs = {{40036, 40044}, {40037, 40038}, {40047, 40056}, {40048, 40049}};
    for (auto [a, b] : pairs) {
        ASSERT_NE(FindQ4AlgoRow(a), nullptr) << a;
        ASSERT_NE(FindQ4AlgoRow(b), nullptr) << b;
        EXPECT_EQ(FindQ4AlgoRow(a)->ClassName, FindQ4AlgoRow(b)->ClassName) << a;
        EXPECT_EQ(FindQ4AlgoRow(a)->Make, FindQ4AlgoRow(b)->Make) << a;
    }
    EXPECT_EQ(FindQ4AlgoRow(40036)->ClassName, "Gal4_18lv10");
    EXPECT_EQ(FindQ4AlgoRow(40047)->ClassName, "GAL4_ICT18CV8");
    std::set<std::string_view> classes;
    for (const Q4AlgoRow& r : Q4AlgoTable())
        classes.insert(r.ClassName);
    EXPECT_EQ(classes.size(), 75u - pairs.size());
}

TEST(CreateQrn4Algo, RefusesNumbersWithoutRowsOutsideTheRangeAndAMissingRecord)
{
    EXPECT_EQ(CreateQrn4Algo(nullptr, nullptr, nullptr), nullptr);
    for (uint32_t n :
         {40000u, 40039u, 40054u, 40070u, 40082u, 40501u, 40503u, 371u, 6661u, 0u, 0xFFFFFFFFu, 40001u + 0x10000u}) {
        EXPECT_EQ(Create(n), nullptr) << n;
    }
}

TEST(CreateQrn4Algo, EveryRowWithAMakerCreatesItsClassAndTheRestAnswerNull)
{
    for (const Q4AlgoRow& row : Q4AlgoTable()) {
        auto algo = Create(row.Number);
        EXPECT_EQ(algo != nullptr, row.Make != nullptr) << row.Number << " " << row.ClassName;
        if (row.Make != nullptr) {
            EXPECT_NE(row.RecordIdent, 0u) << row.ClassName;
        }
    }
}

TEST(CreateQrn4Algo, AFilledRowConstructsWithTheArgumentsUnchanged)
{
    constexpr Q4AlgoRow row = Q4AlgoRowOf<ProbeQ4Algo>(40001, "ProbeQ4Algo", AlgoFamily::Universal);
    static_assert(row.RecordIdent == CfgIdentity<Q4UC_CFG_STRUCT>::ident);
    TAG_DEVICE_PARA dp{};
    TAG_UI_ALGODATA_QRN3 ui{};
    auto* hdw = reinterpret_cast<Q4Hdw*>(&ui); // never dereferenced
    std::unique_ptr<AbstractAlgoBase> algo(row.Make(hdw, &dp, &ui));
    auto* probe = dynamic_cast<ProbeQ4Algo*>(algo.get());
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->seenHdw, hdw);
    EXPECT_EQ(probe->seenPara, &dp);
    EXPECT_EQ(probe->seenUi, &ui);
}

TEST(CreateQrn4Algo, TheUniversalNumbersMakeTheirAlgorithms)
{
    EXPECT_NE(dynamic_cast<q4::Q4UClass*>(Create(40001).get()), nullptr);
    EXPECT_NE(dynamic_cast<q4::PM16algo*>(Create(40502).get()), nullptr);
}
