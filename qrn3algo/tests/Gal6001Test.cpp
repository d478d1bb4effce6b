// The GAL6001/6002 on the GAL model: a map with AND, OR, extra, architecture and signature
// fuses lands fuse-exact and reads back; the PES survives the erase; rejections and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Gal6001.h"
#include "GalFixture.h"

namespace {

// A GAL6001 map in its JEDEC numbering: product term j of input a at 114 j + a, OR row r bit m
// at 7260 - 114 r + m, the ten extra AND lines at 7296 + a + 78 j, the extra bit 8076 + a, the
// architecture fuses 8154-8221, the signature 8222-8293.
std::vector<uint8_t> Gal6001Map()
{
    std::vector<uint8_t> f(8294, 1);
    for (int fuse : {0, 114 * 1 + 77, 114 * 63 + 40, // AND terms
                     7260 + 0, 7260 + 35, 78 + 19,   // OR rows 0 and 63
                     7296 + 5, 7296 + 77 + 78 * 9,   // extra lines
                     8076, 8153,                     // extra bits of inputs 0 and 77
                     8154, 8219, 8221, 8180})        // architecture
        f[static_cast<size_t>(fuse)] = 0;
    const uint8_t ues[9] = {'G', 'A', 'L', '6', '0', '0', '1', '!', 0x5A};
    for (int k = 0; k < 9; ++k)
        for (int b = 0; b < 8; ++b)
            f[static_cast<size_t>(8222 + 8 * k + b)] = (ues[k] >> b) & 1;
    return f;
}

class Gal6001Test : public GalTest {
protected:
    void SetUp() override
    {
        GalTest::SetUp();
        UseHdw<Gal6000Hdw>(14);
        SetMap(204, 8294);
    }
    SimGalChip& InsertGal(uint8_t type = 64, uint8_t algo = 2, uint8_t maker = 0xA1)
    {
        return Insert(simgal::kGal6001, {GalPes(algo, type, maker), 16.5, 10.0, 10000, 100000, 4});
    }
};

TEST_F(Gal6001Test, MapLandsFuseExactAndTheErasedPesIsWrittenBack)
{
    SimGalChip& c = InsertGal();
    const std::vector<uint8_t> pes = c.PesNow();
    const std::vector<uint8_t> sheet = Gal6001Map();
    Load(sheet);
    auto algo = MakeAlgo<Gal6001_2>();
    ASSERT_EQ(algo->Program(), 0);
    EXPECT_EQ(algo->RegisterMode(), Gal6001_2::kAndMode);
    EXPECT_EQ(ChipFuses(), sheet);
    EXPECT_EQ(c.PesNow(), pes);
    std::fill(map.begin(), map.end(), 7);
    ASSERT_EQ(MakeAlgo<Gal6001_2>()->Read(), 0);
    EXPECT_EQ(map, sheet);
    EXPECT_EQ(MakeAlgo<Gal6001_2>()->Verify(), 0);
    EXPECT_EQ(MakeAlgo<Gal6001_2>()->BlankCheck(), -1);
    auto erase = MakeAlgo<Gal6001_2>();
    EXPECT_EQ(erase->Erase(), 0);
    EXPECT_EQ(erase->GetEpNumber(), 0);
    EXPECT_EQ(c.PesNow(), pes);
    EXPECT_EQ(MakeAlgo<Gal6001_2>()->BlankCheck(), 1);
    EXPECT_EQ(c.RefusedPulses(), 0u);
    EXPECT_EQ(c.OverstressedRows(), 0u);
}

TEST_F(Gal6001Test, ArchitectureTableFollowsTheDeviceNumbering)
{
    EXPECT_EQ(Gal6001_2::kArchFuses[0], 8219);
    EXPECT_EQ(Gal6001_2::kArchFuses[17], 8154);
    std::vector<uint8_t> seen(8294, 0);
    for (uint16_t f : Gal6001_2::kArchFuses)
        ++seen[f];
    EXPECT_EQ(std::count(seen.begin() + 8154, seen.begin() + 8222, 1), 68);
}

// A verify mismatch names the fuse with the expected and read states.
TEST_F(Gal6001Test, StuckRowFailsTheVerifyAtItsFuse)
{
    InsertGal().SetStuckRow(5);
    std::vector<uint8_t> f(8294, 1);
    f[114 * 3 + 5] = 0;
    Load(f);
    auto algo = MakeAlgo<Gal6001_2>();
    EXPECT_EQ(algo->Program(), kGalFailed);
    EXPECT_EQ(algo->GetEpNumber(), 1);
    EXPECT_EQ(algo->GetErrorInfo()->ErrCode, 1);
    EXPECT_EQ(algo->GetErrorInfo()->ErrAddr, 114u * 3 + 5);
    EXPECT_EQ(algo->GetErrorInfo()->ErrExpected, 0u);
    EXPECT_EQ(algo->GetErrorInfo()->ErrRead, 1u);
}

TEST_F(Gal6001Test, PesRejectionsAndSecurity)
{
    struct Case {
        uint8_t type, algo, maker;
        short result;
    } cases[] = {
        {65, 1, 0xA1, 0}, {64, 2, 0x33, kGalFailed}, {66, 2, 0xA1, kGalWrongType}, {64, 0, 0xA1, kGalUnknownAlgo}};
    for (const Case& k : cases) {
        InsertGal(k.type, k.algo, k.maker);
        auto read = MakeAlgo<Gal6001_2>();
        EXPECT_EQ(read->Read(), k.result);
        EXPECT_EQ(read->GetEpNumber(), k.result == 0 ? 0 : 1);
        if (k.result != 0) {
            EXPECT_EQ(read->GetErrorInfo()->ErrCode, galmsg::kPesRejected);
        }
    }
    SimGalChip& c = InsertGal();
    Load(Gal6001Map());
    cfg->SelectedOptions = 3;
    ASSERT_EQ(MakeAlgo<Gal6001_2>()->Program(), 0);
    EXPECT_TRUE(c.Secured());
    EXPECT_EQ(MakeAlgo<Gal6001_2>()->Verify(), kGalFailed);
    sim.Instrument().SetChannelStuck(6, true);
    auto timedOut = MakeAlgo<Gal6001_2>();
    EXPECT_EQ(timedOut->Erase(), kGalFailed);
    EXPECT_EQ(timedOut->GetEpNumber(), 0);
    sim.Instrument().SetChannelStuck(6, std::nullopt);
}

} // namespace
