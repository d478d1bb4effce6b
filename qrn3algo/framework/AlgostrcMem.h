// Configuration records of the memory, PLD, serial, AVR, PIC and SX families.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AlgostrcBase.h"

// ---- PLD ------------------------------------------------------------------

struct GalBC_CFG_STRUCT : BASE_PARAM_STRUCT {
    uint32_t PldPulseTime; // microseconds
    uint16_t EmptyFuse;    // low byte: value of an unprogrammed fuse
    uint16_t GalPad;
    uint32_t PldParam;
    uint16_t PldMilliValue;
    uint16_t GalTail;
};

struct Gal4_GAL_CFG_STRUCT : BASE_PARAM_STRUCT {
    uint32_t Gal4Reserved;
    uint32_t PldPulseTime;
    uint16_t EmptyFuse;
    uint16_t GalPad;
    uint32_t PldParam;
    uint16_t PldMilliValue;
    uint16_t GalTail;
};

// The empty value of a PLD record, an unprogrammed fuse's byte: the Q4 record's EmptyFuse, byte
// 88 of the Q3 records that reach it, else 0. The byte behind the fuses (the security fuse) holds
// it while the fuse is not programmed.
inline unsigned char PldEmptyValue(const BASE_PARAM_STRUCT& record, bool q4)
{
    constexpr std::size_t kQ3Offset = 88;
    if (q4)
        return static_cast<unsigned char>(static_cast<const Gal4_GAL_CFG_STRUCT&>(record).EmptyFuse & 0xFF);
    if (record.Size <= kQ3Offset)
        return 0;
    return reinterpret_cast<const unsigned char*>(&record)[kQ3Offset];
}

struct PALCE_CFG_STRUCT : BASE_PARAM_STRUCT {
    float PalceLevel;
    uint32_t PalceReserved0; // the empty-fuse byte is read from here
    uint8_t PalceByte;
    uint8_t PalcePad[3];
    uint32_t PalceReserved1;
    uint32_t PalceReserved2;
};

struct CyPalce_CFG_STRUCT : BASE_PARAM_STRUCT {
    uint8_t CyPalceByte;
    uint8_t CyPad[3];
};

// ---- EPROM and flash ------------------------------------------------------

struct EP_CFG_STRUCT : BASE_PARAM_STRUCT {
    uint32_t PulseTime; // microseconds
    uint16_t MaxPulses;
    uint16_t EpPad0;
    uint32_t OverPulseTime; // microseconds, 0 = none
    uint16_t BlankValue;
    uint16_t EpPad1;
    uint32_t EpHeadWord; // leading 16-bit item of the NEP and W27E texts
};

struct EP2_CFG_STRUCT : EP_CFG_STRUCT {
    float MarginLevel;
};

struct EP3_CFG_STRUCT : EP2_CFG_STRUCT {
    float AuxLevel;
    uint32_t Ep3Reserved;
    uint32_t EraseTime; // microseconds
    uint16_t MaxErasePulses;
    uint16_t Ep3Pad;
    float EraseVoltage;
};

struct FlBC_CFG_STRUCT : BASE_PARAM_STRUCT {
    uint32_t FlashConfig;
    uint32_t DeviceId;
    float IdVoltage;
    uint32_t PulseTime;
    uint16_t MaxPulses;
    uint16_t FlPad0;
    uint32_t EraseTime;
    uint32_t EraseCount;
    uint16_t BlankValue;
    uint16_t FlPad1;
    uint32_t UserIdAddr;
    int16_t UserIdSize;
    uint16_t FlPad2;
    uint32_t LowBootStart;
    uint32_t LowBootEnd; // exclusive
    uint32_t HighBootStart;
    uint32_t HighBootEnd; // exclusive
    // Sector tables longer than the four boot-block words go on here.
    uint32_t SectorTail[7];
    uint16_t ProtectMap; // one bit per sector, 1 = protected
    uint16_t FlPad3;
    uint32_t AreaWord0; // bits 24-31 start / 4096, bits 0-23 last address
    uint32_t AreaWord1;
    uint32_t AreaWord2;
    uint32_t AreaWord3;
};

struct I28FxxxP_CFG_STRUCT : I_BaseClass_CFG_STRUCT {
    uint16_t BlankValue;
    char I28Selector;
    uint8_t I28Pad;
    uint32_t I28Reserved;
};

struct MX26CxxxP_CFG_STRUCT : I_BaseClass_CFG_STRUCT {
    uint16_t BlankValue;
    uint16_t MxPad;
    uint32_t ProgramParam;
    uint32_t HnWriteParam;
    uint32_t EraseDelay; // milliseconds
    uint32_t ErasePulses;
};

