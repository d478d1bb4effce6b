#include "loader_bench.h"

namespace {

// Kind-1 head: driver select, ground, Vcc and Vpp pins, device code, six voltages.
std::string Head(const char* code) { return std::string("0 1020 3132 0132 ") + code + " 5 5 12 6.5 5 5 "; }

const char kEprom[] = "5 5 12.75 6.25 5 -200 25 7FFF FF 8 2";

TEST(EpromFlashLoaders, TextVariants)
{
    const std::string i28 = Head("89A2") + "B 7FFFF FF 8";
    const std::string mx = Head("C2") + "1FFFF FF 8 100 10 25";
    const std::string hn = Head("1907") + "1FFFF FF 8 100 5 10 25";
    const LoaderTextCase cases[] = {
        {1, kEprom},
        {9, kEprom},
        {10, kEprom},
        {14, kEprom},
        {17, kEprom},
        {12, "5 5 12.75 6.25 5 -200 25 1FFFF FF 8 2 1"},
        {19, "1234 5 5 12.75 6.25 5 1 25 FFFF FF 8 0 80"},
        {3, "5 5 12.75 6.25 5 -150 25 FFFF FF 8 7.5"},
        {35, "0001 5 5 12 6 14 14 3 100 20 5 1 25 FFFF FF 8 0 30"},
        {2, "5 5 12.75 6.25 5 1 25 FFFF FF 16"},
        {50, "30000 1F01 5 5 12 5 12 12 5 10 25 100 1000 1FFFF FF 8"},
        {62, "8000 A41F 5 5 12 12 12 5 -100 1FFFF FF 8 0"},
        {77, "8000 A41F 5 5 12 12 12 5 -100 1FFFF FF 8 0"},
        {66, "0 12345678 5 5 12 12 12 5 100 100 3FFFF FF 8 40000 8"},
        {75, "0 12345678 5 5 12 12 12 5 100 100 3FFFF FF 8 40000 8"},
        {70, "0 1F01 5 5 12 12 5 01001FFF 2 3 4 FFFF FF 8"},
        {323, i28.c_str()},
        {324, mx.c_str()},
        {326, hn.c_str()},
        {501, "5 5 12.5 5 5 -100 3 7FF 1234 FFF 12 2.5 100 -100"},
    };
    for (const LoaderTextCase& c : cases)
        ExpectTextVariants(c);
}

TEST(EpromFlashLoaders, EpromSetValuesAndWidthFlags)
{
    LoaderBench b;
    ASSERT_EQ(b.Load(1, kEprom), 1u);
    auto& ep = b.Rec<EP_CFG_STRUCT>();
    EXPECT_EQ(ep.Ident, 3u);
    EXPECT_EQ(ep.Size, 104u);
    EXPECT_FLOAT_EQ(ep.Voltage2, 12.75f);
    EXPECT_FLOAT_EQ(ep.Voltage3, 6.25f);
    EXPECT_EQ(ep.PulseTime, 200u);
    EXPECT_EQ(ep.OverPulseTime, 2000u);
    EXPECT_EQ(ep.MaxPulses, 25u);
    EXPECT_EQ(ep.LastAddr, 0x7FFFu);
    EXPECT_EQ(ep.BlankValue, 0xFFu);
    EXPECT_EQ(ep.AvailOptions, 1u);
    EXPECT_EQ(ep.SelectedOptions, 1u);
    EXPECT_EQ(ep.EpHeadWord, 0u);
    EXPECT_EQ(b.ui.BufEnableFlags, 0x7F000000u);

    ASSERT_EQ(b.Load(10, "5 5 12.75 6.25 5 0 25 FFFF FFFF 16 0"), 1u);
    EXPECT_EQ(b.Rec<EP_CFG_STRUCT>().PulseTime, 0u);
    EXPECT_EQ(b.ui.BufEnableFlags, 0x6F000000u);

    struct Case {
        unsigned short number;
        const char* text;
        uint32_t flags;
        // clang-format off
    } cases[] = {
        {12, "5 5 12 6 5 1 25 FFFF FF 8 0 1", 0x1F000000},
        {12, "5 5 12 6 5 1 25 FFFF FF 16 0 1", 0x2F000000},
        {12, "5 5 12 6 5 1 25 FFFF FF 16 0 0", 0x6F000000},
        {19, "1 5 5 12 6 5 1 25 FFFF FF 8 0 80", 0x1F000000},
        {19, "1 5 5 12 6 5 1 25 FFFF FF 8 0 100", 0x7F000000},
        {2, "5 5 12 6 5 1 25 FFFF FF 8", 0x7F000000},
        {2, "5 5 12 6 5 1 25 FFFF FF 16", 0x6F000000},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(b.Load(c.number, c.text), 1u) << b.loader.GetLastError();
        EXPECT_EQ(b.ui.BufEnableFlags, c.flags);
    }
}

TEST(EpromFlashLoaders, TimeItemsAndLiteralPulse)
{
    LoaderBench b;
    ASSERT_EQ(b.Load(3, "5 5 12.75 6.25 5 -150 25 FFFF FF 8 7.5"), 1u);
    auto& ep2 = b.Rec<EP2_CFG_STRUCT>();
    EXPECT_EQ(ep2.Ident, 4u);
    EXPECT_EQ(ep2.PulseTime, 150u);
    EXPECT_FLOAT_EQ(ep2.MarginLevel, 7.5f);
    EXPECT_EQ(ep2.OverPulseTime, 0u);
    ExpectRefusedUntouched(b, 3, "5 5 12.75 6.25 5 150 25 FFFF FF 8 7.5", "pulse without its minus");

    ASSERT_EQ(b.Load(35, "0001 5 5 12 6 14 14 3 100 20 5 1 25 FFFF FF 8 0 30"), 1u);
    auto& ep3 = b.Rec<EP3_CFG_STRUCT>();
    EXPECT_EQ(ep3.Ident, 5u);
    EXPECT_EQ(ep3.Size, 128u);
    EXPECT_EQ(ep3.EpHeadWord, 1u);
    EXPECT_FLOAT_EQ(ep3.EraseVoltage, 14.0f);
    EXPECT_FLOAT_EQ(ep3.AuxLevel, 3.0f);
    EXPECT_EQ(ep3.EraseTime, 100000u);
    EXPECT_EQ(ep3.MaxErasePulses, 20u);
    EXPECT_EQ(ep3.PulseTime, 1000u);
    EXPECT_EQ(ep3.AlgoOptions, 0x30u);
}

TEST(EpromFlashLoaders, FlashValues)
{
    LoaderBench b;
    ASSERT_EQ(b.Load(62, "8000 A41F 5 5 12 12 12 5 -100 1FFFF FF 8 0"), 1u);
    auto& fl = b.Rec<FlBC_CFG_STRUCT>();
    EXPECT_EQ(fl.Ident, 21u);
    EXPECT_EQ(fl.EraseCount, 0x20000u);
    EXPECT_FLOAT_EQ(fl.Voltage3, fl.Voltage0);
    EXPECT_EQ(fl.AvailOptions, 0x101u);
    EXPECT_EQ(fl.SelectedOptions, 1u); // offered, not selected
    EXPECT_EQ(fl.LowBootEnd, 0u);

    ASSERT_EQ(b.Load(77, "8000 A41F 5 5 12 12 12 5 -100 1FFFF FF 8 0"), 1u);
    EXPECT_EQ(fl.LowBootStart, 0u);
    EXPECT_EQ(fl.LowBootEnd, 0x4000u);
    EXPECT_EQ(fl.HighBootStart, 0x7C000u);
    EXPECT_EQ(fl.HighBootEnd, 0x80000u);
    EXPECT_EQ(fl.AvailOptions, 0x600101u);
    ASSERT_EQ(b.Load(77, "0 D51F 5 5 12 12 12 5 -100 1FFFF FF 8 0"), 1u);
    EXPECT_EQ(fl.LowBootEnd, 0x2000u);
    EXPECT_EQ(fl.HighBootStart, 0x1E000u);
    EXPECT_EQ(fl.AvailOptions, 0x600001u);
    ASSERT_EQ(b.Load(77, "0 1234 5 5 12 12 12 5 -100 1FFFF FF 8 0"), 1u);
    EXPECT_EQ(fl.HighBootEnd, 0u);
    EXPECT_EQ(fl.AvailOptions, 1u);

    ASSERT_EQ(b.Load(66, "0 12345678 5 5 12 12 12 5 100 100 3FFFF FF 8 40000 8"), 1u);
    EXPECT_EQ(fl.DeviceId, 0x12345678u);
    EXPECT_EQ(fl.PulseTime, 50000u);
    EXPECT_EQ(fl.EraseTime, 50000u);
    EXPECT_EQ(fl.UserIdSize, 8);
    ASSERT_EQ(b.Load(66, "0 1 5 5 12 12 12 5 -30000 30 3FFFF FF 8 40000 8"), 1u);
    EXPECT_EQ(fl.PulseTime, 30000u);
    EXPECT_EQ(fl.EraseTime, 30000u);
    // The erase item is read unsigned: no minus form.
    ExpectRefusedUntouched(b, 66, "0 1 5 5 12 12 12 5 -30000 -30000 3FFFF FF 8 40000 8", "signed erase item");

    ASSERT_EQ(b.Load(75, "8000 1 5 5 12 12 12 5 1 1 3FFFF FF 8 40000 8"), 1u);
    EXPECT_EQ(fl.AvailOptions, 0x4101u);
    EXPECT_EQ(fl.SelectedOptions, 1u);

    ASSERT_EQ(b.Load(70, "0 1F01 5 5 12 12 5 01001FFF 2 3 4 FFFF FF 8"), 1u);
    EXPECT_EQ(fl.AreaWord0, 0x01001FFFu);
    EXPECT_EQ(fl.AreaWord3, 4u);
    EXPECT_EQ(fl.AvailOptions, 0x8001u);
    EXPECT_EQ(fl.SelectedOptions, 0x8001u);
    EXPECT_EQ(fl.PulseTime, 0u);

    ASSERT_EQ(b.Load(50, "30000 1F01 5 5 12 5 12 12 5 10 25 100 1000 1FFFF FF 16"), 1u);
    EXPECT_FLOAT_EQ(fl.IdVoltage, 12.0f);
    EXPECT_EQ(fl.EraseTime, 100000u);
    EXPECT_EQ(fl.EraseCount, 1000u);
    EXPECT_EQ(b.ui.BufEnableFlags, 0x6F000000u);
}

TEST(EpromFlashLoaders, PinListLinesAndSx)
{
    LoaderBench b;
    ASSERT_EQ(b.Load(323, Head("89A2") + "B 7FFFF FF 8"), 1u);
    auto& i28 = b.Rec<I28FxxxP_CFG_STRUCT>();
    EXPECT_EQ(i28.Ident, 13u);
    EXPECT_EQ(i28.I28Selector, 'B');
    EXPECT_STREQ(i28.VccPins, "3132");
    EXPECT_EQ(i28.DeviceCode, 0x89A2u);
    EXPECT_EQ(i28.AvailOptions, 0x8001u);
    EXPECT_EQ(b.ui.BufEnableFlags, 0x7F000000u);

    ASSERT_EQ(b.Load(324, Head("C2") + "1FFFF FF 16 100 10 -1"), 1u);
    auto& mx = b.Rec<MX26CxxxP_CFG_STRUCT>();
    EXPECT_EQ(mx.Ident, 14u);
    EXPECT_EQ(mx.ProgramParam, 100u);
    EXPECT_EQ(mx.HnWriteParam, 0u);
    EXPECT_EQ(mx.ErasePulses, 0xFFFFu);          // upper half stays 0
    EXPECT_EQ(b.ui.BufEnableFlags, 0x7F000000u); // not cleared by width

    ASSERT_EQ(b.Load(326, Head("1907") + "1FFFF FF 8 100 5 10 25"), 1u);
    EXPECT_EQ(mx.HnWriteParam, 5u);
    EXPECT_EQ(b.ui.BufEnableFlags, 0x7F000000u);
    ASSERT_EQ(b.Load(326, Head("1908") + "1FFFF FF 8 100 5 10 25"), 1u);
    EXPECT_EQ(b.ui.BufEnableFlags, 0x1F000000u);

    ASSERT_EQ(b.Load(501, "5 5 12.5 5 5 -100 3 7FF 1234 FFF 12 2.5 100 -100"), 1u);
    auto& sx = b.Rec<SXx8AC_CFG_STRUCT>();
    EXPECT_EQ(sx.Ident, 25u);
    EXPECT_EQ(sx.FuseBufferIndex, 0xFFAu);
    EXPECT_EQ(sx.EraseTime, 100u);
    EXPECT_EQ(sx.FusePulseTime, 100000u);
    EXPECT_EQ(sx.PulseTime, 100u);
    EXPECT_EQ(sx.SxWord, 0x1234u);
    EXPECT_EQ(sx.SxOptions, 0x201u);
    EXPECT_EQ(sx.AvailOptions, 0x209u);
    EXPECT_EQ(sx.SxFlag, 1u);
    EXPECT_EQ(b.ui.BufEnableFlags, 0x20000000u);
    ASSERT_EQ(b.Load(501, "5 5 12.5 5 5 -100 3 7FF 1234 FFF 12 2.5 -5 100"), 1u);
    EXPECT_EQ(sx.EraseTime, 100000u);
}

TEST(EpromFlashLoaders, SxWithoutRoomForFuseWordsIsRefused)
{
    // A last address below 2 would wrap the fuse word position.
    LoaderBench b;
    for (const char* last : {"0", "1"}) {
        std::string text = std::string("5 5 12.5 5 5 -100 3 ") + last + " 1234 FFF 12 2.5 100 -100";
        ExpectRefusedUntouched(b, 501, text, "last address below 2");
        EXPECT_NE(b.loader.GetLastError().find("fuse"), std::string::npos);
    }
    EXPECT_EQ(b.Load(501, "5 5 12.5 5 5 -100 3 2 1234 FFF 12 2.5 100 -100"), 1u);
    EXPECT_EQ(b.Rec<SXx8AC_CFG_STRUCT>().FuseBufferIndex, 0u);
}

TEST(EpromFlashLoaders, WidthsThatWouldDivideByZeroAreRefused)
{
    LoaderBench b;
    for (const char* width : {"0", "4", "7"}) {
        std::string text = std::string("5 5 12 6 5 1 25 FFFF FF ") + width;
        ExpectRefusedUntouched(b, 2, text, "narrow width");
        EXPECT_NE(b.loader.GetLastError().find("data width"), std::string::npos) << b.loader.GetLastError();
    }
    EXPECT_EQ(b.Load(2, "5 5 12 6 5 1 25 FFFF FF 32"), 1u);
}

} // namespace
