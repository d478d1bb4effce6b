// The factory rows of the PIC algorithms.
#include "FamilyAlgoRows.h"

#include "Pic12.h"
#include "Pic16C5x.h"
#include "Pic16C6x.h"
#include "Pic16F_Univ.h"
#include "Pic16Variants.h"
#include "Pic17.h"
#include "Pic18.h"

namespace {

// clang-format off
constexpr AlgoRow kSecondStage[] = {
    AlgoRowOf<Pic16C6x>(309, "Pic16C6x", AlgoFamily::PicZ8St62Fujitsu),
    AlgoRowOf<Pic16C8x>(310, "Pic16C8x", AlgoFamily::PicZ8St62Fujitsu),
    AlgoRowOf<Pic17Cxx>(311, "Pic17Cxx", AlgoFamily::PicZ8St62Fujitsu),
    AlgoRowOf<Pic12C5xx>(314, "Pic12C5xx", AlgoFamily::PicZ8St62Fujitsu),
    AlgoRowOf<Pic16C66x>(315, "Pic16C66x", AlgoFamily::PicZ8St62Fujitsu),
    AlgoRowOf<Pic14000>(318, "Pic14000", AlgoFamily::PicZ8St62Fujitsu),
    AlgoRowOf<Pic12C6xx>(319, "Pic12C6xx", AlgoFamily::PicZ8St62Fujitsu),
    AlgoRowOf<Pic16C717>(361, "Pic16C717", AlgoFamily::PicZ8St62Fujitsu),
    AlgoRowOf<Pic16F7x>(362, "Pic16F7x", AlgoFamily::PicZ8St62Fujitsu),
    AlgoRowOf<Pic16C433>(363, "Pic16C433", AlgoFamily::PicZ8St62Fujitsu),
    AlgoRowOf<Pic18xxx>(372, "Pic18xxx", AlgoFamily::PicZ8St62Fujitsu),
    AlgoRowOf<Pic16F87xA>(377, "Pic16F87xA", AlgoFamily::PicZ8St62Fujitsu),
    AlgoRowOf<Pic18Fxxx>(378, "Pic18Fxxx", AlgoFamily::PicZ8St62Fujitsu),
    AlgoRowOf<Pic12Fxxx>(379, "Pic12Fxxx", AlgoFamily::PicZ8St62Fujitsu),
    AlgoRowOf<Pic16F_Univ>(388, "Pic16F_Univ", AlgoFamily::PicZ8St62Fujitsu),
    AlgoRowOf<Pic16C5x>(500, "Pic16C5x", AlgoFamily::PicZ8St62Fujitsu),
};
// clang-format on
static_assert(AscendingAlgoRows(kSecondStage));

} // namespace

FamilyAlgoRows PicAlgoRows() { return {{}, kSecondStage}; }
