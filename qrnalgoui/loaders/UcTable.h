// Device table of the Q3 universal algorithm (algorithm 6661): turns the
// device code of a UC_CFG_STRUCT into regions, commands, patterns, timing
// and the per-action step lists.
#pragma once

#include <cstdint>
#include <string>

#include "AlgostrcUni.h"

// Appends a step code to list 0 Read, 1 Program, 2 Erase, 3 BlankCheck or
// 4 Verify; other list numbers change nothing.
void Q3InsertActItem(UC_CFG_STRUCT* rec, unsigned short list, unsigned short step);

namespace algoargs {

// Resets the insert positions of Q3InsertActItem.
void Q3ResetInsertPositions();

// Runs the table step on `rec`. Returns 1, or 0 with the reason in failText.
unsigned ApplyUcDeviceTable(UC_CFG_STRUCT& rec, uint16_t programmerType, uint32_t& bufEnableFlags,
                            std::string& failText);

} // namespace algoargs
