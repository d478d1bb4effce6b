// The factory rows of the GAL, ATF and PALCE algorithms (the rows not built stay with the factory).
#include "FamilyAlgoRows.h"

#include "Atf.h"
#include "Atf22v10cz.h"
#include "Gal16v8.h"
#include "Gal22v10.h"
#include "Gal6001.h"
#include "CyPalce.h"
#include "Palce16v8.h"
#include "Palce22v10.h"
#include "Palce24v10.h"

namespace {

// clang-format off
constexpr AlgoRow kSecondStage[] = {
    AlgoRowOf<Palce16v8>(200, "Palce16v8", AlgoFamily::Pld),
    AlgoRowOf<Gal16v8>(201, "Gal16v8", AlgoFamily::Pld),
    AlgoRowOf<Gal20v8>(202, "Gal20v8", AlgoFamily::Pld),
    AlgoRowOf<Gal22v10>(203, "Gal22v10", AlgoFamily::Pld),
    AlgoRowOf<Gal6001_2>(204, "Gal6001_2", AlgoFamily::Pld),
    AlgoRowOf<Palce22v10>(205, "Palce22v10", AlgoFamily::Pld),
    AlgoRowOf<Atf16v8>(206, "Atf16v8", AlgoFamily::Pld),
    AlgoRowOf<Atf20v8>(207, "Atf20v8", AlgoFamily::Pld),
    AlgoRowOf<Atf22v10>(208, "Atf22v10", AlgoFamily::Pld),
    AlgoRowOf<Atf16v8cz>(209, "Atf16v8cz", AlgoFamily::Pld),
    AlgoRowOf<Gal16v8Std>(210, "Gal16v8Std", AlgoFamily::Pld),
    AlgoRowOf<Gal20v8Std>(211, "Gal20v8Std", AlgoFamily::Pld),
    AlgoRowOf<Palce20v8>(212, "Palce20v8", AlgoFamily::Pld),
    AlgoRowOf<CyPalce16v8>(213, "CyPalce16v8", AlgoFamily::Pld),
    AlgoRowOf<CyPalce20v8>(214, "CyPalce20v8", AlgoFamily::Pld),
    AlgoRowOf<Palce26v12>(215, "Palce26v12", AlgoFamily::Pld),
    AlgoRowOf<Palce24v10>(216, "Palce24v10", AlgoFamily::Pld),
    AlgoRowOf<Atf22v10cz>(217, "Atf22v10cz", AlgoFamily::Pld),
    AlgoRowOf<Atf22v10cz>(218, "Atf22v10cz", AlgoFamily::Pld),
};
// clang-format on
static_assert(AscendingAlgoRows(kSecondStage));

} // namespace

FamilyAlgoRows PldAlgoRows() { return {{}, kSecondStage}; }
