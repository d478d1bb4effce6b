// The Q4 factory rows each family exports (ascending by number); the factory joins them.
// A family adds its function here and to the list in Q4AlgoNumberTable.cpp.
#pragma once

#include <span>

#include "Q4AlgoNumberTable.h"

std::span<const Q4AlgoRow> Q4UniversalAlgoRows(); // universal/
std::span<const Q4AlgoRow> Q4McuAlgoRows();       // mcu/
std::span<const Q4AlgoRow> Q4PldAlgoRows();       // pld/
