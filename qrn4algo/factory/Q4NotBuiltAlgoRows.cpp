// The Q4 factory rows whose classes are not built yet (null makers).
#include "Q4FamilyAlgoRows.h"

namespace {

// clang-format off
constexpr Q4AlgoRow kRows[] = {
    {40021, "CY7C63xxx", AlgoFamily::AvrOther, nullptr},
};
// clang-format on
static_assert(AscendingQ4AlgoRows(kRows));

} // namespace

std::span<const Q4AlgoRow> Q4NotBuiltAlgoRows() { return kRows; }
