#include "loader_bench.h"

namespace {

const char kSeq404[] = "1234 5 5 7F FF 16 3 16 5";

TEST(SerialLoaders, TextVariants)
{
    const std::string at90 = std::string(kSeq404) + " 1FF 6 0102030405";
    const LoaderTextCase cases[] = {
        {401, "A0 1234 5 5 7F FF 8 6 10"},
        {402, "A0 A1 1234 5 5 7FF FF 8 10 3 -1"},
        {414, "A0 A1 1234 5 5 7FF FF 8 10 3 -1 20 100 200 5 300 6"},
        // Missing words at the line end scan as empty words: the text is short only
        // once a number is missing.
        {403, "1234 5 5 7FF FF 8 3 1 W1R W2R", false, 0, 3},
        {404, kSeq404},
        {408, kSeq404},
        {407, "1234 5 5 7FF FF 8 20 3 4 F"},
        {411, "1234 5 5 7FF FF 8 20 3 4 F"},
        {410, "1234 5 5 7FF FF 8 3 1 4 80"},
        {406, "1234 5 6.5 5 1FFFF 0 8 40 3 4 1"},
        {405, "1 5 5 4.5 12 5 1FFFF 100 200 40 8 2 12345 -50 7", true},
        {37, "5 5 7FFF 55 8 1 2 3 4 3.5", true},
        {316, at90.c_str()},
    };
    for (const LoaderTextCase& c : cases)
        ExpectTextVariants(c);
}

TEST(SerialLoaders, WriteTimeConversion)
{
    LoaderBench b;
    struct Case {
        const char* time;
        float ms;
    } cases[] = {{"10", 10.0f}, {"-1500", 1.0f}, {"-999", 0.0f}, {"0", 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        ASSERT_EQ(b.Load(401, std::string("A0 1234 5 5 7F FF 8 6 ") + c.time), 1u);
        auto& r = b.Rec<St93_CFG_STRUCT>();
        EXPECT_FLOAT_EQ(r.WriteTime, c.ms);
        EXPECT_EQ(r.WriteTimeIn, 0);
    }
    auto& st = b.Rec<St93_CFG_STRUCT>();
    EXPECT_EQ(st.Ident, 18u);
    EXPECT_EQ(st.SerAddrWord, 0xA0u);
    EXPECT_EQ(st.SerDeviceId, 0x1234u);
    EXPECT_EQ(st.MwCommandBits, 6u);
    EXPECT_EQ(b.ui.BufEnableFlags, 0x7F000000u);
    ASSERT_EQ(b.Load(401, "A0 1234 5 5 7F FF 16 6 10"), 1u);
    EXPECT_EQ(b.ui.BufEnableFlags, 0x6F000000u);

    ASSERT_EQ(b.Load(414, "A0 A1 1234 5 5 7FF FF 8 -2000 3 -1 20 100 200 5 300 6"), 1u);
    auto& c65 = b.Rec<Ser24C65_CFG_STRUCT>();
    EXPECT_EQ(c65.Ident, 42u);
    EXPECT_FLOAT_EQ(c65.WriteTime, 2.0f);
    EXPECT_EQ(c65.I2cOption, -1);
    EXPECT_EQ(c65.ProgramBlock, 0x20u);
    EXPECT_EQ(c65.C65Area0, 0x100u);
    EXPECT_EQ(c65.C65Value0, 5u);
    EXPECT_EQ(c65.C65Area2, 0x300u);
    EXPECT_EQ(c65.C65Value1, 6u);
    EXPECT_EQ(c65.AvailOptions, 0x13u);
    EXPECT_EQ(b.ui.BufEnableFlags, 0x1F000000u);
}

TEST(SerialLoaders, SequenceLinesFlagsByWidth)
{
    LoaderBench b;
    struct Case {
        unsigned short number;
        const char* text;
        bool ok;
        uint32_t flags;
        uint32_t avail;
    } cases[] = {
        {404, "1234 5 5 7F FF 16 3 16 5", true, 0x2F000000, 0x3001},
        {404, "1234 5 5 7F FF 8 3 16 5", true, 0x1F000000, 0x3001},
        {404, "1234 5 5 7F FF 32 3 16 5", false, 0, 0},
        {407, "1234 5 5 7FF FF 8 20 3 4 F", true, 0x1F000000, 0x1001},
        {407, "1234 5 5 7FF FF 24 20 3 4 F", false, 0, 0},
        {410, "1234 5 5 7FF FF 16 3 1 4 128", true, 0x2F000000, 0x3001},
        {410, "1234 5 5 7FF FF 8 3 1 4 100", true, 0x1F000000, 0x1001},
        {410, "1234 5 5 7FF FF 8 3 1 4 0", true, 0x1F000000, 1},
        {403, "1234 5 5 7FF FF 8 3 1 A B", true, 0x5F000000, 1},
        {403, "1234 5 5 7FF FF 16 3 1 A B", true, 0x6F000000, 1},
        {403, "1234 5 5 7FF FF 32 3 1 A B", false, 0, 0},
        {408, "1234 5 5 7F FF 16 3 16 5", true, 0x0F000000, 1},
        {408, "1234 5 5 7F FF 8 3 16 5", true, 0x0F000000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " " + c.text);
        if (!c.ok) {
            ExpectRefusedUntouched(b, c.number, c.text, "width");
            continue;
        }
        ASSERT_EQ(b.Load(c.number, c.text), 1u) << b.loader.GetLastError();
        EXPECT_EQ(b.ui.BufEnableFlags, c.flags);
        EXPECT_EQ(b.Rec<BASE_PARAM_STRUCT>().AvailOptions, c.avail);
    }
    ASSERT_EQ(b.Load(404, "1234 5 5 7F FF 16 3 16 5"), 1u);
    EXPECT_EQ(b.Rec<St93_CFG_STRUCT>().SeqLimit, 15u);
    EXPECT_EQ(b.Rec<St93_CFG_STRUCT>().ProtectRegWord, 5u);
    ASSERT_EQ(b.Load(404, "1234 5 5 7F FF 16 3 0 5"), 1u);
    EXPECT_EQ(b.Rec<St93_CFG_STRUCT>().SeqLimit, 65535u);
    ASSERT_EQ(b.Load(407, "1234 5 5 7FF FF 8 20 3 4 F"), 1u);
    EXPECT_EQ(b.Rec<St93_CFG_STRUCT>().SeqWord, 0x20u);
    EXPECT_EQ(b.Rec<St93_CFG_STRUCT>().SeqLimit, 3u);
    EXPECT_EQ(b.Rec<St93_CFG_STRUCT>().ProtectMask, 0xFu);
}

TEST(SerialLoaders, SequenceTextsAreBounded)
{
    LoaderBench b;
    const std::string seq93(93, 'S');
    const std::string head = "1234 5 5 7FF FF 8 3 1 ";
    ASSERT_EQ(b.Load(403, head + seq93 + " R"), 1u);
    auto& r = b.Rec<St24_25_Seq_CFG_STRUCT>();
    EXPECT_EQ(r.Ident, 20u);
    EXPECT_EQ(std::string(r.SeqText0), seq93);
    EXPECT_STREQ(r.SeqText1, "R");
    EXPECT_EQ(r.SeqText2[0], 0);
    ExpectRefusedUntouched(b, 403, head + std::string(94, 'S') + " R", "94-character sequence");
    // Longer than the scan buffer itself.
    ExpectRefusedUntouched(b, 403, head + "R " + std::string(500, 'S'), "500-character sequence");
    EXPECT_NE(b.loader.GetLastError().find("too long"), std::string::npos) << b.loader.GetLastError();
}

TEST(SerialLoaders, SerialPromAndZeroPower)
{
    LoaderBench b;
    ASSERT_EQ(b.Load(406, "1234 5 6.5 5 1FFFF 0 8 40 3 4 1"), 1u);
    auto& at17 = b.Rec<St24_25_CFG_STRUCT>();
    EXPECT_EQ(at17.Ident, 19u);
    EXPECT_FLOAT_EQ(at17.AccessLevel, 6.5f);
    EXPECT_EQ(at17.SeqLimit, 4u);
    EXPECT_EQ(at17.I2cOption, 1);
    EXPECT_EQ(at17.FamilyFlags, 0x200u);
    EXPECT_EQ(b.ui.BufEnableFlags, 0x10000000u);

    ASSERT_EQ(b.Load(412, "1 5 5 4.5 12 5 1FFFF 100 200 40 8 2 12345 -50 7"), 1u);
    auto& xc = b.Rec<Ser37LVxx_CFG_STRUCT>();
    EXPECT_EQ(xc.Ident, 23u);
    EXPECT_EQ(xc.XcIdMode, 1u);
    EXPECT_FLOAT_EQ(xc.VerifyLevel, 4.5f);
    EXPECT_EQ(xc.XcLimitB, 100u);
    EXPECT_EQ(xc.XcLimitA, 200u);
    EXPECT_EQ(xc.XcBlock, 0x40u);
    EXPECT_EQ(xc.XcDeviceId, 0x12345u);
    EXPECT_EQ(xc.XcPulseTime, 50u);
    EXPECT_EQ(xc.XcCount, 7u);
    EXPECT_EQ(xc.FamilyFlags, 0x200u);

    ASSERT_EQ(b.Load(37, "5 5 7FFF 55 8 1 2 3 4 3.5"), 1u);
    auto& zp = b.Rec<Zeropower_CFG_STRUCT>();
    EXPECT_EQ(zp.Ident, 24u);
    EXPECT_EQ(zp.ZpDataWord, 0x55u);
    EXPECT_EQ(zp.ZpLongA, 1u);
    EXPECT_EQ(zp.ZpWordB, 4u);
    EXPECT_FLOAT_EQ(zp.ZpLevel, 3.5f);
    EXPECT_EQ(b.ui.BufEnableFlags, 0x7F000000u);
}

TEST(SerialLoaders, AttachedItemsOfTheSerialMicrocontrollers)
{
    LoaderBench b;
    const std::string seq = kSeq404;
    ASSERT_EQ(b.Load(316, seq + " 1FF 6 0102030405"), 1u);
    auto& r = b.Rec<St93_CFG_STRUCT>();
    EXPECT_EQ(r.Ident, 18u);
    EXPECT_EQ(r.SeqLimit, 15u);
    EXPECT_EQ(r.ExtraMemWord, 0x1FFu);
    EXPECT_EQ(r.SetupByte, 6u);
    EXPECT_STREQ(r.PinListText, "0102030405");
    EXPECT_EQ(r.AvailOptions, 0xC60u);
    EXPECT_EQ(r.SelectedOptions, 0xC00u);
    EXPECT_EQ(b.ui.BufEnableFlags, 0x13000000u);

    // Attached items that do not convert keep what the sequence load set.
    ASSERT_EQ(b.Load(316, seq + " 1FF x 0102"), 1u);
    EXPECT_EQ(r.AvailOptions, 0x3001u);
    EXPECT_EQ(r.ExtraMemWord, 0u);
    EXPECT_EQ(b.ui.BufEnableFlags, 0x2F000000u);

    // A pin list longer than its field, and texts too short to split.
    ExpectRefusedUntouched(b, 316, seq + " 1FF 6 " + std::string(64, '1'), "64-character pin list");
    ExpectRefusedUntouched(b, 316, "1FF 6 01", "three items only");
    ExpectRefusedUntouched(b, 316, "", "empty text");
    ExpectRefusedUntouched(b, 316, seq + " 1FF 6 " + std::string(300, '1'), "attached part over 255 characters");
}

} // namespace
