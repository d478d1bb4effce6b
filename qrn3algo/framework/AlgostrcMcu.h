// Configuration records of the microcontroller families: 8051 on direct pins
// and pin lists, the extended 8051 branch, ST62, the microcontroller framework
// and the Fujitsu flash controllers. Sizes match the stored size values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AlgostrcBase.h"

// ---- 8051 on direct pins -------------------------------------------------

struct MicCntrl_CFG_STRUCT : BASE_PARAM_STRUCT {
    uint32_t PulseTime;       // microseconds
    uint32_t PulseCount;      // pulses per byte (some loaders fill the low half)
    uint32_t FeatureCode;     // lock level, encryption table, further options
    uint32_t SecondPulseTime; // microseconds, filled by no loader
    uint16_t BlankValue;
    uint32_t HeadWord;          // first item of the text
    uint32_t ExpectedSignature; // 0: no signature check
};

struct PH89CxxP_CFG_STRUCT : I_BaseClass_CFG_STRUCT {
    uint32_t PulseTime;
    uint16_t BlankValue;
    uint32_t TailWord;
};

// The family fields it loads live in I_BaseClass2_CFG_STRUCT.
struct PH89C51RX_CFG_STRUCT : I_BaseClass2_CFG_STRUCT {
    uint32_t Rx51Word1;
    uint32_t Rx51Word2;
};

struct PHILIPS_CFG_STRUCT : BASE_PARAM_STRUCT {
    DC_CFG_STRUCT Dc;
    uint16_t BlankValue;
    uint32_t CodeLast; // last address the loops walk, inclusive
};

// ---- extended 8051 branch -----------------------------------------------

struct OptionEntry {
    uint32_t OptionBit;
    uint16_t TextId;
    uint16_t ValueKind; // 0 yes/no, 1 carries a byte value
    uint32_t Reserved1;
    uint8_t DefaultValue;
    uint32_t Reserved2;
};

inline constexpr std::size_t kOptionTableSize = 128;

struct XX_CFG_STRUCT : BASE_PARAM_STRUCT {
    uint32_t PinClassSelect; // filled from a 16-bit item
    float VccExtra1;
    float VccExtra2;
    uint32_t DeviceId;
    uint16_t VariantCode;
    uint16_t BlankValue;
    uint32_t OptAvail;
    uint32_t OptDefault;
    uint32_t OptSelected;
    OptionEntry OptionTable[kOptionTableSize];
};

struct XX_Q3CFG_STRUCT : XX_CFG_STRUCT {
    DC_CFG_STRUCT Dc;
    uint32_t ExtWord1;
    uint32_t ExtWord2;
};

struct W78Exxx_CFG_STRUCT : XX_Q3CFG_STRUCT {
    uint32_t MainStart;
    uint32_t MainSpan;
    uint32_t ExtraStart;
    uint32_t ExtraSize;
};

struct T89C51Rx2_CFG_STRUCT : XX_Q3CFG_STRUCT {
    uint32_t ExtraWord;
    uint32_t Reserved;
};

struct AT89C51RC_CFG_STRUCT : XX_Q3CFG_STRUCT {
    float VccExtra3;
};

struct XX_Q4CFG_STRUCT : XX_CFG_STRUCT {
    HDW_CFG_STRUCT Hdw;
    uint32_t Q4Word1;
    uint32_t Q4Word2;
    float Q4ExtraVoltage;
};

// ---- ST62 -----------------------------------------------------------------

struct OptionByteEntry {
    uint32_t OptionMask;
    uint16_t OptionByteBit;
    uint16_t OptionFixed; // 1: offered only in option mode 3
};

inline constexpr std::size_t kOptionByteTableSize = 16;

struct ST62_XX_CFG_STRUCT : XX_CFG_STRUCT {
    uint32_t St62Start;
    uint32_t St62Span;
    uint32_t St62ExtraSize;
    uint16_t St62Mode; // bits 0-3 option mode, bits 4-7 option-byte preset
    uint16_t St62Word1;
    uint16_t St62Word2;
    uint16_t St62Word3;
    uint16_t St62Word4;
    OptionByteEntry OptionByteTable[kOptionByteTableSize];
};

