// The Q4 factory rows of the GAL and PEEL algorithms.
#include "Q4FamilyAlgoRows.h"

#include "GAL4_ICTPA7024.h"
#include "GAL4_ICTPEELs.h"
#include "Gal4_18lv10.h"
#include "Qrn4gal.h"

namespace {

using namespace q4;

// clang-format off
constexpr Q4AlgoRow kRows[] = {
    Q4AlgoRowOf<Gal4_16lv8>(40032, "Gal4_16lv8", AlgoFamily::Pld),
    Q4AlgoRowOf<Gal4_20lv8>(40033, "Gal4_20lv8", AlgoFamily::Pld),
    Q4AlgoRowOf<Gal4_18lv10>(40036, "Gal4_18lv10", AlgoFamily::Pld),
    Q4AlgoRowOf<Gal4_22lv10>(40037, "Gal4_22lv10", AlgoFamily::Pld),
    Q4AlgoRowOf<Gal4_22lv10>(40038, "Gal4_22lv10", AlgoFamily::Pld),
    Q4AlgoRowOf<Gal4_18lv10>(40044, "Gal4_18lv10", AlgoFamily::Pld),
    Q4AlgoRowOf<Gal4_26v12>(40046, "Gal4_26v12", AlgoFamily::Pld),
    Q4AlgoRowOf<GAL4_ICT18CV8>(40047, "GAL4_ICT18CV8", AlgoFamily::Pld),
    Q4AlgoRowOf<Gal4_20RA10>(40048, "Gal4_20RA10", AlgoFamily::Pld),
    Q4AlgoRowOf<Gal4_20RA10>(40049, "Gal4_20RA10", AlgoFamily::Pld),
    Q4AlgoRowOf<Gal4_26cv12>(40052, "Gal4_26cv12", AlgoFamily::Pld),
    Q4AlgoRowOf<Gal4_20XV10>(40053, "Gal4_20XV10", AlgoFamily::Pld),
    Q4AlgoRowOf<GAL4_ICT18CV8>(40056, "GAL4_ICT18CV8", AlgoFamily::Pld),
    Q4AlgoRowOf<GAL4_ICT22CV10A>(40057, "GAL4_ICT22CV10A", AlgoFamily::Pld),
    Q4AlgoRowOf<GAL4_ICT22CV10>(40059, "GAL4_ICT22CV10", AlgoFamily::Pld),
    Q4AlgoRowOf<GAL4_ICT22CV10AP>(40060, "GAL4_ICT22CV10AP", AlgoFamily::Pld),
    Q4AlgoRowOf<GAL4_ICT18LV8>(40062, "GAL4_ICT18LV8", AlgoFamily::Pld),
    Q4AlgoRowOf<GAL4_ICTPA7024>(40063, "GAL4_ICTPA7024", AlgoFamily::Pld),
};
// clang-format on
static_assert(AscendingQ4AlgoRows(kRows));

} // namespace

std::span<const Q4AlgoRow> Q4PldAlgoRows() { return kRows; }
