// Configuration records of the universal algorithms: the Q3 universal record
// and the Q4 universal record with its PM16 twin. Their device tables fill
// regions, command sequences, timing and the per-action step lists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AlgostrcBase.h"

struct UCRegion {
    uint32_t Attr;  // 0x800 protectable sector, 0x80 boot block, ...
    uint32_t Start; // first device address
    uint32_t Last;  // size of the region minus 1
};

struct UCCmdRec {
    char Pattern[16]; // mode-pin pattern of '0', '1', 'x'
    uint16_t Count;   // command writes, 0-6
    uint32_t Addr[6];
    uint16_t Data[6];
};

struct UCVoltagePair {
    float Vcc;
    float Vpp;
};

inline constexpr std::size_t kStepListSize = 16;

// The five step lists in record order.
struct UClassActionScript {
    uint16_t Read[kStepListSize];
    uint16_t Program[kStepListSize];
    uint16_t Erase[kStepListSize];
    uint16_t Verify[kStepListSize];
    uint16_t BlankCheck[kStepListSize];
};

inline constexpr std::size_t kUcRegionMax = 35;
inline constexpr std::size_t kUcCmdRecCount = 9;

struct UC_CFG_STRUCT : BASE_PARAM_STRUCT {
    uint32_t DeviceFlags;
    uint32_t DeviceFlags2;
    uint16_t RegionCount;
    UCRegion Regions[kUcRegionMax];
    UCCmdRec CmdRec[kUcCmdRecCount];
    UClassActionScript ActionScript;
    uint8_t IdByteCount;
    uint32_t IdAddr[4];
    uint8_t IdResetCmd;
    uint32_t ModeWord[4];
    uint32_t LockPreDelay;
    uint32_t ErasePreDelay;
    uint32_t LockPostDelay;
    uint32_t ErasePostDelay;
    uint32_t ProgramTime;
    uint32_t EraseTime;
    uint32_t CmdPulse;
    uint32_t ErasePulse;
    uint8_t PgmPulsePin;
    uint16_t ProgramWait;
    uint16_t EraseWait;
    uint8_t ProtectByte;
    uint32_t ProtectStatus;
    uint32_t EraseBlockLast;
    uint32_t ProtectParam[4];
    uint32_t UnprotectParam[4];
    uint32_t UnprotectOpt[2];
    uint32_t BootStatusAddr;
    uint32_t ProtectVppPins;
    uint32_t EraseVppPins;
    // Written by the common head of the argument text.
    uint16_t HdwApiVariant;
    uint16_t DriverSelect;
    uint32_t VccPinMask;
    uint32_t VppPinMask;
    uint32_t GndPinMask;
    UCVoltagePair VoltagePair[6];
    uint32_t DeviceCode;
    uint16_t UnprotectMode;
    uint16_t ErasedValue;
    uint16_t ProgramTries;
    uint16_t EraseTries;
    char GndPins[32];
    char VccPins[32];
    char VppPins[32];
    uint8_t Unused[168];
};

// ---- Q4 universal ---------------------------------------------------------

struct Q4UCCmdRec {
    uint16_t Count; // command writes, 0-6
    uint32_t Addr[6];
    uint16_t Data[6];
};

inline constexpr std::size_t kQ4RegionMax = 32;

// Fields shared by the Q4 universal record and its PM16 twin.
struct Q4UC_FIELDS : BASE_PARAM_STRUCT {
    // universal block, cleared and filled by the device table
    uint32_t DeviceFlags;
    uint32_t PageSize;
    uint16_t RegionCount;
    UCRegion Regions[kQ4RegionMax];
    Q4UCCmdRec IdentifyCmd;
    Q4UCCmdRec ReadStatusCmd;
    Q4UCCmdRec ClearStatusCmd;
    Q4UCCmdRec UnlockCmd;
    Q4UCCmdRec ProgramCmd;
    Q4UCCmdRec ResetCmd;
    Q4UCCmdRec EraseCmd;
    UClassActionScript ActionScript;
    uint32_t VppPinsProgram;
    uint32_t VppPinsErase;
    uint32_t VppPinsSpecial;
    uint32_t IdAddr[3];
    uint32_t ModeWord[4];
    uint32_t ErasePreDelay;
    uint32_t ErasePostDelay;
    uint32_t ProgramTime;
    uint32_t EraseTime;
    uint32_t CmdPulse;
    uint32_t ErasePulse;
    uint16_t ProgramWait;
    uint16_t EraseWait;
    uint32_t ProtectSelect;
    uint32_t ProtectParam[6];
    uint32_t UnprotectParam[6];
    uint32_t EraseVppPins;
    // socket tail, filled by the loader
    uint16_t AdapterSelect;
    HDW_CFG_STRUCT Hdw;
    uint32_t DeviceSignature;
    uint16_t BootBlockOff;
    uint16_t ErasedValue;
    uint32_t SectorEraseStep;  // block size - 1 of the stepped erase; 0 = region by region
    float UnprotectRestoreVpp; // Vpp after the 10 V unprotect
    uint8_t Unused[484];
};

struct Q4UC_CFG_STRUCT : Q4UC_FIELDS {};
struct PM16_CFG_STRUCT : Q4UC_FIELDS {};

static_assert(sizeof(UCRegion) == 12);
static_assert(sizeof(UCCmdRec) == 56);
static_assert(sizeof(UClassActionScript) == 160);
static_assert(sizeof(Q4UCCmdRec) == 40);
static_assert(sizeof(UC_CFG_STRUCT) == 1660);
static_assert(sizeof(Q4UC_CFG_STRUCT) == 1704);
static_assert(sizeof(PM16_CFG_STRUCT) == 1704);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(UC_CFG_STRUCT, DeviceFlags) == 84);
static_assert(offsetof(UC_CFG_STRUCT, Regions) == 96);
static_assert(offsetof(UC_CFG_STRUCT, CmdRec) == 516);
static_assert(offsetof(UC_CFG_STRUCT, ActionScript) == 1020);
static_assert(offsetof(UC_CFG_STRUCT, HdwApiVariant) == 1320);
static_assert(offsetof(UC_CFG_STRUCT, VoltagePair) == 1336);
static_assert(offsetof(UC_CFG_STRUCT, GndPins) == 1396);
static_assert(offsetof(Q4UC_FIELDS, DeviceFlags) == 84);
static_assert(offsetof(Q4UC_FIELDS, IdentifyCmd) == 480);
static_assert(offsetof(Q4UC_FIELDS, ActionScript) == 760);
static_assert(offsetof(Q4UC_FIELDS, EraseVppPins) == 1040);
static_assert(offsetof(Q4UC_FIELDS, AdapterSelect) == 1044);
static_assert(offsetof(Q4UC_FIELDS, Hdw) == 1048);
static_assert(offsetof(Q4UC_FIELDS, DeviceSignature) == 1204);
static_assert(offsetof(Q4UC_FIELDS, SectorEraseStep) == 1212);
#pragma GCC diagnostic pop
