// The Q4 factory rows of the universal memory algorithms.
#include "Q4FamilyAlgoRows.h"
#include "Q4UniversalAlgo.h"

namespace {

// clang-format off
constexpr Q4AlgoRow kRows[] = {
    Q4AlgoRowOf<q4::Q4UClass>(40001, "Q4UClass", AlgoFamily::Universal),
    Q4AlgoRowOf<q4::PM16algo>(40502, "PM16algo", AlgoFamily::Universal),
};
// clang-format on
static_assert(AscendingQ4AlgoRows(kRows));

} // namespace

std::span<const Q4AlgoRow> Q4UniversalAlgoRows() { return kRows; }
