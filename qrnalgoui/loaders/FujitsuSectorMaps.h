// Flash sector maps of the MB90F parts, chosen by the device signature.
// Data with a self-check test.
#pragma once

#include <cstdint>
#include <span>

#include "AlgostrcMcu.h"

namespace algoargs {

struct SectorSpan {
    uint32_t first;
    uint32_t last; // inclusive
};

struct SectorMapSignature {
    uint32_t signature;
    bool addsOption10; // the map adds 0x10 to MbAvail
};

struct SectorMapDef {
    const char* name;
    std::span<const SectorSpan> sectors;
    std::span<const SectorMapSignature> signatures;
};

namespace sectormaps {
inline constexpr SectorSpan kM4[] = {{0x70000, 0x77FFF}, {0x78000, 0x79FFF}, {0x7A000, 0x7BFFF}, {0x7C000, 0x7FFFF}};
inline constexpr SectorSpan kM5[] = {
    {0x60000, 0x6FFFF}, {0x70000, 0x77FFF}, {0x78000, 0x79FFF}, {0x7A000, 0x7BFFF}, {0x7C000, 0x7FFFF}};
// clang-format off
inline constexpr SectorSpan kM7a[] = {{0x60000, 0x6FFFF}, {0x70000, 0x77FFF}, {0x78000, 0x79FFF}, {0x7A000, 0x7BBFF},
                               {0x7BC00, 0x7BDFF}, {0x7BE00, 0x7BFFF}, {0x7C000, 0x7FFFF}};
inline constexpr SectorSpan kM7b[] = {{0x40000, 0x4FFFF}, {0x50000, 0x5FFFF}, {0x60000, 0x6FFFF}, {0x70000, 0x77FFF},
                               {0x78000, 0x79FFF}, {0x7A000, 0x7BFFF}, {0x7C000, 0x7FFFF}};
inline constexpr SectorSpan kM9[] = {{0x40000, 0x4FFFF}, {0x50000, 0x5FFFF}, {0x60000, 0x6FFFF},
                              {0x70000, 0x77FFF}, {0x78000, 0x79FFF}, {0x7A000, 0x7BBFF},
                              {0x7BC00, 0x7BDFF}, {0x7BE00, 0x7BFFF}, {0x7C000, 0x7FFFF}};
inline constexpr SectorSpan kM12[] = {{0x10000, 0x1FFFF}, {0x20000, 0x2FFFF}, {0x30000, 0x37FFF}, {0x38000, 0x39FFF},
                               {0x3A000, 0x3BFFF}, {0x3C000, 0x3FFFF}, {0x50000, 0x5FFFF}, {0x60000, 0x6FFFF},
                               {0x70000, 0x77FFF}, {0x78000, 0x79FFF}, {0x7A000, 0x7BFFF}, {0x7C000, 0x7FFFF}};
// clang-format on

inline constexpr SectorMapSignature kM4Sig[] = {{0x90F562, false}, {0x90F497, false}};
// clang-format off
inline constexpr SectorMapSignature kM5Sig[] = {{0x90F438, true},  {0x90F543, true},  {0x90F548, true},
                                         {0x90F5981, true}, {0x90F568, false}, {0x90F583, false}};
// clang-format on
inline constexpr SectorMapSignature kM7aSig[] = {{0x90F598, true}, {0x90F523, false}, {0x90F553A, false}};
inline constexpr SectorMapSignature kM7bSig[] = {
    {0x90F439, true}, {0x90F546, true}, {0x90F549, true}, {0x90F594, false}};
inline constexpr SectorMapSignature kM9Sig[] = {{0x90F574, false}};
inline constexpr SectorMapSignature kM12Sig[] = {{0x90F591, false}};
} // namespace sectormaps

inline constexpr SectorMapDef kSectorMaps[] = {
    {"M4", sectormaps::kM4, sectormaps::kM4Sig},    {"M5", sectormaps::kM5, sectormaps::kM5Sig},
    {"M7a", sectormaps::kM7a, sectormaps::kM7aSig}, {"M7b", sectormaps::kM7b, sectormaps::kM7bSig},
    {"M9", sectormaps::kM9, sectormaps::kM9Sig},    {"M12", sectormaps::kM12, sectormaps::kM12Sig},
};

// Fills SectorCount and SectorMap for the signature and may add 0x10 to
// MbAvail; an unknown signature changes nothing.
void MB90FxxxSectormaps(unsigned long signature, MB90F_CFG_STRUCT* rec);

// Boot kernel request of the serial algorithm. No kernel images exist, so it
// answers 2003 and writes nothing.
short MB90FxxxGetKernelFile(unsigned long signature, unsigned char* area, unsigned char kind, short* index);

} // namespace algoargs
