// The factory rows of the parallel flash algorithms.
#include "FamilyAlgoRows.h"

#include "FlEmbedded.h"
#include "FlLockout.h"
#include "FlProtect.h"
#include "FlStd.h"
#include "HN28F101.h"
#include "I28FxxxP.h"

namespace {

// clang-format off
constexpr AlgoRow kSecondStage[] = {
    AlgoRowOf<FlStd328>(50, "FlStd328", AlgoFamily::EpromFlash),
    AlgoRowOf<FlStd4016>(51, "FlStd4016", AlgoFamily::EpromFlash),
    AlgoRowOf<FlP4016>(52, "FlP4016", AlgoFamily::EpromFlash),
    AlgoRowOf<Fl_CAT28F010>(54, "Fl_CAT28F010", AlgoFamily::EpromFlash),
    AlgoRowOf<FlP24A>(62, "FlP24A", AlgoFamily::EpromFlash),
    AlgoRowOf<FlP28A>(63, "FlP28A", AlgoFamily::EpromFlash),
    AlgoRowOf<FlP32A>(64, "FlP32A", AlgoFamily::EpromFlash),
    AlgoRowOf<FlP28B>(65, "FlP28B", AlgoFamily::EpromFlash),
    AlgoRowOf<FlB24A>(66, "FlB24A", AlgoFamily::EpromFlash),
    AlgoRowOf<FlB28A>(67, "FlB28A", AlgoFamily::EpromFlash),
    AlgoRowOf<FlB32A>(68, "FlB32A", AlgoFamily::EpromFlash),
    AlgoRowOf<FlB32C>(69, "FlB32C", AlgoFamily::EpromFlash),
    AlgoRowOf<FlStd328_2>(70, "FlStd328_2", AlgoFamily::EpromFlash),
    AlgoRowOf<FlP32B>(71, "FlP32B", AlgoFamily::EpromFlash),
    AlgoRowOf<FlB32C1>(74, "FlB32C1", AlgoFamily::EpromFlash),
    AlgoRowOf<FlB32E>(75, "FlB32E", AlgoFamily::EpromFlash),
    AlgoRowOf<FlP32B1>(77, "FlP32B1", AlgoFamily::EpromFlash),
    AlgoRowOf<AT29C256>(79, "AT29C256", AlgoFamily::FactoryLeaf),
    AlgoRowOf<AT28C256>(81, "AT28C256", AlgoFamily::EpromFlash),
    AlgoRowOf<I28FxxxP>(323, "I28FxxxP", AlgoFamily::EpromFlash),
    AlgoRowOf<HN28F101>(326, "HN28F101", AlgoFamily::EpromFlash),
};
// clang-format on
static_assert(AscendingAlgoRows(kSecondStage));

} // namespace

FamilyAlgoRows FlashAlgoRows() { return {{}, kSecondStage}; }
