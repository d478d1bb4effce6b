// Common part of every configuration record and the shared power-pin blocks.
// Layouts keep their 32-bit sizes and offsets: fixed-width fields only, and a
// 32-bit handle (RecordHandle.h) wherever the record once held a pointer.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kPinListSize = 32; // 31 characters and a zero

// Record header: type identity and stored size, stamped by AlgoStrC.
struct ALGO_STRUCT_IDENT {
    uint32_t Ident;
    uint16_t Size;
    uint16_t IdentPad;
};

// Address frame of a record.
struct ALGO_BASE_STRUCT {
    uint8_t DataWidth; // bits per device word: 8, 16 or 32
    uint8_t WidthPad[3];
    uint32_t LastAddr;     // last device address, inclusive
    uint32_t StartAddr;    // first device address
    uint32_t BufStartAddr; // first buffer address that maps to StartAddr
    uint32_t AreaList;     // handle of a {start, length, word} list ended by start 0; 0 = none
    uint32_t BaseReserved0;
    uint32_t FamilyFlags;
    uint16_t AlgoOptions;
    uint16_t AlgoOptions2;
    uint32_t BaseReserved1;
    uint32_t BaseReserved2;
};

struct STD_VOLTAGE_STRUCT {
    float Voltage0; // Vcc
    float Voltage1;
    float Voltage2; // Vpp
    float Voltage3; // second Vcc
    float Voltage4;
    float Voltage5;
};

struct STD_PGM_FLAG_STRUCT {
    uint32_t AvailOptions;
    uint32_t DefaultOptions;
    uint32_t SelectedOptions;
};

struct BASE_PARAM_STRUCT : ALGO_STRUCT_IDENT, ALGO_BASE_STRUCT, STD_VOLTAGE_STRUCT, STD_PGM_FLAG_STRUCT {};

// Power-pin block of the families on DCInterface.
struct DC_CFG_STRUCT {
    uint32_t DriverSelect; // low 16 bits: 0 = Vcc on VCP1, Vpp on VCP2; else swapped
    uint32_t GndPinMask;
    uint32_t VccPinMask;
    uint32_t VppPinMask;
    char GndPins[kPinListSize];
    char VccPins[kPinListSize];
    char VppPins[kPinListSize];
};

// Power-pin block of the families on HDWInterface.
struct HDW_CFG_STRUCT {
    uint16_t DriverSelect;
    uint16_t DriverPad;
    uint32_t PinsVcc; // up to five packed 6-bit socket pins
    uint32_t PinsVpp;
    uint32_t PinsGnd;
    uint32_t HdwReserved;
    float Vcomp; // comparator voltage
    float Vls;   // level-shifter voltage
    char GndPins[kPinListSize];
    char VccPins[kPinListSize];
    char VppPins[kPinListSize];
    uint8_t HdwSpare[32];
};

// Pin-list common part written by header kind 1.
struct I_BaseClass_CFG_STRUCT : BASE_PARAM_STRUCT {
    uint32_t DeviceCode;
    uint16_t DriverSelect; // low byte tested
    uint16_t DriverPad;
    uint32_t VccPinMask;
    uint32_t VppPinMask;
    uint16_t GndPinMask;
    char GndPins[kPinListSize];
    char VccPins[kPinListSize];
    char VppPins[kPinListSize];
    uint16_t TailPad; // keeps derived fields out of the tail
};

struct VoltagePairEntry {
    float Vcc;
    float Vpp;
};

// Pin-list common part written by header kind 2, with the family fields of
// the 89C51RX loader between the voltage pairs and the power pins.
struct I_BaseClass2_CFG_STRUCT : BASE_PARAM_STRUCT {
    uint32_t DeviceCode;
    VoltagePairEntry VoltagePair[6];
    uint8_t BootVector;
    uint8_t StatusByte;
    uint16_t FamilyPad;
    uint32_t BootVectorValid;
    uint16_t BootWord;
    uint16_t BootPad;
    int16_t TimingWordA;
    uint16_t TimingWordAHigh;
    int16_t TimingWordB;
    uint16_t TimingWordBHigh;
    int16_t TimingWordC;
    uint16_t TimingWordCHigh;
    int16_t TimingWordD;
    uint16_t TimingWordDHigh;
    uint16_t BlankValue;
    uint16_t DriverSelect;
    uint32_t VccPinMask;
    uint32_t VppPinMask;
    uint16_t GndPinMask;
    char GndPins[kPinListSize];
    char VccPins[kPinListSize];
    char VppPins[kPinListSize];
    uint16_t TailPad;
};

