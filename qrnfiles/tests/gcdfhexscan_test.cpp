// The sixteen-at-a-time scans and decoder against the plain character tables.

#include "gcdfhexscan.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <random>
#include <string>

namespace {

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

template <class Pred>
size_t plainRun(const std::string& s, Pred keep)
{
    size_t i = 0;
    while (i < s.size() && keep(s[i]))
        ++i;
    return i;
}

// Every byte value at every place of a 40-character run, inside and after the sixteen-character blocks.
TEST(HexScan, RunsEndWhereThePlainScanEndsForEveryByteAndPlace)
{
    for (int value = 0; value < 256; ++value) {
        for (size_t at = 0; at < 40; ++at) {
            std::string hex(40, 'a');
            for (size_t i = 0; i < hex.size(); ++i)
                hex[i] = "0123456789abcdefABCDEF"[i % 22];
            hex[at] = static_cast<char>(value);
            EXPECT_EQ(hexscan::hexRunLength(hex.data(), hex.size(), isHex), plainRun(hex, isHex))
                << "value " << value << " at " << at;
            std::string word(40, 'x');
            word[at] = static_cast<char>(value);
            EXPECT_EQ(hexscan::wordLength(word.data(), word.size(), isBlank),
                      plainRun(word, [](char c) { return !isBlank(c); }))
                << "value " << value << " at " << at;
        }
    }
}

TEST(HexScan, DecodesSixteenDigitsAsTheTableDoes)
{
    std::mt19937 rng(7);
    const char digits[] = "0123456789abcdefABCDEF";
    for (int round = 0; round < 2000; ++round) {
        char text[16];
        for (char& c : text)
            c = digits[rng() % 22];
        uint8_t out[8];
        hexscan::decode16(text, out);
        for (int i = 0; i < 8; ++i) {
            const int expected = std::stoi(std::string(text + 2 * i, 2), nullptr, 16);
            ASSERT_EQ(out[i], expected) << std::string(text, 16) << " byte " << i;
        }
    }
}

// Every byte value at every place of the sixteen, next to random neighbours.
TEST(HexScan, EncodesAndSumsSixteenBytesAsThePlainLoopDoes)
{
    std::mt19937 rng(11);
    for (int value = 0; value < 256; ++value) {
        for (int at = 0; at < 16; ++at) {
            char in[16];
            for (char& c : in)
                c = static_cast<char>(rng());
            in[at] = static_cast<char>(value);
            char out[32];
            hexscan::encode16(in, out);
            std::string expected;
            unsigned sum = 0;
            for (char c : in) {
                char pair[3];
                std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
                expected += pair;
                sum += static_cast<unsigned char>(c);
            }
            ASSERT_EQ(std::string(out, 32), expected) << "value " << value << " at " << at;
            ASSERT_EQ(hexscan::byteSum16(in), sum) << "value " << value << " at " << at;
        }
    }
}

} // namespace
