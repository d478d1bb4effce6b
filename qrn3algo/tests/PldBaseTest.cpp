// The fuse-map accessor, the PLD base's map helpers and the GAL base's PES decoding, timing
// and voltage stepping.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Algostrc.h"
#include "GalFixture.h"
#include "Gal16v8.h"
#include "JedecIo.h"

namespace {

struct JedecIoTest : ::testing::Test {
    void TearDown() override { JD_io_reset(); }
    std::vector<unsigned char> map = std::vector<unsigned char>(128, 0);
};

TEST_F(JedecIoTest, ColumnAndRunFormsReadBitZeroAndCopyUnmasked)
{
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = static_cast<unsigned char>(i & 3);
    ASSERT_EQ(JD_io_ready(map.data(), map.size()), 1);
    const unsigned char* col = JD_GetFuse(5, 1, 3); // fuses 5, 37, 69 at line size 32
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(col[0], 5 & 1);
    EXPECT_EQ(col[1], 37 & 1);
    EXPECT_EQ(col[2], 69 & 1);
    const char two[] = {2};
    ASSERT_EQ(JD_SetFuse(10, 0, 1, two), 1);
    EXPECT_EQ(map[10], 2);
    EXPECT_EQ(JD_GetFuse(10, 0, 1)[0], 0);
    ASSERT_NE(JD_GetFuse(0, 0, 64), nullptr); // the scratch line grows
    ASSERT_NE(JD_GetFuse(0, 0, 4), nullptr);
    JD_set_linesize(0);
    EXPECT_EQ(JD_get_linesize(), 32);
    JD_set_linesize(44);
    EXPECT_EQ(JD_get_linesize(), 44);
    JD_io_reset();
    EXPECT_EQ(JD_get_linesize(), 32);
    EXPECT_EQ(JD_GetFuse(0, 0, 1), nullptr);
    EXPECT_EQ(JD_SetFuse(0, 0, 1, two), 0);
}

// A run that leaves the bound map is refused whole and remembered, never written past the map.
TEST_F(JedecIoTest, AccessOutsideTheMapIsRefused)
{
    std::vector<unsigned char> guarded(200, 7);
    ASSERT_EQ(JD_io_ready(guarded.data(), 100), 1);
    const std::vector<char> ones(64, 1);
    EXPECT_EQ(JD_SetFuse(90, 0, 20, ones.data()), 0);
    EXPECT_TRUE(JD_io_fault());
    EXPECT_EQ(guarded[99], 7);
    EXPECT_EQ(guarded[100], 7);
    EXPECT_EQ(JD_GetFuse(4, 1, 4), nullptr); // 4 + 3 × 32 = 100
    ASSERT_EQ(JD_io_ready(guarded.data(), 100), 1);
    EXPECT_FALSE(JD_io_fault());
    EXPECT_EQ(JD_SetFuse(4, 1, 3, ones.data()), 1);
    EXPECT_EQ(guarded[68], 1);
}

class PldBaseTest : public GalTest {};

TEST_F(PldBaseTest, MapHelpersCompareBitZeroAndFindTheLastFuse)
{
    UseHdw<Gal16v8Hdw>(8);
    SetMap(201, 2194);
    auto algo = MakeAlgo<Gal16v8>();
    std::vector<unsigned char> a(2194, 1), b(2194, 1);
    b[7] = 3; // bit 0 still 1
    EXPECT_EQ(algo->CompareBuffer(a.data(), b.data(), 0), -1);
    b[2193] = 0;
    EXPECT_EQ(algo->CompareBuffer(a.data(), b.data(), 0), 2193);
    EXPECT_EQ(algo->CompareBuffer(a.data(), b.data(), 2194), -1);
    FuseMapPtr empty = algo->MakeEmptyBuffer();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty[0], 1);
    EXPECT_EQ(empty[2193], 1);
    // Rows that never were read convert to nothing: every fuse differs from an empty value of 1.
    EXPECT_EQ(algo->GetNotEmptyFuse(), 0);
}

// A map that cannot be allocated gives its own result, never fuse 0.
TEST_F(PldBaseTest, AllocationFailureIsNotFuseZero)
{
    UseHdw<Gal16v8Hdw>(8);
    SetMap(201, 2194);
    auto algo = MakeAlgo<Gal16v8>();
    const FuseMapAllocFn previous = SetFuseMapAllocator([](std::size_t) -> void* { return nullptr; });
    const long wrong = algo->GetWrongFuseNum(map.data());
    const long notEmpty = algo->GetNotEmptyFuse();
    SetFuseMapAllocator(previous);
    EXPECT_EQ(wrong, kFuseMapNoMemory);
    EXPECT_EQ(notEmpty, kFuseMapNoMemory);
}

