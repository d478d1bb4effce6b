#include "gcdefrecords.h"
#include "gcdeviceqrnxitem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A complete line: keyword, entry 7, packages 0,1, second number 0, second ids 5,
// algo data 1 and 2, generation 3, algorithm 17, end mode 0, 1F, 0, device words 8 and FF, 0, A.
const std::string fullLine = "QRN3DEF: 7 0,1 0 5 1 2 3 17 0 1F 0 8 FF 0 A : VPP=12.5, PULSE=100";

TEST(DefLine, ParsesEveryFieldInOrder)
{
    gcDefDeviceInfo d;
    gcDeviceQRNXItem item;
    ASSERT_TRUE(d.getQrnXLineInformation(fullLine, &item));
    EXPECT_EQ(item.generation, 1);
    EXPECT_EQ(item.entryNumber, 7);
    EXPECT_EQ(item.packageIds, (std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(item.secondNumber, 0);
    EXPECT_EQ(item.secondIds, (std::vector<uint16_t>{5}));
    EXPECT_EQ(item.algoData1, 1);
    EXPECT_EQ(item.algoData2, 2);
    EXPECT_EQ(item.programmerGeneration, 3);
    EXPECT_EQ(item.algoNumber, 17);
    EXPECT_EQ(item.bufferEndMode, 0);
    EXPECT_EQ(item.value11, 0x1f);
    EXPECT_EQ(item.value12, 0);
    EXPECT_EQ(item.deviceWord1, 8);
    EXPECT_EQ(item.deviceWord2, 0xff);
    EXPECT_EQ(item.value15, 0);
    EXPECT_EQ(item.value16, 0xa);
    EXPECT_TRUE(item.valid());
    EXPECT_EQ(item.getQRNXDefLine(), "") << "the parser leaves the line text alone";
}

TEST(DefLine, CommaListsAndLowSixteenBits)
{
    gcDefDeviceInfo d;
    gcDeviceQRNXItem item;
    ASSERT_TRUE(d.getQrnXLineInformation("QRN4DEF: 1 65537 ,2, 3 4 9 , 10 6 5 200 1 0 0 0 70000 0x10 0 0 :", &item));
    EXPECT_EQ(item.generation, 2);
    EXPECT_EQ(item.packageIds, (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_EQ(item.secondNumber, 4);
    EXPECT_EQ(item.secondIds, (std::vector<uint16_t>{9, 10}));
    EXPECT_EQ(item.algoData1, 6);
    EXPECT_EQ(item.programmerGeneration, 200);
    EXPECT_EQ(item.deviceWord1, 70000) << "kept whole; readers take the low 16 bits";
    EXPECT_EQ(item.deviceWord2, 0x10);
}

TEST(DefLine, IncompleteOrMalformedLinesFail)
{
    // clang-format off
    const char *bad[] = {
        "",
        "QRN3DEF:",
        "QRN3DEF: 7",
        "QRN3DEF: 7 0",
        "QRN3DEF: 7 0 0 5 1 2 3 17 0 1F 0 8 FF 0 A",     // no ":" word after the numbers
        "QRN3DEF: 7 0 0 5 1 2 3 17 0 XX 0 8 FF 0 A : a", // value 11 not hexadecimal
        "QRN3DEF: 7 0 0 5 1 2 3 17 0 1F 0 8 GG 0 A : a", // device word 2 not hexadecimal
        "QRN3DEF: 7 0 0 5 1 2 3 17 0 1F 0 8 FF 0 Z : a", // value 16 not hexadecimal
    };
    // clang-format on
    gcDefDeviceInfo d;
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        gcDeviceQRNXItem item;
        EXPECT_FALSE(d.getQrnXLineInformation(line, &item));
    }
    EXPECT_FALSE(d.getQrnXLineInformation(fullLine, nullptr));
}

TEST(DefLine, GenerationFromAnyMentionLastWins)
{
    struct Case {
        const char* keyword;
        const char* arguments;
        int generation;
    };
    // clang-format off
    const Case cases[] = {
        {"QRN3DEF:", "x", 1},
        {"QRN4DEF:", "x", 2},
        {"QRN3DEF:", "see qrn4def", 2},
        {"QRN4DEF:", "Qrn5Def", 3},
        {"QRNXDEF:", "x", 0},
    };
    // clang-format on
    gcDefDeviceInfo d;
    for (const Case& c : cases) {
        gcDeviceQRNXItem item;
        std::string line = std::string(c.keyword) + " 7 0 0 5 1 2 3 17 0 1F 0 8 FF 0 A : " + c.arguments;
        SCOPED_TRACE(line);
        ASSERT_TRUE(d.getQrnXLineInformation(line, &item));
        EXPECT_EQ(item.generation, c.generation);
    }
}

TEST(DefLine, ArgumentText)
{
    struct Case {
        const char* line;
        const char* arguments; // null: none
    };
    const Case cases[] = {
        {"QRN3DEF: 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 : VPP=12, X", " VPP=12, X \n"},
        {"QRN3DEF: 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 :", " \n"},
        {"QRN3DEF: a:b:c", "b:c \n"},
        {"QRN3DEF: 1 0", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        gcDeviceQRNXItem item;
        item.defLine = c.line;
        std::unique_ptr<char[]> text(item.getQRNXArguments());
        if (!c.arguments) {
            EXPECT_EQ(text, nullptr);
            continue;
        }
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text.get(), c.arguments);
    }
}

TEST(DefLine, HasPackageComparesSixteenBitIds)
{
    gcDeviceQRNXItem item;
    item.packageIds = {1, 3, 0xffff};
    EXPECT_TRUE(item.hasPackage(3));
    EXPECT_FALSE(item.hasPackage(2));
    EXPECT_TRUE(item.hasPackage(0xffff));
    EXPECT_FALSE(item.hasPackage(-1));
    EXPECT_FALSE(item.hasPackage(0x10003));
    item.clear();
    EXPECT_FALSE(item.hasPackage(3));
    EXPECT_FALSE(item.valid());
}

class DeviceLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        device.addDefLine("QRN3DEF: 1 0,1 0 0 0 0 0 5 0 0 0 0 0 0 0 : first");
        device.addDefLine("QRN3DEF: 2 1,2 0 0 0 0 0 6 0 ZZ 0 0 0 0 0 : broken");
        device.addDefLine("QRN3DEF: 3 2 0 0 0 0 0 7 0 0 0 0 0 0 0 : second");
        device.addDefLine("QRN4DEF: 4 2 0 0 0 0 4 8 0 0 0 0 0 0 0 : q4");
    }
    gcDefDeviceInfo device;
};

TEST_F(DeviceLines, ChoosesFirstParsingLineForKeywordAndPackage)
{
    struct Case {
        const char* keyword;
        int package;
        bool found;
        int algoNumber;
        const char* trace;
    };
    // clang-format off
    const Case cases[] = {
        {"QRN3DEF", 1, true, 5, "W\xc3\xa4hle Def-Line 0f\xc3\xbcr Package-ID 1.\n"},
        {"qrn3def", 2, true, 7, "W\xc3\xa4hle Def-Line 2f\xc3\xbcr Package-ID 2.\n"},  // line 1 lists 2 but does not parse
        {"QRN4DEF", 2, true, 8, "W\xc3\xa4hle Def-Line 3f\xc3\xbcr Package-ID 2.\n"},
        {"", 9, true, 5, ""},
        {"QRN4DEF", 0, false, 0, ""},
        {"QRN3DEF", -1, false, 0, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keyword) + " " + std::to_string(c.package));
        gcDeviceQRNXItem item;
        item.algoNumber = 99;
        ::testing::internal::CaptureStdout();
        bool found = device.applyDeviceInformation(c.keyword, c.package, &item);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.trace);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(item.algoNumber, c.algoNumber) << "cleared when nothing is chosen";
        if (found)
            EXPECT_EQ(item.getQRNXDefLine(),
                      device.getDefLines()[0] == item.defLine ? device.getDefLines()[0] : item.defLine);
        else
            EXPECT_EQ(item.getQRNXDefLine(), "");
    }
    EXPECT_FALSE(device.applyDeviceInformation("", 0, nullptr));
}

