#include "EepromStruct.h"

#include "EepromI2c.h"

#include <cstring>
#include <ctime>

TEepromStruct::TEepromStruct() { ClearData(); }

bool TEepromStruct::AllParametersOk() { return m_access && m_data && m_size != 0 && m_address != 0xFFFFFFFFu; }

int TEepromStruct::OpenHdwAccess(TEEpI2cQrn4* eep)
{
    m_access = eep;
    return eep ? 0 : 3;
}

void TEepromStruct::CloseHdwAccess() { m_access = nullptr; }

void TEepromStruct::ClearData()
{
    if (m_data && m_size > 0)
        std::memset(m_data, 0, static_cast<size_t>(m_size));
}

uint32_t TEepromStruct::GetCrc() { return DoCrc32(m_data, m_data ? static_cast<unsigned long>(m_size) : 0); }

int TEepromStruct::Load()
{
    if (!AllParametersOk())
        return 3;
    ClearData();
    return ReadStruct();
}

int TEepromStruct::ReadStruct()
{
    if (!AllParametersOk())
        return 1;
    ResetCrc32();
    for (int i = 0; i < m_size; ++i) {
        unsigned char b = 0;
        if (m_access->ReadByte(&b, m_address + static_cast<uint32_t>(i)) != 0)
            return 2;
        m_data[i] = b;
        DoStreamCrc32(b);
    }
    return m_crc != 0 ? 1 : 0;
}

bool TEepromStruct::PrepareSave() { return true; }

int TEepromStruct::WriteStruct()
{
    if (!AllParametersOk())
        return 3;
    AddCrc2Struct(m_data, static_cast<unsigned long>(m_size));
    for (int i = 0; i < m_size; ++i)
        if (m_access->WriteByte(m_address + static_cast<uint32_t>(i), m_data[i]) != 0)
            return 2;
    return 0;
}

int TEepromStruct::Save()
{
    if (!PrepareSave())
        return 3;
    const int r = WriteStruct();
    return r != 0 ? r : Load();
}

bool TEepromStruct::MakeDefault() { return true; }

int TEepromStruct::CheckUnknownStruct(int address)
{
    m_foundLength = 0;
    m_foundKind = -1;
    if (!m_access)
        return 3;
    const auto base = static_cast<uint32_t>(address);
    unsigned char n = 0;
    if (m_access->ReadByte(&n, base) != 0)
        return 2;
    ResetCrc32();
    DoStreamCrc32(n);
    if (n < 4)
        return 1;
    int kind = -1;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        unsigned char b = 0;
        if (m_access->ReadByte(&b, base + 1 + i) != 0)
            return 2;
        if (i == 0)
            kind = b;
        DoStreamCrc32(b);
    }
    if (m_crc == 0) {
        m_foundLength = n;
        m_foundKind = kind;
        return 0;
    }
    m_foundKind = -1;
    return 1;
}

TCalibData::TCalibData()
{
    m_data = reinterpret_cast<unsigned char*>(&m_rec);
    m_size = sizeof(TCalibRecord);
    m_address = kCalibRecordAddress;
    ClearData();
}

TCalibData::TCalibData(const TCalibData& other) : TEepromStruct(other), m_rec(other.m_rec)
{
    m_data = reinterpret_cast<unsigned char*>(&m_rec);
}

TCalibData& TCalibData::operator=(const TCalibData& other)
{
    TEepromStruct::operator=(other);
    m_rec = other.m_rec;
    m_data = reinterpret_cast<unsigned char*>(&m_rec);
    return *this;
}

bool TCalibData::PrepareSave()
{
    m_rec.length = sizeof(TCalibRecord);
    m_rec.format = 1;
    m_rec.tag = kCalibRecordTag;
    return true;
}

bool TCalibData::MakeDefault()
{
    std::memset(&m_rec, 0, sizeof m_rec);
    AddCrc2Struct(m_data, sizeof m_rec);
    return true;
}

bool TCalibData::IsCalibValid(unsigned int item) { return item <= 31 && (m_rec.mask >> item) & 1u; }

void TCalibData::SetCalibState(unsigned int item, bool on)
{
    if (item > 31)
        return;
    if (on)
        m_rec.mask |= 1u << item;
    else
        m_rec.mask &= ~(1u << item);
}

TConfigData::TConfigData()
{
    m_data = reinterpret_cast<unsigned char*>(&m_rec);
    m_size = sizeof(TConfigRecord);
    m_address = kConfigRecordAddress;
    ClearData();
}

TConfigData::TConfigData(const TConfigData& other) : TEepromStruct(other), m_rec(other.m_rec)
{
    m_data = reinterpret_cast<unsigned char*>(&m_rec);
}

TConfigData& TConfigData::operator=(const TConfigData& other)
{
    TEepromStruct::operator=(other);
    m_rec = other.m_rec;
    m_data = reinterpret_cast<unsigned char*>(&m_rec);
    return *this;
}

bool TConfigData::PrepareSave()
{
    m_rec.length = sizeof(TConfigRecord);
    m_rec.kind = 1;
    return true;
}

bool TConfigData::MakeDefault()
{
    m_rec.created = static_cast<uint32_t>(std::time(nullptr));
    m_rec.flag = 1;
    std::memset(m_rec.zero1, 0, sizeof m_rec.zero1);
    std::memset(m_rec.zero2, 0, sizeof m_rec.zero2);
    AddCrc2Struct(m_data, sizeof m_rec);
    return true;
}
