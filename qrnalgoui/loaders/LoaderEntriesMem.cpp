// Dispatch rows of the memory, PLD, serial, AVR, PIC and SX loaders.
#include <iterator>

#include "GCLoadArguments.h"

namespace {

using L = GCLoadArguments;
constexpr uint8_t W = kArgWidthFromText;

constexpr ArgLoaderEntry kRows[] = {
    // PLD
    {200, 200, &L::LoadArg_ALGO_PALCE, nullptr, 0},
    {201, 204, &L::LoadArg_ALGO_GAL, nullptr, 0},
    {205, 205, &L::LoadArg_ALGO_PALCE22_26, nullptr, 0},
    {206, 211, &L::LoadArg_ALGO_GAL, nullptr, 0},
    {212, 212, &L::LoadArg_ALGO_PALCE, nullptr, 0},
    {213, 214, &L::LoadArg_ALGO_CYPALCE_X, nullptr, 0},
    {215, 215, &L::LoadArg_ALGO_PALCE22_26, nullptr, 0},
    {216, 216, &L::LoadArg_ALGO_PALCE, nullptr, 0},
    {217, 218, &L::LoadArg_ALGO_ATF22V10CZ, nullptr, 0},
    {40032, 40033, &L::LoadArg_Q4_ALGO_GAL_LV, nullptr, 0},
    {40036, 40039, &L::LoadArg_Q4_ALGO_GAL_LV, nullptr, 0},
    {40044, 40049, &L::LoadArg_Q4_ALGO_GAL_LV, nullptr, 0},
    {40052, 40053, &L::LoadArg_Q4_ALGO_GAL_LV, nullptr, 0},
    {40056, 40057, &L::LoadArg_Q4_ALGO_GAL_LV, nullptr, 0},
    {40059, 40063, &L::LoadArg_Q4_ALGO_GAL_LV, nullptr, 0},
    // EPROM
    {1, 1, &L::LoadArg_ALGO_M27C1024, nullptr, W},
    {2, 2, &L::LoadArg_ALGO_XX, nullptr, W},
    {3, 3, &L::LoadArg_ALGO_M27C5XX_8XX, nullptr, W},
    {5, 7, &L::LoadArg_ALGO_XX, nullptr, W},
    {9, 9, &L::LoadArg_ALGO_M27C256B, nullptr, W},
    {10, 10, &L::LoadArg_ALGO_M27C64A, nullptr, W},
    {11, 11, &L::LoadArg_ALGO_XX, nullptr, W},
    {12, 12, &L::LaodArg_ALGO_M27C1001, nullptr, W},
    {13, 13, &L::LoadArg_ALGO_XX, nullptr, W},
    {14, 14, &L::LoadArg_ALGO_M27128A, nullptr, W},
    {15, 16, &L::LoadArg_ALGO_XX, nullptr, W},
    {17, 17, &L::LoadArg_ALGO_AM27C512, nullptr, W},
    {18, 18, &L::LoadArg_ALGO_XX, nullptr, W},
    {19, 25, &L::LoadArg_ALGO_NEP, nullptr, W},
    {27, 27, &L::LoadArg_ALGO_M27C5XX_8XX, nullptr, W},
    {30, 32, &L::LoadArg_ALGO_NEP, nullptr, W},
    {35, 36, &L::LoadArg_ALGO_W27E, nullptr, W},
    {37, 37, &L::LoadArg_ALGO_ZEROPOWER, nullptr, W},
    {38, 40, &L::LoadArg_ALGO_W27E, nullptr, W},
    {78, 78, &L::LoadArg_ALGO_NEP, nullptr, W},
    {80, 80, &L::LoadArg_ALGO_XX, nullptr, W},
    {389, 389, &L::LaodArg_ALGO_M27C1001, nullptr, W},
    {390, 391, &L::LoadArg_ALGO_XX, nullptr, W},
    // flash
    {50, 51, &L::LoadArg_FlStd, nullptr, W},
    {52, 52, &L::LoadArg_ALGO_FlP, nullptr, W},
    {54, 54, &L::LoadArg_FlStd, nullptr, W},
    {62, 65, &L::LoadArg_ALGO_FlP, nullptr, W},
    {66, 69, &L::LoadArg_ALGO_FlB, nullptr, W},
    {70, 70, &L::LoadArg_FlStd328_2, nullptr, W},
    {71, 71, &L::LoadArg_ALGO_FlP, nullptr, W},
    {74, 74, &L::LoadArg_ALGO_FlB, nullptr, W},
    {75, 75, &L::LoadArg_ALGO_FlB32E, nullptr, 0},
    {77, 77, &L::LoadArg_ALGO_FlP32B1, nullptr, 0},
    {79, 79, &L::LoadArg_ALGO_FlP, nullptr, W},
    {81, 81, &L::LoadArg_ALGO_FlB, nullptr, W},
    {323, 323, &L::LoadArg_ALGO_I28FxxxP, nullptr, W},
    {324, 325, &L::LoadArg_ALGO_MX26C, nullptr, W},
    {326, 326, &L::LoadArg_ALGO_HN28F101, nullptr, W},
    {384, 384, &L::LoadArg_ALGO_MX26C, nullptr, W},
    // serial memories
    {316, 316, &L::LoadArg_ALGO_AT90SxxS, nullptr, 0},
    {401, 401, &L::LoadArg_ALGO_ST93, nullptr, W},
    {402, 402, &L::LoadArg_ALGO_ST24_25, nullptr, W},
    {403, 403, &L::LoadArg_ALGO_ST24_SEQ, nullptr, W},
    {404, 404, &L::LoadArg_ALGO_ST93_SEQ, nullptr, W},
    {405, 405, &L::LoadArg_ALGO_XC17, nullptr, W},
    {406, 406, &L::LoadArg_ALGO_17CXX, nullptr, W},
    {407, 407, &L::LoadArg_ALGO_SER_SPI, nullptr, W},
    {408, 408, &L::LoadArg_ALGO_59CXX, nullptr, 0},
    {409, 409, &L::LoadArg_ALGO_XC17, nullptr, W},
    {410, 410, &L::LoadArg_ALGO_ST24_SEQ2, nullptr, W},
    {411, 411, &L::LoadArg_ALGO_SER_SPI, nullptr, W},
    {412, 413, &L::LoadArg_ALGO_XC17, nullptr, W},
    {414, 414, &L::LoadArg_ALGO_SER24C65, nullptr, W},
    // AVR
    {317, 317, &L::LoadArg_ALGO_AT90S1200, nullptr, W},
    {328, 328, &L::LoadArg_ALGO_AT90S2333, nullptr, W},
    {329, 333, &L::LoadArg_ALGO_ATx1, nullptr, W},
    {335, 335, &L::LoadArg_ALGO_AT89_SPI, nullptr, W},
    {349, 349, &L::LoadArg_ATmegaSPI, nullptr, W},
    {352, 352, &L::LoadArg_ALGO_ATx1, nullptr, W},
    {353, 353, &L::LoadArg_ATmegaSPI, nullptr, W},
    {354, 354, &L::LoadArg_ALGO_ATmega163, nullptr, W},
    {370, 371, &L::LoadArg_ALGO_AVR, nullptr, W},
    {374, 376, &L::LoadArg_ALGO_AVR, nullptr, W},
    {40015, 40015, &L::LoadArg_ALGO_AVR, nullptr, W},
    {40016, 40016, &L::LoadArg_Q4_ALGO_AVR_SPI, nullptr, W},
    {40018, 40018, &L::LoadArg_ALGO_AVR, nullptr, W},
    {40023, 40025, &L::LoadArg_ALGO_AVR, nullptr, W},
    {40050, 40050, &L::LoadArg_ALGO_AVR, nullptr, W},
    {40055, 40055, &L::LoadArg_Q4_ALGO_AVR_SPI, nullptr, W},
    {40071, 40071, &L::LoadArg_ALGO_AVR, nullptr, W},
    {40072, 40072, &L::LoadArg_Q4_ALGO_AVR_SPI, nullptr, W},
    {40073, 40073, &L::LoadArg_ALGO_AVR, nullptr, W},
    {40074, 40074, &L::LoadArg_Q4_ALGO_AVR_SPI, nullptr, W},
    {40075, 40075, &L::LoadArg_ALGO_AVR, nullptr, W},
    {40076, 40076, &L::LoadArg_Q4_ALGO_AVR_SPI, nullptr, W},
    // PIC
    {309, 309, &L::LoadArg_ALGO_PIC16X_17, nullptr, W},
    {310, 310, &L::LoadArg_ALGO_PIC16C8x, nullptr, W},
    {311, 311, &L::LoadArg_ALGO_PIC16X_17, nullptr, W},
    {314, 314, &L::LoadArg_ALGO_PIC12C, nullptr, W},
    {315, 315, &L::LoadArg_ALGO_PIC16C66x, nullptr, 0},
    {318, 318, &L::LoadArg_ALGO_PIC14000, nullptr, W},
    {319, 319, &L::LoadArg_ALGO_PIC12C, nullptr, W},
    {361, 362, &L::LoadArg_ALGO_PIC16X_17, nullptr, W},
    {363, 363, &L::LoadArg_ALGO_PIC16C433, nullptr, 0},
    {372, 372, &L::LoadArg_ALGO_PIC18XXX, nullptr, W},
    {377, 377, &L::LoadArg_ALGO_PIC16C8x, nullptr, W},
    {378, 378, &L::LoadArg_ALGO_PIC18FXXX, nullptr, W},
    {379, 379, &L::LoadArg_ALGO_PIC12F, nullptr, W},
    {388, 388, &L::LoadArg_ALGO_PIC16F_Univ, nullptr, W},
    {500, 500, &L::LoadArg_ALGO_PIC16C54, nullptr, W},
    // SX
    {501, 501, &L::LoadArg_ALGO_SXx8AC, nullptr, W},
};

} // namespace

const ArgLoaderEntry *GetMemLoaderEntries(std::size_t &count)
{
    count = std::size(kRows);
    return kRows;
}
