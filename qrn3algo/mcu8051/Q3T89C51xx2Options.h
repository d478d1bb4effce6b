// Option bits of the T89C51xx2 record and the device bits they stand for: HSB bits that a
// selected option clears, bits of extra-row byte 5, and the option items that carry the
// values of extra-row bytes 1 and 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "AlgostrcMcu.h"

struct T89OptionBit {
    uint32_t Option;
    unsigned char Bit; // the device bit cleared while the option is selected
    bool OfferedOnly;  // only when the record offers the option
};

inline constexpr uint32_t kT89OptCode = 0x0001;
inline constexpr uint32_t kT89OptByte1 = 0x0800;
inline constexpr uint32_t kT89OptByte0 = 0x1000;
inline constexpr unsigned char kT89Byte1Default = 0xFC;
inline constexpr unsigned char kT89Byte0Default = 0xFF;

inline constexpr T89OptionBit kT89HsbOptions[] = {
    {0x0002, 0x01, false}, {0x0004, 0x02, false}, {0x0008, 0x04, false}, {0x0040, 0x40, false},
    {0x0080, 0x20, true},  {0x0100, 0x08, true},  {0x0200, 0x80, true},  {0x0400, 0x20, true},
};

inline constexpr T89OptionBit kT89Byte5Options[] = {
    {0x0010, 0x01, false},
    {0x0020, 0x10, false},
};

// The record's option items up to the ending item (Bit 0), never past the table.
template <class Record>
auto T89OptionItems(Record& record)
{
    std::size_t n = 0;
    while (n < kOptionTableSize && record.OptionTable[n].OptionBit != 0)
        ++n;
    return std::span(record.OptionTable, n);
}
