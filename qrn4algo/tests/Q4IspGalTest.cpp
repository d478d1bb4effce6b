// The in-system 22V10 on its model: a 22V10 fuse map round-trips with its signature, its
// architecture row and security; the model decodes the commands strictly and refuses wrong
// commands, stray clocks, rows of the wrong length, short strobes and short sense times; a device
// of another code, and the signature row geometry of the bare class, are refused.
#include <algorithm>
#include <functional>
#include <random>

#include "GAL4_isp22v10.h"
#include "Q4GalFixture.h"
#include "SimIsp22v10Chip.h"
#include "SimQ4Board.h"

namespace {

SimIspParams IspParams(uint8_t deviceCode = 8, uint8_t maker = 0xA1)
{
    SimQ4GalPes pes;
    pes.AlgoCode = 0;
    pes.DeviceCode = deviceCode;
    pes.Maker = maker;
    SimIspParams p;
    p.Pes = PackQ4GalPes(pes, 8);
    return p;
}

std::vector<unsigned char> RandomMap(unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<unsigned char> map(SimIsp22v10Chip::kFuses);
    for (auto& f : map)
        f = static_cast<unsigned char>(rng() & 1);
    return map;
}

// The class as it stands without a usable signature geometry: it reads 8 bits of row 0 as its PES.
class BareIsp22v10 final : public q4::GAL4_isp22v10 {
public:
    using GAL4_isp22v10::GAL4_isp22v10;
    void SetJedecArchive(const unsigned char*) override {}
    void GetJedecArchive(unsigned char*) override {}

protected:
    uint32_t ArchFusesEnd() const override { return 5828; }
    std::unique_ptr<q4::GAL_HDWInterface> MakePins() override
    {
        return std::make_unique<q4::GAL_isp22V10HDWInterface>(pHdw);
    }
};

class Q4IspGalTest : public Q4GalTest {
protected:
    void SetUp() override
    {
        Q4GalTest::SetUp();
        // No algorithm number of its own: the record is the one a 22V10 definition line fills.
        Load(40038, Q4GalArgs(SimIsp22v10Chip::kFuses));
    }

    AbstractAlgoBase* Create() override
    {
        if (bare)
            return new BareIsp22v10(q4.get(), &dev, &ui);
        return new q4::InSystem22v10(q4.get(), &dev, &ui);
    }

    SimIsp22v10Chip& InsertIsp(SimIspParams params = IspParams())
    {
        socket->Insert(nullptr);
        model.reset(); // its read-back line goes with it
        return InsertModel(std::make_unique<SimIsp22v10Chip>(sim.Instrument(), sim.Q4Board(), std::move(params)));
    }

    static std::vector<unsigned char> ChipMap(const SimIsp22v10Chip& c) { return {c.Fuses().begin(), c.Fuses().end()}; }
    short EraseDevice()
    {
        return Run([](q4::Gal4_GALAlgo& a) { return a.Erase(); });
    }
    short BlankCheckDevice()
    {
        return Run([](q4::Gal4_GALAlgo& a) { return a.BlankCheck(); });
    }

