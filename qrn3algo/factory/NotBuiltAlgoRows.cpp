// The factory rows of the families not built yet (null makers) algorithms.
#include "FamilyAlgoRows.h"

namespace {

// clang-format off
constexpr AlgoRow kFirstStage[] = {
    {373, "CY7C63xxx", AlgoFamily::AvrOther, nullptr},
    {40080, "mcM37753_Algo", AlgoFamily::AvrOther, nullptr},
    {40081, "flashM5M28F101_Algo", AlgoFamily::AvrOther, nullptr},
};
// clang-format on
static_assert(AscendingAlgoRows(kFirstStage));

} // namespace

FamilyAlgoRows NotBuiltAlgoRows() { return {kFirstStage, {}}; }