// Fuse counts that do not hold the family's fuses, or a buffer too short, stop at Init.
TEST_F(PldBaseTest, FuseCountOutOfRangeIsRefusedAtInit)
{
    UseHdw<Gal16v8Hdw>(8);
    struct Case {
        uint32_t count;
        int32_t bufSize;
        int init;
    } cases[] = {{2194, 2194, 1}, {2193, 2194, 0}, {100, 2194, 0}, {0, 2194, 0}, {40000, 40000, 0}, {2194, 2000, 0}};
    for (const Case& c : cases) {
        SetMap(201, 2194);
        cfg->LastAddr = c.count;
        ui.BufSize = c.bufSize;
        Gal16v8 algo(hdw.get(), &para, &ui);
        EXPECT_EQ(algo.Init(), c.init) << c.count << " " << c.bufSize;
    }
    // A record of another type is refused too.
    std::vector<uint8_t> other(GetMaxCfgStructSize(), 0);
    AlgoStrC<PALCE_CFG_STRUCT>(reinterpret_cast<PALCE_CFG_STRUCT*>(other.data())).SetIdent();
    para.CfgStruct = other.data();
    Gal16v8 algo(hdw.get(), &para, &ui);
    EXPECT_EQ(algo.Init(), 0);
}

// Algorithm 5 takes its parameters from the PES; out-of-range fields give -3.
TEST_F(PldBaseTest, Algorithm5FieldsFromThePes)
{
    UseHdw<Gal16v8Hdw>(8);
    SetMap(201, 2194);
    auto algo = MakeAlgo<Gal16v8>();
    struct Probe : Gal16v8 {
        using Gal16v8::Gal16v8;
        using GalBC::Pes;
        using GalBC::PesBits;
    };
    Probe p(hdw.get(), &para, &ui);
    p.Config();
    auto setField = [&](int first, int width, int value) {
        for (int i = 0; i < width; ++i)
            p.PesBits[static_cast<size_t>(first + i)] = static_cast<uint8_t>((value >> i) & 1);
    };
    setField(32, 2, 3);  // read pulse index
    setField(34, 3, 6);  // erase index
    setField(37, 4, 13); // pulse index
    setField(41, 5, 21); // Vpp code
    setField(46, 5, 14); // read voltage code
    p.SetPesParam();
    ASSERT_EQ(p.SetAlgo5Data(), 0);
    EXPECT_FLOAT_EQ(p.Vpp(), 15.5f);
    EXPECT_FLOAT_EQ(p.ReadVoltage(), 12.0f);
    EXPECT_EQ(p.EraseTimeUs(), 800000u);
    EXPECT_EQ(p.ProgramPulseUs(), 200000u);
    EXPECT_EQ(p.ReadPulseUs(), 100);
    setField(37, 4, 14);
    p.SetPesParam();
    EXPECT_EQ(p.SetAlgo5Data(), kGalUnknownAlgo);
    EXPECT_EQ(p.ProgramPulseUs(), 200000u);
}

// A second PES read packs afresh: the bits of an earlier read do not stay ORed in.
TEST_F(PldBaseTest, PesRepackedOnEveryRead)
{
    UseHdw<Gal16v8Hdw>(8);
    SetMap(201, 2194);
    struct Probe : Gal16v8 {
        using Gal16v8::Gal16v8;
        using GalBC::PesBits;
    };
    Probe p(hdw.get(), &para, &ui);
    p.Config();
    p.PesBits.fill(0);
    p.PesBits[24] = 1; // maker 0x01
    p.SetPesParam();
    p.PesBits.fill(0);
    p.PesBits[29] = 1; // maker 0x20
    p.SetPesParam();
    EXPECT_EQ(p.PackedPes()[3], 0x20);
    EXPECT_EQ(p.CheckManId(), 0);
}

// The supply steps 0.1 V from the base and ends on the target itself; a target below the base
// is set directly.
TEST_F(PldBaseTest, SteppingEndsOnTheTarget)
{
    UseHdw<Gal16v8Hdw>(8);
    SetMap(201, 2194);
    cfg->Voltage2 = 5.0f;
    auto algo = MakeAlgo<Gal16v8>();
    hdw->ConfigVcp1DriverReg(0x40000);
    hdw->SetVcp1_OE();
    algo->MikroSteppingVcp1(15.75f);
    hdw->EndKrnlOperation();
    EXPECT_NEAR(socket->VcpVolts(1), 15.75, 0.06);
    algo->MikroSteppingVcp1(3.3f);
    hdw->EndKrnlOperation();
    EXPECT_NEAR(socket->VcpVolts(1), 3.3, 0.06);
}

} // namespace
