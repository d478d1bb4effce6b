// The ATF22V10CZ family on the GAL model (8 µs timer ticks): the signatures and the last fuse
// pick the pulses and the power-down fuse; the datasheet map lands fuse-exact, reads back and
// erases; a secured part fails its verify.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Atf22v10cz.h"
#include "GalFixture.h"

namespace {

// The signature row shifts out the last character first, bit 0 first.
std::vector<uint8_t> CzPes(const std::string& signature) { return {signature.rbegin(), signature.rend()}; }

class Atf22v10czTest : public GalTest {
protected:
    void SetUp() override
    {
        GalTest::SetUp();
        UseHdw<Atf22v10Hdw>(40, 8000);
    }
    SimGalChip& InsertCz(const std::string& signature, uint32_t programUs = 5000, uint32_t eraseUs = 50000)
    {
        return Insert(simgal::kAtf22v10cz, {CzPes(signature), 12.0, 10.0, programUs, eraseUs, 4});
    }
    // The device buffer for a last fuse: one byte beyond it.
    void SetLastFuse(uint32_t number, uint32_t last)
    {
        SetMap(number, last + 1);
        cfg->LastAddr = last;
    }
};

TEST_F(Atf22v10czTest, RoundTripsByLastFuse)
{
    struct Case {
        uint32_t number;
        const char* signature;
        uint32_t last, programUs, eraseUs;
        uint8_t powerDown; // the map's fuse 5892, when it has one
    } cases[] = {{217, "1F22V10C1", 5892, 5000, 50000, 0},
                 {217, "1F22V10C3", 5892, 20000, 200000, 1},
                 {218, "1F22V10Z1", 5891, 5000, 50000, 0},
                 {218, "1F22V10Z3", 5827, 20000, 200000, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.signature);
        SetLastFuse(k.number, k.last);
        SimGalChip& c = InsertCz(k.signature, k.programUs, k.eraseUs);
        std::vector<uint8_t> sheet = Gal22v10DatasheetMap();
        sheet.push_back(k.powerDown);
        sheet.resize(k.last + 1);
        Load(sheet);
        auto algo = MakeAlgo<Atf22v10cz>();
        ASSERT_EQ(algo->Program(), 0);
        EXPECT_EQ(algo->ProgramPulseUs(), k.programUs);
        EXPECT_EQ(c.Erases(), 4u); // two pre-programming passes, the extra erase, the real pass
        std::vector<uint8_t> cells = ChipFuses();
        // Without the signature fuses in the map row 44 is programmed with zeros; without the
        // power-down fuse the bit is programmed.
        std::vector<uint8_t> want = Gal22v10DatasheetMap();
        if (k.last == 5827)
            std::fill(want.begin() + 5828, want.end(), 0);
        want.push_back(k.last == 5892 ? k.powerDown : 0);
        EXPECT_EQ(cells, want);
        std::fill(map.begin(), map.end(), 7);
        ASSERT_EQ(MakeAlgo<Atf22v10cz>()->Read(), 0);
        EXPECT_TRUE(std::equal(sheet.begin(), sheet.end(), map.begin()));
        EXPECT_EQ(MakeAlgo<Atf22v10cz>()->Verify(), 0);
        EXPECT_EQ(MakeAlgo<Atf22v10cz>()->BlankCheck(), -1);
        EXPECT_EQ(MakeAlgo<Atf22v10cz>()->Erase(), 1);
        EXPECT_EQ(c.RefusedPulses(), 0u);
        EXPECT_EQ(c.OverstressedRows(), 0u);
    }
}

TEST_F(Atf22v10czTest, SignatureRefusals)
{
    struct Case {
        const char* signature;
        uint32_t last;
    } cases[] = {{"1F22V10Z1", 5892}, {"1F22V10Z3", 5892}, {"1F22V10C2", 5891}, {"2F22V10C1", 5892}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.signature);
        SetLastFuse(217, k.last);
        InsertCz(k.signature);
        auto algo = MakeAlgo<Atf22v10cz>();
        EXPECT_EQ(algo->Read(), kGalFailed);
        EXPECT_EQ(algo->GetErrorInfo()->ErrCode, galmsg::kPesRejected);
        EXPECT_EQ(algo->GetEpNumber(), 1);
        cfg->SelectedOptions = 2;
        auto security = MakeAlgo<Atf22v10cz>();
        EXPECT_EQ(security->Program(), kGalFailed);
        EXPECT_EQ(security->GetEpNumber(), 0);
        cfg->SelectedOptions = 1;
    }
}

TEST_F(Atf22v10czTest, SecuredPartFailsVerifyAndStuckRowNamesItsFuse)
{
    SetLastFuse(217, 5892);
    SimGalChip& c = InsertCz("1F22V10C1");
    Load(Gal22v10DatasheetMap());
    cfg->SelectedOptions = 3;
    ASSERT_EQ(MakeAlgo<Atf22v10cz>()->Program(), 0);
    EXPECT_TRUE(c.Secured());
    auto verify = MakeAlgo<Atf22v10cz>();
    EXPECT_EQ(verify->Verify(), kGalFailed);
    EXPECT_TRUE(verify->Secured());
    EXPECT_EQ(MakeAlgo<Atf22v10cz>()->Erase(), 1);
    EXPECT_FALSE(c.Secured());

    cfg->SelectedOptions = 1;
    c.SetStuckRow(7);
    auto algo = MakeAlgo<Atf22v10cz>();
    EXPECT_EQ(algo->Program(), kGalFailed);
    EXPECT_EQ(algo->GetErrorInfo()->ErrCode, 1);
    EXPECT_EQ(algo->GetErrorInfo()->ErrAddr, 44u * 100 + 7);
    EXPECT_EQ(algo->GetErrorInfo()->ErrExpected, 0u);
    EXPECT_EQ(algo->GetErrorInfo()->ErrRead, 1u);
    EXPECT_EQ(algo->GetEpNumber(), 1);
}

// A pre-programming pass that fails ends the programming with its failure.
TEST_F(Atf22v10czTest, FailedPreProgrammingPassFailsTheProgramming)
{
    SetLastFuse(217, 5892);
    SimGalChip& c = InsertCz("1F22V10C1");
    Load(Gal22v10DatasheetMap());
    TimeOutFirstPulseOf(1000);
    auto algo = MakeAlgo<Atf22v10cz>();
    EXPECT_EQ(algo->Program(), kGalFailed);
    EXPECT_EQ(algo->GetEpNumber(), 1);
    EXPECT_EQ(c.Erases(), 1u);
}

// A last fuse beyond the power-down fuse or below the architecture fuses is refused at Init.
TEST_F(Atf22v10czTest, LastFuseOutOfRangeIsRefused)
{
    for (uint32_t last : {5893u, 5826u, 2000u}) {
        SetLastFuse(217, last);
        Atf22v10cz algo(hdw.get(), &para, &ui);
        EXPECT_EQ(algo.Init(), 0) << last;
    }
}

} // namespace
