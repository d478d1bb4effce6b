// The factory rows of the SX18AC and SX28AC algorithm.
#include "FamilyAlgoRows.h"

#include "SXx8AC.h"

namespace {

// clang-format off
constexpr AlgoRow kSecondStage[] = {
    AlgoRowOf<SXx8AC>(501, "SXx8AC", AlgoFamily::AvrOther),
};
// clang-format on
static_assert(AscendingAlgoRows(kSecondStage));

} // namespace

FamilyAlgoRows SxAlgoRows() { return {{}, kSecondStage}; }
