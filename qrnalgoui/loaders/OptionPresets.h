// Option tables that the extended 8051 loaders offer the user, and the
// option-byte presets of the ST62 loader. Data with a self-check test.
#pragma once

#include <cstdint>
#include <span>

#include "AlgostrcMcu.h"

namespace algoargs {

struct OptionSpec {
    uint32_t bit;
    uint16_t textId;
    uint16_t valueKind; // 0 yes/no, 1 byte value
    uint8_t defaultValue;
};

struct OptionPreset {
    std::span<const OptionSpec> entries;
    uint32_t optAvail; // as the loader states it
};

namespace presets {
inline constexpr OptionSpec kA[] = {
    {0x1, 2230, 0, 0}, {0x4000, 2234, 0, 0}, {0x8000, 2235, 0, 0}, {0x10000, 2236, 0, 0}};
// clang-format off
inline constexpr OptionSpec kB[] = {{0x1, 2230, 0, 0},    {0x20000, 2237, 0, 0}, {0x4000, 2234, 0, 0},
                             {0x8000, 2235, 0, 0}, {0x10000, 2236, 0, 0}, {0x40000, 2241, 0, 0}};
inline constexpr OptionSpec kC[] = {{0x1, 2230, 0, 0},
                             {0x80000, 2627, 0, 0},
                             {0x4000, 2234, 0, 0},
                             {0x8000, 2235, 0, 0},
                             {0x10000, 2236, 0, 0}};
// clang-format on
inline constexpr OptionSpec kD[] = {
    {0x1, 2230, 0, 0}, {0x20000, 2237, 0, 0}, {0x4000, 2234, 0, 0}, {0x8000, 2235, 0, 0}};
// clang-format off
inline constexpr OptionSpec kE[] = {{0x1, 2260, 0, 0},  {0x2, 2261, 0, 0},  {0x4, 2262, 0, 0},
                             {0x8, 2263, 0, 0},  {0x10, 2264, 0, 0}, {0x20, 2265, 0, 0}};
inline constexpr OptionSpec kF[] = {{0x1, 2230, 0, 0},      {0x2, 2247, 0, 0},      {0x4, 2248, 0, 0},
                             {0x8, 2249, 0, 0},      {0x10, 2251, 0, 0},     {0x20, 2252, 0, 0},
                             {0x40, 2255, 0, 0},     {0x80, 2256, 0, 0},     {0x800, 2257, 1, 0xFC},
                             {0x1000, 2258, 1, 0},   {0x2000, 2259, 1, 0xFF}};
inline constexpr OptionSpec kG[] = {{0x1, 2230, 0, 0},    {0x2, 2247, 0, 0},      {0x4, 2248, 0, 0},
                             {0x8, 2249, 0, 0},    {0x10, 2251, 0, 0},     {0x20, 2252, 0, 0},
                             {0x40, 2255, 0, 0},   {0x200, 2194, 0, 0},    {0x100, 2195, 0, 0},
                             {0x800, 2257, 1, 0xFC}, {0x1000, 2258, 1, 0}, {0x2000, 2259, 1, 0xFF}};
inline constexpr OptionSpec kH[] = {{0x1, 2230, 0, 0},    {0x2, 2247, 0, 0},      {0x4, 2248, 0, 0},
                             {0x8, 2249, 0, 0},    {0x10, 2251, 0, 0},     {0x20, 2252, 0, 0},
                             {0x40, 2255, 0, 0},   {0x200, 2194, 0, 0},    {0x100, 2195, 0, 0},
                             {0x400, 2196, 0, 0},  {0x800, 2257, 1, 0xFC}, {0x1000, 2258, 1, 0},
                             {0x2000, 2259, 1, 0xFF}};
// clang-format on
inline constexpr OptionSpec kI[] = {{0x1, 2230, 0, 0}};
inline constexpr OptionSpec kJ[] = {
    {0x1, 2230, 0, 0}, {0x1000, 2234, 0, 0}, {0x2000, 2235, 0, 0}, {0x4000, 2236, 0, 0}};
// clang-format off
inline constexpr OptionSpec kK[] = {{0x1, 2230, 0, 0},    {0x1000, 2234, 0, 0}, {0x2000, 2235, 0, 0},
                             {0x4000, 2236, 0, 0}, {0x800, 2627, 0, 0},  {0x100, 2257, 1, 0},
                             {0x200, 2258, 1, 0}};
// clang-format on
} // namespace presets

inline constexpr OptionPreset kPresetA{presets::kA, 0x1C001}; // AT89C51RC, IS89C54, IS89C51, P89C5xB
inline constexpr OptionPreset kPresetB{presets::kB, 0x7C001}; // DS89C420
inline constexpr OptionPreset kPresetC{presets::kC, 0x9C001}; // P89C5xX2
inline constexpr OptionPreset kPresetD{presets::kD, 0x2C001}; // GMS97C1051
inline constexpr OptionPreset kPresetE{presets::kE, 0x3D};    // W78Exxx; 0x2 only with extra memory
inline constexpr OptionPreset kPresetF{presets::kF, 0x18FF};  // T89C51xx2, id 0x58D7FC
inline constexpr OptionPreset kPresetG{presets::kG, 0x1B7F};  // T89C51xx2, variant 0
inline constexpr OptionPreset kPresetH{presets::kH, 0x1F7F};  // T89C51xx2, variant 1
inline constexpr OptionPreset kPresetI{presets::kI, 0x1};     // Q4 I8748
inline constexpr OptionPreset kPresetJ{presets::kJ, 0x7001};  // Q4 8051
inline constexpr OptionPreset kPresetK{presets::kK, 0x7B01};  // Q4 P89C51Rx2

// Writes the preset from index 0 and an all-zero end entry; sets OptAvail.
inline void WriteOptionTable(XX_CFG_STRUCT* rec, const OptionPreset& preset)
{
    std::size_t i = 0;
    for (const OptionSpec& s : preset.entries) {
        OptionEntry& e = rec->OptionTable[i++];
        e.OptionBit = s.bit;
        e.TextId = s.textId;
        e.ValueKind = s.valueKind;
        e.DefaultValue = s.defaultValue;
    }
    OptionEntry& end = rec->OptionTable[i];
    end.OptionBit = 0;
    end.TextId = 0;
    end.ValueKind = 0;
    end.DefaultValue = 0;
    rec->OptAvail = preset.optAvail;
}

// ---- ST62 option-byte presets ---------------------------------------------

struct OptionByteSpec {
    uint32_t mask;
    uint16_t byteBit;
    uint16_t fixed; // 1: offered only in option mode 3
};

namespace st62 {
// clang-format off
inline constexpr OptionByteSpec kP1[] = {{0x400, 0x200, 1}, {0x20, 0x100, 1}, {0x2000, 0x80, 0}, {0x80, 0x40, 0},
                                  {0x8, 0x8, 0},     {0x200, 0x2, 0},  {0x40, 0x1, 1}};
inline constexpr OptionByteSpec kP2[] = {{0x400, 0x200, 1}, {0x20, 0x100, 1}, {0x2000, 0x80, 0}, {0x80, 0x40, 0},
                                  {0x8, 0x8, 0},     {0x4, 0x4, 0},    {0x200, 0x2, 0},   {0x40, 0x1, 1}};
inline constexpr OptionByteSpec kP3[] = {{0x1000, 0x1000, 1}, {0x800, 0x800, 1}, {0x400, 0x200, 1}, {0x20, 0x100, 1},
                                  {0x2000, 0x80, 0},   {0x80, 0x40, 0},   {0x10, 0x20, 0},   {0x8, 0x8, 0},
                                  {0x4, 0x4, 0},       {0x200, 0x2, 0},   {0x40, 0x1, 1}};
inline constexpr OptionByteSpec kP4[] = {{0x10, 0x40, 0}, {0x400, 0x20, 0}, {0x2000, 0x10, 0}, {0x4, 0x8, 0},
                                  {0x8, 0x4, 0},   {0x200, 0x2, 0},  {0x40, 0x1, 0}};
inline constexpr OptionByteSpec kP5[] = {{0x1000, 0x1000, 1}, {0x8, 0x200, 1}, {0x20, 0x100, 1}, {0x2000, 0x80, 0},
                                  {0x400, 0x40, 0},    {0x2, 0x20, 0},  {0x200, 0x8, 0},  {0x100, 0x4, 0},
                                  {0x80, 0x2, 0},      {0x40, 0x1, 1}};
inline constexpr OptionByteSpec kP6[] = {{0x1000, 0x1000, 1}, {0x8, 0x200, 1}, {0x20, 0x100, 1}, {0x2000, 0x80, 0},
                                  {0x400, 0x40, 0},    {0x2, 0x20, 0},  {0x1, 0x10, 0},   {0x200, 0x8, 0},
                                  {0x100, 0x4, 0},     {0x80, 0x2, 0},  {0x40, 0x1, 1}};
// clang-format on
} // namespace st62

// Presets 1-6 by number; index 0 is unused.
// clang-format off
inline constexpr std::span<const OptionByteSpec> kOptionBytePresets[7] = {
    {}, st62::kP1, st62::kP2, st62::kP3, st62::kP4, st62::kP5, st62::kP6};
// clang-format on

} // namespace algoargs
