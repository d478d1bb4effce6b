// The fuse-map accessor of the Q4 PLD algorithms: its geometry rows against the devices'
// published JEDEC numbering, row and run access, the bounds of the bound map, the packing.
#include <gtest/gtest.h>

#include <vector>

#include "Jd_fuseIO.h"

using q4::JD_io;

namespace {

// Published JEDEC maps: total fuse count (QF), the array's fuses, where the user signature
// lies (first fuse, count; 0 = the map of this number carries none).
struct DatasheetMap {
    uint32_t Number;
    const char* Device;
    uint32_t TotalFuses;
    uint32_t ArrayFuses;
    uint32_t UesFirst;
    uint32_t UesCount;
};

// clang-format off
constexpr DatasheetMap kMaps[] = {
    {40032, "GAL16LV8",      2194,  2048,  2056, 64},
    {40033, "GAL20LV8",      2706,  2560,  2568, 64},
    {40044, "GAL18V10",      3540,  3456,  3476, 64},
    {40036, "GAL18V10 (no UES)", 3540, 3456,  0,  0},
    {40038, "GAL22LV10",     5892,  5808,  5828, 64},
    {40037, "GAL22LV10 (no UES)", 5892, 5808, 0,  0},
    {40049, "GAL20RA10",     3274,  3200,  3210, 64},
    {40048, "GAL20RA10 (no UES)", 3274, 3200, 0,  0},
    {40053, "GAL20XV10",     1671,  1600,  1631, 40},
    {40052, "GAL26CV12",     6432,  6344,  6368, 64},
    {40046, "GAL26V12",      7912,  7800,  7848, 64},
    {40047, "PEEL18CV8",     4166,  4068,  4102, 64},
    {40062, "PEEL18LV8",     4166,  4068,  4102, 64},
    {40056, "PEEL18CV8 (no UES)", 4166, 4068, 0,  0},
    {40059, "PEEL22CV10",    5958,  5852,  5894, 64},
    {40060, "PEEL22CV10AP",  5873,  5808,  5849, 24},
    {40057, "PEEL22CV10A",   5828,  5808,     0,  0},
    {40063, "PA7024",       14088, 13440, 14024, 64},
};
// clang-format on

TEST(Q4JedecIo, GeometryRowsMatchThePublishedFuseMaps)
{
    for (const DatasheetMap& m : kMaps) {
        SCOPED_TRACE(m.Device);
        const q4::JedecGeometryRow& g = q4::JedecGeometryOf(m.Number);
        EXPECT_EQ(g.Number, m.Number);
        // A device row takes one fuse from each JEDEC line of the array.
        EXPECT_EQ(static_cast<uint32_t>(g.LineSize) * static_cast<uint32_t>(g.RowFuses), m.ArrayFuses);
        EXPECT_EQ(static_cast<uint32_t>(g.UesFuses), m.UesCount);
        if (m.UesCount != 0) {
            EXPECT_EQ(static_cast<uint32_t>(g.UesFirst), m.UesFirst);
            EXPECT_LE(m.UesFirst + m.UesCount, m.TotalFuses);
            EXPECT_EQ(static_cast<uint32_t>(g.SignLength) * 8, m.UesCount);
        }
        // The accessor reads the whole signature from a map of the device's size, nothing more.
        std::vector<unsigned char> map(m.TotalFuses, 1);
        JD_io io(static_cast<int>(m.Number), map.data(), map.size());
        EXPECT_EQ(io.GetFuse_UES(nullptr) != nullptr, m.UesCount != 0);
        EXPECT_FALSE(io.Fault());
        const short lastRow = static_cast<short>(g.LineSize - 1);
        EXPECT_NE(io.GetFuse_ROW(lastRow, nullptr), nullptr);
    }
}

TEST(Q4JedecIo, DeviceRowIsOneFusePerLineAndUesIsARun)
{
    std::vector<unsigned char> map(2194);
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = static_cast<unsigned char>((i % 3 == 0) ? 1 : 0xFE);
    JD_io io(40032, map.data(), map.size());
    std::vector<unsigned char> row(64, 9);
    ASSERT_NE(io.GetFuse_ROW(5, row.data()), nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(row[static_cast<size_t>(i)], (5 + 32 * i) % 3 == 0 ? 1 : 0) << i; // 0xFE reads as 0

    std::vector<unsigned char> ones(64, 1);
    ASSERT_EQ(io.SetFuse_ROW(5, ones.data()), 1);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(map[static_cast<size_t>(5 + 32 * i)], 1);
    EXPECT_EQ(map[2021], 1);

    std::vector<unsigned char> ues(64, 0);
    ASSERT_EQ(io.SetFuse_UES(ues.data()), 1);
    for (size_t f = 2056; f <= 2119; ++f)
        EXPECT_EQ(map[f], 0) << f;
    EXPECT_EQ(map[2055], (2055 % 3 == 0) ? 1 : 0xFE);
    EXPECT_EQ(map[2120], (2120 % 3 == 0) ? 1 : 0xFE);
}

TEST(Q4JedecIo, DownwardRunAndDefaultsAndLineSize)
{
    std::vector<unsigned char> map(3274);
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = static_cast<unsigned char>(i & 1);
    JD_io io(40049, map.data(), map.size());
    std::vector<unsigned char> out(10);
    ASSERT_NE(io.GetFuse_H(3209, -10, out.data()), nullptr);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[static_cast<size_t>(i)], (3209 - i) & 1);
    const std::vector<unsigned char> bits = {1, 1, 0};
    ASSERT_EQ(io.SetFuse_H(3200, -3, bits.data()), 1);
    EXPECT_EQ(map[3200], 1);
    EXPECT_EQ(map[3199], 1);
    EXPECT_EQ(map[3198], 0);

    JD_io other(12345);
    EXPECT_EQ(other.JD_get_linesize(), 32);
    EXPECT_EQ(other.JD_get_ColWidth(), 64);
    EXPECT_EQ(other.JD_get_UESfuses(), 0);
    EXPECT_EQ(other.SignDetectedAlgo(), 0u);
    EXPECT_EQ(other.GetFuse_ROW(0, nullptr), nullptr); // no map bound
    other.JD_set_linesize(0);
    other.JD_set_linesize(-4);
    EXPECT_EQ(other.JD_get_linesize(), 32);
    other.JD_set_linesize(40);
    EXPECT_EQ(other.JD_get_linesize(), 40);
}

TEST(Q4JedecIo, NoUesLeavesTheMapAlone)
{
    std::vector<unsigned char> map(3540, 1);
    const std::vector<unsigned char> before = map;
    JD_io io(40036, map.data(), map.size());
    const std::vector<unsigned char> zeros(64, 0);
    EXPECT_EQ(io.GetFuse_UES(nullptr), nullptr);
    EXPECT_EQ(io.SetFuse_UES(zeros.data()), 0);
    EXPECT_EQ(map, before);
}

// Every access is checked against the bound map: short maps, runs below fuse 0 and runs longer
// than the scratch line are refused, nothing is written outside, and the refusal is remembered.
TEST(Q4JedecIo, AccessesOutsideTheBoundMapAreRefused)
{
    struct Case {
        const char* what;
        size_t mapLength;
        int (*access)(JD_io&, unsigned char*);
    };
    static unsigned char src[300];
    std::fill(std::begin(src), std::end(src), 0);
    const Case cases[] = {
        {"row past the end", 2047,
         [](JD_io& io, unsigned char*) { return io.GetFuse_ROW(31, nullptr) != nullptr ? 1 : 0; }},
        {"row write past the end", 2047, [](JD_io& io, unsigned char*) { return io.SetFuse_ROW(31, src); }},
        {"negative row", 2194, [](JD_io& io, unsigned char*) { return io.SetFuse_ROW(-1, src); }},
        {"UES past a short map", 2100, [](JD_io& io, unsigned char*) { return io.SetFuse_UES(src); }},
        {"UES read past a short map", 2100,
         [](JD_io& io, unsigned char*) { return io.GetFuse_UES(nullptr) != nullptr ? 1 : 0; }},
        {"downward run below 0", 2194, [](JD_io& io, unsigned char*) { return io.SetFuse_H(3, -10, src); }},
        {"downward read below 0", 2194,
         [](JD_io& io, unsigned char*) { return io.GetFuse_H(3, -10, nullptr) != nullptr ? 1 : 0; }},
        {"run past the end", 2194, [](JD_io& io, unsigned char*) { return io.SetFuse_H(2190, 8, src); }},
        {"run longer than the scratch line", 4000,
         [](JD_io& io, unsigned char*) { return io.GetFuse_H(0, 257, nullptr) != nullptr ? 1 : 0; }},
        {"negative start", 2194, [](JD_io& io, unsigned char*) { return io.SetFuse_H(-2, 4, src); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The map sits inside a larger block whose tail must stay untouched.
        std::vector<unsigned char> block(c.mapLength + 300, 0xAA);
        JD_io io(40032, block.data(), c.mapLength);
        EXPECT_EQ(c.access(io, block.data()), 0);
        EXPECT_TRUE(io.Fault());
        for (size_t i = 0; i < block.size(); ++i)
            ASSERT_EQ(block[i], 0xAA) << i;
        io.JD_init(block.data(), c.mapLength);
        EXPECT_FALSE(io.Fault());
    }
}

TEST(Q4JedecIo, PackingClearsOnlyTheBytesItFills)
{
    // 16 fuses: two bytes cleared and filled, the third left as it was.
    std::vector<unsigned char> fuses(16, 0);
    fuses[0] = 1;
    fuses[9] = 1;
    fuses[3] = 0xFE; // bit 0 clear: a clear bit LSB-first, a set bit MSB-first
    unsigned char packed[3] = {0xFF, 0xFF, 0x5A};
    JD_io::ConvJedtoByte(fuses.data(), packed, 16);
    EXPECT_EQ(packed[0], 0x01);
    EXPECT_EQ(packed[1], 0x02);
    EXPECT_EQ(packed[2], 0x5A);
    JD_io::ConvJedtoByte_I(fuses.data(), packed, 16);
    EXPECT_EQ(packed[0], 0x90);
    EXPECT_EQ(packed[1], 0x40);
    EXPECT_EQ(packed[2], 0x5A);

    // More than 2048 fuses: the bytes past 256 are filled, the first ones not overwritten.
    std::vector<unsigned char> many(4000, 0);
    many[3999] = 1;
    many[0] = 1;
    std::vector<unsigned char> out(500, 0xEE);
    JD_io::ConvJedtoByte(many.data(), out.data(), many.size());
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[499], 0x80);
    EXPECT_EQ(out[257], 0x00);
    std::vector<unsigned char> back(4000, 7);
    JD_io::ConvBytetoJed(out.data(), back.data(), back.size());
    EXPECT_EQ(back, many);
    JD_io::ConvJedtoByte_I(many.data(), out.data(), many.size());
    EXPECT_EQ(out[0], 0x80);
    EXPECT_EQ(out[499], 0x01);
    JD_io::ConvBytetoJed_M(out.data(), back.data(), back.size());
    EXPECT_EQ(back, many);
}

} // namespace
