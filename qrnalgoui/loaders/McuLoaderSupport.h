// Small helpers shared by the microcontroller loaders.
#pragma once

#include <cstdint>

#include "AlgoData.h"

namespace algoargs {

// Stores v in the low half of a 32-bit field read by a 16-bit conversion.
inline void SetLow16(uint32_t& field, uint16_t v) { field = (field & 0xFFFF0000u) | v; }

// Buffer-view bit of a data width (8, 16, 32), or 0 for any other width.
inline uint32_t OwnWidthBit(uint8_t dataWidth)
{
    switch (dataWidth) {
    case 8:
        return 0x10000000u;
    case 16:
        return 0x20000000u;
    case 32:
        return 0x40000000u;
    default:
        return 0;
    }
}

// BufEnableFlags becomes the width bit; an unknown width keeps the old value.
inline void SetOwnWidthFlags(TAG_UI_ALGODATA_QRN3* ui, uint8_t dataWidth)
{
    if (const uint32_t bit = OwnWidthBit(dataWidth); bit != 0)
        ui->BufEnableFlags = bit;
}

} // namespace algoargs
