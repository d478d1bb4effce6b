// The factory rows of the further controllers on the microcontroller framework.
#include "FamilyAlgoRows.h"

#include "CY7C63xxx.h"
#include "Flash28FMcu.h"

namespace {

// clang-format off
constexpr AlgoRow kFirstStage[] = {
    AlgoRowOf<CY7C63xxx>(373, "CY7C63xxx", AlgoFamily::AvrOther),
    AlgoRowOf<mcM37753_Algo>(40080, "mcM37753_Algo", AlgoFamily::AvrOther),
    AlgoRowOf<flashM5M28F101_Algo>(40081, "flashM5M28F101_Algo", AlgoFamily::AvrOther),
};
// clang-format on
static_assert(AscendingAlgoRows(kFirstStage));

} // namespace

FamilyAlgoRows McuMiscAlgoRows() { return {kFirstStage, {}}; }
