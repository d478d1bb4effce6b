// The Q4 factory rows of the universal memory algorithms.
#include "Q4FamilyAlgoRows.h"

namespace {

// clang-format off
constexpr Q4AlgoRow kRows[] = {
    {40001, "Q4UClass", AlgoFamily::Universal, nullptr},
    {40502, "PM16algo", AlgoFamily::Universal, nullptr},
};
// clang-format on
static_assert(AscendingQ4AlgoRows(kRows));

} // namespace

std::span<const Q4AlgoRow> Q4UniversalAlgoRows()
{
    return kRows;
}