    bool bare = false;
};

TEST_F(Q4IspGalTest, FuseMapRoundTripsWithSignatureArchitectureAndSecurity)
{
    SimIsp22v10Chip& c = InsertIsp();
    c.SetFuses(RandomMap(1)); // programmed before: the program erases first
    std::vector<unsigned char> map = RandomMap(2);
    ASSERT_EQ(ProgramFrom(map), 0);
    EXPECT_EQ(ChipMap(c), map);
    EXPECT_EQ(c.Erases(), 1u);
    EXPECT_EQ(c.RowsProgrammed(), 46u); // 44 array rows, the signature row, the architecture row
    EXPECT_EQ(c.WrongCommands(), 0u);
    EXPECT_EQ(c.RefusedRows(), 0u);
    EXPECT_EQ(c.RefusedPulses(), 0u);
    EXPECT_EQ(c.ShortPulses(), 0u);
    EXPECT_EQ(c.OverstressedRows(), 0u);
    // The signature row's cells past the signature stay erased.
    EXPECT_TRUE(std::all_of(c.UesTail().begin(), c.UesTail().end(), [](uint8_t b) { return b == 1; }));

    std::vector<unsigned char> back(map.size(), 7);
    ASSERT_EQ(ReadInto(back), 0);
    EXPECT_EQ(back, map);
    EXPECT_EQ(VerifyWith(map), 0);
    // One fuse of the array, of the signature or of the architecture row differs.
    for (size_t fuse : {100u, 5828u + 5u, 5808u + 3u}) {
        std::vector<unsigned char> other = map;
        other[fuse] ^= 1;
        EXPECT_EQ(VerifyWith(other), -1) << fuse;
    }

    // The security cell alone: the array reads as erased from then on, until an erase.
    ASSERT_EQ(ProgramFrom(map, 2), 0);
    EXPECT_TRUE(c.Secured());
    EXPECT_EQ(ChipMap(c), map);
    ASSERT_EQ(ReadInto(back), 0);
    EXPECT_NE(back, map);
    EXPECT_EQ(VerifyWith(map), -1);
    ASSERT_EQ(EraseDevice(), 0);
    EXPECT_FALSE(c.Secured());
    EXPECT_EQ(ChipMap(c), std::vector<unsigned char>(SimIsp22v10Chip::kFuses, 1));
    EXPECT_EQ(BlankCheckDevice(), 0);
    c.SetFuses(map);
    EXPECT_EQ(BlankCheckDevice(), -1);
}

// A part that the algorithm's timing or supply does not suit: the program fails and the part
// says why.
TEST_F(Q4IspGalTest, PartsTheTimingDoesNotSuitFailTheProgram)
{
    struct Case {
        const char* what;
        std::function<void(SimIspParams&)> change;
        unsigned (SimIsp22v10Chip::*count)() const;
    };
    const Case cases[] = {
        {"program strobe shorter than the part needs", [](SimIspParams& p) { p.ProgramUs = 100000; },
         &SimIsp22v10Chip::ShortPulses},
        {"erase strobe shorter than the part needs", [](SimIspParams& p) { p.EraseUs = 200000; },
         &SimIsp22v10Chip::ShortPulses},
        {"program strobe long enough to overstress", [](SimIspParams& p) { p.ProgramUs = 10000; },
         &SimIsp22v10Chip::OverstressedRows},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SimIspParams params = IspParams();
        k.change(params);
        SimIsp22v10Chip& c = InsertIsp(params);
        c.SetFuses(RandomMap(3));
        std::vector<unsigned char> map = RandomMap(4);
        EXPECT_EQ(ProgramFrom(map), -1);
        EXPECT_GT((c.*k.count)(), 0u);
        EXPECT_NE(ChipMap(c), map);
    }
}

// The commands as the part decodes them: only a command shifted in with the mode line low and
// loaded by a clock with the mode and data lines high takes effect.
TEST_F(Q4IspGalTest, ThePartDecodesCommandsStrictly)
{
    struct Counts {
        unsigned wrong, refusedRows, refusedPulses, erases;
    };
    struct Case {
        const char* what;
        std::function<void(q4::InSystem22v10&)> drive;
        Counts expected;
    };
    auto strobe = [](q4::InSystem22v10& a, unsigned long us) {
        a.Pins()->InitSTRPuls(us);
        return a.Pins()->DoSTRPuls();
    };
    const Case cases[] = {
        {"the erase command and its strobe",
         [&](q4::InSystem22v10& a) {
             a.SetCommand(q4::ispcmd::kProgramPulse);
             EXPECT_EQ(strobe(a, 100000), 0);
         },
         {0, 0, 0, 1}},
        {"an unknown command", [](q4::InSystem22v10& a) { a.SetCommand("11011"); }, {1, 0, 0, 0}},
        {"a strobe without a command", [&](q4::InSystem22v10& a) { strobe(a, 100000); }, {0, 0, 1, 0}},
        {"the command clocked without the mode line",
         [&](q4::InSystem22v10& a) {
             const unsigned char bits[] = {0, 0, 1, 1, 1};
             a.Pins()->CLkDataOut(bits, 5);
             a.Pins()->SetSdin();
             a.Pins()->SetSclk();
             a.Pins()->ResetSclk();
             strobe(a, 100000);
         },
         {0, 0, 1, 0}},
        {"the load clock with the data line low",
         [&](q4::InSystem22v10& a) {
             const unsigned char bits[] = {0, 0, 1, 1, 1};
             a.Pins()->CLkDataOut(bits, 5);
             a.Pins()->SetClr();
             a.Pins()->SetSclk();
             a.Pins()->ResetSclk();
             a.Pins()->ResetClr();
             strobe(a, 100000);
         },
         {1, 0, 1, 0}},
        {"an array row one bit short",
         [&](q4::InSystem22v10& a) {
             std::vector<unsigned char> row(131, 0);
             a.SetCommand(q4::ispcmd::kRowData);
             a.Pins()->SetRag(3);
             a.Pins()->CLkDataOut(row.data(), static_cast<short>(row.size()));
             a.DoClktoLoadCmd();
             a.SetCommand(q4::ispcmd::kProgramPulse);
             strobe(a, 80000); // with no row loaded this is an erase strobe too short to act
         },
         {0, 1, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SimIsp22v10Chip& c = InsertIsp();
        c.SetFuses(RandomMap(5));
        q4::InSystem22v10& a = Make<q4::InSystem22v10>();
        a.EnterEditMode();
        k.drive(a);
        a.ExitEditMode();
        q4->EndKrnlOperation();
        EXPECT_EQ(c.WrongCommands(), k.expected.wrong);
        EXPECT_EQ(c.RefusedRows(), k.expected.refusedRows);
        EXPECT_EQ(c.RefusedPulses(), k.expected.refusedPulses);
        EXPECT_EQ(c.Erases(), k.expected.erases);
        EXPECT_EQ(c.RowsProgrammed(), 0u);
        algo.reset();
    }
}

// Another device code or maker, or the bare class's 8-bit signature read from row 0: every
// action fails before the part is touched.
TEST_F(Q4IspGalTest, RefusesAnotherDevice)
{
    struct Case {
        const char* what;
        SimIspParams params;
        bool bareClass;
    };
    const Case cases[] = {
        {"a 22LV10's device code", IspParams(0x48), false},
        {"another maker", IspParams(8, 0xA2), false},
        {"the signature row of the bare class", IspParams(), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        bare = k.bareClass;
        SimIsp22v10Chip& c = InsertIsp(k.params);
        std::vector<unsigned char> map = RandomMap(6);
        EXPECT_EQ(ProgramFrom(map), -1);
        EXPECT_EQ(ReadInto(map), -1);
        EXPECT_EQ(EraseDevice(), -1);
        EXPECT_EQ(c.Erases(), 0u);
        EXPECT_EQ(c.RowsProgrammed(), 0u);
    }
}

// A strobe whose busy line never drops fails the action instead of passing for success.
TEST_F(Q4IspGalTest, StrobeTimeOutFailsTheAction)
{
    SimIsp22v10Chip& c = InsertIsp();
    std::vector<unsigned char> map = RandomMap(7);
    sim.Instrument().SetTimerTickNs(1'000'000'000);
    EXPECT_EQ(ProgramFrom(map), -1);
    EXPECT_EQ(EraseDevice(), -1);
    EXPECT_EQ(c.RowsProgrammed(), 0u); // the erase pulse never ended: no row was written
    EXPECT_EQ(ProgramFrom(map, 2), -1);
}

} // namespace
