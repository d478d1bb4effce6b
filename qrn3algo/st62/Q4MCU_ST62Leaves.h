// The ST62 device groups: each leaf gives the serial-data inversion, the SDOP pin mask,
// the bank and EEPROM control register addresses, the reserved option-word bits and its
// power sequence to Q4MCU_ST62Txx, from one row of kSt62Groups.
#pragma once

#include <cstdint>

#include "McuGeneration.h"
#include "Q4MCU_ST62Txx.h"

QRN_MCU_NAMESPACE_BEGIN

// Device constants of one ST62 group.
struct St62GroupConstants {
    uint16_t invertSdin;
    uint8_t pinSdop;
    uint8_t regDrbr;
    uint8_t regEectl;
    uint16_t optionReservedValue;
    uint16_t optionReservedBits;
    uint16_t optionReservedBitsNP;
    bool powerWithTM2;
};

namespace st62group {
inline constexpr St62GroupConstants kT00{1, 0x80, 0x00, 0x00, 0x0414, 0xFC34, 0x0000, true};
inline constexpr St62GroupConstants kT08{1, 0x80, 0x00, 0x00, 0x0010, 0xFC30, 0x0000, true};
inline constexpr St62GroupConstants kT15{1, 0x80, 0x00, 0x00, 0x0000, 0xFC30, 0x0000, true};
inline constexpr St62GroupConstants kT18{1, 0x40, 0x00, 0x00, 0x0010, 0xE410, 0x0000, true};
inline constexpr St62GroupConstants kT28{1, 0x40, 0x00, 0x00, 0x0000, 0xE410, 0x0000, true};
inline constexpr St62GroupConstants kT30{1, 0x40, 0xCB, 0xDF, 0x0000, 0x0080, 0x0080, true};
inline constexpr St62GroupConstants kT52{0, 0x04, 0xE8, 0xEA, 0x0400, 0xEC10, 0x0000, false};
inline constexpr St62GroupConstants kT53{0, 0x04, 0xE8, 0xEA, 0x0800, 0xEC00, 0x0000, false};
} // namespace st62group

// A group's constants and power sequence over the family class.
template <const St62GroupConstants& G>
class Q4MCU_ST62Group : public Q4MCU_ST62Txx {
public:
    using Q4MCU_ST62Txx::Q4MCU_ST62Txx;
    unsigned short InvertSDIN() override { return G.invertSdin; }
    unsigned char GetPin_SDOP() override { return G.pinSdop; }
    unsigned char GetReg_DRBR() override { return G.regDrbr; }
    unsigned char GetReg_EECTL() override { return G.regEectl; }
    unsigned short GetOptionWordReservedValue() override { return G.optionReservedValue; }
    unsigned short GetOptionWordReservedBits() override { return G.optionReservedBits; }
    unsigned short GetOptionWordReservedBitsNP() override { return G.optionReservedBitsNP; }
    void PowerOn() override { G.powerWithTM2 ? PowerOn_withTM2() : PowerOn_noTM2(); }
    void PowerOff() override { G.powerWithTM2 ? PowerOff_withTM2() : PowerOff_noTM2(); }
};

class Q4MCU_ST62T00 : public Q4MCU_ST62Group<st62group::kT00> {
public:
    using Q4MCU_ST62Group::Q4MCU_ST62Group;
};

class Q4MCU_ST62T08 : public Q4MCU_ST62Group<st62group::kT08> {
public:
    using Q4MCU_ST62Group::Q4MCU_ST62Group;
};

class Q4MCU_ST62T15 : public Q4MCU_ST62Group<st62group::kT15> {
public:
    using Q4MCU_ST62Group::Q4MCU_ST62Group;
};

class Q4MCU_ST62T18 : public Q4MCU_ST62Group<st62group::kT18> {
public:
    using Q4MCU_ST62Group::Q4MCU_ST62Group;
};

class Q4MCU_ST62T28 : public Q4MCU_ST62Group<st62group::kT28> {
public:
    using Q4MCU_ST62Group::Q4MCU_ST62Group;
};

class Q4MCU_ST62T30 : public Q4MCU_ST62Group<st62group::kT30> {
public:
    using Q4MCU_ST62Group::Q4MCU_ST62Group;
};

class Q4MCU_ST62T52 : public Q4MCU_ST62Group<st62group::kT52> {
public:
    using Q4MCU_ST62Group::Q4MCU_ST62Group;
};

class Q4MCU_ST62T53 : public Q4MCU_ST62Group<st62group::kT53> {
public:
    using Q4MCU_ST62Group::Q4MCU_ST62Group;
};

// The C parts take their serial data complemented; all else as their base group.
class Q4MCU_ST62T52C : public Q4MCU_ST62T52 {
public:
    using Q4MCU_ST62T52::Q4MCU_ST62T52;
    unsigned short InvertSDIN() override { return 1; }
};

class Q4MCU_ST62T53C : public Q4MCU_ST62T53 {
public:
    using Q4MCU_ST62T53::Q4MCU_ST62T53;
    unsigned short InvertSDIN() override { return 1; }
};

QRN_MCU_NAMESPACE_END
