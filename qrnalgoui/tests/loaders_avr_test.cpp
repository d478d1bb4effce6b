#include "loader_bench.h"

namespace {

std::string Head(const char* code) { return std::string("0 1020 4020 0120 ") + code + " 5 5 12 5 5 5 "; }

std::string Avr(const char* code, const char* eeprom)
{
    return std::string("3 5.5 3.3 0 1 2 3 5 12 5 ") + code + " 1FFF 40 " + eeprom + " 4 64 FF 8 10";
}

TEST(AvrLoaders, TextVariants)
{
    const std::string t317 = Head("1E9001") + "20 3FF FF 8 3F";
    const std::string t354 = Head("1E9402") + "20 3FFF FF 8 0 80";
    const std::string t335 = Head("1E5106") + "20 FFF FF 8 7F -5";
    const std::string avr = Avr("1E9306", "1FF");
    // clang-format off
    const LoaderTextCase cases[] = {
        {317, t317.c_str()}, {328, t317.c_str()}, {331, t317.c_str()}, {349, t317.c_str()},
        {354, t354.c_str()}, {335, t335.c_str()}, {40050, avr.c_str()}, {40055, avr.c_str()},
    };
    // clang-format on
    for (const LoaderTextCase& c : cases)
        ExpectTextVariants(c);
}

TEST(AvrLoaders, PinListLineOptionsByDeviceCode)
{
    LoaderBench b;
    struct Case {
        unsigned short number;
        const char* code;
        const char* eeprom;
        uint32_t offered;
        uint32_t defaults;
        // clang-format off
    } cases[] = {
        {317, "1E9001", "3F", 0x140F, 0x1003},
        {317, "101E9001", "3F", 0x140F, 0x1403},
        {317, "1E9303", "3F", 0x180F, 0x1003},
        {317, "1E9999", "3F", 0xF, 3},
        {328, "1E9999", "0", 0x1700F, 0x1003},
        {354, "1E9402", "0", 0x82173CF, 0x1003},
        {354, "1E9999", "0", 0xF, 3},
        {331, "1E9006", "0", 0x801F00D, 0x3001},
        {331, "1E9003", "3F", 0x801880F, 3},
        {331, "1E9102", "0", 0x180D, 0x1801},
        {349, "1E9701", "0", 0x1C000D, 1},
        {353, "1E9402", "1FF", 0x82163CF, 3},
        {335, "1E5106", "0", 0x1D, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " " + c.code);
        const std::string sixth = c.number == 354 ? " 80" : c.number == 335 ? " -5" : "";
        ASSERT_EQ(b.Load(c.number, Head(c.code) + "20 3FFF FF 8 " + c.eeprom + sixth), 1u) << b.loader.GetLastError();
        auto& r = b.Rec<AVR_CFG_STRUCT>();
        EXPECT_EQ(r.Ident, 10u);
        EXPECT_EQ(r.Size, 416u);
        EXPECT_EQ(r.AvrOffered, c.offered);
        EXPECT_EQ(r.AvrDefaults, c.defaults);
        EXPECT_EQ(r.AvrSelected, c.defaults);
        EXPECT_EQ(r.PowerOnTime, 20000u);
        EXPECT_EQ(r.AdapterSelect, 0u);
        EXPECT_EQ(r.AvrVariant, 0u);
        EXPECT_EQ(b.ui.BufEnableFlags, 0x13000000u);
    }
    ASSERT_EQ(b.Load(331, Head("1E9006") + "20 3FF FF 8 0"), 1u);
    auto& r = b.Rec<AVR_CFG_STRUCT>();
    EXPECT_EQ(r.FuseField0, 0u);
    EXPECT_EQ(r.FuseField1, 2u);
    EXPECT_EQ(r.FuseField2, 0u);
    ASSERT_EQ(b.Load(331, Head("1E9005") + "20 3FF FF 8 0"), 1u);
    EXPECT_EQ(r.FuseField0, 2u);
    EXPECT_EQ(r.FuseField2, 2u);
    ASSERT_EQ(b.Load(354, Head("1E9402") + "20 3FFF FF 8 0 128"), 1u);
    EXPECT_EQ(r.FlashPageSize, 128u);
    EXPECT_EQ(r.FuseField3, 3u);
    EXPECT_EQ(r.FuseField4, 2u);
    ASSERT_EQ(b.Load(335, Head("1E5106") + "-7 FFF FF 8 0 -5"), 1u);
    EXPECT_EQ(r.ClockTime, -5);
    EXPECT_EQ(r.PowerOnTime, 7u);
    EXPECT_STREQ(r.GndPins, "1020");
}

TEST(AvrLoaders, AdapterLineRangesAndDeviceRows)
{
    LoaderBench b;
    ASSERT_EQ(b.Load(40050, Avr("1E9306", "1FF")), 1u);
    auto& r = b.Rec<AVR_CFG_STRUCT>();
    EXPECT_EQ(r.Ident, 10u);
    EXPECT_EQ(r.LastAddr, 0x21FFu);
    EXPECT_EQ(r.AvrOffered, 0x1C3F73CFu);
    EXPECT_EQ(r.AvrDefaults, 0x41003u);
    EXPECT_EQ(r.AvrSelected, 0x41003u);
    EXPECT_EQ(r.AvrVariant, 2u);
    EXPECT_EQ(r.AdapterSelect, 3u);
    EXPECT_FLOAT_EQ(r.Hdw.Vcomp, 5.5f);
    EXPECT_FLOAT_EQ(r.Hdw.Vls, 3.3f);
    EXPECT_EQ(r.Hdw.PinsVcc, 1u);
    EXPECT_EQ(r.Hdw.PinsGnd, 3u);
    EXPECT_EQ(r.PowerOnTime, 0x64u); // stored unchanged
    EXPECT_EQ(r.FlashPageSize, 40u);
    EXPECT_EQ(r.ClockTime, 10);
    EXPECT_EQ(r.FuseField0, 1u);
    EXPECT_EQ(r.FuseField1, 4u);
    EXPECT_EQ(r.FuseField4, 2u);
    EXPECT_EQ(r.GndPins[0], 0);
    EXPECT_EQ(b.ui.BufEnableFlags, 0x13000000u);

    ASSERT_EQ(b.Load(40050, Avr("1E9306", "0")), 1u);
    EXPECT_EQ(r.LastAddr, 0x1FFFu);
    EXPECT_EQ(r.AvrOffered, 0x1C3F73CDu);
    EXPECT_EQ(r.AvrDefaults, 0x41001u);

    struct Case {
        const char* code;
        uint32_t offered;
        uint32_t defaults;
        uint32_t variant;
        // clang-format off
    } cases[] = {
        {"1E9402", 0x82173CF, 0x1003, 1},
        {"1E9401", 0x2173CF, 0x1003, 1},
        {"1E9501", 0x8F173CF, 0x801003, 1},
        {"1E9107", 0x901000F, 3, 1},
        {"1E9403", 0xCFD73CF, 0x841003, 2},
        {"1E9999", 0xF, 3, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(b.Load(40050, Avr(c.code, "1FF")), 1u);
        EXPECT_EQ(r.AvrOffered, c.offered);
        EXPECT_EQ(r.AvrDefaults, c.defaults);
        EXPECT_EQ(r.AvrVariant, c.variant);
    }

    ASSERT_EQ(b.Load(40055, Avr("1E9402", "1FF")), 1u);
    EXPECT_EQ(r.AvrOffered, 0x82163CFu);
    EXPECT_EQ(r.AvrDefaults, 3u);
    EXPECT_EQ(r.AvrSelected, 3u);
    EXPECT_EQ(r.Ident, 10u);
    ASSERT_EQ(b.Load(40076, Avr("1E9402", "0")), 1u);
    EXPECT_EQ(r.AvrOffered, 0x82163CDu);
    EXPECT_EQ(r.AvrDefaults, 1u);
}

} // namespace
