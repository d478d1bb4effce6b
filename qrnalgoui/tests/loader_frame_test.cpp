#include "loader_bench.h"

#include <array>
#include <set>

namespace {

struct Range {
    unsigned first;
    unsigned last;
};

// Numbers of the microcontroller and universal loader families.
// clang-format off
constexpr Range kMcuNumbers[] = {
    {301, 304},     {306, 308},     {312, 313},     {320, 321},     {327, 327},     {334, 334},
    {336, 347},     {350, 351},     {355, 355},     {357, 360},     {364, 369},     {373, 373},
    {381, 383},     {386, 387},     {600, 600},     {6661, 6661},   {40001, 40014}, {40017, 40017},
    {40019, 40022}, {40026, 40030}, {40034, 40035}, {40040, 40043}, {40051, 40051}, {40058, 40058},
    {40066, 40069}, {40077, 40081}, {40502, 40502},
};
// clang-format on

bool inRanges(unsigned n, std::span<const Range> ranges)
{
    for (const Range& r : ranges) {
        if (n >= r.first && n <= r.last)
            return true;
    }
    return false;
}

TEST(LoaderFrame, DispatchTableSelfCheck)
{
    // Every number is served by exactly one of: a memory-family row, the
    // microcontroller families, or nothing.
    std::size_t memCount = 0;
    const ArgLoaderEntry* mem = GetMemLoaderEntries(memCount);
    std::size_t mcuCount = 0;
    const ArgLoaderEntry* mcu = GetMcuLoaderEntries(mcuCount);
    std::vector<int> owners(65536, 0);
    for (std::size_t i = 0; i < memCount; ++i) {
        ASSERT_LE(mem[i].first, mem[i].last);
        ASSERT_NE(mem[i].loader, nullptr);
        for (unsigned n = mem[i].first; n <= mem[i].last; ++n) {
            EXPECT_FALSE(inRanges(n, kMcuNumbers)) << n;
            ++owners[n];
        }
    }
    for (std::size_t i = 0; i < mcuCount; ++i) {
        for (unsigned n = mcu[i].first; n <= mcu[i].last; ++n)
            EXPECT_TRUE(inRanges(n, kMcuNumbers)) << n;
    }
    for (const ArgNumberRange& r : NumbersWithoutLoader()) {
        for (unsigned n = r.first; n <= r.last; ++n)
            ++owners[n];
    }
    for (unsigned n = 0; n < 65536; ++n) {
        const int expected = inRanges(n, kMcuNumbers) ? 0 : 1;
        ASSERT_EQ(owners[n], expected) << "algorithm number " << n;
    }
}

TEST(LoaderFrame, NumbersWithoutLoaderLeaveTheRecordAlone)
{
    LoaderBench b;
    for (unsigned short n : {0, 4, 8, 26, 322, 40031, 65535}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(b.Load(n, "5 5 12 6 5 1 25 FFFF FF 8"), 0u);
        EXPECT_TRUE(std::all_of(b.buffer.begin(), b.buffer.end(), [](uint8_t v) { return v == 0; }));
        EXPECT_NE(b.loader.GetLastError().find("no argument loader"), std::string::npos);
    }
}

TEST(LoaderFrame, MicrocontrollerNumbersLoadOrSayNotYetSupported)
{
    std::size_t mcuCount = 0;
    const ArgLoaderEntry* mcu = GetMcuLoaderEntries(mcuCount);
    LoaderBench b;
    for (const Range& r : kMcuNumbers) {
        for (unsigned n = r.first; n <= r.last; ++n) {
            bool routed = false;
            for (std::size_t i = 0; i < mcuCount; ++i)
                routed = routed || (n >= mcu[i].first && n <= mcu[i].last);
            if (routed)
                continue;
            EXPECT_EQ(b.Load(static_cast<unsigned short>(n), "1 2 3"), 0u);
            EXPECT_NE(b.loader.GetLastError().find("not yet supported"), std::string::npos) << n;
        }
    }
}

TEST(LoaderFrame, MissingTextOrRecordsFailCleanly)
{
    LoaderBench b;
    char text[] = "5 5 12 6 5 1 25 FFFF FF 8 \n";
    EXPECT_EQ(b.loader.LoadArguments(2, nullptr, &b.dev, &b.ui), 0u);
    EXPECT_EQ(b.loader.LoadArguments(2, text, nullptr, &b.ui), 0u);
    EXPECT_EQ(b.loader.LoadArguments(2, text, &b.dev, nullptr), 0u);
    TAG_DEVICE_PARA noRecord{};
    EXPECT_EQ(b.loader.LoadArguments(2, text, &noRecord, &b.ui), 0u);
    EXPECT_FALSE(b.loader.GetLastError().empty());
    EXPECT_EQ(b.loader.LoadArguments(2, text, &b.dev, &b.ui), 1u);
    EXPECT_TRUE(b.loader.GetLastError().empty());
}

TEST(LoaderFrame, MessagesNameNumberAndItem)
{
    LoaderBench b;
    EXPECT_EQ(b.Load(2, "5 5 12 6 5 1 25 FFFF FF"), 0u);
    EXPECT_EQ(b.loader.GetLastError(), "algorithm 2: argument text ends after 9 of 10 items")
        << b.loader.GetLastError();
    EXPECT_EQ(b.Load(2, "5 5 12 6 5 1 25 FFZF FF 8"), 0u);
    EXPECT_EQ(b.loader.GetLastError(),
              "algorithm 2: argument 8 (\"FFZF\") is not a number of the expected kind; the text needs 10 items");
    EXPECT_EQ(b.Load(2, "5 5 12 6 5 1 25 FFFF FF 8 9"), 0u);
    EXPECT_NE(b.loader.GetLastError().find("unexpected \"9\""), std::string::npos) << b.loader.GetLastError();
}

class BaseArguments : public ::testing::Test {
protected:
    unsigned Head(unsigned short kind, std::string text, char*& cursor)
    {
        line = std::move(text);
        return loader.LoadBaseArguments(kind, cursor, line.data(), kind == 4 ? target4 : &bench.dev);
    }
    LoaderBench bench;
    GCLoadArguments loader;
    std::string line;
    void* target4 = nullptr;
};

TEST_F(BaseArguments, Kind1CursorAndStamp)
{
    char* cursor = nullptr;
    ASSERT_EQ(Head(1, "0 1020 3132 0132 89A2 5 5 12 6.5 5 4 7 8 \n", cursor), 1u);
    auto& r = bench.Rec<I_BaseClass_CFG_STRUCT>();
    EXPECT_EQ(r.Ident, 9u);
    EXPECT_EQ(r.Size, 200u);
    EXPECT_EQ(r.DeviceCode, 0x89A2u);
    EXPECT_FLOAT_EQ(r.Voltage3, 6.5f);
    EXPECT_FLOAT_EQ(r.Voltage5, 4.0f);
    EXPECT_STREQ(r.VppPins, "0132");
    EXPECT_EQ(cursor, line.data() + line.find(" 7 8"));

    cursor = nullptr;
    ASSERT_EQ(Head(1, "0x10 a b c 1 5 5 12 6.5 5 4", cursor), 1u);
    EXPECT_EQ(r.DriverSelect, 0x10u);
    EXPECT_EQ(cursor, line.data() + line.size());

    bench.Reset();
    cursor = nullptr;
    EXPECT_EQ(Head(1, "0 1020 3132 0132 89A2 5 5 12 6.5 5 \n", cursor), 0u);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(bench.Rec<BASE_PARAM_STRUCT>().Ident, 0u);
    EXPECT_EQ(Head(5, "0 1020 3132 0132 89A2 5 5 12 6.5 5 4 \n", cursor), 0u);
    EXPECT_EQ(Head(0, "0 1020 3132 0132 89A2 5 5 12 6.5 5 4 \n", cursor), 0u);
    TAG_DEVICE_PARA noRecord{};
    EXPECT_EQ(loader.LoadBaseArguments(1, cursor, line.data(), &noRecord), 0u);
    EXPECT_EQ(loader.LoadBaseArguments(4, cursor, line.data(), nullptr), 0u);
}

TEST_F(BaseArguments, Kind2PairsKind3UniversalKind4Block)
{
    char* cursor = nullptr;
    ASSERT_EQ(Head(2, "1 10 20 30 ABCD 1 2 3 4 5 6 7 8 9 10 11 12 13 rest", cursor), 1u);
    auto& r2 = bench.Rec<I_BaseClass2_CFG_STRUCT>();
    EXPECT_EQ(r2.Ident, 8u);
    EXPECT_FLOAT_EQ(r2.VoltagePair[0].Vcc, 1);
    EXPECT_FLOAT_EQ(r2.VoltagePair[3].Vcc, 3);
    EXPECT_FLOAT_EQ(r2.VoltagePair[4].Vpp, 6);
    EXPECT_FLOAT_EQ(r2.VoltagePair[1].Vcc, 7);
    EXPECT_FLOAT_EQ(r2.VoltagePair[2].Vpp, 10);
    EXPECT_FLOAT_EQ(r2.VoltagePair[5].Vpp, 12);
    EXPECT_FLOAT_EQ(r2.Voltage5, 13);
    EXPECT_STREQ(cursor, " rest");

    bench.Reset();
    ASSERT_EQ(Head(3, "17 1 10 20 30 ABCD 5 1 2 3 4 5 6 7 8 9 10 11 12 13 \n", cursor), 1u);
    auto& uc = bench.Rec<UC_CFG_STRUCT>();
    EXPECT_EQ(uc.Ident, 26u);
    EXPECT_EQ(uc.HdwApiVariant, 17u);
    EXPECT_EQ(uc.UnprotectMode, 5u);
    EXPECT_FLOAT_EQ(uc.VoltagePair[3].Vpp, 4);

    bench.Reset();
    auto& ph = bench.Rec<PHILIPS_CFG_STRUCT>();
    ph.Ident = 30;
    ph.Dc.DriverSelect = 0xABCD0000u;
    target4 = &ph.Dc;
    ASSERT_EQ(Head(4, "0x1 1020 40 20 7F \n", cursor), 1u);
    EXPECT_EQ(ph.Dc.DriverSelect, 0xABCD0001u);
    EXPECT_STREQ(ph.Dc.VppPins, "20");
    EXPECT_EQ(ph.Ident, 30u);
    EXPECT_STREQ(cursor, " 7F \n");
}

TEST(LoaderFrame, ChainedLoadsFailAsAWhole)
{
    // 77 runs the loader of 62 first; a text that fails there leaves nothing.
    LoaderBench b;
    ExpectRefusedUntouched(b, 77, "8000 A41F 5 5 12 12 12 5 -100 1FFFF FF", "chained");
    ExpectRefusedUntouched(b, 205, "5 12 6 3.3 x 5000", "range preset before the loader");
}

} // namespace
