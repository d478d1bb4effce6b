#include "EepromCrc.h"

uint32_t TCrc32::DoCrc32(const void* data, unsigned long n)
{
    ResetCrc32();
    const auto* p = static_cast<const unsigned char*>(data);
    for (unsigned long i = 0; i < n; ++i)
        DoStreamCrc32(p[i]);
    return m_crc;
}

uint32_t TCrc32::AddCrc2Struct(void* record, unsigned long n)
{
    if (n < 4)
        return 0xFFFFFFFFu;
    auto* p = static_cast<unsigned char*>(record);
    DoCrc32(p, n - 4);
    for (int i = 0; i < 4; ++i)
        DoStreamCrc32(0);
    for (int i = 0; i < 4; ++i)
        p[n - 4 + i] = static_cast<unsigned char>(m_crc >> (24 - 8 * i));
    return m_crc;
}

uint32_t T_CRC16::Update_CRC16(const unsigned char* data, unsigned long n)
{
    uint32_t reg = m_reg;
    for (unsigned long i = 0; i < n; ++i)
        reg = qrncrc::kCrc16ArcTable[(data[i] ^ reg) & 0xFFu] ^ (reg >> 8);
    m_reg = reg;
    return reg & 0xFFFFu;
}

uint32_t T_CRC16x::Update_CRC16x(const unsigned char* data, unsigned long n) const
{
    uint16_t c = m_reg;
    for (unsigned long i = 0; i < n; ++i)
        c = static_cast<uint16_t>(qrncrc::Rotr16(c, 11) ^ data[i]);
    return c;
}

uint32_t T_CRC24::Update_CRC24(const unsigned char* data, unsigned long n) const
{
    const T_CRC16x fresh;
    auto c = static_cast<uint16_t>(fresh.Update_CRC16x(data, n));
    c = qrncrc::Rotl16(c, 5);
    const uint8_t b0 = c & 0xFFu;
    c ^= b0;
    c = qrncrc::Rotl16(c, 5);
    const uint8_t b1 = c & 0xFFu;
    c ^= b1;
    c = qrncrc::Rotr16(c, 11);
    const uint8_t b2 = c & 0xFFu;
    return b0 + 256u * b1 + 65536u * b2;
}
