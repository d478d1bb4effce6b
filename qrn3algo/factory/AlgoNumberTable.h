// The algorithm numbers of both factory stages with their classes, as data. Each family
// exports its own rows (FamilyAlgoRows.h) and the factory joins them. A row whose maker is
// null names a class whose family is not part of the library yet: the factory answers null
// for it until that family fills its maker in.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "AlgoData.h"
#include "Algostrc.h"

class AlgoBase;
class Hdw;

enum class AlgoFamily : uint8_t {
    EpromFlash, // UV-EPROM, OTP and flash
    Pld,
    Serial, // serial memories and timekeepers
    Mcu8051,
    AvrOther, // AVR and further controllers
    PicZ8St62Fujitsu,
    Universal,
    FactoryLeaf, // leaf classes compiled with the factory
};

// A factory row of one generation, whose classes derive from Base and drive an HdwT.
template <class Base, class HdwT>
struct BasicAlgoRow {
    using Maker = Base* (*)(HdwT*, TAG_DEVICE_PARA*, TAG_UI_ALGODATA_QRN3*);
    uint32_t Number;
    std::string_view ClassName;
    AlgoFamily Family;
    Maker Make;               // null until the family is built
    uint32_t RecordIdent = 0; // identity of the record type the class reads; 0 while not built
};

// Constructs Class with the three pointers exactly as received.
template <class Base, class HdwT, class Class>
Base* MakeAlgoAs(HdwT* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
{
    return new Class(hdw, devicePara, ui);
}

// The row of a built class: its maker and the identity of its record type (Class::Record).
template <class Base, class HdwT, class Class>
constexpr BasicAlgoRow<Base, HdwT> BuiltAlgoRow(uint32_t number, std::string_view className, AlgoFamily family)
{
    using Record = typename Class::Record;
    static_assert(CfgIdentity<Record>::known, "an algorithm reads a record type with an identity");
    return {number, className, family, &MakeAlgoAs<Base, HdwT, Class>, CfgIdentity<Record>::ident};
}

// True when the numbers of a table rise strictly.
template <class Row>
constexpr bool AscendingRows(std::span<const Row> table)
{
    for (std::size_t i = 1; i < table.size(); ++i)
        if (table[i].Number <= table[i - 1].Number)
            return false;
    return true;
}

// The row of number in a table sorted by number, or null.
template <class Row>
const Row* FindRowByNumber(std::span<const Row> table, uint32_t number)
{
    auto it =
        std::lower_bound(table.begin(), table.end(), number, [](const Row& r, uint32_t n) { return r.Number < n; });
    return it != table.end() && it->Number == number ? &*it : nullptr;
}

using AlgoRow = BasicAlgoRow<AlgoBase, Hdw>;
using AlgoMakerFn = AlgoRow::Maker;

template <class Class>
AlgoBase* MakeAlgoOf(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
{
    return MakeAlgoAs<AlgoBase, Hdw, Class>(hdw, devicePara, ui);
}

template <class Class>
constexpr AlgoRow AlgoRowOf(uint32_t number, std::string_view className, AlgoFamily family)
{
    return BuiltAlgoRow<AlgoBase, Hdw, Class>(number, className, family);
}

constexpr bool AscendingAlgoRows(std::span<const AlgoRow> table) { return AscendingRows(table); }

// The row of number in a table sorted by number, or null.
const AlgoRow* FindAlgoRow(std::span<const AlgoRow> table, uint32_t number);

// The joined rows of every family, sorted by number.
std::span<const AlgoRow> FirstStageTable();
std::span<const AlgoRow> SecondStageTable();

// Numbers refused on a programmer of type 0.
inline constexpr std::array<uint16_t, 8> kNumbersRefusedOnType0 = {205, 212, 213, 214, 215, 216, 303, 311};