// ---- serial memories and timekeepers ---------------------------------------

inline constexpr std::size_t kSerPinListSize = 64;
inline constexpr std::size_t kSeqTextSize = 96;

struct StdSeriel_CFG_STRUCT : BASE_PARAM_STRUCT {
    uint16_t BlankValue;
    uint16_t SerPad0;
    uint32_t SeqWord;
    uint32_t SerDeviceId;
    uint16_t MwCommandBits;
    uint16_t SerPad1;
    int32_t WriteTimeIn; // 0 after the load
    float WriteTime;     // milliseconds
    uint32_t ExtraMemWord;
    uint16_t ProgramBlock;
    uint16_t SetupByte;
    uint16_t ProtectMask;
    uint16_t SeqLimit;
    uint16_t ProtectRegWord;
    uint16_t SerPad2;
    uint32_t SerAddrWord;
    uint32_t SerAddrWord2;
    uint16_t SetupWord;
    uint16_t SerPad3;
    uint32_t SerReserved;
    char PinListText[kSerPinListSize];
};

struct St93_CFG_STRUCT : StdSeriel_CFG_STRUCT {};

struct St24_25_CFG_STRUCT : St93_CFG_STRUCT {
    float AccessLevel;
    uint16_t ExtraAreaWord;
    uint16_t St24Pad0;
    uint32_t St24Reserved;
    int16_t I2cOption;
    uint16_t St24Pad1;
};

struct St24_25_Seq_CFG_STRUCT : St24_25_CFG_STRUCT {
    char SeqText0[kSeqTextSize];
    char SeqText1[kSeqTextSize];
    char SeqText2[kSeqTextSize];
};

struct Ser24C65_CFG_STRUCT : St24_25_CFG_STRUCT {
    uint32_t C65Area0;
    uint32_t C65Area1;
    uint32_t C65Area2;
    uint16_t C65Value0;
    uint16_t C65Value1;
};

struct Ser37LVxx_CFG_STRUCT : BASE_PARAM_STRUCT {
    uint32_t XcIdMode;
    float VerifyLevel;
    uint32_t XcPulseTime;
    uint16_t XcCount;
    uint16_t XcMode;
    uint32_t XcDeviceId;
    uint32_t XcLimitA;
    uint32_t XcLimitB;
    uint16_t XcBlock;
    uint16_t XcPad;
};

struct Zeropower_CFG_STRUCT : BASE_PARAM_STRUCT {
    uint16_t ZpDataWord;
    uint16_t ZpWordA;
    uint16_t ZpWordB;
    uint16_t ZpPad;
    uint32_t ZpLongA;
    uint32_t ZpLongB;
    float ZpLevel;
};

// ---- AVR --------------------------------------------------------------------

struct AVR_CFG_STRUCT : I_BaseClass_CFG_STRUCT {
    uint16_t AdapterSelect;
    uint16_t AvrPad0;
    HDW_CFG_STRUCT Hdw;
    uint32_t PowerOnTime;
    uint16_t BlankValue;
    uint16_t AvrPad1;
    uint32_t FlashLastAddr;
    uint16_t FlashPageSize;
    uint16_t AvrPad2;
    uint32_t EepromLastAddr; // 0 = no EEPROM
    uint16_t EepromPageSize;
    uint16_t AvrPad3;
    int32_t ClockTime;
    uint8_t FuseField0;
    uint8_t FuseField1;
    uint8_t FuseField2;
    uint8_t FuseField3;
    uint8_t FuseField4;
    uint8_t FuseField5;
    uint16_t AvrPad4;
    uint32_t CalibOffset;
    uint32_t AvrOffered;
    uint32_t AvrDefaults;
    uint32_t AvrSelected;
    uint32_t AvrVariant;
};

// ---- PIC --------------------------------------------------------------------

struct PIC16C5X_CFG_STRUCT : BASE_PARAM_STRUCT {
    uint32_t PicOptionsCopy;
    uint32_t PicActions;
    uint32_t FuseAddr;
    uint32_t PulseTime;
    uint16_t MaxPulses;
    uint16_t BlankValue;
    float PicProgFactor;
    uint32_t FusePulseTime;
    int32_t PicValue;
};