TEST_F(DeviceLines, ChosenItemCarriesItsLine)
{
    gcDeviceQRNXItem item;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(device.applyDeviceInformation("QRN4DEF", 2, &item));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(item.getQRNXDefLine(), device.getDefLines()[3]);
    std::unique_ptr<char[]> args(item.getQRNXArguments());
    EXPECT_STREQ(args.get(), " q4 \n");
}

TEST_F(DeviceLines, CountsParsingLinesPerGeneration)
{
    EXPECT_EQ(device.getNumDefLines(1), 2u);
    EXPECT_EQ(device.getNumDefLines(2), 1u);
    EXPECT_EQ(device.getNumDefLines(3), 0u);
}

TEST_F(DeviceLines, PackageIdsInFirstAppearanceOrder)
{
    EXPECT_EQ(device.getHousingIdList(), (std::vector<int>{0, 1, 2}));
    gcDefDeviceInfo other;
    other.addDefLine("QRN3DEF: 1");
    other.addDefLine("QRN3DEF: 1 4 , 3,4,");
    other.addDefLine("QRN3DEF: 1 0,1 : x");
    other.addDefLine("QRN3DEF: 1 1,2 : x");
    EXPECT_EQ(other.getHousingIdList(), (std::vector<int>{4, 3, 0, 1, 2}));
}

} // namespace
