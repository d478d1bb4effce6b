// The option-driven program loop over the byte-wide EPROM hardware class.
#include "AlgoSimFixture.h"

namespace {

struct Loop1Case {
    const char* name;
    uint16_t options;
    uint16_t maxPulses;
    unsigned needed;
    short result;
    std::vector<uint16_t> timerWidths; // width in us of each pulse on address 0
    bool vcp2ByLoop;                   // the loop itself must switch VCP2 on for each pulse
};

class ProgramLoop1 : public AlgoSimTest, public testing::WithParamInterface<Loop1Case> {};

} // namespace

TEST_P(ProgramLoop1, PulsesOverProgramsAndVerifiesByOptions)
{
    const Loop1Case& c = GetParam();
    cfg->LastAddr = 0;
    cfg->OverPulseTime = 300;
    cfg->AlgoOptions = c.options;
    cfg->MaxPulses = c.maxPulses;
    SetBuffer(1, 8);
    Load(std::vector<uint8_t>{0x3C});
    chip->SetPulsesNeeded([&](uint32_t) { return c.needed; });
    auto algo = MakeAlgo();
    // The chip takes a pulse only with Vpp on its pin: the per-pulse option must switch it.
    if (!c.vcp2ByLoop)
        ep->SetVcp2_OE();
    EXPECT_EQ(algo->ProgramByOptions(buffer.data()), c.result);
    std::vector<uint16_t> timers;
    for (const auto& p : chip->Pulses())
        timers.push_back(p.timer);
    std::vector<uint16_t> expected;
    for (uint16_t us : c.timerWidths)
        expected.push_back(ep->CalcTimerWert(us));
    EXPECT_EQ(timers, expected);
    ep->EndKrnlOperation();
    EXPECT_FALSE(Latch(2, 2, 0)) << "VCP2 outputs left on";
    if (c.result == 0)
        EXPECT_EQ(chip->Cell(0), 0x3C);
    else
        EXPECT_EQ(algo->GetErrorInfo()->ErrCode, 1);
}

INSTANTIATE_TEST_SUITE_P(
    AlgoBaseEp, ProgramLoop1,
    testing::Values(Loop1Case{"SecondPulseNoFinalRead", 0, 25, 2, 0, {100, 100}, false},
                    Loop1Case{"MaxPulsesZeroGivesOnePulseAndAFinalCompare", 0, 0, 1, 0, {100}, false},
                    Loop1Case{"MaxPulsesOneFailsWhenTheWordDoesNotTake", 0, 1, 2, -1, {100}, false},
                    Loop1Case{
                        "OverProgramOnePulseOfOverPulseTime", kOptOverProgram, 25, 3, 0, {100, 100, 100, 300}, false},
                    Loop1Case{"OverProgramCountAndWidthByPulses",
                              kOptOverProgram | kOptOverCountByPulses | kOptOverWidthByPulses,
                              25,
                              3,
                              0,
                              {100, 100, 100, 900, 900, 900},
                              false},
                    Loop1Case{"Vcp2PerPulse", kOptVcp2PerPulse, 25, 1, 0, {100}, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AlgoSimTest, SkipErasedGivesErasedWordsNoPulseAndNoProgress)
{
    cfg->LastAddr = 3;
    cfg->AlgoOptions = kOptSkipErased;
    SetBuffer(4, 8);
    Load(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF});
    auto algo = MakeAlgo();
    EXPECT_EQ(algo->ProgramByOptions(buffer.data()), 0);
    EXPECT_TRUE(chip->Pulses().empty());
    // Only the end of the device is posted.
    EXPECT_EQ(algo->posted, (std::vector<uint32_t>{3}));
}

TEST_F(AlgoSimTest, CancelledOptionLoopLeavesTheVcp2OutputsOff)
{
    cfg->LastAddr = 3;
    cfg->AlgoOptions = kOptVcp2PerPulse;
    SetBuffer(4, 8);
    Load(std::vector<uint8_t>{1, 2, 3, 4});
    ctrl.CancelFlag = 1;
    auto algo = MakeAlgo();
    ep->SetVcp2_OE();
    EXPECT_EQ(algo->ProgramByOptions(buffer.data()), -1);
    ep->EndKrnlOperation();
    EXPECT_FALSE(Latch(2, 2, 0));
    EXPECT_EQ(chip->Pulses().size(), 1u); // stopped after the first word
}
