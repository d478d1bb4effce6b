// The FPGA image table (hardware-file id -> image file per programmer generation), the image
// checksum (CRC-16, polynomial 0x1021) and the checksum file kept beside the images.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct HDW_FILE_DATA {
    uint16_t Crc3;
    const char* Name3;
    uint16_t Crc4;
    const char* Name4;
};

inline constexpr int kHdwFileCount = 159;
inline constexpr int kHdwImageSize = 3854;
// Marks a generation without an image for an id (as does an empty name).
inline constexpr std::string_view kNoHdwFile = "--------.---";
// The checksum file in the hardware-file directory: one "NAME HHHH" line per image.
inline constexpr const char* kHdwCrcFileName = "hdwfiles.crc";

// 159 records, ids 0-158, then an end record of zeros.
extern const HDW_FILE_DATA hdwFileData[kHdwFileCount + 1];

constexpr std::array<uint16_t, 256> MakeCrcXorTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = i << 8;
        for (int b = 0; b < 8; ++b)
            r = (r & 0x8000) ? ((r << 1) ^ 0x1021) : (r << 1);
        table[i] = static_cast<uint16_t>(r);
    }
    return table;
}
inline constexpr std::array<uint16_t, 256> crcxortable = MakeCrcXorTable();

// The image checksum: starts at 0xFFFF, then per byte b: i = crc >> 8,
// crc = ((crc << 8) | b) & 0xFFFF, crc ^= crcxortable[i].
constexpr uint16_t HdwCrcUpdate(uint16_t crc, uint8_t b)
{
    const unsigned i = crc >> 8;
    return static_cast<uint16_t>((((crc << 8) | b) & 0xFFFF) ^ crcxortable[i]);
}
uint16_t HdwCrc(std::span<const uint8_t> bytes);

// The checksum of an open file from its start; the file is left at its start.
uint16_t DoHdwCrc(std::FILE* f);

// The expected checksum of an image file from the checksum file in dir (dir ends with "/").
std::optional<uint16_t> ReadExpectedHdwCrc(const std::string& dir, std::string_view name);
// The same from the text of a checksum file: lines "NAME HHHH", "#" comments; the first line
// naming the file decides, and a malformed checksum there gives none.
std::optional<uint16_t> FindExpectedHdwCrc(std::string_view text, std::string_view name);

// Checks an image's size, first byte and header word: 0 when good, else 2004 (size) or 2005.
int CheckHdwImage(std::span<const uint8_t> image);
