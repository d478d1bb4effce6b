// The factory rows of the AVR lines on the microcontroller framework; classes not built yet
// have null makers.
#include "FamilyAlgoRows.h"

#include "AvrParallel.h"
#include "AvrSerial.h"
#include "Q3AvrDevices.h"
#include "Q3ATmega.h"
#include "Q3AvrSpi.h"
#include "Q3AvrTiny.h"
#include "mcAVR.h"

namespace {

// clang-format off
constexpr AlgoRow kFirstStage[] = {
    AlgoRowOf<ATmega161>(370, "ATmega161", AlgoFamily::AvrOther),
    AlgoRowOf<ATmega323>(371, "ATmega323", AlgoFamily::AvrOther),
    AlgoRowOf<ATtiny28>(374, "ATtiny28", AlgoFamily::AvrOther),
    AlgoRowOf<ATtiny26>(375, "ATtiny26", AlgoFamily::AvrOther),
    AlgoRowOf<ATmega8>(376, "ATmega8", AlgoFamily::AvrOther),
    AlgoRowOf<ATmega8515>(40050, "ATmega8515", AlgoFamily::AvrOther),
    AlgoRowOf<ATmega8515_SPI>(40055, "ATmega8515_SPI", AlgoFamily::AvrOther),
    AlgoRowOf<ATmega8515_Parallel>(40071, "ATmega8515_Parallel", AlgoFamily::AvrOther),
    AlgoRowOf<ATmega8515_Serial>(40072, "ATmega8515_Serial", AlgoFamily::AvrOther),
    AlgoRowOf<ATmega8_Parallel>(40073, "ATmega8_Parallel", AlgoFamily::AvrOther),
    AlgoRowOf<ATmega8_Serial>(40074, "ATmega8_Serial", AlgoFamily::AvrOther),
    AlgoRowOf<ATmega16_Parallel>(40075, "ATmega16_Parallel", AlgoFamily::AvrOther),
    AlgoRowOf<ATmega16_Serial>(40076, "ATmega16_Serial", AlgoFamily::AvrOther),
};
constexpr AlgoRow kSecondStage[] = {
    AlgoRowOf<AT90S1200>(317, "AT90S1200", AlgoFamily::AvrOther),
    AlgoRowOf<AT90S2333>(328, "AT90S2333", AlgoFamily::AvrOther),
    AlgoRowOf<ATtiny10>(329, "ATtiny10", AlgoFamily::AvrOther),
    AlgoRowOf<ATtiny12>(330, "ATtiny12", AlgoFamily::AvrOther),
    AlgoRowOf<ATtiny22>(331, "ATtiny22", AlgoFamily::AvrOther),
    AlgoRowOf<AT90S2323>(332, "AT90S2323", AlgoFamily::AvrOther),
    AlgoRowOf<AT90S2343>(333, "AT90S2343", AlgoFamily::AvrOther),
    AlgoRowOf<AT89SPI>(335, "AT89SPI", AlgoFamily::AvrOther),
    AlgoRowOf<ATmega103SPI>(349, "ATmega103SPI", AlgoFamily::AvrOther),
    AlgoRowOf<ATtiny15>(352, "ATtiny15", AlgoFamily::AvrOther),
    AlgoRowOf<ATmega163SPI>(353, "ATmega163SPI", AlgoFamily::AvrOther),
    AlgoRowOf<ATmega163>(354, "ATmega163", AlgoFamily::AvrOther),
    AlgoRowOf<Q3ATmega161>(370, "Q3ATmega161", AlgoFamily::AvrOther),
};
// clang-format on
static_assert(AscendingAlgoRows(kFirstStage));
static_assert(AscendingAlgoRows(kSecondStage));

} // namespace

FamilyAlgoRows AvrAlgoRows() { return {kFirstStage, kSecondStage}; }
