// The factory rows of the serial memories and timekeepers; the classes not built yet have
// null makers.
#include "FamilyAlgoRows.h"

#include "SerSpi.h"
#include "St24_25.h"
#include "St93.h"

namespace {

// clang-format off
constexpr AlgoRow kSecondStage[] = {
    {37, "Zeropower", AlgoFamily::Serial, nullptr},
    {344, "DS1286", AlgoFamily::Serial, nullptr},
    {345, "DS12887", AlgoFamily::Serial, nullptr},
    {346, "DS1687", AlgoFamily::Serial, nullptr},
    AlgoRowOf<St93>(401, "St93", AlgoFamily::Serial),
    AlgoRowOf<St24_25>(402, "St24_25", AlgoFamily::Serial),
    AlgoRowOf<St24_25_Seq>(403, "St24_25_Seq", AlgoFamily::Serial),
    AlgoRowOf<St93_Seq>(404, "St93_Seq", AlgoFamily::Serial),
    {405, "Ser37LVxx", AlgoFamily::Serial, nullptr},
    {406, "AT17Cxx", AlgoFamily::Serial, nullptr},
    AlgoRowOf<At250xx>(407, "At250xx", AlgoFamily::Serial),
    AlgoRowOf<At59Cxx>(408, "At59Cxx", AlgoFamily::Serial),
    {409, "SerXC17xx", AlgoFamily::Serial, nullptr},
    {410, "St24_25_Seq2", AlgoFamily::Serial, nullptr},
    AlgoRowOf<Ser_SPI>(411, "Ser_SPI", AlgoFamily::Serial),
    {412, "SerXC17xxE", AlgoFamily::Serial, nullptr},
    {413, "SerXC17Sxx", AlgoFamily::Serial, nullptr},
    {414, "Ser24C65", AlgoFamily::Serial, nullptr},
};
// clang-format on
static_assert(AscendingAlgoRows(kSecondStage));

} // namespace

FamilyAlgoRows SerialAlgoRows() { return {{}, kSecondStage}; }
