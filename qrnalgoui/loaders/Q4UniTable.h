// Device table of the Q4 universal memory algorithm (algorithms 40001 and
// 40502): turns a device signature into regions, commands, timing and the
// per-action step lists of a Q4UC_CFG_STRUCT or PM16_CFG_STRUCT.
#pragma once

#include <cstdint>
#include <string>

#include "AlgostrcUni.h"

// Appends a step code to list 0 Read, 1 Program, 2 Erase, 3 BlankCheck or
// 4 Verify; other list numbers change nothing.
void Q4InsertActItem(Q4UC_FIELDS* rec, uint16_t list, uint16_t step);

namespace algoargs {

// Resets the insert positions of Q4InsertActItem.
void Q4ResetInsertPositions();

// Width bits for the data width, then bits 24, 25 and 27 cleared when the
// device flags hold 0x8000.
void ApplyQ4WidthFlags(uint8_t dataWidth, uint32_t deviceFlags, uint32_t& bufEnableFlags);

// Runs the table step on `rec`. Returns 1, or 0 with the reason in failText.
unsigned ApplyQ4DeviceTable(Q4UC_FIELDS& rec, uint32_t& bufEnableFlags, std::string& failText);

} // namespace algoargs
