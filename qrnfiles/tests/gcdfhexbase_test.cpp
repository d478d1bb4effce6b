// Hex digit conversion and the record line accessors of both hex formats.
#include "gcdfhexintel.h"
#include "gcdfhexmotorola.h"

#include <gtest/gtest.h>

namespace {

TEST(gcDFHexBase, DigitConversion)
{
    gcDFHexIntel f;
    const std::string line = "0aFfG1";
    struct Case {
        int index, offset, byte;
    };
    for (const Case& c : {Case{0, 0, 0x0A}, Case{1, 0, 0xFF}, Case{2, 0, -1}, Case{0, 1, 0xAF}, Case{3, 0, -1},
                          Case{-1, 0, -1}, Case{2, 1, -1}}) {
        EXPECT_EQ(f.getHexByte(&line, c.index, c.offset), c.byte) << c.index << "/" << c.offset;
    }
    EXPECT_EQ(f.getHexByte(nullptr, 0, 0), -1);
    EXPECT_EQ(f.getHexNibble(&line, 0), 0);
    EXPECT_EQ(f.getHexNibble(&line, 1), 0xF);
    EXPECT_EQ(f.getHexNibble(&line, 2), -1);
    EXPECT_EQ(f.getHexNibble(&line, 3), -1);
    EXPECT_EQ(f.getHexWord16(&line, 0, 0), 0x0AFF);
    EXPECT_EQ(f.getHexWord16(&line, 1, 0), -2);
    EXPECT_EQ(f.getHexWord16(&line, 2, 0), -1);
    bool ok = true;
    EXPECT_EQ(f.getHexWord16(&line, 1, ok, 0), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(f.getHexWord16(&line, 0, ok, 0), 0x0AFF);
    EXPECT_TRUE(ok);
    EXPECT_EQ(f.getHexStringFromByte(0x1A5), "A5");
    EXPECT_EQ(f.getHexStringFromWord16(0x12ABC), "2ABC");
    for (char c : std::string("09afAF"))
        EXPECT_TRUE(f.isHexDigit(c));
    for (char c : std::string("gG/: \x80"))
        EXPECT_FALSE(f.isHexDigit(c));
}

TEST(gcDFHexIntel, LineAccessors)
{
    gcDFHexIntel f;
    const std::string good = "03010000010203F6", bad = "03010000010203F7", shortLine = "0301000001";
    bool ok = false;
    EXPECT_EQ(f.getLineNumDataBytes(&good), 3);
    EXPECT_EQ(f.getLineStartAddr(&good, ok), 0x100);
    EXPECT_TRUE(ok);
    EXPECT_EQ(f.getLineDataByte(&good, 2), 3);
    EXPECT_EQ(f.getLineCheckSum(&good), 0xF6);
    EXPECT_EQ(f.calcLineCheckSum(&good), 0xF6);
    EXPECT_NE(f.getLineCheckSum(&bad), f.calcLineCheckSum(&bad));
    EXPECT_EQ(f.getLineCheckSum(&shortLine), -2);
    EXPECT_EQ(f.calcLineCheckSum(&shortLine), -1);
    std::string record = ":00000001FF";
    EXPECT_EQ(f.prepareLine(record), 0);
    EXPECT_EQ(record, "00000001FF");
}

TEST(gcDFHexMotorola, LineAccessors)
{
    gcDFHexMotorola f;
    const std::string s1 = "1060100010203F2", s3 = "30800000100010203F0", s0 = "0060000616263D3";
    bool ok = false;
    EXPECT_EQ(f.getLineRecType(&s1), 1);
    EXPECT_EQ(f.getLineAddressLength(&s1), 2);
    EXPECT_EQ(f.getLineAddressLength(&s3), 4);
    EXPECT_EQ(f.getLineAddressLength(&s0), 0);
    EXPECT_EQ(f.getLineNumDataBytes(&s1), 3);
    EXPECT_EQ(f.getLineStartAddr(&s3, ok), 0x100u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(f.getLineStartAddr(&s0, ok), 0u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(f.getLineDataByte(&s3, 0), 1);
    EXPECT_EQ(f.getLineCheckSum(&s1), 0xF2);
    EXPECT_EQ(f.calcLineCheckSum(&s1), 0xF2);
    EXPECT_EQ(f.calcLineCheckSum(&s3), 0xF0);
    EXPECT_EQ(f.handleS0Tag(&s0), "abc");
    EXPECT_EQ(f.handleS0Tag(nullptr), "");
    const std::string cut = "006000061";
    EXPECT_EQ(f.handleS0Tag(&cut), std::string("a\xFF\xFF", 3));
    struct Case {
        uint64_t address;
        int type;
    };
    for (const Case& c : {Case{0xFFFE, 1}, Case{0xFFFF, 2}, Case{0xFFFFFE, 2}, Case{0xFFFFFF, 3}, Case{0xFFFFFFFE, 3},
                          Case{0xFFFFFFFF, -1}})
        EXPECT_EQ(f.getPreferredTypeFromAddress(c.address), c.type) << std::hex << c.address;
    EXPECT_EQ(f.getMaxAddressFromType(2), 0xFFFFFFu);
    EXPECT_EQ(f.getMaxAddressFromType(0), 0u);
    EXPECT_EQ(f.getAddressStringFromAddr(0x1234), "");
}

} // namespace
