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
    std::ifstream in(dir + kHdwCrcFileName);
    if (!in)
        return std::nullopt;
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