struct Pic16C6x_CFG_STRUCT : BASE_PARAM_STRUCT {
    uint32_t PulseTime;
    uint16_t MaxPulses;
    uint16_t PicPad0;
    uint32_t OverFactor;
    uint16_t DataMask;
    uint16_t PicPad1;
    float HighVerifyLevel;
    uint32_t DataLastAddr; // 0 = no data EEPROM
    int32_t PicValue;
    uint16_t IdAddr;
    uint16_t ConfigMask;
    uint32_t Pic14000Word;
    uint16_t DriverSelect;
    uint16_t GndPinMask;
    uint32_t VccPinMask;
    uint32_t VppPinMask;
    char GndPins[kPinListSize];
    char VccPins[kPinListSize];
    char VppPins[kPinListSize];
};

struct Pic16C8x_CFG_STRUCT : Pic16C6x_CFG_STRUCT {
    uint32_t DataPulseTime;
};

struct Pic16F_Univ_CFG_STRUCT : Pic16C8x_CFG_STRUCT {
    uint16_t UnivDeviceId;
    uint16_t UnivWordB;
    uint32_t ProgStart;
    uint32_t ProgEnd;
    uint32_t UserIdStart;
    uint32_t UserIdEnd;
    uint32_t UnivLongA;
    uint32_t ConfigStart;
    uint32_t ConfigEnd;
    uint32_t DataStart;
    uint32_t DataEnd;
    uint16_t ProgBlock;
    uint16_t UnivMask;
    uint16_t UnivWordC;
    uint16_t UnivWordD;
    uint16_t UnivWordE;
    uint16_t UnivPad;
    uint32_t UnivFeatures;
    uint32_t EraseMode;
    uint32_t UnivTable[7];
};

struct Pic18xxx_CFG_STRUCT : Pic16C6x_CFG_STRUCT {
    uint16_t P18EraseWord;
    uint16_t P18WordA;
    uint16_t P18WordB;
    uint16_t P18WordC;
    int16_t P18UserIdCount;
    uint16_t P18Masks[8];
    uint16_t P18Pad;
};

struct Pic18Fxxx_CFG_STRUCT : Pic18xxx_CFG_STRUCT {
    uint32_t P18UserIdStart;
    uint32_t P18UserIdEnd;
    uint32_t P18ConfigStart;
    uint32_t P18ConfigEnd;
    uint32_t P18DataStart;
    uint32_t P18DataEnd;
    uint32_t P18ConfigLimit;
    uint16_t P18FWord;
    uint16_t P18FPad;
    uint32_t P18FLongA;
    uint32_t P18FLongB;
};

// ---- SX ---------------------------------------------------------------------

struct SXx8AC_CFG_STRUCT : BASE_PARAM_STRUCT {
    uint32_t SxOptions;
    uint32_t SxWord;
    uint32_t PulseTime;
    uint16_t MaxPulses;
    uint16_t SxPad0;
    uint32_t FusePulseTime;
    uint32_t EraseTime;
    uint16_t BlankValue;
    uint16_t SxPad1;
    float SxLevel;
    uint16_t SxFlag;
    uint16_t SxPad2;
    uint32_t FuseBufferIndex; // byte position of the two fuse words
    uint32_t SxAction;
};

// ---- stated sizes and offsets -------------------------------------------

