// The power-pin short-circuit test against the simulated programmer's pin-test image.
#include <algorithm>
#include <filesystem>

#include "AlgoSimFixture.h"

namespace {

uint32_t TestWord(unsigned gnd, unsigned vcp2, unsigned vcp1, unsigned length)
{
    return gnd | (vcp2 << 8) | (vcp1 << 16) | (length << 24);
}

class ShortTest : public AlgoSimTest {
protected:
    void SetUp() override
    {
        AlgoSimTest::SetUp();
        InterfaceDat.BusyTimeOutCount = 1000;
        ui.ShortTestEnable = 1;
        // Every socket pin reads high unless shorted.
        sim.Instrument().SetSocketPins([this] { return ~shorted & ((uint64_t{1} << 40) - 1); });
    }
    // Bit of a socket pin as the capture reports it (pins 21-40 reversed in their half).
    static uint64_t PinBit(unsigned pin)
    {
        return pin <= 20 ? uint64_t{1} << (pin - 1) : uint64_t{1} << (20 + 40 - pin);
    }
    // Whether the algorithm's own image is loaded again (the data-register check passes).
    bool OwnImageBack()
    {
        const auto image = MakeSimImage("EP8.HDW", SimImageDataWidth("EP8.HDW"));
        return sim.Instrument().Configured() &&
               std::equal(image.begin(), image.end(), sim.Instrument().LoadedImage().begin()) &&
               ep->FpgaTest(0x5A, nullptr) != 0;
    }
    size_t Loads() { return sim.Instrument().ConfigCount(); }
    // Whether the VCP2 pin drivers were switched on since the trace was cleared.
    bool Vcp2Switched()
    {
        const auto& t = sim.Instrument().Trace();
        return std::any_of(t.begin(), t.end(), [](const SimEvent& e) {
            return e.kind == SimEvent::Latch && e.latch == 2 && e.cell == 2 && e.q0 == 1;
        });
    }

    uint64_t shorted = 0;
};

} // namespace

TEST_F(ShortTest, NoTestAndNoHardwareCallWhenSwitchedOffOrPinsCollide)
{
    struct Case {
        uint32_t word;
        uint16_t enable;
        // clang-format off
    } cases[] = {
        {TestWord(20, 20, 40, 1), 1},  // VCP1 and VCP2 pin equal
        {TestWord(20, 30, 40, 1), 0},  // switched off
        {TestWord(20, 30, 40, 0), 1},  // no pulse length
        {0, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        para.ShortTestPins = c.word;
        ui.ShortTestEnable = c.enable;
        const size_t loads = Loads();
        auto algo = MakeAlgo();
        sim.Instrument().ClearTrace();
        EXPECT_EQ(algo->ShortCircuitTest(ep.get()), 1);
        EXPECT_TRUE(sim.Instrument().Trace().empty());
        EXPECT_EQ(Loads(), loads);
    }
}

TEST_F(ShortTest, FreePinsPassAndTheAlgorithmImageIsRestored)
{
    para.ShortTestPins = TestWord(20, 30, 40, 1);
    auto algo = MakeAlgo();
    sim.Instrument().ClearTrace();
    EXPECT_EQ(algo->ShortCircuitTest(ep.get()), 1);
    EXPECT_TRUE(Vcp2Switched()) << "both passes ran";
    EXPECT_TRUE(OwnImageBack());
    EXPECT_TRUE(Latch(1, 3, 0)) << "busy LED on";
}

TEST_F(ShortTest, ShortedVcp1PinFailsWithKind4AndSkipsTheVcp2Pass)
{
    para.ShortTestPins = TestWord(20, 30, 40, 1);
    shorted = PinBit(40);
    auto algo = MakeAlgo();
    sim.Instrument().ClearTrace();
    EXPECT_EQ(algo->ShortCircuitTest(ep.get()), 0);
    EXPECT_FALSE(Vcp2Switched()) << "the VCP2 pass ran";
    EXPECT_EQ(algo->GetErrorInfo()->ErrCode, 1);
    EXPECT_EQ(algo->GetErrorInfo()->ErrKind, kErrKindShortCircuit);
    EXPECT_TRUE(OwnImageBack());
}

TEST_F(ShortTest, OnlyTheVcp2PassRunsWithoutAVcp1Pin)
{
    para.ShortTestPins = TestWord(20, 5, 0, 1);
    shorted = PinBit(40); // would fail the VCP1 pass
    auto a = MakeAlgo();
    EXPECT_EQ(a->ShortCircuitTest(ep.get()), 1);
    shorted = PinBit(5);
    auto b = MakeAlgo();
    EXPECT_EQ(b->ShortCircuitTest(ep.get()), 0);
}

TEST_F(ShortTest, PulseThatNeverEndsCountsAsAShort)
{
    para.ShortTestPins = TestWord(20, 30, 40, 1);
    sim.Instrument().SetReadbackSource(6, [] { return true; });
    auto algo = MakeAlgo();
    EXPECT_EQ(algo->ShortCircuitTest(ep.get()), 0);
    sim.Instrument().SetReadbackSource(6, nullptr);
    EXPECT_TRUE(OwnImageBack());
}

TEST_F(ShortTest, PinOutsideTheSocketIsNoPassAndTouchesNoHardware)
{
    para.ShortTestPins = TestWord(20, 30, 41, 1);
    auto algo = MakeAlgo();
    sim.Instrument().ClearTrace();
    EXPECT_EQ(algo->ShortCircuitTest(ep.get()), 0);
    EXPECT_EQ(algo->GetErrorInfo()->ErrKind, kErrKindShortTestNotRun);
    EXPECT_TRUE(sim.Instrument().Trace().empty());
}

TEST_F(ShortTest, TestThatCouldNotRunIsNoPassAndStillRestoresTheImage)
{
    para.ShortTestPins = TestWord(20, 30, 40, 1);
    std::filesystem::remove(dir / "SHTCIR.HDW");
    auto algo = MakeAlgo();
    EXPECT_EQ(algo->ShortCircuitTest(ep.get()), 0);
    EXPECT_EQ(algo->GetErrorInfo()->ErrKind, kErrKindShortTestNotRun);
    EXPECT_TRUE(OwnImageBack());
}
