#include "Q4AlgoNumberTable.h"

#include <algorithm>
#include <vector>

#include "Q4FamilyAlgoRows.h"

namespace {

constexpr std::span<const Q4AlgoRow> (*kFamilies[])() = {
    &Q4UniversalAlgoRows,
    &Q4McuAlgoRows,
    &Q4PldAlgoRows,
};

std::vector<Q4AlgoRow> Join()
{
    std::vector<Q4AlgoRow> joined;
    for (auto rowsOf : kFamilies) {
        const std::span<const Q4AlgoRow> rows = rowsOf();
        joined.insert(joined.end(), rows.begin(), rows.end());
    }
    std::stable_sort(joined.begin(), joined.end(),
                     [](const Q4AlgoRow& a, const Q4AlgoRow& b) { return a.Number < b.Number; });
    return joined;
}

} // namespace

std::span<const Q4AlgoRow> Q4AlgoTable()
{
    static const std::vector<Q4AlgoRow> joined = Join();
    return joined;
}

const Q4AlgoRow* FindQ4AlgoRow(uint32_t number) { return FindRowByNumber(Q4AlgoTable(), number); }
