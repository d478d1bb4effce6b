// The algorithm numbers of both factory stages with their classes, as data. A row whose
// maker is null names a class whose family is not part of the library yet: the factory
// answers null for it until that family fills its maker in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "AlgoData.h"

class AlgoBase;
class Hdw;

using AlgoMakerFn = AlgoBase *(*)(Hdw *, TAG_DEVICE_PARA *, TAG_UI_ALGODATA_QRN3 *);

// Constructs Class with the three pointers exactly as received.
template <class Class>
AlgoBase *MakeAlgoOf(Hdw *hdw, TAG_DEVICE_PARA *devicePara, TAG_UI_ALGODATA_QRN3 *ui)
{
    return new Class(hdw, devicePara, ui);
}

enum class AlgoFamily : uint8_t {
    EpromFlash,  // UV-EPROM, OTP and flash
    Pld,
    Serial,      // serial memories and timekeepers
    Mcu8051,
    AvrOther,    // AVR and further controllers
    PicZ8St62Fujitsu,
    Universal,
    FactoryLeaf, // leaf classes compiled with the factory
};

struct AlgoRow {
    uint32_t Number;
    std::string_view ClassName;
    AlgoFamily Family;
    AlgoMakerFn Make;  // null until the family is built
};

// The row of number in a table sorted by number, or null.
const AlgoRow *FindAlgoRow(std::span<const AlgoRow> table, uint32_t number);

std::span<const AlgoRow> FirstStageTable();
std::span<const AlgoRow> SecondStageTable();

// Numbers refused on a programmer of type 0.
inline constexpr std::array<uint16_t, 8> kNumbersRefusedOnType0 = {205, 212, 213, 214, 215, 216, 303, 311};
