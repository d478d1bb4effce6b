// Every microcontroller and universal loader over one table: a good text
// loads and stamps its record; a short text, an extra item or a malformed
// number fails and leaves record and ui as they were.
#include <gtest/gtest.h>

#include "McuLoadFixture.h"

namespace {

struct LoaderCase {
    unsigned short number;
    const char* text;
    uint32_t ident;
    uint16_t size;
    uint32_t bufEnableFlags;
    int badWord = -1;  // word replaced by a malformed number; -1 the last
    int shortDrop = 1; // words dropped for the short text
};

// Heads shared by several texts.
#define KIND4 "0 20 40 31 "
#define KIND3 "3 0 20 40 31 20D3 0 5 12 5 12 5 12 5 12 5 12 5 12 5 "
#define FRAMEWORK_HEAD "103 2.5 5 0 1 2 3 5 12 5 "

const LoaderCase kCases[] = {
    // 8051 on direct pins and pin lists
    {301, "1 8751 5 5 12.75 5 5 -100 25 FFF FF 8 10230 \n", 17, 112, 0x1F000000},
    {302, "1 8751 5 5 12.75 5 5 1 25 FFF FF 8 0 \n", 17, 112, 0x1F000000},
    {303, "0 1E11 5 12 5 2 1 3FF FF \n", 17, 112, 0x1F000000},
    {304, "0 DA30 5 5 12.75 5 5 1 25 0 1FFF FF 8 30 \n", 17, 112, 0x1F000000},
    {312, "1 8751 5 5 12.75 5 5 1 25 FFF FF 8 0 \n", 17, 112, 0x1F000000},
    {320, "0 20 40 31 15A0 5 5 12 5 5 5 5 FFFF FF 8 0 \n", 12, 212, 0x13000000},
    {321, "0 0 5 5 12.75 5 5 1 25 3 1FFF FF 8 10000 \n", 17, 112, 0x1F000000},
    {327, "0 20 40 31 15A1 5 12 5 12 5 12 5 12 5 12 5 12 5 FFFF FF 8 1 2 3 4 \n", 15, 284, 0x1F000000},
    {334, KIND4 "5 12 5 7FF 7FF FF 8 \n", 30, 204, 0x13000000},
    {355, "0 1E52 5 5 12 5 5 5 5 1 7FFF FF 8 10000 \n", 17, 112, 0x1F000000},
    // extended 8051 branch
    {347, KIND4 "5 12 5 DA1 1 FF 8 0 FFFF 0 FFF 0 \n", 33, 2812, 0x14000000},
    {350, KIND4 "5 12 5 58D7FC 0 7FFF 0 FF 8 \n", 34, 2804, 0x1F000000},
    {351, KIND4 "5 12 5.5 4.5 6 5 1 1E87 1 2 FFFF FF 8 \n", 35, 2800, 0x1F000000},
    {357, KIND4 "5 12 5.5 4.5 5 2 E051 1 2 3FF FF 8 \n", 28, 2676, 0x1F000000},
    {360, KIND4 "1 5 5 12.5 5 FFF FF 8 \n", 37, 2796, 0x1F000000},
    {364, KIND4 "5 12 5.5 4.5 6 5 3 DA3 1 2 FFFF FF 8 \n", 35, 2800, 0x1F000000},
    {367, KIND4 "5 12 5.5 4.5 6 5 4 DA4 1 2 FFFF FF 8 \n", 35, 2800, 0x1F000000},
    {368, KIND4 "5 12 5.5 4.5 6 5 5 D54 1 2 3FFF FF 8 \n", 35, 2800, 0x1F000000},
    {369, KIND4 "5 12 5.5 4.5 6 5 5 D51 1 2 FFF FF 8 \n", 35, 2800, 0x1F000000},
    {383, KIND4 "5 12 5.5 4.5 6 5 3 DA3 1 2 FFFF FF 8 \n", 35, 2800, 0x1F000000},
    {600, KIND4 "5 3.3 3.3 12 5 1 2 80000 FFFFF FFFF 16 \n", 37, 2796, 0x24000000},
    {40002, "2.5 5 0 20 40 31 1 5 5 12.5 5 FFF FF 8 \n", 29, 2844, 0x1F000000},
    {40003, "1 2.5 5 0 1 2 3 8751 5 12.75 5 FFF FF 8 \n", 29, 2844, 0x1F000000},
    {40017, "1 2.5 5 0 70000 3 4 8748 5 21 12 5 3FF FF 8 \n", 29, 2844, 0x1F000000},
    {40040, "1 2.5 5 0 70000 2 3 8951 5 12 5 FFFF FF 8 \n", 29, 2844, 0x1F000000},
    {40068, "2.5 5 0 20 40 31 1 5 5 12.5 5 FFF FF 8 \n", 29, 2844, 0x1F000000},
    // ST62
    {336, "1 2.5 5 0 1 2 3 5 13 5 FF 0 7FF 3F 8 13 1 2 3 4 \n", 32, 2984, 0x14000000},
    {344, KIND4 "5 12 5 1 FF 7FFF 0 8 0 \n", 31, 2940, 0x1F000000},
    {40005, "1 2.5 5 0 1 2 3 5 13 5 FF 0 FFF 0 8 41 1 2 3 4 \n", 32, 2984, 0x14000000},
    // microcontroller framework
    {373, FRAMEWORK_HEAD "63000 0 1FFF 100 FF 8 \n", 40, 280, 0x1B000000},
    {381, FRAMEWORK_HEAD "58D7FC 0 7FFF 7FF 0 0 FFFF 0 100 FF 8 -5 \n", 38, 332, 0x1B000000},
    {40020, FRAMEWORK_HEAD "5857BB 0 7FFF 100 FF 8 \n", 39, 288, 0x1B000000},
    {40026, FRAMEWORK_HEAD "15CC12 7FFF -1 0 0 FF 8 \n", 11, 392, 0x1F000000},
    {40058, FRAMEWORK_HEAD "1E5106 0 FFF 100 FF 8 \n", 39, 288, 0x1B000000},
    // Fujitsu
    {40022, FRAMEWORK_HEAD "90F598 0 7FFFF 100 FF 8 \n", 41, 5620, 0x1B000000},
    {40034, FRAMEWORK_HEAD "91F361 80001 FFFFF 100 FFFF 16 \n", 41, 5620, 0x20000000},
    // universal algorithms with their tables
    // The dropped tail word may be empty, so the short text lacks the width too.
    {6661, KIND3 "3FFFF FF 8 x \n", 26, 1660, 0x7F000000, 20, 2},
    {40001, "1 2.5 5 0 1 2 3 c2c4 0 5 12 5 FFFFF FF 8 \n", 36, 1704, 0x7F000000},
    {40502, "1 2.5 5 0 1 2 3 c2c4 0 5 12 5 FFFFF FF 8 \n", 47, 1704, 0x7F000000},
};

class McuLoaderTable : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(McuLoaderTable, GoodTextLoadsAndStamps)
{
    const LoaderCase& c = GetParam();
    LoadedDevice d;
    ASSERT_EQ(d.Load(c.number, c.text), 1u) << d.loader.GetLastError();
    EXPECT_EQ(d.Rec<BASE_PARAM_STRUCT>().Ident, c.ident);
    EXPECT_EQ(d.Rec<BASE_PARAM_STRUCT>().Size, c.size);
    EXPECT_EQ(d.ui.BufEnableFlags, c.bufEnableFlags);
    EXPECT_EQ(d.loader.GetLastError(), "");
}

// The text with one change: fewer items, one more item, or a bad number.
std::vector<std::string> BrokenTexts(const LoaderCase& c)
{
    std::vector<std::string> words = Words(c.text);
    std::vector<std::string> shorter(words.begin(), words.end() - c.shortDrop);
    std::vector<std::string> longer = words;
    longer.push_back("7");
    std::vector<std::string> malformed = words;
    malformed[c.badWord < 0 ? words.size() - 1 : static_cast<std::size_t>(c.badWord)] = "1.2.3";
    return {Join(shorter), Join(longer), Join(malformed)};
}

TEST_P(McuLoaderTable, BrokenTextFailsAndLeavesRecordsAlone)
{
    const LoaderCase& c = GetParam();
    for (const std::string& text : BrokenTexts(c)) {
        LoadedDevice d;
        d.Scribble();
        const std::vector<unsigned char> before = d.buffer;
        const TAG_UI_ALGODATA_QRN3 uiBefore = d.ui;
        EXPECT_EQ(d.Load(c.number, text), 0u) << text;
        EXPECT_EQ(d.buffer, before) << text;
        EXPECT_EQ(std::memcmp(&d.ui, &uiBefore, sizeof uiBefore), 0) << text;
        EXPECT_NE(d.loader.GetLastError(), "") << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Loaders, McuLoaderTable, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return "Algo" + std::to_string(p.param.number); });

} // namespace