static_assert(sizeof(ALGO_STRUCT_IDENT) == 8);
static_assert(sizeof(ALGO_BASE_STRUCT) == 40);
static_assert(sizeof(BASE_PARAM_STRUCT) == 84);
static_assert(sizeof(DC_CFG_STRUCT) == 112);
static_assert(sizeof(HDW_CFG_STRUCT) == 156);
static_assert(sizeof(I_BaseClass_CFG_STRUCT) == 200);
static_assert(sizeof(I_BaseClass2_CFG_STRUCT) == 276);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(BASE_PARAM_STRUCT, Ident) == 0);
static_assert(offsetof(BASE_PARAM_STRUCT, Size) == 4);
static_assert(offsetof(BASE_PARAM_STRUCT, DataWidth) == 8);
static_assert(offsetof(BASE_PARAM_STRUCT, LastAddr) == 12);
static_assert(offsetof(BASE_PARAM_STRUCT, StartAddr) == 16);
static_assert(offsetof(BASE_PARAM_STRUCT, BufStartAddr) == 20);
static_assert(offsetof(BASE_PARAM_STRUCT, AreaList) == 24);
static_assert(offsetof(BASE_PARAM_STRUCT, FamilyFlags) == 32);
static_assert(offsetof(BASE_PARAM_STRUCT, AlgoOptions) == 36);
static_assert(offsetof(BASE_PARAM_STRUCT, AlgoOptions2) == 38);
static_assert(offsetof(BASE_PARAM_STRUCT, Voltage0) == 48);
static_assert(offsetof(BASE_PARAM_STRUCT, Voltage5) == 68);
static_assert(offsetof(BASE_PARAM_STRUCT, AvailOptions) == 72);
static_assert(offsetof(BASE_PARAM_STRUCT, SelectedOptions) == 80);
static_assert(offsetof(HDW_CFG_STRUCT, PinsVcc) == 4);
static_assert(offsetof(HDW_CFG_STRUCT, Vcomp) == 20);
static_assert(offsetof(HDW_CFG_STRUCT, GndPins) == 28);
static_assert(offsetof(DC_CFG_STRUCT, GndPins) == 16);
static_assert(offsetof(I_BaseClass_CFG_STRUCT, DeviceCode) == 84);
static_assert(offsetof(I_BaseClass_CFG_STRUCT, DriverSelect) == 88);
static_assert(offsetof(I_BaseClass_CFG_STRUCT, GndPinMask) == 100);
static_assert(offsetof(I_BaseClass_CFG_STRUCT, GndPins) == 102);
static_assert(offsetof(I_BaseClass_CFG_STRUCT, VppPins) == 166);
static_assert(offsetof(I_BaseClass2_CFG_STRUCT, VoltagePair) == 88);
static_assert(offsetof(I_BaseClass2_CFG_STRUCT, BootVector) == 136);
static_assert(offsetof(I_BaseClass2_CFG_STRUCT, BootVectorValid) == 140);
static_assert(offsetof(I_BaseClass2_CFG_STRUCT, TimingWordA) == 148);
static_assert(offsetof(I_BaseClass2_CFG_STRUCT, TimingWordD) == 160);
static_assert(offsetof(I_BaseClass2_CFG_STRUCT, BlankValue) == 164);
static_assert(offsetof(I_BaseClass2_CFG_STRUCT, DriverSelect) == 166);
static_assert(offsetof(I_BaseClass2_CFG_STRUCT, GndPins) == 178);
#pragma GCC diagnostic pop
