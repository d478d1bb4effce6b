// Dispatch rows of the memory, PLD, serial, AVR, PIC and SX loaders.
#include <iterator>

#include "GCLoadArguments.h"

namespace {

using L = GCLoadArguments;
constexpr uint8_t W = kArgWidthFromText;

constexpr ArgLoaderEntry kRows[] = {
    // PLD
    {200, 200, &L::LoadArg_ALGO_PALCE, nullptr, 0, kStamps<PALCE_CFG_STRUCT>},
    {201, 204, &L::LoadArg_ALGO_GAL, nullptr, 0, kStamps<GalBC_CFG_STRUCT>},
    {205, 205, &L::LoadArg_ALGO_PALCE22_26, nullptr, 0, kStamps<PALCE_CFG_STRUCT>},
    {206, 211, &L::LoadArg_ALGO_GAL, nullptr, 0, kStamps<GalBC_CFG_STRUCT>},
    {212, 212, &L::LoadArg_ALGO_PALCE, nullptr, 0, kStamps<PALCE_CFG_STRUCT>},
    {213, 214, &L::LoadArg_ALGO_CYPALCE_X, nullptr, 0, kStamps<CyPalce_CFG_STRUCT>},
    {215, 215, &L::LoadArg_ALGO_PALCE22_26, nullptr, 0, kStamps<PALCE_CFG_STRUCT>},
    {216, 216, &L::LoadArg_ALGO_PALCE, nullptr, 0, kStamps<PALCE_CFG_STRUCT>},
    {217, 218, &L::LoadArg_ALGO_ATF22V10CZ, nullptr, 0, kStamps<GalBC_CFG_STRUCT>},
    {40032, 40033, &L::LoadArg_Q4_ALGO_GAL_LV, nullptr, 0, kStamps<Gal4_GAL_CFG_STRUCT>},
    {40036, 40039, &L::LoadArg_Q4_ALGO_GAL_LV, nullptr, 0, kStamps<Gal4_GAL_CFG_STRUCT>},
    {40044, 40049, &L::LoadArg_Q4_ALGO_GAL_LV, nullptr, 0, kStamps<Gal4_GAL_CFG_STRUCT>},
    {40052, 40053, &L::LoadArg_Q4_ALGO_GAL_LV, nullptr, 0, kStamps<Gal4_GAL_CFG_STRUCT>},
    {40056, 40057, &L::LoadArg_Q4_ALGO_GAL_LV, nullptr, 0, kStamps<Gal4_GAL_CFG_STRUCT>},
    {40059, 40063, &L::LoadArg_Q4_ALGO_GAL_LV, nullptr, 0, kStamps<Gal4_GAL_CFG_STRUCT>},
    // EPROM
    {1, 1, &L::LoadArg_ALGO_M27C1024, nullptr, W, kStamps<EP_CFG_STRUCT>},
    {2, 2, &L::LoadArg_ALGO_XX, nullptr, W, kStamps<EP_CFG_STRUCT>},
    {3, 3, &L::LoadArg_ALGO_M27C5XX_8XX, nullptr, W, kStamps<EP2_CFG_STRUCT>},
    {5, 7, &L::LoadArg_ALGO_XX, nullptr, W, kStamps<EP_CFG_STRUCT>},
    {9, 9, &L::LoadArg_ALGO_M27C256B, nullptr, W, kStamps<EP_CFG_STRUCT>},
    {10, 10, &L::LoadArg_ALGO_M27C64A, nullptr, W, kStamps<EP_CFG_STRUCT>},
    {11, 11, &L::LoadArg_ALGO_XX, nullptr, W, kStamps<EP_CFG_STRUCT>},
    {12, 12, &L::LaodArg_ALGO_M27C1001, nullptr, W, kStamps<EP_CFG_STRUCT>},
    {13, 13, &L::LoadArg_ALGO_XX, nullptr, W, kStamps<EP_CFG_STRUCT>},
    {14, 14, &L::LoadArg_ALGO_M27128A, nullptr, W, kStamps<EP_CFG_STRUCT>},
    {15, 16, &L::LoadArg_ALGO_XX, nullptr, W, kStamps<EP_CFG_STRUCT>},
    {17, 17, &L::LoadArg_ALGO_AM27C512, nullptr, W, kStamps<EP_CFG_STRUCT>},
    {18, 18, &L::LoadArg_ALGO_XX, nullptr, W, kStamps<EP_CFG_STRUCT>},
    {19, 25, &L::LoadArg_ALGO_NEP, nullptr, W, kStamps<EP_CFG_STRUCT>},
    {27, 27, &L::LoadArg_ALGO_M27C5XX_8XX, nullptr, W, kStamps<EP2_CFG_STRUCT>},
    {30, 32, &L::LoadArg_ALGO_NEP, nullptr, W, kStamps<EP_CFG_STRUCT>},
    {35, 36, &L::LoadArg_ALGO_W27E, nullptr, W, kStamps<EP3_CFG_STRUCT>},
    {37, 37, &L::LoadArg_ALGO_ZEROPOWER, nullptr, W, kStamps<Zeropower_CFG_STRUCT>},
    {38, 40, &L::LoadArg_ALGO_W27E, nullptr, W, kStamps<EP3_CFG_STRUCT>},
    {78, 78, &L::LoadArg_ALGO_NEP, nullptr, W, kStamps<EP_CFG_STRUCT>},
    {80, 80, &L::LoadArg_ALGO_XX, nullptr, W, kStamps<EP_CFG_STRUCT>},
    {389, 389, &L::LaodArg_ALGO_M27C1001, nullptr, W, kStamps<EP_CFG_STRUCT>},
    {390, 391, &L::LoadArg_ALGO_XX, nullptr, W, kStamps<EP_CFG_STRUCT>},
    // flash
    {50, 51, &L::LoadArg_FlStd, nullptr, W, kStamps<FlBC_CFG_STRUCT>},
    {52, 52, &L::LoadArg_ALGO_FlP, nullptr, W, kStamps<FlBC_CFG_STRUCT>},
    {54, 54, &L::LoadArg_FlStd, nullptr, W, kStamps<FlBC_CFG_STRUCT>},
    {62, 65, &L::LoadArg_ALGO_FlP, nullptr, W, kStamps<FlBC_CFG_STRUCT>},
    {66, 69, &L::LoadArg_ALGO_FlB, nullptr, W, kStamps<FlBC_CFG_STRUCT>},
    {70, 70, &L::LoadArg_FlStd328_2, nullptr, W, kStamps<FlBC_CFG_STRUCT>},
    {71, 71, &L::LoadArg_ALGO_FlP, nullptr, W, kStamps<FlBC_CFG_STRUCT>},
    {74, 74, &L::LoadArg_ALGO_FlB, nullptr, W, kStamps<FlBC_CFG_STRUCT>},
    {75, 75, &L::LoadArg_ALGO_FlB32E, nullptr, 0, kStamps<FlBC_CFG_STRUCT>},
    {77, 77, &L::LoadArg_ALGO_FlP32B1, nullptr, 0, kStamps<FlBC_CFG_STRUCT>},
    {79, 79, &L::LoadArg_ALGO_FlP, nullptr, W, kStamps<FlBC_CFG_STRUCT>},
    {81, 81, &L::LoadArg_ALGO_FlB, nullptr, W, kStamps<FlBC_CFG_STRUCT>},
    {323, 323, &L::LoadArg_ALGO_I28FxxxP, nullptr, W, kStamps<I28FxxxP_CFG_STRUCT>},
    {324, 325, &L::LoadArg_ALGO_MX26C, nullptr, W, kStamps<MX26CxxxP_CFG_STRUCT>},
    {326, 326, &L::LoadArg_ALGO_HN28F101, nullptr, W, kStamps<MX26CxxxP_CFG_STRUCT>},
    {384, 384, &L::LoadArg_ALGO_MX26C, nullptr, W, kStamps<MX26CxxxP_CFG_STRUCT>},
    // serial memories
    {316, 316, &L::LoadArg_ALGO_AT90SxxS, nullptr, 0, kStamps<St93_CFG_STRUCT>},
    {401, 401, &L::LoadArg_ALGO_ST93, nullptr, W, kStamps<St93_CFG_STRUCT>},
    {402, 402, &L::LoadArg_ALGO_ST24_25, nullptr, W, kStamps<St24_25_CFG_STRUCT>},
    {403, 403, &L::LoadArg_ALGO_ST24_SEQ, nullptr, W, kStamps<St24_25_Seq_CFG_STRUCT>},
    {404, 404, &L::LoadArg_ALGO_ST93_SEQ, nullptr, W, kStamps<St93_CFG_STRUCT>},
    {405, 405, &L::LoadArg_ALGO_XC17, nullptr, W, kStamps<Ser37LVxx_CFG_STRUCT>},
    {406, 406, &L::LoadArg_ALGO_17CXX, nullptr, W, kStamps<St24_25_CFG_STRUCT>},
    {407, 407, &L::LoadArg_ALGO_SER_SPI, nullptr, W, kStamps<St93_CFG_STRUCT>},
    {408, 408, &L::LoadArg_ALGO_59CXX, nullptr, 0, kStamps<St93_CFG_STRUCT>},
    {409, 409, &L::LoadArg_ALGO_XC17, nullptr, W, kStamps<Ser37LVxx_CFG_STRUCT>},
    {410, 410, &L::LoadArg_ALGO_ST24_SEQ2, nullptr, W, kStamps<St24_25_CFG_STRUCT>},
    {411, 411, &L::LoadArg_ALGO_SER_SPI, nullptr, W, kStamps<St93_CFG_STRUCT>},
    {412, 413, &L::LoadArg_ALGO_XC17, nullptr, W, kStamps<Ser37LVxx_CFG_STRUCT>},
    {414, 414, &L::LoadArg_ALGO_SER24C65, nullptr, W, kStamps<Ser24C65_CFG_STRUCT>},
    // AVR
    {317, 317, &L::LoadArg_ALGO_AT90S1200, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {328, 328, &L::LoadArg_ALGO_AT90S2333, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {329, 333, &L::LoadArg_ALGO_ATx1, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {335, 335, &L::LoadArg_ALGO_AT89_SPI, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {349, 349, &L::LoadArg_ATmegaSPI, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {352, 352, &L::LoadArg_ALGO_ATx1, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {353, 353, &L::LoadArg_ATmegaSPI, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {354, 354, &L::LoadArg_ALGO_ATmega163, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {370, 371, &L::LoadArg_ALGO_AVR, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {374, 376, &L::LoadArg_ALGO_AVR, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {40015, 40015, &L::LoadArg_ALGO_AVR, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {40016, 40016, &L::LoadArg_Q4_ALGO_AVR_SPI, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {40018, 40018, &L::LoadArg_ALGO_AVR, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {40023, 40025, &L::LoadArg_ALGO_AVR, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {40050, 40050, &L::LoadArg_ALGO_AVR, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {40055, 40055, &L::LoadArg_Q4_ALGO_AVR_SPI, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {40071, 40071, &L::LoadArg_ALGO_AVR, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {40072, 40072, &L::LoadArg_Q4_ALGO_AVR_SPI, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {40073, 40073, &L::LoadArg_ALGO_AVR, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {40074, 40074, &L::LoadArg_Q4_ALGO_AVR_SPI, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {40075, 40075, &L::LoadArg_ALGO_AVR, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    {40076, 40076, &L::LoadArg_Q4_ALGO_AVR_SPI, nullptr, W, kStamps<AVR_CFG_STRUCT>},
    // PIC
    {309, 309, &L::LoadArg_ALGO_PIC16X_17, nullptr, W, kStamps<Pic16C6x_CFG_STRUCT>},
    {310, 310, &L::LoadArg_ALGO_PIC16C8x, nullptr, W, kStamps<Pic16C8x_CFG_STRUCT>},
    {311, 311, &L::LoadArg_ALGO_PIC16X_17, nullptr, W, kStamps<Pic16C6x_CFG_STRUCT>},
    {314, 314, &L::LoadArg_ALGO_PIC12C, nullptr, W, kStamps<Pic16C6x_CFG_STRUCT>},
    {315, 315, &L::LoadArg_ALGO_PIC16C66x, nullptr, 0, kStamps<Pic16C6x_CFG_STRUCT>},
    {318, 318, &L::LoadArg_ALGO_PIC14000, nullptr, W, kStamps<Pic16C6x_CFG_STRUCT>},
    {319, 319, &L::LoadArg_ALGO_PIC12C, nullptr, W, kStamps<Pic16C6x_CFG_STRUCT>},
    {361, 362, &L::LoadArg_ALGO_PIC16X_17, nullptr, W, kStamps<Pic16C6x_CFG_STRUCT>},
    {363, 363, &L::LoadArg_ALGO_PIC16C433, nullptr, 0, kStamps<Pic16C6x_CFG_STRUCT>},
    {372, 372, &L::LoadArg_ALGO_PIC18XXX, nullptr, W, kStamps<Pic16C6x_CFG_STRUCT>},
    {377, 377, &L::LoadArg_ALGO_PIC16C8x, nullptr, W, kStamps<Pic16C8x_CFG_STRUCT>},
    {378, 378, &L::LoadArg_ALGO_PIC18FXXX, nullptr, W, kStamps<Pic16C6x_CFG_STRUCT>},
    {379, 379, &L::LoadArg_ALGO_PIC12F, nullptr, W, kStamps<Pic16C6x_CFG_STRUCT>},
    {388, 388, &L::LoadArg_ALGO_PIC16F_Univ, nullptr, W, kStamps<Pic16F_Univ_CFG_STRUCT>},
    {500, 500, &L::LoadArg_ALGO_PIC16C54, nullptr, W, kStamps<PIC16C5X_CFG_STRUCT>},
    // SX
    {501, 501, &L::LoadArg_ALGO_SXx8AC, nullptr, W, kStamps<SXx8AC_CFG_STRUCT>},
};

} // namespace

const ArgLoaderEntry* GetMemLoaderEntries(std::size_t& count)
{
    count = std::size(kRows);
    return kRows;
}
