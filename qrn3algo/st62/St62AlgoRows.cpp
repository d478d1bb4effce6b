// The factory rows of the ST62 algorithms.
#include "FamilyAlgoRows.h"

#include "Q4MCU_ST62Leaves.h"

namespace {

// clang-format off
constexpr AlgoRow kFirstStage[] = {
    AlgoRowOf<Q4MCU_ST62T00>(336, "Q4MCU_ST62T00", AlgoFamily::FactoryLeaf),
    AlgoRowOf<Q4MCU_ST62T08>(337, "Q4MCU_ST62T08", AlgoFamily::FactoryLeaf),
    AlgoRowOf<Q4MCU_ST62T15>(338, "Q4MCU_ST62T15", AlgoFamily::FactoryLeaf),
    AlgoRowOf<Q4MCU_ST62T18>(339, "Q4MCU_ST62T18", AlgoFamily::FactoryLeaf),
    AlgoRowOf<Q4MCU_ST62T28>(340, "Q4MCU_ST62T28", AlgoFamily::FactoryLeaf),
    AlgoRowOf<Q4MCU_ST62T30>(341, "Q4MCU_ST62T30", AlgoFamily::FactoryLeaf),
    AlgoRowOf<Q4MCU_ST62T52>(342, "Q4MCU_ST62T52", AlgoFamily::FactoryLeaf),
    AlgoRowOf<Q4MCU_ST62T53>(343, "Q4MCU_ST62T53", AlgoFamily::FactoryLeaf),
    AlgoRowOf<Q4MCU_ST62T52C>(358, "Q4MCU_ST62T52C", AlgoFamily::FactoryLeaf),
    AlgoRowOf<Q4MCU_ST62T53C>(359, "Q4MCU_ST62T53C", AlgoFamily::FactoryLeaf),
};
// clang-format on
static_assert(AscendingAlgoRows(kFirstStage));

} // namespace

FamilyAlgoRows St62AlgoRows() { return {kFirstStage, {}}; }
