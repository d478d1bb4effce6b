// The programmer EEPROM's configuration and calibration records: byte
// layouts, CRC sealing and reading through the I2C EEPROM access.
#pragma once

#include "EepromCrc.h"

#include <bit>
#include <cstddef>
#include <cstdint>

class TEEpI2cQrn4;

static_assert(std::endian::native == std::endian::little, "EEPROM records are little-endian");

// Calibration of one DAC-driven voltage.
struct TCalibItem {
    float gain;          // volts per 10-bit DAC step
    float offset;        // volts at step 0
    uint8_t reserved[8]; // not read
};
static_assert(sizeof(TCalibItem) == 16);
static_assert(offsetof(TCalibItem, gain) == 0 && offsetof(TCalibItem, offset) == 4);

// Calibration record, EEPROM address 128, 108 bytes.
struct TCalibRecord {
    uint32_t length; // 108 (byte 0 the length, byte 1 the kind 0)
    uint8_t format;  // 1: VCP and VCOMP calibrated, 2: also VLS
    uint8_t unused1[3];
    uint32_t tag;        // 0x9C2AE819, written, not checked
    uint32_t mask;       // bit i: item i calibrated
    TCalibItem items[5]; // VCP1, VCP2, VCP3, VCOMP, VLS
    uint8_t unused2[8];
    uint8_t crc[4]; // CRC-32, most significant byte first
};
static_assert(sizeof(TCalibRecord) == 108);
static_assert(offsetof(TCalibRecord, format) == 4);
static_assert(offsetof(TCalibRecord, tag) == 8);
static_assert(offsetof(TCalibRecord, mask) == 12);
static_assert(offsetof(TCalibRecord, items) == 16);
static_assert(offsetof(TCalibRecord, unused2) == 96);
static_assert(offsetof(TCalibRecord, crc) == 104);

// Configuration record, EEPROM address 2, 28 bytes.
struct TConfigRecord {
    uint8_t length;    // 28
    uint8_t kind;      // 1
    uint8_t unused[2]; // not written
    uint32_t created;  // seconds since 1970
    uint8_t flag;      // 1
    uint8_t zero1[3];
    uint8_t zero2[12];
    uint8_t crc[4];
};
static_assert(sizeof(TConfigRecord) == 28);
static_assert(offsetof(TConfigRecord, kind) == 1);
static_assert(offsetof(TConfigRecord, created) == 4);
static_assert(offsetof(TConfigRecord, flag) == 8);
static_assert(offsetof(TConfigRecord, zero1) == 9);
static_assert(offsetof(TConfigRecord, zero2) == 12);
static_assert(offsetof(TConfigRecord, crc) == 24);

// Calibrated items of the calibration record.
enum : unsigned { kCalibVcp1 = 0, kCalibVcp2 = 1, kCalibVcp3 = 2, kCalibVcomp = 3, kCalibVls = 4 };

inline constexpr uint32_t kCalibRecordTag = 0x9C2AE819u;
inline constexpr uint32_t kCalibRecordAddress = 128;
inline constexpr uint32_t kConfigRecordAddress = 2;

// One record of the programmer EEPROM. Results: 0 success, 1 checksum wrong,
// 2 EEPROM access failed, 3 no access or parameters incomplete.
class TEepromStruct : public TCrc32 {
public:
    TEepromStruct();
    ~TEepromStruct() override = default;

    virtual uint32_t GetCrc();
    virtual void ClearData();
    virtual int CheckUnknownStruct(int address);
    virtual int OpenHdwAccess(TEEpI2cQrn4* eep);
    virtual void CloseHdwAccess();
    virtual int Load();
    virtual int Save();
    virtual bool MakeDefault();
    virtual bool PrepareSave();
    virtual int ReadStruct();
    virtual int WriteStruct();
    virtual bool AllParametersOk();

    int FoundLength() const { return m_foundLength; }
    int FoundKind() const { return m_foundKind; }
    const unsigned char* Data() const { return m_data; }
    int Size() const { return m_size; }
    uint32_t Address() const { return m_address; }

protected:
    int m_foundLength = 0;
    int m_foundKind = -1;
    TEEpI2cQrn4* m_access = nullptr;
    unsigned char* m_data = nullptr;
    int m_size = 0;
    uint32_t m_address = 0xFFFFFFFFu;
};

class TCalibData : public TEepromStruct {
public:
    TCalibData();
    // Copies keep pointing at their own record bytes.
    TCalibData(const TCalibData& other);
    TCalibData& operator=(const TCalibData& other);
    bool MakeDefault() override;
    bool PrepareSave() override;
    virtual bool IsCalibValid(unsigned int item);
    virtual void SetCalibState(unsigned int item, bool on);

    TCalibRecord& Record() { return m_rec; }
    const TCalibRecord& Record() const { return m_rec; }

private:
    TCalibRecord m_rec{};
};

class TConfigData : public TEepromStruct {
public:
    TConfigData();
    TConfigData(const TConfigData& other);
    TConfigData& operator=(const TConfigData& other);
    bool MakeDefault() override;
    bool PrepareSave() override;

    TConfigRecord& Record() { return m_rec; }
    const TConfigRecord& Record() const { return m_rec; }

private:
    TConfigRecord m_rec{};
};
