#include "loader_bench.h"

namespace {

// The sixteen common items; data EEPROM last address as given.
std::string Common(const char* dataLast, const char* width = "16")
{
    return std::string("5 5 13 5.5 5 -250 25 7FF 3FFF ") + width + " 5.5 " + dataLast + " -3 3 2000 3F7F";
}

const char kPins[] = " 0 1020 1120 0420";

std::string Pic18(const char* width) { return Common("0", width) + kPins + " 5 1 2 3 -4 1 2 3 4 5 6 7 8"; }

std::string Univ(const char* features)
{
    return Common("0") + kPins + " 3 1234 5 0 1FFF 2000 2003 7 2007 2007 2100 21FF 32 6 7 8 " + features +
           " 2 1 2 3 4 5 6 7";
}

TEST(PicLoaders, TextVariants)
{
    const std::string c12 = Common("0");
    const std::string c14000 = Common("3F") + " 1234";
    const std::string c16 = Common("0") + kPins;
    const std::string c8x = Common("3F") + kPins + " 3";
    const std::string univ = Univ("73");
    const std::string p18 = Pic18("16");
    const std::string p18f = Pic18("16") + " 200000 200007 300000 30000D F00000 F000FF 300010 9 A B";
    const LoaderTextCase cases[] = {
        {314, c12.c_str()},
        {379, c12.c_str()},
        {318, c14000.c_str()},
        // Pin lists missing at the line end scan as empty words.
        {309, c16.c_str(), true, 0, 4},
        {315, c16.c_str(), true, 0, 4},
        {363, c16.c_str(), true, 0, 4},
        {310, c8x.c_str()},
        {388, univ.c_str()},
        {372, p18.c_str()},
        {378, p18f.c_str()},
        {500, "5 5 13 5 5 -100 8 1FF FFF FFF 12 1.5 10 -3 1"},
    };
    for (const LoaderTextCase& c : cases)
        ExpectTextVariants(c);
}

TEST(PicLoaders, OptionWordsByDataArea)
{
    LoaderBench b;
    struct Case {
        unsigned short number;
        std::string text;
        uint32_t avail;
        uint32_t selected;
    } cases[] = {
        {309, Common("0") + kPins, 0x600, 0x600},
        {309, Common("3F") + kPins, 0xE00, 0xE00},
        {314, Common("0"), 0x10600, 0x600},
        {314, Common("3F"), 0x10E00, 0xE00},
        {379, Common("0"), 0x600, 0x600},
        {318, Common("3F") + " 1234", 0x100E00, 0xE00},
        {318, Common("0") + " 1234", 0x100600, 0x600},
        {310, Common("0") + kPins + " 3", 0x600, 0x600},
        {315, Common("0") + kPins, 0x100600, 0x100600},
        {315, Common("3F") + kPins, 0x100E00, 0x100E00},
        {363, Common("0") + kPins, 0x10600, 0x600},
        {388, Univ("73"), 0xF00608, 0xF00608},
        {388, Univ("1"), 0x608, 0x608},
        {388, Univ("3"), 0x800608, 0x800608},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " " + c.text);
        ASSERT_EQ(b.Load(c.number, c.text), 1u) << b.loader.GetLastError();
        EXPECT_EQ(b.Rec<BASE_PARAM_STRUCT>().AvailOptions, c.avail);
        EXPECT_EQ(b.Rec<BASE_PARAM_STRUCT>().SelectedOptions, c.selected);
        EXPECT_EQ(b.ui.BufEnableFlags, 0x2F000000u);
    }
}

