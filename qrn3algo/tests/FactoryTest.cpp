// The algorithm number tables of both factory stages, the stages themselves and the
// admission checks.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "AlgoBaseEp.h"
#include "AlgoNumberTable.h"
#include "HdwCtrl.h"
#include "Makealgo.h"

namespace {

std::set<uint32_t> Numbers(std::span<const AlgoRow> t)
{
    std::set<uint32_t> s;
    for (const AlgoRow& r : t)
        s.insert(r.Number);
    return s;
}

// An algorithm class only these tests know, to show what a filled row creates.
class ProbeAlgo : public AlgoBaseEp {
public:
    ProbeAlgo(Hdw* hdw, TAG_DEVICE_PARA* dp, TAG_UI_ALGODATA_QRN3* ui)
        : AlgoBaseEp(hdw, dp, ui), seenPara(dp), seenUi(ui)
    {
    }
    TAG_DEVICE_PARA* seenPara;
    TAG_UI_ALGODATA_QRN3* seenUi;
};

} // namespace

TEST(AlgoNumberTable, FirstStageHoldsThe38MicrocontrollerNumbers)
{
    const auto first = FirstStageTable();
    EXPECT_EQ(first.size(), 38u);
    const std::set<uint32_t> expected = {336,   337,   338,   339,   340,   341,   342,   343,   358,   359,
                                         370,   371,   373,   374,   375,   376,   381,   382,   40022, 40026,
                                         40034, 40035, 40040, 40041, 40042, 40043, 40050, 40051, 40055, 40058,
                                         40071, 40072, 40073, 40074, 40075, 40076, 40080, 40081};
    EXPECT_EQ(Numbers(first), expected);
}

TEST(AlgoNumberTable, SecondStageRangesGapsAndSharedClass)
{
    const auto second = SecondStageTable();
    EXPECT_EQ(second.size(), 159u);
    const auto numbers = Numbers(second);
    EXPECT_EQ(numbers.size(), 159u);
    std::set<std::string_view> classes;
    for (const AlgoRow& r : second)
        classes.insert(r.ClassName);
    EXPECT_EQ(classes.size(), 158u);
    EXPECT_EQ(FindAlgoRow(second, 217)->ClassName, FindAlgoRow(second, 218)->ClassName);

    // The stated ranges with their gaps.
    const struct {
        uint32_t from, to;
        std::set<uint32_t> gaps;
        // clang-format off
    } ranges[] = {{1, 40, {4, 8, 26, 28, 29, 33, 34}},
                  {50, 81, {53, 55, 56, 57, 58, 59, 60, 61, 72, 73, 76}},
                  {200, 218, {}},
                  {301, 391, {305, 322, 348, 356, 380, 385, 336, 337, 338, 339, 340, 341, 342, 343, 358, 359, 371, 373, 374,
                              375, 376, 381, 382}},
                  {401, 414, {}}};
    // clang-format on
    std::set<uint32_t> expected = {500, 501, 600, 6661};
    for (const auto& r : ranges)
        for (uint32_t n = r.from; n <= r.to; ++n)
            if (!r.gaps.count(n))
                expected.insert(n);
    EXPECT_EQ(numbers, expected);

    // No class stands in both stages; 370 stands in both with two classes.
    for (const AlgoRow& r : FirstStageTable()) {
        for (const AlgoRow& s : second)
            EXPECT_NE(r.ClassName, s.ClassName);
    }
    EXPECT_EQ(FindAlgoRow(FirstStageTable(), 370)->ClassName, "ATmega161");
    EXPECT_EQ(FindAlgoRow(second, 370)->ClassName, "Q3ATmega161");
    EXPECT_EQ(FindAlgoRow(second, 6661)->ClassName, "Q3UClass");
    EXPECT_EQ(FindAlgoRow(second, 6661)->Family, AlgoFamily::Universal);
}

TEST(AlgoNumberTable, FilledRowCreatesItsClassWithTheThreePointersUnchanged)
{
    const AlgoRow rows[] = {{5, "Probe", AlgoFamily::EpromFlash, &MakeAlgoOf<ProbeAlgo>},
                            {9, "Unbuilt", AlgoFamily::EpromFlash, nullptr}};
    TAG_DEVICE_PARA para{};
    TAG_UI_ALGODATA_QRN3 ui{};
    const AlgoRow* row = FindAlgoRow(rows, 5);
    ASSERT_NE(row, nullptr);
    std::unique_ptr<AlgoBase> a(row->Make(nullptr, &para, &ui));
    auto* probe = dynamic_cast<ProbeAlgo*>(a.get());
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->seenPara, &para);
    EXPECT_EQ(probe->seenUi, &ui);
    EXPECT_EQ(FindAlgoRow(rows, 6), nullptr);
}

