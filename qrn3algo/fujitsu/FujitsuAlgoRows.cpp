// The factory rows of the Fujitsu flash controllers.
#include "FamilyAlgoRows.h"

#include "MB90Fxxx.h"
#include "MB91Fxxx.h"
#include "mb91f361.h"

namespace {

// clang-format off
constexpr AlgoRow kFirstStage[] = {
    AlgoRowOf<MB90Fxxx>(40022, "MB90Fxxx", AlgoFamily::PicZ8St62Fujitsu),
    AlgoRowOf<MB91F376>(40034, "MB91F376", AlgoFamily::PicZ8St62Fujitsu),
    AlgoRowOf<MB91F361>(40035, "MB91F361", AlgoFamily::PicZ8St62Fujitsu),
};
constexpr AlgoRow kSecondStage[] = {
    AlgoRowOf<mb91f361>(600, "mb91f361", AlgoFamily::PicZ8St62Fujitsu),
};
// clang-format on
static_assert(AscendingAlgoRows(kFirstStage));
static_assert(AscendingAlgoRows(kSecondStage));

} // namespace

FamilyAlgoRows FujitsuAlgoRows() { return {kFirstStage, kSecondStage}; }
