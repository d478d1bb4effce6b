// Fuse and lock layouts of the AVR devices: which option bit or code bit each fuse bit and
// lock bit stands for. Option words hold a set bit per programmed fuse; the device holds a 0
// bit for a programmed fuse; clock-select and boot-size codes are kept as the device holds
// them.
#pragma once

#include <array>
#include <cstdint>
#include "McuGeneration.h"

QRN_MCU_NAMESPACE_BEGIN

struct AvrFuseBit {
    enum Kind : uint8_t { Unmapped, Option, Clock, Boot };
    Kind kind = Unmapped;
    uint32_t options = 0; // Option: any of these option bits programs the fuse
    uint8_t codeBit = 0;  // Clock, Boot: bit of the code
};

struct AvrLockBit {
    uint32_t options = 0;  // any of these option bits programs the lock bit (0: unmapped)
    uint32_t readBack = 0; // option bit a programmed lock bit sets when read
};

struct AvrFuseLayout {
    std::array<AvrFuseBit, 16> fuse;
    std::array<AvrLockBit, 8> lock;
    uint16_t fuseCompare; // fuse bits the device has
    uint8_t lockCompare;  // lock bits the device has
    uint8_t secondLock;   // the lock bit that disables read-back
};

namespace avrfuse {

constexpr AvrFuseBit O(uint32_t bit) { return {AvrFuseBit::Option, 1u << bit, 0}; }
constexpr AvrFuseBit O2(uint32_t a, uint32_t b) { return {AvrFuseBit::Option, (1u << a) | (1u << b), 0}; }
constexpr AvrFuseBit C(uint8_t bit) { return {AvrFuseBit::Clock, 0, bit}; }
constexpr AvrFuseBit B(uint8_t bit) { return {AvrFuseBit::Boot, 0, bit}; }
constexpr AvrFuseBit N() { return {}; }
constexpr AvrLockBit L(uint32_t bit) { return {1u << bit, 1u << bit}; }
constexpr AvrLockBit L2(uint32_t a, uint32_t b, uint32_t readBack) { return {(1u << a) | (1u << b), 1u << readBack}; }

// Lock byte of the devices with boot lock bits: 5..2 from options 9..6, 1 from 3, 0 from 3 or 2.
constexpr std::array<AvrLockBit, 8> kBootLocks{{L2(3, 2, 2), L(3), L(6), L(7), L(8), L(9), {}, {}}};

// Fuse bits from bit 0 up.
constexpr AvrFuseLayout kATmega8{
    {C(0), C(1), C(2), C(3), O(18), O(19), O(14), O(13), O(21), B(0), B(1), O(20), O(26), O(12), O(17), O(15)},
    kBootLocks,
    0xFFFF,
    0xFF,
    1};
constexpr AvrFuseLayout kATmega8515{
    {C(0), C(1), C(2), C(3), O(18), O(19), O(14), O(13), O(21), B(0), B(1), O(20), O(26), O(12), O(17), O2(28, 29)},
    kBootLocks,
    0xFFFF,
    0xFF,
    1};
constexpr AvrFuseLayout kATtiny26{
    {C(0), C(1), C(2), C(3), O(18), O(19), O(26), O(25), O(14), O(13), O(20), O(12), O(15), N(), N(), N()},
    std::array<AvrLockBit, 8>{{L2(3, 2, 2), L(3), {}, {}, {}, {}, {}, {}}},
    0xFFFF,
    0x03,
    1};
constexpr AvrFuseLayout kATmega323{
    {C(0), C(1), C(2), C(3), N(), N(), O(14), O(13), O(21), B(0), B(1), O(20), N(), O(12), O(23), O(22)},
    kBootLocks,
    0xFFFF,
    0xFF,
    1};
constexpr AvrFuseLayout kATmega161{
    {C(0), C(1), C(2), O(14), O(13), O(12), O(21), N(), N(), N(), N(), N(), N(), N(), N(), N()},
    kBootLocks,
    0x00FF,
    0xFF,
    1};
constexpr AvrFuseLayout kATtiny28{
    {C(0), C(1), C(2), C(3), O(24), N(), N(), N(), N(), N(), N(), N(), N(), N(), N(), N()},
    std::array<AvrLockBit, 8>{{{}, L2(3, 2, 2), L(3), {}, {}, {}, {}, {}}},
    0x001F,
    0x06,
    2};
// The second line's ATmega16: the ATmega323 layout with CKOPT and the start-up time fuses.
constexpr AvrFuseLayout kATmega16{
    {C(0), C(1), C(2), C(3), O(18), O(19), O(14), O(13), O(21), B(0), B(1), O(20), O(26), O(12), O(23), O(22)},
    kBootLocks,
    0xFFFF,
    0xFF,
    1};

// Fuse word (0 = programmed) from an option word and the two codes; unmapped bits are 1.
constexpr uint16_t ComposeFuses(const AvrFuseLayout& l, uint32_t options, uint8_t clock, uint8_t boot)
{
    uint16_t word = 0;
    for (unsigned bit = 0; bit < 16; ++bit) {
        const AvrFuseBit& f = l.fuse[bit];
        bool one = true;
        switch (f.kind) {
        case AvrFuseBit::Unmapped:
            break;
        case AvrFuseBit::Option:
            one = (options & f.options) == 0;
            break;
        case AvrFuseBit::Clock:
            one = ((clock >> f.codeBit) & 1) != 0;
            break;
        case AvrFuseBit::Boot:
            one = ((boot >> f.codeBit) & 1) != 0;
            break;
        }
        if (one)
            word = static_cast<uint16_t>(word | (1u << bit));
    }
    return word;
}

// Lock byte (0 = programmed) from an option word; unmapped bits are 1.
constexpr uint8_t ComposeLocks(const AvrFuseLayout& l, uint32_t options)
{
    uint8_t byte = 0xFF;
    for (unsigned bit = 0; bit < 8; ++bit) {
        if ((options & l.lock[bit].options) != 0)
            byte = static_cast<uint8_t>(byte & ~(1u << bit));
    }
    return byte;
}

struct AvrOptionsRead {
    uint32_t options;
    uint8_t clock;
    uint8_t boot;
};

// The options of a fuse word and lock byte as the device holds them, on top of the kept bits.
constexpr AvrOptionsRead DecomposeFuses(const AvrFuseLayout& l, uint32_t kept, uint16_t fuses, uint8_t locks)
{
    AvrOptionsRead r{kept, 0, 0};
    for (unsigned bit = 0; bit < 16; ++bit) {
        const AvrFuseBit& f = l.fuse[bit];
        const bool one = ((fuses >> bit) & 1) != 0;
        switch (f.kind) {
        case AvrFuseBit::Unmapped:
            break;
        case AvrFuseBit::Option:
            if (!one)
                r.options |= f.options;
            break;
        case AvrFuseBit::Clock:
            if (one)
                r.clock = static_cast<uint8_t>(r.clock | (1u << f.codeBit));
            break;
        case AvrFuseBit::Boot:
            if (one)
                r.boot = static_cast<uint8_t>(r.boot | (1u << f.codeBit));
            break;
        }
    }
    for (unsigned bit = 0; bit < 8; ++bit) {
        if (((locks >> bit) & 1) == 0)
            r.options |= l.lock[bit].readBack;
    }
    return r;
}

// Option bits a read keeps: FLASH, EEPROM, bit 16 and the calibration byte.
inline constexpr uint32_t kKeptOptions = 0x08010003;

static_assert(ComposeFuses(kATmega8, 0x41000, 1, 0) == 0xD9E1);
static_assert(ComposeFuses(kATtiny26, 0x41000, 1, 0) == 0xF7E1);

} // namespace avrfuse

QRN_MCU_NAMESPACE_END
