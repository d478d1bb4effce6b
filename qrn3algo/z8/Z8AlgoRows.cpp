// The factory rows of the Z8 algorithms.
#include "FamilyAlgoRows.h"

#include "Z8PE003.h"

namespace {

// clang-format off
constexpr AlgoRow kSecondStage[] = {
    AlgoRowOf<Z8PE003>(360, "Z8PE003", AlgoFamily::FactoryLeaf),
};
// clang-format on
static_assert(AscendingAlgoRows(kSecondStage));

} // namespace

FamilyAlgoRows Z8AlgoRows() { return {{}, kSecondStage}; }
