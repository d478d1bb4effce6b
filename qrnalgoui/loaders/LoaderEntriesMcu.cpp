// Dispatch rows of the microcontroller and universal loader families.
#include <iterator>

#include "GCLoadArguments.h"
#include "LoaderUni.h"

namespace {

using L = GCLoadArguments;
constexpr uint8_t W = kArgWidthFromText;

constexpr ArgLoaderEntry kRows[] = {
    // 8051 on direct pins and pin lists
    {301, 302, &L::LoadArg_MicCntrl, nullptr, W},
    {303, 303, &L::LoadArg_ALGO_AT89C1051, nullptr, W},
    {304, 304, &L::LoadArg_ALGO_MCU87XTPULSE, nullptr, W},
    {306, 308, &L::LoadArg_MicCntrl, nullptr, W},
    {312, 312, &L::LoadArg_ALGO_W78C51, nullptr, W},
    {313, 313, &L::LoadArg_MicCntrl, nullptr, W},
    {320, 320, &L::LoadArg_ALGO_PH89CxxP, nullptr, W},
    {321, 321, &L::LoadArg_ALGO_MCUP87C5X, nullptr, W},
    {327, 327, &L::LoadArg_ALGO_PH89C51RX, nullptr, W},
    {334, 334, &L::LoadArg_ALGO_P87LPC762, nullptr, W},
    {355, 355, &L::LoadArg_ALGO_AT87F51RC, nullptr, W},
    // extended 8051 branch
    {347, 347, &L::LoadArg_ALGO_W78Exxx, nullptr, W},
    {350, 350, &L::LoadArg_ALGO_T89C51xx2, nullptr, W},
    {351, 351, &L::LoadArg_ALGO_AT89C51RC, nullptr, W},
    {357, 357, &L::LoadArg_ALGO_GMS97C1051, nullptr, W},
    {360, 360, &L::LoadArg_ALGO_Z8PE003, nullptr, W},
    {364, 364, &L::LoadArg_ALGO_P89C5xB, nullptr, W},
    {365, 366, &L::LoadArg_ALGO_T89C51xx2, nullptr, W},
    {367, 367, &L::LoadArg_ALGO_DS89C420, nullptr, W},
    {368, 368, &L::LoadArg_ALGO_IS89C54, nullptr, W},
    {369, 369, &L::LoadArg_ALGO_IS89C51, nullptr, W},
    {383, 383, &L::LoadArg_ALGO_P89C5xX2, nullptr, W},
    {386, 387, &L::LoadArg_ALGO_T89C51xx2, nullptr, W},
    {600, 600, &L::LoadArg_ALGO_mb91f36x, nullptr, W},
    {40002, 40002, &L::LoadArg_Q4_ALGO_Z8, nullptr, W},
    {40003, 40004, &L::LoadArg_Q4_ALGO_8051, nullptr, W},
    {40017, 40017, &L::LoadArg_Q4_ALGO_I8748, nullptr, W},
    {40040, 40043, &L::LoadArg_Q4_ALGO_P89C51Rx2, nullptr, W},
    {40068, 40068, &L::LoadArg_Q4_ALGO_Z86, nullptr, W},
    // ST62
    {336, 343, &L::LoadArg_Q4_ALGO_ST62T, nullptr, W},
    {344, 346, &L::LoadArg_ALGO_DSX, nullptr, W},
    {358, 359, &L::LoadArg_Q4_ALGO_ST62T, nullptr, W},
    {40005, 40014, &L::LoadArg_Q4_ALGO_ST62T, nullptr, W},
    // microcontroller framework
    {373, 373, &L::LoadArg_ALGO_CY7C63xxx, nullptr, W},
    {381, 382, &L::LoadArg_ALGO_T89C51, nullptr, W},
    {40019, 40019, &L::LoadArg_ALGO_T89C51, nullptr, W},
    {40020, 40020, &L::LoadArg_ALGO_T87C5101, nullptr, W},
    {40021, 40021, &L::LoadArg_ALGO_CY7C63xxx, nullptr, W},
    {40026, 40026, &L::LoadArg_ALGO_P8xCxxx, nullptr, W},
    {40027, 40030, &L::LoadArg_ALGO_T89C51, nullptr, W},
    {40051, 40051, &L::LoadArg_ALGO_P8xCxxx, nullptr, W},
    {40058, 40058, &L::LoadArg_ALGO_AT89Sxx, nullptr, W},
    {40077, 40079, &L::LoadArg_ALGO_T89C51, nullptr, W},
    // Fujitsu
    {40022, 40022, &L::LoadArg_ALGO_MB90Fxxx, nullptr, W},
    {40034, 40035, &L::LoadArg_ALGO_MB91Fxxx, nullptr, W},
    {40066, 40066, &L::LoadArg_ALGO_MB90FxxxSer, nullptr, W},
    {40067, 40067, &L::LoadArg_ALGO_MB91Fxxx, nullptr, W},
    {40069, 40069, &L::LoadArg_ALGO_MB90Fxxx, nullptr, W},
    {40080, 40081, &L::LoadArg_ALGO_MB90Fxxx, nullptr, W},
    // universal algorithms with their device tables
    {6661, 6661, &L::LoadArg_ALGO_Q3UClass, &Q3UC_Class_InitAlgoParameters, W},
    {40001, 40001, &L::LoadArg_Q4_ALGO_UClass, &Q4UC_Class_InitAlgoParameters, W},
    {40502, 40502, &L::LoadArg_Q4_ALGO_PM16, &PM16_Class_InitAlgoParameters, W},
};

}  // namespace

const ArgLoaderEntry* GetMcuLoaderEntries(std::size_t& count)
{
    count = std::size(kRows);
    return kRows;
}
