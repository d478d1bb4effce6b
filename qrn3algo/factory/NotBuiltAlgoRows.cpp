// The factory rows of the families not built yet (null makers) algorithms.
#include "FamilyAlgoRows.h"

namespace {

// clang-format off
constexpr AlgoRow kFirstStage[] = {
    {373, "CY7C63xxx", AlgoFamily::AvrOther, nullptr},
};
// clang-format on
static_assert(AscendingAlgoRows(kFirstStage));

} // namespace

FamilyAlgoRows NotBuiltAlgoRows() { return {kFirstStage, {}}; }