struct ST62Txx_Q3CFG_STRUCT : ST62_XX_CFG_STRUCT {
    DC_CFG_STRUCT Dc;
};

struct ST62Txx_Q4CFG_STRUCT : ST62_XX_CFG_STRUCT {
    HDW_CFG_STRUCT Hdw;
};

// ---- microcontroller framework ------------------------------------------

// Block shared by the framework records and the Fujitsu record.
struct McuFrameworkBlock {
    uint16_t AdapterSelect;
    HDW_CFG_STRUCT Hdw;
    uint32_t ExpectedSignature;
    uint16_t SignatureVariant;
    uint32_t ImpulseLength;
    uint16_t BlankValue;
    uint16_t Tail; // left 0 by the loaders
};

struct T89C51_CFG_STRUCT : BASE_PARAM_STRUCT {
    McuFrameworkBlock Mcu;
    uint16_t HalfWord;
    uint32_t AreaWord1;
    uint32_t AreaWord2;
    uint32_t AreaWord3;
    uint32_t AreaWord4;
    uint32_t AreaWord5;
    uint32_t AreaWord6;
    int32_t T89Param;
    uint32_t T89Avail;
    uint32_t T89Default;
    uint32_t T89Selected;
    uint32_t T89ConfigMask;
    uint32_t T89ConfigDefault;
    uint32_t T89ConfigSelected;
    uint8_t ConfigBytes[7][2]; // {default, in effect}
    uint16_t T89ConfigWord;
};

// Main memory and option words after the block.
struct McuAreaFields {
    uint32_t AreaStart;
    uint32_t AreaLast; // copied into LastAddr
    uint32_t McuAvail;
    uint32_t McuDefault;
    uint32_t McuSelected;
};

struct T87C5101_CFG_STRUCT : BASE_PARAM_STRUCT {
    McuFrameworkBlock Mcu;
    McuAreaFields Area;
    uint16_t McuWord1;
    uint16_t McuWord2;
    uint16_t McuWord3;
};

struct CY7C63xxx_CFG_STRUCT : BASE_PARAM_STRUCT {
    McuFrameworkBlock Mcu;
    McuAreaFields Area;
};

struct P8xCxxx_CFG_STRUCT : I_BaseClass_CFG_STRUCT {
    alignas(4) uint16_t AdapterSelect; // not in the base's tail padding
    HDW_CFG_STRUCT Hdw;
    uint32_t P8xWord1;
    uint32_t P8xWord2;
    uint16_t BlankValue;
    uint32_t P8xLast;
    int16_t HalfWord;
    uint32_t P8xAvail;
    uint32_t P8xDefault;
    uint32_t P8xSelected;
};

// ---- Fujitsu ----------------------------------------------------------------

struct MbSector {
    uint32_t First;
    uint32_t Last;
};

inline constexpr std::size_t kMbSectorMax = 32;
inline constexpr std::size_t kMbKernelAreaSize = 2500;

struct MB90F_CFG_STRUCT : BASE_PARAM_STRUCT {
    McuFrameworkBlock Mcu;
    uint32_t AreaStart;
    uint32_t AreaLast;
    uint32_t Reserved2;
    uint32_t MbAvail;
    uint32_t MbDefault;
    uint32_t MbSelected;
    uint32_t LinkWord[7]; // LinkWord1..LinkWord7
    uint32_t KernelParam[3];
    char PortName[5];
    char PortNameCopy[5];
    uint16_t SectorCount;
    MbSector SectorMap[kMbSectorMax];
    uint32_t EraseParam1;
    uint32_t EraseParam2;
    uint32_t EraseParam3;
    uint32_t Reserved3;
    uint32_t ProtectState;
    uint8_t KernelArea1[kMbKernelAreaSize];
    uint8_t KernelArea2[kMbKernelAreaSize];
    uint16_t KernelStart;
    uint32_t Reserved4;
};

// ---- stated sizes and offsets -------------------------------------------

