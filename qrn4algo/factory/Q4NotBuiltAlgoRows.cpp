// The Q4 factory rows whose classes are not built yet (null makers).
#include "Q4FamilyAlgoRows.h"

namespace {

// clang-format off
constexpr Q4AlgoRow kRows[] = {
    {40021, "CY7C63xxx", AlgoFamily::AvrOther, nullptr},
    {40022, "MB90Fxxx", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {40034, "MB91F376", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {40035, "MB91F361", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {40067, "MB91F109", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {40080, "mcM37753_Algo", AlgoFamily::AvrOther, nullptr},
    {40081, "flashM5M28F101_Algo", AlgoFamily::AvrOther, nullptr},
};
// clang-format on
static_assert(AscendingQ4AlgoRows(kRows));

} // namespace

std::span<const Q4AlgoRow> Q4NotBuiltAlgoRows() { return kRows; }
