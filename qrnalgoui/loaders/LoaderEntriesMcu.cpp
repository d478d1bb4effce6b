// Dispatch rows of the microcontroller and universal loader families.
#include <iterator>

#include "GCLoadArguments.h"
#include "LoaderUni.h"

namespace {

using L = GCLoadArguments;
constexpr uint8_t W = kArgWidthFromText;

constexpr ArgLoaderEntry kRows[] = {
    // 8051 on direct pins and pin lists
    {301, 302, &L::LoadArg_MicCntrl, nullptr, W, kStamps<MicCntrl_CFG_STRUCT>},
    {303, 303, &L::LoadArg_ALGO_AT89C1051, nullptr, W, kStamps<MicCntrl_CFG_STRUCT>},
    {304, 304, &L::LoadArg_ALGO_MCU87XTPULSE, nullptr, W, kStamps<MicCntrl_CFG_STRUCT>},
    {306, 308, &L::LoadArg_MicCntrl, nullptr, W, kStamps<MicCntrl_CFG_STRUCT>},
    {312, 312, &L::LoadArg_ALGO_W78C51, nullptr, W, kStamps<MicCntrl_CFG_STRUCT>},
    {313, 313, &L::LoadArg_MicCntrl, nullptr, W, kStamps<MicCntrl_CFG_STRUCT>},
    {320, 320, &L::LoadArg_ALGO_PH89CxxP, nullptr, W, kStamps<PH89CxxP_CFG_STRUCT>},
    {321, 321, &L::LoadArg_ALGO_MCUP87C5X, nullptr, W, kStamps<MicCntrl_CFG_STRUCT>},
    {327, 327, &L::LoadArg_ALGO_PH89C51RX, nullptr, W, kStamps<PH89C51RX_CFG_STRUCT>},
    {334, 334, &L::LoadArg_ALGO_P87LPC762, nullptr, W, kStamps<PHILIPS_CFG_STRUCT>},
    {355, 355, &L::LoadArg_ALGO_AT87F51RC, nullptr, W, kStamps<MicCntrl_CFG_STRUCT>},
    // extended 8051 branch
    {347, 347, &L::LoadArg_ALGO_W78Exxx, nullptr, W, kStamps<W78Exxx_CFG_STRUCT>},
    {350, 350, &L::LoadArg_ALGO_T89C51xx2, nullptr, W, kStamps<T89C51Rx2_CFG_STRUCT>},
    {351, 351, &L::LoadArg_ALGO_AT89C51RC, nullptr, W, kStamps<AT89C51RC_CFG_STRUCT>},
    {357, 357, &L::LoadArg_ALGO_GMS97C1051, nullptr, W, kStamps<XX_CFG_STRUCT>},
    {360, 360, &L::LoadArg_ALGO_Z8PE003, nullptr, W, kStamps<XX_Q3CFG_STRUCT>},
    {364, 364, &L::LoadArg_ALGO_P89C5xB, nullptr, W, kStamps<AT89C51RC_CFG_STRUCT>},
    {365, 366, &L::LoadArg_ALGO_T89C51xx2, nullptr, W, kStamps<T89C51Rx2_CFG_STRUCT>},
    {367, 367, &L::LoadArg_ALGO_DS89C420, nullptr, W, kStamps<AT89C51RC_CFG_STRUCT>},
    {368, 368, &L::LoadArg_ALGO_IS89C54, nullptr, W, kStamps<AT89C51RC_CFG_STRUCT>},
    {369, 369, &L::LoadArg_ALGO_IS89C51, nullptr, W, kStamps<AT89C51RC_CFG_STRUCT>},
    {383, 383, &L::LoadArg_ALGO_P89C5xX2, nullptr, W, kStamps<AT89C51RC_CFG_STRUCT>},
    {386, 387, &L::LoadArg_ALGO_T89C51xx2, nullptr, W, kStamps<T89C51Rx2_CFG_STRUCT>},
    {600, 600, &L::LoadArg_ALGO_mb91f36x, nullptr, W, kStamps<XX_Q3CFG_STRUCT>},
    {40002, 40002, &L::LoadArg_Q4_ALGO_Z8, nullptr, W, kStamps<XX_Q4CFG_STRUCT>},
    {40003, 40004, &L::LoadArg_Q4_ALGO_8051, nullptr, W, kStamps<XX_Q4CFG_STRUCT>},
    {40017, 40017, &L::LoadArg_Q4_ALGO_I8748, nullptr, W, kStamps<XX_Q4CFG_STRUCT>},
    {40040, 40043, &L::LoadArg_Q4_ALGO_P89C51Rx2, nullptr, W, kStamps<XX_Q4CFG_STRUCT>},
    {40068, 40068, &L::LoadArg_Q4_ALGO_Z86, nullptr, W, kStamps<XX_Q4CFG_STRUCT>},
    // ST62
    {336, 343, &L::LoadArg_Q4_ALGO_ST62T, nullptr, W, kStamps<ST62Txx_Q4CFG_STRUCT>},
    {344, 346, &L::LoadArg_ALGO_DSX, nullptr, W, kStamps<ST62Txx_Q3CFG_STRUCT>},
    {358, 359, &L::LoadArg_Q4_ALGO_ST62T, nullptr, W, kStamps<ST62Txx_Q4CFG_STRUCT>},
    {40005, 40014, &L::LoadArg_Q4_ALGO_ST62T, nullptr, W, kStamps<ST62Txx_Q4CFG_STRUCT>},
    // microcontroller framework
    {373, 373, &L::LoadArg_ALGO_CY7C63xxx, nullptr, W, kStamps<CY7C63xxx_CFG_STRUCT>},
    {381, 382, &L::LoadArg_ALGO_T89C51, nullptr, W, kStamps<T89C51_CFG_STRUCT>},
    {40019, 40019, &L::LoadArg_ALGO_T89C51, nullptr, W, kStamps<T89C51_CFG_STRUCT>},
    {40020, 40020, &L::LoadArg_ALGO_T87C5101, nullptr, W, kStamps<T87C5101_CFG_STRUCT>},
    {40021, 40021, &L::LoadArg_ALGO_CY7C63xxx, nullptr, W, kStamps<CY7C63xxx_CFG_STRUCT>},
    {40026, 40026, &L::LoadArg_ALGO_P8xCxxx, nullptr, W, kStamps<P8xCxxx_CFG_STRUCT>},
    {40027, 40030, &L::LoadArg_ALGO_T89C51, nullptr, W, kStamps<T89C51_CFG_STRUCT>},
    {40051, 40051, &L::LoadArg_ALGO_P8xCxxx, nullptr, W, kStamps<P8xCxxx_CFG_STRUCT>},
    {40058, 40058, &L::LoadArg_ALGO_AT89Sxx, nullptr, W, kStamps<T87C5101_CFG_STRUCT>},
    {40077, 40079, &L::LoadArg_ALGO_T89C51, nullptr, W, kStamps<T89C51_CFG_STRUCT>},
    // Fujitsu
    {40022, 40022, &L::LoadArg_ALGO_MB90Fxxx, nullptr, W, kStamps<MB90F_CFG_STRUCT>},
    {40034, 40035, &L::LoadArg_ALGO_MB91Fxxx, nullptr, W, kStamps<MB90F_CFG_STRUCT>},
    {40066, 40066, &L::LoadArg_ALGO_MB90FxxxSer, nullptr, W, kStamps<MB90F_CFG_STRUCT>},
    {40067, 40067, &L::LoadArg_ALGO_MB91Fxxx, nullptr, W, kStamps<MB90F_CFG_STRUCT>},
    {40069, 40069, &L::LoadArg_ALGO_MB90Fxxx, nullptr, W, kStamps<MB90F_CFG_STRUCT>},
    {40080, 40081, &L::LoadArg_ALGO_MB90Fxxx, nullptr, W, kStamps<MB90F_CFG_STRUCT>},
    // universal algorithms with their device tables
    {6661, 6661, &L::LoadArg_ALGO_Q3UClass, &Q3UC_Class_InitAlgoParameters, W, kStamps<UC_CFG_STRUCT>},
    {40001, 40001, &L::LoadArg_Q4_ALGO_UClass, &Q4UC_Class_InitAlgoParameters, W, kStamps<Q4UC_CFG_STRUCT>},
    {40502, 40502, &L::LoadArg_Q4_ALGO_PM16, &PM16_Class_InitAlgoParameters, W, kStamps<PM16_CFG_STRUCT>},
};

} // namespace

const ArgLoaderEntry* GetMcuLoaderEntries(std::size_t& count)
{
    count = std::size(kRows);
    return kRows;
}
