// The factory row of the universal algorithm (second stage, 6661).
#include "FamilyAlgoRows.h"
#include "Q3UClass.h"

namespace {

constexpr AlgoRow kSecondStage[] = {
    AlgoRowOf<Q3UClass>(6661, "Q3UClass", AlgoFamily::Universal),
};
static_assert(AscendingAlgoRows(kSecondStage));

} // namespace

FamilyAlgoRows UniversalAlgoRows() { return {{}, kSecondStage}; }
