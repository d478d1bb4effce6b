// The Q4 algorithm numbers with their classes, as data. Each family exports a span of rows
// (Q4FamilyAlgoRows.h) and the factory joins them. A row whose maker is null names a class
// not built yet: the factory answers null for it until its family fills the maker in.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "AlgoNumberTable.h"

class AbstractAlgoBase;
class Q4Hdw;

using Q4AlgoRow = BasicAlgoRow<AbstractAlgoBase, Q4Hdw>;

// The row of a built class: its maker and the identity of its record type (Class::Record).
template <class Class>
constexpr Q4AlgoRow Q4AlgoRowOf(uint32_t number, std::string_view className, AlgoFamily family)
{
    return BuiltAlgoRow<AbstractAlgoBase, Q4Hdw, Class>(number, className, family);
}

constexpr bool AscendingQ4AlgoRows(std::span<const Q4AlgoRow> table) { return AscendingRows(table); }

// The numbers the Q4 factory serves.
inline constexpr int32_t kFirstQ4AlgoNumber = 40001;
inline constexpr int32_t kLastQ4AlgoNumber = 40502;

// The joined rows of every family, sorted by number.
std::span<const Q4AlgoRow> Q4AlgoTable();
// The row of number, or null.
const Q4AlgoRow* FindQ4AlgoRow(uint32_t number);
