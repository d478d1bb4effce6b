#include "AlgoNumberTable.h"

#include <algorithm>
#include <vector>

#include "FamilyAlgoRows.h"

namespace {

// clang-format off
constexpr FamilyAlgoRows (*kFamilies[])() = {
    &EpromAlgoRows, &FlashAlgoRows, &Mcu8051AlgoRows, &St62AlgoRows, &SerialAlgoRows, &Z8AlgoRows,
    &PldAlgoRows, &PicAlgoRows,
    &AvrAlgoRows,
    &FujitsuAlgoRows,
    &SxAlgoRows,
    &McuMiscAlgoRows,
    &UniversalAlgoRows,
};
// clang-format on

struct JoinedTables {
    std::vector<AlgoRow> First;
    std::vector<AlgoRow> Second;
};

JoinedTables Join()
{
    JoinedTables joined;
    for (auto rowsOf : kFamilies) {
        const FamilyAlgoRows rows = rowsOf();
        joined.First.insert(joined.First.end(), rows.FirstStage.begin(), rows.FirstStage.end());
        joined.Second.insert(joined.Second.end(), rows.SecondStage.begin(), rows.SecondStage.end());
    }
    const auto byNumber = [](const AlgoRow& a, const AlgoRow& b) { return a.Number < b.Number; };
    std::stable_sort(joined.First.begin(), joined.First.end(), byNumber);
    std::stable_sort(joined.Second.begin(), joined.Second.end(), byNumber);
    return joined;
}

const JoinedTables& Joined()
{
    static const JoinedTables joined = Join();
    return joined;
}

} // namespace

const AlgoRow* FindAlgoRow(std::span<const AlgoRow> table, uint32_t number) { return FindRowByNumber(table, number); }

std::span<const AlgoRow> FirstStageTable() { return Joined().First; }

std::span<const AlgoRow> SecondStageTable() { return Joined().Second; }
