#include "HdwFileData.h"

#include <fstream>
#include <sstream>

uint16_t HdwCrc(std::span<const uint8_t> bytes)
{
    uint16_t crc = 0xFFFF;
    for (uint8_t b : bytes)
        crc = HdwCrcUpdate(crc, b);
    return crc;
}

uint16_t DoHdwCrc(std::FILE* f)
{
    uint16_t crc = 0xFFFF;
    if (!f)
        return crc;
    std::rewind(f);
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f))
        crc = HdwCrcUpdate(crc, static_cast<uint8_t>(c));
    std::rewind(f);
    return crc;
}

std::optional<uint16_t> ReadExpectedHdwCrc(const std::string& dir, std::string_view name)
{
    std::ifstream in(dir + kHdwCrcFileName, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return FindExpectedHdwCrc(text.str(), name);
}

std::optional<uint16_t> FindExpectedHdwCrc(std::string_view text, std::string_view name)
{
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string file, hex, extra;
        if (!(fields >> file >> hex) || (fields >> extra) || file != name)
            continue;
        if (hex.size() != 4 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return std::nullopt;
        return static_cast<uint16_t>(std::stoul(hex, nullptr, 16));
    }
    return std::nullopt;
}

int CheckHdwImage(std::span<const uint8_t> image)
{
    if (image.size() != static_cast<size_t>(kHdwImageSize))
        return 2004;
    if (image[0] != 0xFF)
        return 2005;
    uint32_t header = 0;
    for (int i = 1; i <= 4; ++i)
        for (int bit = 0; bit < 8; ++bit)
            header = (header << 1) | ((image[i] >> bit) & 1u);
    return header == 0x200786CF || header == 0x2007869F ? 0 : 2005;
}
