// Checksums of the programmer EEPROM records (TCrc32) and of the
// serial-kernel protocols used by the Q4 algorithms (T_CRC16, T_CRC16x, T_CRC24).
#pragma once

#include <array>
#include <cstdint>

namespace qrncrc {

// 256-entry table of a CRC polynomial taken most significant bit first.
constexpr std::array<uint32_t, 256> MakeMsbFirstTable32(uint32_t poly)
{
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 24;
        for (int b = 0; b < 8; ++b)
            r = (r & 0x80000000u) ? (r << 1) ^ poly : (r << 1);
        t[i] = r;
    }
    return t;
}

// 256-entry table of a reflected 16-bit CRC polynomial (least significant bit first).
constexpr std::array<uint16_t, 256> MakeReflectedTable16(uint16_t poly)
{
    std::array<uint16_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i;
        for (int b = 0; b < 8; ++b)
            r = (r & 1u) ? (r >> 1) ^ poly : (r >> 1);
        t[i] = static_cast<uint16_t>(r);
    }
    return t;
}

inline constexpr std::array<uint32_t, 256> kCrc32Table = MakeMsbFirstTable32(0x04C11DB7u);
inline constexpr std::array<uint16_t, 256> kCrc16ArcTable = MakeReflectedTable16(0xA001u);

constexpr uint16_t Rotr16(uint16_t v, unsigned n)
{
    n &= 15u;
    return static_cast<uint16_t>((v >> n) | (v << ((16u - n) & 15u)));
}
constexpr uint16_t Rotl16(uint16_t v, unsigned n) { return Rotr16(v, 16u - (n & 15u)); }

} // namespace qrncrc

// CRC-32 over the record bytes: polynomial 0x04C11DB7 MSB first, register
// preset 0xFFFFFFFF, byte shifted in at the bottom, no final XOR.
class TCrc32 {
public:
    TCrc32() { ResetCrc32(); }
    virtual ~TCrc32() = default;

    void ResetCrc32() { m_crc = 0xFFFFFFFFu; }
    uint32_t DoStreamCrc32(unsigned char b)
    {
        const uint32_t t = m_crc >> 24;
        m_crc = ((m_crc << 8) | b) ^ qrncrc::kCrc32Table[t];
        return m_crc;
    }
    uint32_t DoCrc32(const void* data, unsigned long n);
    // Seals a record of n bytes: its last four bytes get the CRC, MSB first.
    uint32_t AddCrc2Struct(void* record, unsigned long n);

protected:
    uint32_t m_crc = 0xFFFFFFFFu;
};

// CRC-16/ARC, continued from the register over each call.
class T_CRC16 {
public:
    void ResetCrc() { m_reg = 0; }
    uint32_t Update_CRC16(const unsigned char* data, unsigned long n);

private:
    uint32_t m_reg = 0;
};

// Rotate-and-XOR 16-bit checksum; each call starts again from the register.
class T_CRC16x {
public:
    void ResetCrc() { m_reg = 0; }
    uint32_t Update_CRC16x(const unsigned char* data, unsigned long n) const;

private:
    uint16_t m_reg = 0;
};

// 24-bit checksum derived from T_CRC16x.
class T_CRC24 {
public:
    void ResetCrc() { m_value = 0; }
    uint32_t Update_CRC24(const unsigned char* data, unsigned long n) const;

private:
    uint32_t m_value = 0;
};
