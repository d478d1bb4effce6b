// The generic loops of AlgoBaseEp over the byte-wide EPROM hardware class, against a
// memory chip in the simulated socket.
#include <algorithm>

#include "AlgoSimFixture.h"

namespace {

std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + 3);
    return v;
}

} // namespace

TEST_F(AlgoSimTest, ProgramThenReadAndVerifyGiveTheBufferBack)
{
    const auto data = Pattern(0x100);
    Load(data);
    auto algo = MakeAlgo();
    ASSERT_EQ(algo->Program(), 0);
    for (uint32_t a = 0; a < 0x100; ++a)
        ASSERT_EQ(chip->Cell(a), data[a]) << a;
    EXPECT_EQ(algo->Verify(), 0);

    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(algo->Read(), 0);
    EXPECT_EQ(buffer, data);
}

TEST_F(AlgoSimTest, ProgressOfOneActionNeverGoesBackwards)
{
    Load(Pattern(0x100));
    auto algo = MakeAlgo();
    ASSERT_EQ(algo->Program(), 0);
    const auto& p = algo->posted;
    EXPECT_EQ(std::adjacent_find(p.begin(), p.end(), std::greater<>()), p.end());
    // Every 256th address and the device end: 0 and 0xFF.
    EXPECT_EQ(p, (std::vector<uint32_t>{0, 0xFF}));
}

TEST_F(AlgoSimTest, VerifyMismatchFillsTheErrorBlock)
{
    Load(Pattern(0x100));
    for (uint32_t a = 0; a < 0x100; ++a)
        chip->SetCell(a, buffer[a]);
    chip->SetCell(0x42, 0x00);
    auto algo = MakeAlgo();
    EXPECT_EQ(algo->Verify(), -1);
    const TAG_ALGO_ERRORINFO* e = algo->GetErrorInfo();
    EXPECT_EQ(e->ErrAddr, 0x42u);
    EXPECT_EQ(e->ErrExpected, buffer[0x42]);
    EXPECT_EQ(e->ErrRead, 0x00u);
    EXPECT_EQ(e->ErrCode, 1);
}

TEST_F(AlgoSimTest, BlankCheckFindsTheFirstProgrammedCell)
{
    auto algo = MakeAlgo();
    EXPECT_EQ(algo->BlankCheck(), 1);
    chip->SetCell(0x10, 0x7F);
    auto second = MakeAlgo();
    EXPECT_EQ(second->BlankCheck(), -1);
    EXPECT_EQ(second->GetErrorInfo()->ErrAddr, 0x10u);
    EXPECT_EQ(second->GetErrorInfo()->ErrExpected, 0xFFu);
    EXPECT_EQ(second->GetErrorInfo()->ErrRead, 0x7Fu);
}

TEST_F(AlgoSimTest, CancelledBlankCheckIsNotReportedAsBlank)
{
    ctrl.CancelFlag = 1;
    auto algo = MakeAlgo();
    ASSERT_EQ(algo->InitFIRST(), 1);
    ep->LoadDataReg(0xFF);
    EXPECT_EQ(algo->AB_BlankCheckLoop(ep.get(), 0), kBlankCheckCancelled);
    EXPECT_EQ(algo->PostBlankCheck(), 0);
}

TEST_F(AlgoSimTest, CancelStopsReadVerifyAndProgramLoops)
{
    ctrl.CancelFlag = 1;
    auto algo = MakeAlgo();
    EXPECT_EQ(algo->Read(), -1);
    EXPECT_EQ(algo->Verify(), -1);
    EXPECT_EQ(algo->Program(), -1);
    // The program loop stopped after its first word.
    EXPECT_EQ(chip->Pulses().size(), 1u);
}

TEST_F(AlgoSimTest, TwoDeviceSetReadReturnsTheNextDeviceNumber)
{
    cfg->LastAddr = 3;
    SetBuffer(8, 16, 0);
    for (uint32_t a = 0; a < 4; ++a)
        chip->SetCell(a, static_cast<uint8_t>(0xA0 + a));
    auto algo = MakeAlgo();
    ASSERT_EQ(algo->InitFIRST(), 1);
    EXPECT_EQ(algo->AB_ReadLoop(buffer.data(), ep.get(), 0), 2);
    EXPECT_EQ(algo->AB_ReadLoop(buffer.data(), ep.get(), 0), 0);
    // One chip plays both devices: each lane holds its read.
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0xA0, 0xA0, 0xA1, 0xA1, 0xA2, 0xA2, 0xA3, 0xA3}));
}

struct PulseCase {
    const char* name;
    uint16_t maxPulses;
    unsigned needed; // pulses the cells need
    short result;
    size_t pulsesPerWord;
};

class ProgramPulseCount : public AlgoSimTest, public testing::WithParamInterface<PulseCase> {};

TEST_P(ProgramPulseCount, WordsGetThePulsesTheyNeedUpToMaxPulses)
{
    const PulseCase& c = GetParam();
    cfg->LastAddr = 1;
    cfg->MaxPulses = c.maxPulses;
    SetBuffer(2, 8);
    Load(std::vector<uint8_t>{0x12, 0x34});
    chip->SetPulsesNeeded([&](uint32_t) { return c.needed; });
    auto algo = MakeAlgo();
    EXPECT_EQ(algo->Program(), c.result);
    size_t programming = 0;
    for (const auto& p : chip->Pulses())
        programming += p.programming && p.address == 0 ? 1 : 0;
    EXPECT_EQ(programming, c.pulsesPerWord);
    if (c.result == 0) {
        EXPECT_EQ(chip->Cell(0), 0x12);
        EXPECT_EQ(chip->Cell(1), 0x34);
    }
}

