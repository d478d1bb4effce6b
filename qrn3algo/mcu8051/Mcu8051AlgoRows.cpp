// The factory rows of the 8051-family; the classes not built yet have null makers algorithms.
#include "FamilyAlgoRows.h"

#include "AT89C51RC.h"
#include "AT89Sxx.h"
#include "At89C1051.h"
#include "DS89C420.h"
#include "GMS97C1051.h"
#include "IS89C51.h"
#include "Mic87C748.h"
#include "MicCntrl.h"
#include "MicW78C51.h"
#include "P89C5xB.h"
#include "P8xCxxx.h"
#include "PH89C51RX.h"
#include "PH89CxxP.h"
#include "PHILIPS.h"
#include "Q3T89C51xx2.h"
#include "Q3T89C51xx2Leaves.h"
#include "Q4MCU_P89C51Rx2.h"
#include "T89C51.h"
#include "W78Exxx.h"

namespace {

// clang-format off
constexpr AlgoRow kFirstStage[] = {
    AlgoRowOf<T89C51CC01>(381, "T89C51CC01", AlgoFamily::Mcu8051),
    AlgoRowOf<T89C51AC2>(382, "T89C51AC2", AlgoFamily::FactoryLeaf),
    AlgoRowOf<P8xCxxx>(40026, "P8xCxxx", AlgoFamily::Mcu8051),
    AlgoRowOf<Q4MCU_P89C51RA2>(40040, "Q4MCU_P89C51RA2", AlgoFamily::FactoryLeaf),
    AlgoRowOf<Q4MCU_P89C51RB2>(40041, "Q4MCU_P89C51RB2", AlgoFamily::FactoryLeaf),
    AlgoRowOf<Q4MCU_P89C51RC2>(40042, "Q4MCU_P89C51RC2", AlgoFamily::FactoryLeaf),
    AlgoRowOf<Q4MCU_P89C51RD2>(40043, "Q4MCU_P89C51RD2", AlgoFamily::FactoryLeaf),
    AlgoRowOf<MX10FMAXD>(40051, "MX10FMAXD", AlgoFamily::Mcu8051),
    AlgoRowOf<AT89S51_PPI>(40058, "AT89S51_PPI", AlgoFamily::Mcu8051),
};
constexpr AlgoRow kSecondStage[] = {
    AlgoRowOf<Mic8751>(301, "Mic8751", AlgoFamily::Mcu8051),
    AlgoRowOf<AT89C51>(302, "AT89C51", AlgoFamily::Mcu8051),
    AlgoRowOf<At89C1051>(303, "At89C1051", AlgoFamily::Mcu8051),
    AlgoRowOf<Mic87XTPulse>(304, "Mic87XTPulse", AlgoFamily::Mcu8051),
    AlgoRowOf<Mic87C748>(306, "Mic87C748", AlgoFamily::Mcu8051),
    AlgoRowOf<Mic87C575>(307, "Mic87C575", AlgoFamily::Mcu8051),
    AlgoRowOf<Mic87C749>(308, "Mic87C749", AlgoFamily::Mcu8051),
    AlgoRowOf<MicW78C51>(312, "MicW78C51", AlgoFamily::Mcu8051),
    AlgoRowOf<AT89S8252>(313, "AT89S8252", AlgoFamily::Mcu8051),
    AlgoRowOf<PH89CxxP>(320, "PH89CxxP", AlgoFamily::Mcu8051),
    AlgoRowOf<MicP8751>(321, "MicP8751", AlgoFamily::Mcu8051),
    AlgoRowOf<PH89C51RX>(327, "PH89C51RX", AlgoFamily::Mcu8051),
    AlgoRowOf<P87LPC762>(334, "P87LPC762", AlgoFamily::Mcu8051),
    AlgoRowOf<W78Exxx>(347, "W78Exxx", AlgoFamily::Mcu8051),
    AlgoRowOf<Q3T89C51RD2>(350, "Q3T89C51RD2", AlgoFamily::Mcu8051),
    AlgoRowOf<AT89C51RC>(351, "AT89C51RC", AlgoFamily::Mcu8051),
    AlgoRowOf<At87F51RC>(355, "At87F51RC", AlgoFamily::Mcu8051),
    AlgoRowOf<GMS97C1051>(357, "GMS97C1051", AlgoFamily::Mcu8051),
    AlgoRowOf<P89C5xB>(364, "P89C5xB", AlgoFamily::Mcu8051),
    AlgoRowOf<Q3T89C51RB2>(365, "Q3T89C51RB2", AlgoFamily::FactoryLeaf),
    AlgoRowOf<Q3T89C51IB2>(366, "Q3T89C51IB2", AlgoFamily::FactoryLeaf),
    AlgoRowOf<DS89C420>(367, "DS89C420", AlgoFamily::Mcu8051),
    AlgoRowOf<IS89C54>(368, "IS89C54", AlgoFamily::Mcu8051),
    AlgoRowOf<IS89C51>(369, "IS89C51", AlgoFamily::Mcu8051),
    AlgoRowOf<P89C5xX2>(383, "P89C5xX2", AlgoFamily::Mcu8051),
    AlgoRowOf<Q3T89C51RC2>(386, "Q3T89C51RC2", AlgoFamily::FactoryLeaf),
    AlgoRowOf<Q3T89C51IC2>(387, "Q3T89C51IC2", AlgoFamily::FactoryLeaf),
};
// clang-format on
static_assert(AscendingAlgoRows(kFirstStage));
static_assert(AscendingAlgoRows(kSecondStage));

} // namespace

FamilyAlgoRows Mcu8051AlgoRows() { return {kFirstStage, kSecondStage}; }