static_assert(sizeof(GalBC_CFG_STRUCT) == 100);
static_assert(sizeof(Gal4_GAL_CFG_STRUCT) == 104);
static_assert(sizeof(PALCE_CFG_STRUCT) == 104);
static_assert(sizeof(CyPalce_CFG_STRUCT) == 88);
static_assert(sizeof(EP_CFG_STRUCT) == 104);
static_assert(sizeof(EP2_CFG_STRUCT) == 108);
static_assert(sizeof(EP3_CFG_STRUCT) == 128);
static_assert(sizeof(FlBC_CFG_STRUCT) == 188);
static_assert(sizeof(I28FxxxP_CFG_STRUCT) == 208);
static_assert(sizeof(MX26CxxxP_CFG_STRUCT) == 220);
static_assert(sizeof(St93_CFG_STRUCT) == 204);
static_assert(sizeof(St24_25_CFG_STRUCT) == 220);
static_assert(sizeof(St24_25_Seq_CFG_STRUCT) == 508);
static_assert(sizeof(Ser24C65_CFG_STRUCT) == 236);
static_assert(sizeof(Ser37LVxx_CFG_STRUCT) == 116);
static_assert(sizeof(Zeropower_CFG_STRUCT) == 104);
static_assert(sizeof(AVR_CFG_STRUCT) == 416);
static_assert(sizeof(PIC16C5X_CFG_STRUCT) == 116);
static_assert(sizeof(Pic16C6x_CFG_STRUCT) == 228);
static_assert(sizeof(Pic16C8x_CFG_STRUCT) == 232);
static_assert(sizeof(Pic16F_Univ_CFG_STRUCT) == 320);
static_assert(sizeof(Pic18xxx_CFG_STRUCT) == 256);
static_assert(sizeof(Pic18Fxxx_CFG_STRUCT) == 296);
static_assert(sizeof(SXx8AC_CFG_STRUCT) == 128);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(GalBC_CFG_STRUCT, PldPulseTime) == 84);
static_assert(offsetof(GalBC_CFG_STRUCT, PldParam) == 92);
static_assert(offsetof(GalBC_CFG_STRUCT, PldMilliValue) == 96);
static_assert(offsetof(Gal4_GAL_CFG_STRUCT, PldPulseTime) == 88);
static_assert(offsetof(Gal4_GAL_CFG_STRUCT, PldMilliValue) == 100);
static_assert(offsetof(PALCE_CFG_STRUCT, PalceByte) == 92);
static_assert(offsetof(CyPalce_CFG_STRUCT, CyPalceByte) == 84);
static_assert(offsetof(EP_CFG_STRUCT, OverPulseTime) == 92);
static_assert(offsetof(EP_CFG_STRUCT, BlankValue) == 96);
static_assert(offsetof(EP_CFG_STRUCT, EpHeadWord) == 100);
static_assert(offsetof(EP2_CFG_STRUCT, MarginLevel) == 104);
static_assert(offsetof(EP3_CFG_STRUCT, EraseTime) == 116);
static_assert(offsetof(EP3_CFG_STRUCT, EraseVoltage) == 124);
static_assert(offsetof(FlBC_CFG_STRUCT, PulseTime) == 96);
static_assert(offsetof(FlBC_CFG_STRUCT, BlankValue) == 112);
static_assert(offsetof(FlBC_CFG_STRUCT, LowBootStart) == 124);
static_assert(offsetof(FlBC_CFG_STRUCT, AreaWord0) == 172);
static_assert(offsetof(FlBC_CFG_STRUCT, SectorTail) == 140);
static_assert(offsetof(FlBC_CFG_STRUCT, ProtectMap) == 168);
static_assert(offsetof(I28FxxxP_CFG_STRUCT, BlankValue) == 200);
static_assert(offsetof(MX26CxxxP_CFG_STRUCT, ErasePulses) == 216);
static_assert(offsetof(St93_CFG_STRUCT, WriteTimeIn) == 100);
static_assert(offsetof(St93_CFG_STRUCT, SerAddrWord) == 124);
static_assert(offsetof(St93_CFG_STRUCT, PinListText) == 140);
static_assert(offsetof(St24_25_CFG_STRUCT, AccessLevel) == 204);
static_assert(offsetof(St24_25_CFG_STRUCT, I2cOption) == 216);
static_assert(offsetof(St24_25_Seq_CFG_STRUCT, SeqText0) == 220);
static_assert(offsetof(Ser24C65_CFG_STRUCT, C65Value1) == 234);
static_assert(offsetof(Ser37LVxx_CFG_STRUCT, XcBlock) == 112);
static_assert(offsetof(Zeropower_CFG_STRUCT, ZpLevel) == 100);
static_assert(offsetof(AVR_CFG_STRUCT, AdapterSelect) == 200);
static_assert(offsetof(AVR_CFG_STRUCT, Hdw) == 204);
static_assert(offsetof(AVR_CFG_STRUCT, PowerOnTime) == 360);
static_assert(offsetof(AVR_CFG_STRUCT, FuseField0) == 388);
static_assert(offsetof(AVR_CFG_STRUCT, AvrVariant) == 412);
static_assert(offsetof(PIC16C5X_CFG_STRUCT, PicValue) == 112);
static_assert(offsetof(Pic16C6x_CFG_STRUCT, DataLastAddr) == 104);
static_assert(offsetof(Pic16C6x_CFG_STRUCT, DriverSelect) == 120);
static_assert(offsetof(Pic16C6x_CFG_STRUCT, GndPins) == 132);
static_assert(offsetof(Pic16C8x_CFG_STRUCT, DataPulseTime) == 228);
static_assert(offsetof(Pic16F_Univ_CFG_STRUCT, UnivFeatures) == 284);
static_assert(offsetof(Pic16F_Univ_CFG_STRUCT, UnivTable) == 292);
static_assert(offsetof(Pic18xxx_CFG_STRUCT, P18Masks) == 238);
static_assert(offsetof(Pic18Fxxx_CFG_STRUCT, P18FLongB) == 292);
static_assert(offsetof(SXx8AC_CFG_STRUCT, SxLevel) == 112);
static_assert(offsetof(SXx8AC_CFG_STRUCT, FuseBufferIndex) == 120);
#pragma GCC diagnostic pop
