// The factory rows of the serial memories and timekeepers; the classes not built yet have
// null makers.
#include "FamilyAlgoRows.h"

#include "AT17Cxx.h"
#include "DSGeneric.h"
#include "Ser37LVxx.h"
#include "Ser24C65.h"
#include "SerSpi.h"
#include "St24_25.h"
#include "St24_25_Seq2.h"
#include "qrn_ser8.h"
#include "St93.h"
#include "Zeropower.h"

namespace {

// clang-format off
constexpr AlgoRow kSecondStage[] = {
    AlgoRowOf<Zeropower>(37, "Zeropower", AlgoFamily::Serial),
    AlgoRowOf<AT90SxxS>(316, "AT90SxxS", AlgoFamily::Serial),
    AlgoRowOf<DS1286>(344, "DS1286", AlgoFamily::Serial),
    AlgoRowOf<DS12887>(345, "DS12887", AlgoFamily::Serial),
    AlgoRowOf<DS1687>(346, "DS1687", AlgoFamily::Serial),
    AlgoRowOf<St93>(401, "St93", AlgoFamily::Serial),
    AlgoRowOf<St24_25>(402, "St24_25", AlgoFamily::Serial),
    AlgoRowOf<St24_25_Seq>(403, "St24_25_Seq", AlgoFamily::Serial),
    AlgoRowOf<St93_Seq>(404, "St93_Seq", AlgoFamily::Serial),
    AlgoRowOf<Ser37LVxx>(405, "Ser37LVxx", AlgoFamily::Serial),
    AlgoRowOf<AT17Cxx>(406, "AT17Cxx", AlgoFamily::Serial),
    AlgoRowOf<At250xx>(407, "At250xx", AlgoFamily::Serial),
    AlgoRowOf<At59Cxx>(408, "At59Cxx", AlgoFamily::Serial),
    AlgoRowOf<SerXC17xx>(409, "SerXC17xx", AlgoFamily::Serial),
    AlgoRowOf<St24_25_Seq2>(410, "St24_25_Seq2", AlgoFamily::Serial),
    AlgoRowOf<Ser_SPI>(411, "Ser_SPI", AlgoFamily::Serial),
    AlgoRowOf<SerXC17xxE>(412, "SerXC17xxE", AlgoFamily::Serial),
    AlgoRowOf<SerXC17Sxx>(413, "SerXC17Sxx", AlgoFamily::Serial),
    AlgoRowOf<Ser24C65>(414, "Ser24C65", AlgoFamily::Serial),
};
// clang-format on
static_assert(AscendingAlgoRows(kSecondStage));

} // namespace

FamilyAlgoRows SerialAlgoRows() { return {{}, kSecondStage}; }
