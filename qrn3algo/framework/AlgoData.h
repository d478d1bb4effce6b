// Per-device records that travel between the plug-in, the argument loader,
// the control layer and the algorithms: device parameters, buffer ranges,
// the algorithm error block and the algorithm data record.
#pragma once

#include <cstddef>
#include <cstdint>

// Error code (error kind 9, a message id) of an action the device's algorithm does not offer.
inline constexpr uint16_t kErrActionNotSupported = 2997;

// Error block of an algorithm; a copy travels back in TAG_UI_ALGODATA_QRN3.
struct TAG_ALGO_ERRORINFO {
    uint32_t ErrAddr;
    uint32_t ErrExpected;
    uint32_t ErrRead;
    uint32_t ErrWord;
    uint16_t ErrCode;
    uint16_t ErrKind;
    uint32_t BatchStep;
    uint32_t BatchSub;
    uint16_t ErrTail;
    uint16_t ErrUnit; // what ErrAddr counts on a word-organised buffer (kErrUnit...)
};

// ErrUnit of a compare on a word-organised buffer. The default: ErrAddr is the buffer offset of
// the word's low byte and the values are whole words. A byte unit: ErrAddr is a byte of the
// buffer and the values are that byte.
inline constexpr uint16_t kErrUnitBufferByte = 0;
inline constexpr uint16_t kErrUnitDeviceWord = 1; // ErrAddr is the device's word address
inline constexpr uint16_t kErrUnitByte = 2;

// One buffer range; Data is a handle (RecordHandle.h) of the buffer's bytes.
struct TAG_BUFFER_RANGE {
    uint32_t DevStart;
    uint32_t BufStart;
    uint32_t BufEnd; // inclusive
    uint32_t ViewDevEnd;
    uint32_t DevEnd;
    int32_t BufferId; // -1 = none
    uint32_t Data;
};

inline constexpr std::size_t kBufferRangeCount = 4;

struct TAG_UI_ALGODATA_QRN3 {
    uint32_t LoadedStartAddr;
    uint32_t ActiveRange;
    uint32_t RangeCount;
    TAG_BUFFER_RANGE Range[kBufferRangeCount];
    int32_t BufSize;
    uint16_t BufWidth;
    uint16_t WidthPad;
    uint32_t ArgsValid;
    uint16_t ShortTestEnable;
    uint16_t PrepState;
    uint16_t InitWord;
    uint16_t InitPad;
    uint32_t Generation;
    uint32_t ErrFlagA;
    uint32_t ErrIdA;
    uint32_t ErrFlagB;
    uint32_t ErrIdB;
    uint32_t ErrWordC;
    uint32_t ErrWordD;
    TAG_ALGO_ERRORINFO ErrorInfo;
    uint16_t ProgrammerType;
    uint16_t TypePad;
    uint32_t SelectWord;
    uint16_t DataWidthCopy;
    uint16_t CopyPad;
    uint32_t BufEnableFlags;
    int16_t CreateError;
    uint16_t DefWord1;
    uint16_t DefWord2;
    // Version of the action tables a batch class picks (older ones up to 1). A word of its own:
    // CreateError, which the wrappers write, is never read as a version.
    int16_t BatchVersion;
};

// Device parameters of the selected device. CfgStruct points at a record
// buffer of GetMaxCfgStructSize() bytes; copies exchange its contents, never
// the pointer.
struct TAG_DEVICE_PARA {
    uint32_t AlgoNumber;
    uint16_t DeviceInfo;
    uint32_t ShortTestPins; // ground pin, VCP2 pin, VCP1 pin, pulse in 100 us
    void* CfgStruct;
};

static_assert(sizeof(TAG_ALGO_ERRORINFO) == 32);
static_assert(sizeof(TAG_BUFFER_RANGE) == 28);
static_assert(sizeof(TAG_UI_ALGODATA_QRN3) == 228);
static_assert(offsetof(TAG_UI_ALGODATA_QRN3, Range) == 12);
static_assert(offsetof(TAG_UI_ALGODATA_QRN3, BufSize) == 124);
static_assert(offsetof(TAG_UI_ALGODATA_QRN3, BufWidth) == 128);
static_assert(offsetof(TAG_UI_ALGODATA_QRN3, ArgsValid) == 132);
static_assert(offsetof(TAG_UI_ALGODATA_QRN3, ShortTestEnable) == 136);
static_assert(offsetof(TAG_UI_ALGODATA_QRN3, Generation) == 144);
static_assert(offsetof(TAG_UI_ALGODATA_QRN3, ErrFlagA) == 148);
static_assert(offsetof(TAG_UI_ALGODATA_QRN3, ErrWordD) == 168);
static_assert(offsetof(TAG_UI_ALGODATA_QRN3, ErrorInfo) == 172);
static_assert(offsetof(TAG_UI_ALGODATA_QRN3, ProgrammerType) == 204);
static_assert(offsetof(TAG_UI_ALGODATA_QRN3, SelectWord) == 208);
static_assert(offsetof(TAG_UI_ALGODATA_QRN3, DataWidthCopy) == 212);
static_assert(offsetof(TAG_UI_ALGODATA_QRN3, BufEnableFlags) == 216);
static_assert(offsetof(TAG_UI_ALGODATA_QRN3, CreateError) == 220);
static_assert(offsetof(TAG_UI_ALGODATA_QRN3, DefWord1) == 222);
static_assert(offsetof(TAG_UI_ALGODATA_QRN3, DefWord2) == 224);
static_assert(offsetof(TAG_UI_ALGODATA_QRN3, BatchVersion) == 226);
static_assert(offsetof(TAG_ALGO_ERRORINFO, ErrCode) == 16);
static_assert(offsetof(TAG_ALGO_ERRORINFO, BatchStep) == 20);
static_assert(offsetof(TAG_ALGO_ERRORINFO, ErrTail) == 28);
