// The GAL22V10 on the GAL model: the datasheet fuse map lands fuse-exact, round trips, the
// type-73 extra row and the PES checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "GalFixture.h"
#include "Gal22v10.h"

namespace {

class Gal22v10Test : public GalTest {
protected:
    void SetUp() override
    {
        GalTest::SetUp();
        UseHdw<Gal22v10Hdw>(13);
        SetMap(203, 5892);
    }
    SimGalChip& InsertGal(uint8_t type = 72, uint8_t algo = 0, uint8_t maker = 0xA1)
    {
        return Insert(simgal::kGal22v10, {GalPes(algo, type, maker), 16.5, 10.0, 10000, 100000, 4});
    }
};

TEST_F(Gal22v10Test, DatasheetFuseMapLandsFuseExactAndReadsBack)
{
    SimGalChip& c = InsertGal();
    const std::vector<uint8_t> sheet = Gal22v10DatasheetMap();
    Load(sheet);
    ASSERT_EQ(MakeAlgo<Gal22v10>()->Program(), 0);
    EXPECT_EQ(ChipFuses(), sheet);
    std::fill(map.begin(), map.end(), 7);
    ASSERT_EQ(MakeAlgo<Gal22v10>()->Read(), 0);
    EXPECT_EQ(map, sheet);
    EXPECT_EQ(MakeAlgo<Gal22v10>()->Verify(), 0);
    EXPECT_EQ(MakeAlgo<Gal22v10>()->BlankCheck(), -1);
    auto erase = MakeAlgo<Gal22v10>();
    EXPECT_EQ(erase->Erase(), 0);
    EXPECT_EQ(erase->GetEpNumber(), 0);
    EXPECT_EQ(MakeAlgo<Gal22v10>()->BlankCheck(), 1);
    EXPECT_EQ(c.RefusedPulses(), 0u);
}

TEST_F(Gal22v10Test, SecurityBlanksTheArrayUntilErased)
{
    SimGalChip& c = InsertGal();
    Load(Gal22v10DatasheetMap());
    cfg->SelectedOptions = 3;
    ASSERT_EQ(MakeAlgo<Gal22v10>()->Program(), 0);
    EXPECT_TRUE(c.Secured());
    EXPECT_EQ(MakeAlgo<Gal22v10>()->Verify(), kGalFailed);
    EXPECT_EQ(MakeAlgo<Gal22v10>()->Erase(), 0);
    EXPECT_FALSE(c.Secured());
}

// A type-73 device takes one more row, built from the product terms in use: it starts clear,
// not from the signature and array bits transferred before it.
TEST_F(Gal22v10Test, Type73ExtraRowStartsClear)
{
    SimGalChip& c = InsertGal(73);
    std::vector<uint8_t> f(5892, 0);
    std::fill(f.begin() + 5828, f.end(), 1); // signature all ones
    Load(f);
    auto algo = MakeAlgo<Gal22v10>();
    ASSERT_EQ(algo->Program(), 0);
    EXPECT_EQ(algo->Variant(), 2);
    const std::vector<uint8_t> extra = c.RowWritten(45);
    ASSERT_EQ(extra.size(), 132u);
    EXPECT_EQ(std::count(extra.begin(), extra.end(), 1), 0);
    EXPECT_EQ(c.RowsProgrammed(), 47u);
}

// A device rejected when programming the security fuse is recorded like every other action.
TEST_F(Gal22v10Test, PesRejections)
{
    struct Case {
        uint8_t type, algo, maker;
        short result;
    } cases[] = {{72, 0, 0x33, kGalFailed}, {74, 0, 0xA1, kGalWrongType}, {72, 4, 0xA1, kGalUnknownAlgo}};
    for (const Case& k : cases) {
        InsertGal(k.type, k.algo, k.maker);
        cfg->SelectedOptions = 2;
        auto algo = MakeAlgo<Gal22v10>();
        EXPECT_EQ(algo->Program(), k.result);
        EXPECT_EQ(algo->GetErrorInfo()->ErrCode, galmsg::kPesRejected);
        EXPECT_EQ(algo->GetEpNumber(), 0);
        auto read = MakeAlgo<Gal22v10>();
        EXPECT_EQ(read->Read(), k.result);
        EXPECT_EQ(read->GetEpNumber(), 1);
    }
}

TEST_F(Gal22v10Test, StuckRowFailsTheVerifyAndTimeOutEndsThePass)
{
    InsertGal().SetStuckRow(7);
    std::vector<uint8_t> f(5892, 1);
    f[44 * 100 + 7] = 0; // row 7, term 100: fuse 4407
    Load(f);
    auto algo = MakeAlgo<Gal22v10>();
    EXPECT_EQ(algo->Program(), kGalFailed);
    EXPECT_EQ(algo->GetEpNumber(), 1);
    // The verify names the fuse with the expected and the read state.
    EXPECT_EQ(algo->GetErrorInfo()->ErrCode, 1);
    EXPECT_EQ(algo->GetErrorInfo()->ErrAddr, 4407u);
    EXPECT_EQ(algo->GetErrorInfo()->ErrExpected, 0u);
    EXPECT_EQ(algo->GetErrorInfo()->ErrRead, 1u);
    sim.Instrument().SetChannelStuck(6, true);
    EXPECT_EQ(MakeAlgo<Gal22v10>()->Read(), kGalFailed);
    sim.Instrument().SetChannelStuck(6, std::nullopt);
}

} // namespace