TEST(Q3Factory, UnknownAndUnbuiltNumbersAndNoRecordGiveNull)
{
    TAG_UI_ALGODATA_QRN3 ui{};
    EXPECT_EQ(CreateQrn3Algo(nullptr, nullptr, &ui), nullptr);
    for (uint32_t n : {0u, 4u, 8u, 305u, 40001u, 0xFFFFFFFFu, 370u, 301u + 65536u, 6661u, 217u}) {
        TAG_DEVICE_PARA para{};
        para.AlgoNumber = n;
        const AlgoRow* row = FindAlgoRow(FirstStageTable(), n);
        if (row == nullptr)
            row = FindAlgoRow(SecondStageTable(), n & 0xFFFF);
        std::unique_ptr<AlgoBase> a(CreateQrn3Algo(nullptr, &para, &ui));
        // Until a family fills its row the factory has nothing to create.
        EXPECT_EQ(a != nullptr, row != nullptr && row->Make != nullptr) << n;
    }
    // The second stage alone knows no first-stage number but 370.
    EXPECT_EQ(FindAlgoRow(SecondStageTable(), 336), nullptr);
    EXPECT_EQ(FindAlgoRow(SecondStageTable(), 40022 & 0xFFFF), nullptr);
    EXPECT_EQ(CreateAlgoOriginQ3(336, nullptr, nullptr, nullptr), nullptr);
}

TEST(Q3Factory, AdmissionChecksRefuseEightNumbersOnProgrammerType0)
{
    DAT_TAG* dat = GetHdwCtrlClass()->GetInterfaceDat();
    const short saved = dat->GetQuarnDeviceHdw();
    for (unsigned short n : {205, 212, 213, 214, 215, 216, 303, 311}) {
        dat->SetQuarnDeviceHdw(0);
        EXPECT_EQ(CheckForWrongQuarn(n), 0) << n;
        EXPECT_EQ(CheckAlgo(n), 13) << n;
        dat->SetQuarnDeviceHdw(1);
        EXPECT_EQ(CheckAlgo(n), 0) << n;
    }
    dat->SetQuarnDeviceHdw(0);
    EXPECT_EQ(CheckAlgo(201), 0);
    EXPECT_EQ(CheckForWrongQuarn(9999), 1);
    dat->SetQuarnDeviceHdw(saved);
}

// Every filled row, asked for through the factory by its number, gives an object of the class
// the row names; an unfilled row gives none.
TEST(Q3Factory, EveryFilledRowCreatesItsClass)
{
    const auto dynamicName = [](const AlgoBase& a) {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(a).name(), nullptr, nullptr, &status),
                                                    std::free);
        return status == 0 ? std::string(name.get()) : std::string();
    };
    const struct {
        std::span<const AlgoRow> table;
        uint32_t stageBits; // a second-stage number reaches its row through its low 16 bits
    } stages[] = {{FirstStageTable(), 0}, {SecondStageTable(), 0x70000}};
    for (const auto& stage : stages) {
        for (const AlgoRow& row : stage.table) {
            if (stage.stageBits != 0 && FindAlgoRow(FirstStageTable(), row.Number) != nullptr)
                continue; // 370: the first stage answers for it
            TAG_DEVICE_PARA para{};
            para.AlgoNumber = row.Number | stage.stageBits;
            TAG_UI_ALGODATA_QRN3 ui{};
            std::unique_ptr<AlgoBase> a(CreateQrn3Algo(nullptr, &para, &ui));
            ASSERT_EQ(a != nullptr, row.Make != nullptr) << row.Number;
            if (a == nullptr)
                continue;
            // Template instances stand behind some EPROM names; every other class is its row's.
            const std::string name = dynamicName(*a);
            if (name.find('<') == std::string::npos) {
                EXPECT_EQ(name, std::string(row.ClassName)) << row.Number;
            }
        }
    }
}
