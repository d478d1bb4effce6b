#include "Z8PinText.h"

#include <cstring>

namespace q4 {

namespace {

constexpr std::size_t kTextChars = 32;
constexpr int kMaxPins = 5;
constexpr unsigned kLastSocketPin = 40;

} // namespace

std::optional<uint32_t> PinWordOfText(const char* text)
{
    const std::size_t n = strnlen(text, kTextChars);
    for (std::size_t i = 0; i < n; ++i)
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    uint32_t word = 0;
    int pins = 0;
    // Pairs from the end; an odd leading digit is a number of its own.
    for (std::size_t end = n; end > 0; end = end >= 2 ? end - 2 : 0) {
        const unsigned tens = end >= 2 ? static_cast<unsigned>(text[end - 2] - '0') : 0;
        const unsigned pin = tens * 10 + static_cast<unsigned>(text[end - 1] - '0');
        if (pin == 0)
            continue;
        // A pin above the socket's would spill into the next field of the word.
        if (pin > kLastSocketPin || pins == kMaxPins)
            return std::nullopt;
        word |= pin << (6 * pins);
        ++pins;
    }
    return word;
}

bool SetPinWordsOfTexts(HDW_CFG_STRUCT& block)
{
    const auto gnd = PinWordOfText(block.GndPins);
    const auto vcc = PinWordOfText(block.VccPins);
    const auto vpp = PinWordOfText(block.VppPins);
    if (!gnd || !vcc || !vpp)
        return false;
    block.PinsGnd = *gnd;
    block.PinsVcc = *vcc;
    block.PinsVpp = *vpp;
    return true;
}

} // namespace q4