static_assert(sizeof(MicCntrl_CFG_STRUCT) == 112);
static_assert(sizeof(PH89CxxP_CFG_STRUCT) == 212);
static_assert(sizeof(PH89C51RX_CFG_STRUCT) == 284);
static_assert(sizeof(PHILIPS_CFG_STRUCT) == 204);
static_assert(sizeof(OptionEntry) == 20);
static_assert(sizeof(XX_CFG_STRUCT) == 2676);
static_assert(sizeof(XX_Q3CFG_STRUCT) == 2796);
static_assert(sizeof(W78Exxx_CFG_STRUCT) == 2812);
static_assert(sizeof(T89C51Rx2_CFG_STRUCT) == 2804);
static_assert(sizeof(AT89C51RC_CFG_STRUCT) == 2800);
static_assert(sizeof(XX_Q4CFG_STRUCT) == 2844);
static_assert(sizeof(OptionByteEntry) == 8);
static_assert(sizeof(ST62Txx_Q3CFG_STRUCT) == 2940);
static_assert(sizeof(ST62Txx_Q4CFG_STRUCT) == 2984);
static_assert(sizeof(McuFrameworkBlock) == 176);
static_assert(sizeof(T89C51_CFG_STRUCT) == 332);
static_assert(sizeof(T87C5101_CFG_STRUCT) == 288);
static_assert(sizeof(CY7C63xxx_CFG_STRUCT) == 280);
static_assert(sizeof(P8xCxxx_CFG_STRUCT) == 392);
static_assert(sizeof(MB90F_CFG_STRUCT) == 5620);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(MicCntrl_CFG_STRUCT, PulseTime) == 84);
static_assert(offsetof(MicCntrl_CFG_STRUCT, ExpectedSignature) == 108);
static_assert(offsetof(PH89CxxP_CFG_STRUCT, TailWord) == 208);
static_assert(offsetof(PHILIPS_CFG_STRUCT, Dc) == 84);
static_assert(offsetof(PHILIPS_CFG_STRUCT, CodeLast) == 200);
static_assert(offsetof(XX_CFG_STRUCT, PinClassSelect) == 84);
static_assert(offsetof(XX_CFG_STRUCT, OptionTable) == 116);
static_assert(offsetof(XX_Q3CFG_STRUCT, Dc) == 2676);
static_assert(offsetof(XX_Q3CFG_STRUCT, ExtWord2) == 2792);
static_assert(offsetof(W78Exxx_CFG_STRUCT, MainStart) == 2796);
static_assert(offsetof(XX_Q4CFG_STRUCT, Hdw) == 2676);
static_assert(offsetof(XX_Q4CFG_STRUCT, Q4ExtraVoltage) == 2840);
static_assert(offsetof(ST62_XX_CFG_STRUCT, St62Start) == 2676);
static_assert(offsetof(ST62_XX_CFG_STRUCT, OptionByteTable) == 2700);
static_assert(offsetof(ST62Txx_Q3CFG_STRUCT, Dc) == 2828);
static_assert(offsetof(ST62Txx_Q4CFG_STRUCT, Hdw) == 2828);
static_assert(offsetof(McuFrameworkBlock, Hdw) == 4);
static_assert(offsetof(McuFrameworkBlock, ExpectedSignature) == 160);
static_assert(offsetof(McuFrameworkBlock, BlankValue) == 172);
static_assert(offsetof(T87C5101_CFG_STRUCT, Area) == 260);
static_assert(offsetof(T87C5101_CFG_STRUCT, McuWord1) == 280);
static_assert(offsetof(T89C51_CFG_STRUCT, ConfigBytes) == 316);
static_assert(offsetof(P8xCxxx_CFG_STRUCT, Hdw) == 204);
static_assert(offsetof(P8xCxxx_CFG_STRUCT, P8xSelected) == 388);
static_assert(offsetof(MB90F_CFG_STRUCT, SectorMap) == 336);
static_assert(offsetof(MB90F_CFG_STRUCT, KernelArea1) == 612);
#pragma GCC diagnostic pop
