// The GAL16V8/20V8 family on the GAL model: round trips per leaf, the datasheet fuse map landing
// fuse-exact, the PES checks and the faults.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "GalFixture.h"
#include "Gal16v8.h"

namespace {

using MakeFn = std::function<std::unique_ptr<GalBC>(GalTest&)>;

struct Gal8Case {
    const char* name;
    uint32_t number;
    const SimGalGeometry* geometry;
    uint32_t fuses;
    short fileId;
    uint8_t type;
    MakeFn make;
};

template <class Algo>
MakeFn Maker()
{
    return [](GalTest& t) -> std::unique_ptr<GalBC> { return t.MakeAlgo<Algo>(); };
}

class Gal8Test : public GalTest, public ::testing::WithParamInterface<int> {};

const std::vector<Gal8Case>& Cases()
{
    static const std::vector<Gal8Case> cases = {
        {"Gal16v8", 201, &simgal::kGal16v8, 2194, 8, 26, Maker<Gal16v8>()},
        {"Gal16v8Std", 210, &simgal::kGal16v8Std, 2194, 8, 0, Maker<Gal16v8Std>()},
        {"Gal20v8", 202, &simgal::kGal20v8, 2706, 12, 58, Maker<Gal20v8>()},
        {"Gal20v8Std", 211, &simgal::kGal20v8Std, 2706, 12, 32, Maker<Gal20v8Std>()},
    };
    return cases;
}

TEST_P(Gal8Test, ProgramVerifyReadBlankEraseSecurity)
{
    const Gal8Case& c = Cases()[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(c.name);
    UseHdw<Gal16v8Hdw>(c.fileId);
    Insert(*c.geometry, {GalPes(2, c.type), 16.5, 10.0, 10000, 100000, 4});
    SetMap(c.number, c.fuses);
    EXPECT_EQ(c.make(*this)->BlankCheck(), 1);
    const std::vector<uint8_t> want = GalPattern(c.fuses);
    Load(want);
    EXPECT_EQ(c.make(*this)->Program(), 0);
    EXPECT_EQ(ChipFuses(), want);
    EXPECT_EQ(c.make(*this)->Verify(), 0);
    std::fill(map.begin(), map.end(), 5);
    EXPECT_EQ(c.make(*this)->Read(), 0);
    EXPECT_EQ(map, want);
    EXPECT_EQ(c.make(*this)->BlankCheck(), -1);
    // Security: the array reads as erased, so the verify fails; an erase clears it.
    cfg->SelectedOptions = 2;
    EXPECT_EQ(c.make(*this)->Program(), 0);
    EXPECT_TRUE(chip->Secured());
    Load(want);
    auto verify = c.make(*this);
    EXPECT_EQ(verify->Verify(), -1);
    EXPECT_EQ(verify->GetEpNumber(), 1);
    auto erase = c.make(*this);
    EXPECT_EQ(erase->Erase(), 0);
    EXPECT_EQ(erase->GetEpNumber(), 0);
    EXPECT_FALSE(chip->Secured());
    EXPECT_EQ(c.make(*this)->BlankCheck(), 1);
    EXPECT_EQ(chip->RefusedPulses(), 0u);
    EXPECT_EQ(chip->OverstressedRows(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Leaves, Gal8Test, ::testing::Range(0, 4),
                         [](const auto& p) { return std::string(Cases()[static_cast<size_t>(p.param)].name); });

class Gal16v8Test : public GalTest {
protected:
    void SetUp() override
    {
        GalTest::SetUp();
        UseHdw<Gal16v8Hdw>(8);
        SetMap(201, 2194);
    }
};

// The datasheet's fuse map lands on exactly those cells, and reads back the same.
TEST_F(Gal16v8Test, DatasheetFuseMapLandsFuseExact)
{
    Insert(simgal::kGal16v8, {GalPes(1, 26), 15.75, 10.0, 80000, 100000, 4});
    const std::vector<uint8_t> sheet = Gal16v8DatasheetMap();
    Load(sheet);
    ASSERT_EQ(MakeAlgo<Gal16v8>()->Program(), 0);
    EXPECT_EQ(ChipFuses(), sheet);
    std::fill(map.begin(), map.end(), 1);
    ASSERT_EQ(MakeAlgo<Gal16v8>()->Read(), 0);
    EXPECT_EQ(map, sheet);
}

// The Std leaf reads the same cells in its own row-60 order.
TEST_F(Gal16v8Test, StdLeafLandsTheDatasheetMapInItsOrder)
{
    para.AlgoNumber = 210;
    Insert(simgal::kGal16v8Std, {GalPes(2, 31), 16.5, 10.0, 10000, 100000, 4});
    const std::vector<uint8_t> sheet = Gal16v8DatasheetMap();
    Load(sheet);
    ASSERT_EQ(MakeAlgo<Gal16v8Std>()->Program(), 0);
    EXPECT_EQ(ChipFuses(), sheet);
}

// PES checks: maker, type code per leaf, algorithm code.
TEST_F(Gal16v8Test, PesRejections)
{
    struct Case {
        std::vector<uint8_t> pes;
        bool std;
        short result;
        // clang-format off
    } cases[] = {
        {GalPes(2, 26, 0x55), false, kGalFailed}, {GalPes(2, 27), false, 0},         {GalPes(2, 27), true, kGalWrongType},
        {GalPes(2, 31), true, 0},                 {GalPes(9, 26), false, kGalUnknownAlgo},
        {GalPes(0x82, 26), false, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        Insert(simgal::kGal16v8, {c.pes, 16.5, 10.0, 10000, 100000, 4});
        std::unique_ptr<GalBC> algo;
        if (c.std)
            algo = MakeAlgo<Gal16v8Std>();
        else
            algo = MakeAlgo<Gal16v8>();
        const short r = algo->Erase();
        EXPECT_EQ(r, c.result);
        if (c.result != 0) {
            EXPECT_EQ(algo->GetErrorInfo()->ErrCode, galmsg::kPesRejected);
            EXPECT_EQ(algo->GetErrorInfo()->ErrKind, 5);
            EXPECT_EQ(algo->GetEpNumber(), 0);
            if (!c.std) {
                EXPECT_EQ(MakeAlgo<Gal16v8>()->BlankCheck(), -1);
            }
        }
    }
}

// A 200 ms program pulse and an 800 ms erase (algorithm 5) run their full length on a 2 µs
// timer, which holds only 131 ms in one load.
TEST_F(Gal16v8Test, LongPulsesAreNotCutByTheTimer)
{
    // Algorithm 5: read pulse index 1, erase index 6 (800 ms), pulse index 13 (200 ms),
    // Vpp code 23 (16.5 V), read voltage code 14 (12 V).
    std::vector<uint8_t> pes = GalPes(5, 26);
    const uint64_t fields = 1u | (6u << 2) | (13u << 5) | (23u << 9) | (14ull << 14);
    pes[4] = static_cast<uint8_t>(fields & 0xFF);
    pes[5] = static_cast<uint8_t>((fields >> 8) & 0xFF);
    pes[6] = static_cast<uint8_t>((fields >> 16) & 0xFF);
    SimGalChip& c = Insert(simgal::kGal16v8, {pes, 16.5, 10.0, 200000, 800000, 2});
    Load(GalPattern(2194));
    EXPECT_EQ(MakeAlgo<Gal16v8>()->Program(), 0);
    EXPECT_EQ(ChipFuses(), map);
    EXPECT_EQ(c.Erases(), 1u);
    EXPECT_EQ(c.OverstressedRows(), 0u);
}

// A row that does not program fails the verify after programming, on that row.
TEST_F(Gal16v8Test, StuckRowFailsTheVerify)
{
    Insert(simgal::kGal16v8, {GalPes(2, 26), 16.5, 10.0, 10000, 100000, 4}).SetStuckRow(5);
    Load(GalPattern(2194));
    auto algo = MakeAlgo<Gal16v8>();
    EXPECT_EQ(algo->Program(), kGalFailed);
    EXPECT_EQ(algo->GetEpNumber(), 1);
    EXPECT_EQ(ctrl.CurrentAddr.load(), 5u);
    // The first fuse of row 5 the pattern programs: 5 + 32 × 4.
    EXPECT_EQ(algo->GetErrorInfo()->ErrCode, 1);
    EXPECT_EQ(algo->GetErrorInfo()->ErrAddr, 133u);
    EXPECT_EQ(algo->GetErrorInfo()->ErrExpected, 0u);
    EXPECT_EQ(algo->GetErrorInfo()->ErrRead, 1u);
}

// Wrong programming voltage: the chip refuses the pulses, the verify fails.
TEST_F(Gal16v8Test, WrongVppIsRefused)
{
    SimGalChip& c = Insert(simgal::kGal16v8, {GalPes(3, 26), 16.5, 10.0, 10000, 100000, 4}); // code 3: 14.5 V
    Load(GalPattern(2194));
    EXPECT_EQ(MakeAlgo<Gal16v8>()->Program(), kGalFailed);
    EXPECT_GT(c.RefusedPulses(), 0u);
}

// A pulse that never ends: -1 after 2000 ms, edit mode left (supplies off).
TEST_F(Gal16v8Test, PulseTimeOut)
{
    Insert(simgal::kGal16v8, {GalPes(2, 26), 16.5, 10.0, 10000, 100000, 4});
    sim.Instrument().SetChannelStuck(6, true);
    auto algo = MakeAlgo<Gal16v8>();
    EXPECT_EQ(algo->Erase(), kGalFailed);
    sim.Instrument().SetChannelStuck(6, std::nullopt);
    hdw->EndKrnlOperation();
    EXPECT_LT(socket->PinVolts(12), 1.0);
    EXPECT_LT(socket->PinVolts(30), 1.0);
}

// Cancel during a pass ends it as a failure with the supplies off.
TEST_F(Gal16v8Test, CancelEndsThePass)
{
    Insert(simgal::kGal16v8, {GalPes(2, 26), 16.5, 10.0, 10000, 100000, 4});
    ctrl.CancelFlag = 1;
    auto algo = MakeAlgo<Gal16v8>();
    EXPECT_EQ(algo->Read(), kGalFailed);
    hdw->EndKrnlOperation();
    EXPECT_LT(socket->PinVolts(30), 1.0);
}

// Action flags: 0 does nothing; the pass order visits rows 0-32 then 60.
TEST_F(Gal16v8Test, ActionFlagsAndRowOrder)
{
    SimGalChip& c = Insert(simgal::kGal16v8, {GalPes(2, 26), 16.5, 10.0, 10000, 100000, 4});
    cfg->SelectedOptions = 0;
    EXPECT_EQ(MakeAlgo<Gal16v8>()->Program(), 0);
    EXPECT_EQ(c.Erases(), 0u);
    c.ClearCounts();
    EXPECT_EQ(MakeAlgo<Gal16v8>()->Read(), 0);
    EXPECT_EQ(c.ReadStrobes(), 1u + 34u); // the PES, then 34 rows
}

} // namespace
