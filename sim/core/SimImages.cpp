#include "SimImages.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "SimInstrument.h"

std::vector<uint8_t> MakeSimImage(std::string_view name, uint8_t dataWidth, bool alternateHeader)
{
    std::vector<uint8_t> image(kSimImageSize);
    const std::array<uint8_t, 5> head = {0xFF, 0x04, 0xE0, 0x61, static_cast<uint8_t>(alternateHeader ? 0xF9 : 0xF3)};
    std::copy(head.begin(), head.end(), image.begin());
    image[5] = 'Q';
    image[6] = 'S';
    image[7] = 'I';
    image[8] = 'M';
    image[9] = dataWidth;
    // FNV-1a of the name seeds a xorshift filler.
    uint64_t x = 1469598103934665603ull;
    for (char c : name)
        x = (x ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    for (size_t i = 10; i < image.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        image[i] = static_cast<uint8_t>(x >> 24);
    }
    return image;
}

uint8_t SimImageDataWidth(std::string_view name)
{
    std::string upper(name);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // clang-format off
    static constexpr std::string_view kByteWide[] = {"EP8", "FLASH8", "FLASHINV", "FL_INV", "BATTIME",
                                                     "28F002", "29F400", "29F080", "EP513", "89C51RX",
                                                     "MCU87C5X", "AT89C10X", "W78C5X", "89C53X", "87C748", "87C749",
                                                     "87LPC762", "W78EXXX", "37LV36", "XC17XX", "XC17SXX", "AVR", "AT90S",
                                                     "PCE16V8", "PCE20V8", "89C51RC", "89C420", "IS89C5X", "P89C5XB",
                                                     "AT89S5X", "MCU8748", "MB90F", "CY7C63"};
    // clang-format on
    for (std::string_view key : kByteWide)
        if (upper.find(key) != std::string::npos)
            return 8;
    return 16;
}
