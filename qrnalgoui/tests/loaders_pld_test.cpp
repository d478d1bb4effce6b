#include "loader_bench.h"

namespace {

const char kGal[] = "5 5 16.5 5 5 -500 1500 5892 5891 1";

TEST(PldLoaders, TextVariants)
{
    const LoaderTextCase cases[] = {
        {201, kGal},
        {217, kGal},
        {40032, kGal},
        {200, "5 12 6 3.3 5 3000 7"},
        {205, "5 12 6 3.3 5 5000", true},
        {215, "5 12 6 3.3 5 5000", true},
        {213, "5 12 5 2000 3"},
    };
    for (const LoaderTextCase& c : cases)
        ExpectTextVariants(c);
}

TEST(PldLoaders, GalValuesLeaveWidthAndFlagsAlone)
{
    LoaderBench b;
    struct Case {
        unsigned short number;
        uint32_t ident;
        uint32_t selected;
    } cases[] = {{201, 2, 1}, {211, 2, 1}, {218, 2, 1}, {40063, 45, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        ASSERT_EQ(b.Load(c.number, kGal), 1u);
        auto& base = b.Rec<BASE_PARAM_STRUCT>();
        EXPECT_EQ(base.Ident, c.ident);
        EXPECT_EQ(base.DataWidth, 0u);
        EXPECT_EQ(base.LastAddr, 5891u);
        EXPECT_EQ(base.AvailOptions, 3u);
        EXPECT_EQ(base.SelectedOptions, c.selected);
        EXPECT_EQ(b.ui.BufEnableFlags, 0x5A000000u); // unchanged
    }
    ASSERT_EQ(b.Load(201, kGal), 1u);
    auto& gal = b.Rec<GalBC_CFG_STRUCT>();
    EXPECT_EQ(gal.PldPulseTime, 500u);
    EXPECT_EQ(gal.EmptyFuse, 1u);
    EXPECT_EQ(gal.PldMilliValue, 1500u);
    EXPECT_EQ(gal.PldParam, 5892u);
    ASSERT_EQ(b.Load(201, "5 5 16.5 5 5 10 1500 5892 5891 0"), 1u);
    EXPECT_EQ(gal.PldPulseTime, 10000u);
    EXPECT_EQ(gal.EmptyFuse, 0u);

    ASSERT_EQ(b.Load(40032, kGal), 1u);
    auto& gal4 = b.Rec<Gal4_GAL_CFG_STRUCT>();
    EXPECT_EQ(gal4.Gal4Reserved, 0u);
    EXPECT_EQ(gal4.PldPulseTime, 500u);
    EXPECT_EQ(gal4.EmptyFuse, 1u);
}

TEST(PldLoaders, PalceOrderAndRangePreset)
{
    LoaderBench b;
    ASSERT_EQ(b.Load(200, "5 12 6 3.3 5 3000 7"), 1u);
    auto& p = b.Rec<PALCE_CFG_STRUCT>();
    EXPECT_EQ(p.Ident, 7u);
    EXPECT_FLOAT_EQ(p.Voltage2, 12.0f);
    EXPECT_FLOAT_EQ(p.Voltage1, 6.0f);
    EXPECT_FLOAT_EQ(p.PalceLevel, 3.3f);
    EXPECT_EQ(p.PalceByte, 7u);
    EXPECT_EQ(b.ui.Range[0].DevEnd, 0xFFFFFFFFu); // 200 sets no range

    struct Case {
        unsigned short number;
        uint32_t end;
    } cases[] = {{205, 61}, {215, 63}};
    for (const Case& c : cases) {
        b.Reset();
        b.ui.ActiveRange = 2;
        std::string line = "5 12 6 3.3 5 5000 \n";
        ASSERT_EQ(b.loader.LoadArguments(c.number, line.data(), &b.dev, &b.ui), 1u);
        EXPECT_EQ(b.ui.Range[2].DevEnd, c.end);
        EXPECT_EQ(b.ui.Range[2].ViewDevEnd, c.end);
        EXPECT_EQ(b.ui.Range[0].DevEnd, 0xFFFFFFFFu);
        EXPECT_EQ(p.LastAddr, 5000u);
        EXPECT_EQ(p.PalceByte, 0u);
    }

    ASSERT_EQ(b.Load(214, "5 12 5 2000 3"), 1u);
    auto& cy = b.Rec<CyPalce_CFG_STRUCT>();
    EXPECT_EQ(cy.Ident, 16u);
    EXPECT_EQ(cy.CyPalceByte, 3u);
    EXPECT_FLOAT_EQ(cy.Voltage5, 5.0f);
}

} // namespace