TEST(PicLoaders, FieldsAndStamps)
{
    LoaderBench b;
    ASSERT_EQ(b.Load(309, Common("3F") + kPins), 1u);
    auto& p = b.Rec<Pic16C6x_CFG_STRUCT>();
    EXPECT_EQ(p.Ident, 22u);
    EXPECT_EQ(p.PulseTime, 250u);
    EXPECT_EQ(p.MaxPulses, 25u);
    EXPECT_EQ(p.DataMask, 0x3FFFu);
    EXPECT_FLOAT_EQ(p.HighVerifyLevel, 5.5f);
    EXPECT_EQ(p.DataLastAddr, 0x3Fu);
    EXPECT_EQ(p.PicValue, -3);
    EXPECT_EQ(p.OverFactor, 3u);
    EXPECT_EQ(p.IdAddr, 0x2000u);
    EXPECT_EQ(p.ConfigMask, 0x3F7Fu);
    EXPECT_EQ(p.DriverSelect, 0u);
    EXPECT_STREQ(p.GndPins, "1020");
    EXPECT_STREQ(p.VppPins, "0420");

    ASSERT_EQ(b.Load(310, Common("0") + kPins + " -40"), 1u);
    EXPECT_EQ(b.Rec<Pic16C8x_CFG_STRUCT>().Ident, 27u);
    EXPECT_EQ(b.Rec<Pic16C8x_CFG_STRUCT>().DataPulseTime, 40u);

    ASSERT_EQ(b.Load(388, Univ("73")), 1u);
    auto& u = b.Rec<Pic16F_Univ_CFG_STRUCT>();
    EXPECT_EQ(u.Ident, 46u);
    EXPECT_EQ(u.UnivMask, 0x3F7Fu);
    EXPECT_EQ(u.ConfigMask, 0u);
    EXPECT_EQ(u.DataPulseTime, 3000u);
    EXPECT_EQ(u.UnivDeviceId, 0x1234u);
    EXPECT_EQ(u.ProgEnd, 0x1FFFu);
    EXPECT_EQ(u.DataEnd, 0x21FFu);
    EXPECT_EQ(u.ProgBlock, 32u);
    EXPECT_EQ(u.UnivWordE, 8u);
    EXPECT_EQ(u.UnivFeatures, 0x73u);
    EXPECT_EQ(u.EraseMode, 2u);
    EXPECT_EQ(u.UnivTable[6], 7u);

    ASSERT_EQ(b.Load(318, Common("0") + " 1234"), 1u);
    EXPECT_EQ(p.Pic14000Word, 0x1234u);

    ASSERT_EQ(b.Load(500, "5 5 13 5 5 -100 8 1FF FFF FFF 12 1.5 10 -3 1"), 1u);
    auto& c5 = b.Rec<PIC16C5X_CFG_STRUCT>();
    EXPECT_EQ(c5.Ident, 6u);
    EXPECT_EQ(c5.AvailOptions, 0x209u);
    EXPECT_EQ(c5.SelectedOptions, 0x201u);
    EXPECT_EQ(c5.PicOptionsCopy, 0x201u);
    EXPECT_EQ(c5.AlgoOptions, 1u);
    EXPECT_EQ(c5.AlgoOptions2, 1u);
    EXPECT_EQ(c5.PicActions, 0xDBu);
    EXPECT_EQ(c5.FuseAddr, 0xFFFu);
    EXPECT_EQ(c5.FusePulseTime, 10000u);
    EXPECT_EQ(c5.PulseTime, 100u);
    EXPECT_EQ(c5.PicValue, -3);
    EXPECT_FLOAT_EQ(c5.PicProgFactor, 1.5f);
    EXPECT_EQ(b.ui.BufEnableFlags, 0x20000000u);
}

TEST(PicLoaders, Pic18StampsAsPic16AndFlagsByWidth)
{
    LoaderBench b;
    struct Case {
        const char* width;
        uint32_t flags;
    } cases[] = {{"8", 0x1F000000}, {"16", 0x2F000000}, {"32", 0x4F000000}, {"24", 0x0F000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ASSERT_EQ(b.Load(372, Pic18(c.width)), 1u);
        EXPECT_EQ(b.ui.BufEnableFlags, c.flags);
        EXPECT_EQ(b.Rec<BASE_PARAM_STRUCT>().Ident, 22u);
        EXPECT_EQ(b.Rec<BASE_PARAM_STRUCT>().Size, 228u);
    }
    auto& p18 = b.Rec<Pic18Fxxx_CFG_STRUCT>();
    EXPECT_EQ(p18.AvailOptions, 0x608u);
    EXPECT_EQ(p18.P18EraseWord, 5u);
    EXPECT_EQ(p18.P18UserIdCount, -4);
    EXPECT_EQ(p18.P18Masks[7], 8u);
    ASSERT_EQ(b.Load(378, Pic18("16") + " 200000 200007 300000 30000D F00000 F000FF 300010 9 A B"), 1u);
    EXPECT_EQ(p18.Ident, 22u);
    EXPECT_EQ(p18.P18UserIdStart, 0x200000u);
    EXPECT_EQ(p18.P18ConfigLimit, 0x300010u);
    EXPECT_EQ(p18.P18FWord, 9u);
    EXPECT_EQ(p18.P18FLongB, 0xBu);
}

TEST(PicLoaders, PinListLongerThanItsFieldIsRefused)
{
    LoaderBench b;
    const std::string pins32(32, '1');
    ExpectRefusedUntouched(b, 309, Common("0") + " 0 " + pins32 + " 1120 0420", "32-character pin list");
    EXPECT_NE(b.loader.GetLastError().find("too long"), std::string::npos) << b.loader.GetLastError();
    ASSERT_EQ(b.Load(309, Common("0") + " 0 " + std::string(31, '1') + " 1120 0420"), 1u);
    EXPECT_EQ(std::string(b.Rec<Pic16C6x_CFG_STRUCT>().GndPins), std::string(31, '1'));
}

} // namespace