INSTANTIATE_TEST_SUITE_P(AlgoBaseEp, ProgramPulseCount,
                         testing::Values(PulseCase{"FirstPulse", 25, 1, 0, 1}, PulseCase{"ThirdPulse", 25, 3, 0, 3},
                                         // A count above 127 is honoured: the word that takes 200 pulses programs.
                                         PulseCase{"AboveSignedByte", 300, 200, 0, 200},
                                         // ... and one above 255: a byte-wide counter would wrap or cut the limit.
                                         PulseCase{"AboveByte", 300, 260, 0, 260},
                                         PulseCase{"NeverTakesStopsAtALimitAboveByte", 300, 0, -1, 300},
                                         PulseCase{"NeverTakes", 5, 0, -1, 5},
                                         // A pulse count of 0 still gives each word a pulse and its compare.
                                         PulseCase{"ZeroStillPulsesAndCompares", 0, 1, 0, 1},
                                         PulseCase{"ZeroFailsAWordThatDoesNotTake", 0, 0, -1, 1}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(AlgoSimTest, ChipProgramsOnlyWithSuppliesDataDriversAndOutputsOff)
{
    struct Case {
        const char* what;
        bool vcc, vpp, drivers, outputsOff, programs;
    };
    // clang-format off
    const Case cases[] = {
        {"all conditions", true, true, true, true, true},
        {"no Vcc", false, true, true, true, false},
        {"no Vpp", true, false, true, true, false},
        {"data drivers off", true, true, false, true, false},
        {"outputs on", true, true, true, false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chip->Erase();
        ep->SetAdress(5);
        ep->LoadDataReg(0x00);
        c.vcc ? ep->SetVcp1_OE() : ep->ResetVcp1_OE();
        c.vpp ? ep->SetVcp2_OE() : ep->ResetVcp2_OE();
        c.outputsOff ? ep->Set_Oel() : ep->Reset_Oel();
        c.drivers ? ep->SetEndo() : ep->ResetEndo();
        ep->LoadTimerSerReg(ep->CalcTimerWert(100));
        ep->StartPgmImpuls();
        ep->ResetEndo();
        ep->EndKrnlOperation();
        EXPECT_EQ(chip->Cell(5) == 0x00, c.programs);
    }
}

TEST_F(AlgoSimTest, OverProgramPulsesFollowAWordThatNeededSeveral)
{
    cfg->LastAddr = 0;
    cfg->OverPulseTime = 400;
    SetBuffer(1, 8);
    Load(std::vector<uint8_t>{0x55});
    chip->SetPulsesNeeded([](uint32_t) { return 3u; });
    auto algo = MakeAlgo();
    ASSERT_EQ(algo->Program(), 0);
    std::vector<uint16_t> timers;
    for (const auto& p : chip->Pulses())
        timers.push_back(p.timer);
    const uint16_t normal = ep->CalcTimerWert(100), over = ep->CalcTimerWert(400);
    EXPECT_EQ(timers, (std::vector<uint16_t>{normal, normal, normal, over, over}));
    ep->EndKrnlOperation();
    EXPECT_EQ(sim.Instrument().TimerValue(), normal);
}

TEST_F(AlgoSimTest, StuckBusyLineEndsTheProgramLoopInTime)
{
    cfg->LastAddr = 0;
    SetBuffer(1, 8);
    Load(std::vector<uint8_t>{0x00});
    sim.Port().SetAccessNs(1000000); // each poll takes a millisecond of virtual time
    sim.Instrument().SetChannelStuck(6, true);
    auto algo = MakeAlgo();
    const uint64_t start = sim.Instrument().Now();
    EXPECT_EQ(algo->Program(), -1);
    ep->EndKrnlOperation();
    EXPECT_FALSE(Latch(1, 0, 0)) << "Endo left set";
    // Given up after the 2000 ms limit, not long after.
    const uint64_t waitedMs = (sim.Instrument().Now() - start) / 1000000;
    EXPECT_GE(waitedMs, kPulseTimeOutMs);
    EXPECT_LT(waitedMs, kPulseTimeOutMs + 100);
    sim.Instrument().SetChannelStuck(6, std::nullopt);
}

TEST_F(AlgoSimTest, ActionsRefuseARangeWithoutBuffer)
{
    ui.Range[0].Data = 0;
    auto algo = MakeAlgo();
    EXPECT_EQ(algo->Read(), -1);
    EXPECT_EQ(algo->Verify(), -1);
    EXPECT_EQ(algo->Program(), -1);
    EXPECT_TRUE(chip->Pulses().empty());
    ui.ActiveRange = 7; // no such range
    EXPECT_EQ(algo->Read(), -1);
}

TEST_F(AlgoSimTest, WordDeviceTakesTwoBufferBytesLowByteFirst)
{
    UseWordDevice();
    cfg->LastAddr = 3;
    SetBuffer(8, 16);
    const std::vector<uint8_t> data = {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0x00, 0xF0};
    Load(data);
    auto algo = MakeAlgo();
    ASSERT_EQ(algo->Program(), 0);
    EXPECT_EQ(chip->Cell(0), 0x1234);
    EXPECT_EQ(chip->Cell(3), 0xF000);
    EXPECT_EQ(algo->Verify(), 0);
    Load(std::vector<uint8_t>(8, 0));
    EXPECT_EQ(algo->Read(), 0);
    EXPECT_EQ(buffer, data);

    chip->SetCell(2, 0x9ABD);
    Load(data);
    EXPECT_EQ(algo->Verify(), -1);
    EXPECT_EQ(algo->GetErrorInfo()->ErrAddr, 2u);
    EXPECT_EQ(algo->GetErrorInfo()->ErrExpected, 0x9ABCu);
    EXPECT_EQ(algo->GetErrorInfo()->ErrRead, 0x9ABDu);
}
