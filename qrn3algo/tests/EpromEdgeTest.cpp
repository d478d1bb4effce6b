// Failure paths and edge cases of the EPROM algorithms on the simulated programmer.
#include <gtest/gtest.h>

#include "EpErasable.h"
#include "EpromAlgoFixture.h"
#include "SimEpromChip.h"
#include "StuckWaitCancel.h"

namespace {
constexpr SimPackage k24VppOe{24, 24, 20, 0};
constexpr SimPackage k28VppOe{28, 28, 22, 24};
constexpr SimPackage k28Vpp1{28, 28, 1, 24};
constexpr SimPackage k40Vpp1{40, 40, 1, 0};
} // namespace

class EpromEdgeTest : public EpromAlgoTest {
protected:
    // An 8-bit part of `words` words on algorithm `number`, records for `last` + 1 words.
    EP2_CFG_STRUCT* Setup(SimEpromChip& chip, uint32_t last, int width = 8)
    {
        Hardware(width);
        InsertChip(chip);
        auto* cfg = Record<EP2_CFG_STRUCT>(static_cast<uint8_t>(width), last);
        cfg->PulseTime = 100;
        cfg->MaxPulses = 25;
        cfg->BlankValue = width == 16 ? 0xFFFF : 0xFF;
        SetBuffer((last + 1) * static_cast<size_t>(width / 8), static_cast<uint16_t>(width), 0x00);
        return cfg;
    }
};

TEST_F(EpromEdgeTest, VerifyFailureSaysWhereAndWhichBitsDiffer)
{
    // Verify of a part that differs from the buffer in two bits of one cell.
    SimEpromChip chip(0x8000, 8, k28Vpp1);
    Setup(chip, 0x3F);
    for (uint32_t a = 0; a <= 0x3F; ++a)
        chip.SetCell(a, 0x00);
    chip.SetCell(0x21, 0x24);
    AlgoBaseEp& v = Make(9);
    EXPECT_EQ(v.Verify(), -1);
    struct Want {
        uint32_t addr, expected, read;
    };
    auto check = [](const TAG_ALGO_ERRORINFO& e, Want w) {
        EXPECT_EQ(e.ErrCode, 1);
        EXPECT_EQ(e.ErrAddr, w.addr);
        EXPECT_EQ(e.ErrExpected, w.expected);
        EXPECT_EQ(e.ErrRead, w.read);
    };
    check(*v.GetErrorInfo(), {0x21, 0x00, 0x24});
    // A cell that never programs: the own programming loop says where too.
    SimEpromChip otp(0x10000, 8, k28VppOe);
    otp.SetStuckBits(0x21, 0x24);
    Setup(otp, 0x3F);
    AlgoBaseEp& p = Make(17);
    EXPECT_EQ(p.Program(), -1);
    check(*p.GetErrorInfo(), {0x21, 0x00, 0x24});
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(EpromEdgeTest, CancelledBlankCheckIsNotBlank)
{
    struct Case {
        uint32_t number;
        SimPackage package;
    };
    for (const Case& c : {Case{9, k28Vpp1}, Case{389, SimPackage{32, 32, 1, 26}}, Case{80, SimPackage{24, 24, 0, 0}}}) {
        SimEpromChip chip(0x800, 8, c.package, SimEpromOptions{c.number != 80});
        Setup(chip, 0x3F);
        ctrl.CancelFlag = 1;
        EXPECT_EQ(Make(c.number).BlankCheck(), -1) << c.number;
        ctrl.CancelFlag = 0;
        EXPECT_EQ(Make(c.number).BlankCheck(), 1) << c.number;
        EXPECT_FALSE(SuppliesOn()) << c.number;
        socket->Insert(nullptr);
    }
}

// The bipolar PROM reads its cells and verifies them, naming the first cell that differs.
TEST_F(EpromEdgeTest, PromReadsAndVerifiesItsCells)
{
    SimEpromChip chip(0x400, 8, SimPackage{24, 24, 0, 0}, SimEpromOptions{false});
    Setup(chip, 0x3FF);
    const std::vector<uint8_t> cells = Pattern(0x400);
    for (uint32_t a = 0; a < 0x400; ++a)
        chip.SetCell(a, cells[a]);
    EXPECT_EQ(Make(80).Read(), 0);
    EXPECT_EQ(buffer, cells);
    EXPECT_EQ(Make(80).Verify(), 0);
    buffer[0x2C3] ^= 0x81;
    AlgoBaseEp& v = Make(80);
    EXPECT_EQ(v.Verify(), -1);
    EXPECT_EQ(v.GetErrorInfo()->ErrCode, 1);
    EXPECT_EQ(v.GetErrorInfo()->ErrAddr, 0x2C3u);
    EXPECT_EQ(v.GetErrorInfo()->ErrExpected, buffer[0x2C3]);
    EXPECT_EQ(v.GetErrorInfo()->ErrRead, cells[0x2C3]);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(EpromEdgeTest, PulseCountsAbove255AreReached)
{
    // A cell that takes 300 pulses on the loops that counted in 8 bits.
    for (uint32_t number : {15u, 17u, 3u}) {
        SimEpromChip chip(number == 15 ? 0x1000 : 0x10000, 8, number == 15 ? k24VppOe : k28VppOe);
        chip.SetPulsesNeeded(2, 300);
        auto* cfg = Setup(chip, 0x3);
        cfg->MaxPulses = 400;
        sim.SetQuiet(true);
        EXPECT_EQ(Make(number).Program(), 0) << number;
        EXPECT_EQ(chip.Cell(2), 0x00) << number;
        EXPECT_EQ(chip.PulsesAt(2), 300) << number;
        socket->Insert(nullptr);
    }
}

TEST_F(EpromEdgeTest, PulseCountZeroAndOverprogramPulses)
{
    SimEpromChip chip(0x10000, 8, k28VppOe);
    auto* cfg = Setup(chip, 0x3);
    // Own loop of the 2732 class: a count of 0 fails at the first word.
    cfg->MaxPulses = 0;
    EXPECT_EQ(Make(3).Program(), -1);
    EXPECT_EQ(chip.TotalProgramPulses(), 0);
    // The 512 base lets it pass without a pulse; the verify then finds the blank part.
    EXPECT_EQ(Make(17).Program(), -1);
    EXPECT_EQ(chip.TotalProgramPulses(), 0);
    EXPECT_EQ(algo->GetErrorInfo()->ErrAddr, 0u);
    // A word that needed three failing pulses gets three overprogram pulses.
    cfg->MaxPulses = 25;
    cfg->OverPulseTime = 300;
    chip.SetPulsesNeeded(1, 4);
    EXPECT_EQ(Make(17).Program(), 0);
    EXPECT_EQ(chip.PulsesAt(0), 1);
    EXPECT_EQ(chip.PulsesAt(1), 4 + 3);
}

TEST_F(EpromEdgeTest, ProgrammingDisabledTouchesNothing)
{
    SimEpromChip chip(0x10000, 8, k28VppOe);
    auto* cfg = Setup(chip, 0x3);
    cfg->SelectedOptions = 0;
    for (uint32_t number : {3u, 17u, 9u, 1u, 6u}) {
        hdwObj->EndKrnlOperation();
        sim.Instrument().ClearTrace();
        EXPECT_EQ(Make(number).Program(), 1) << number;
        hdwObj->EndKrnlOperation();
        EXPECT_TRUE(sim.Instrument().TraceBytes().empty()) << number;
    }
    EXPECT_EQ(Make(80).Program(), -1) << "the PROM never programs";
}

TEST_F(EpromEdgeTest, StuckBusyLineEndsInATimeOut)
{
    // Slow port accesses: the 2000 ms of polling pass in fewer host loops.
    sim.Port().SetAccessNs(200'000);
    for (uint32_t number : {9u, 17u, 6u, 7u, 21u}) {
        const bool wide = number == 6 || number == 7;
        SimEpromChip chip(0x10000, wide ? 16 : 8, wide ? k40Vpp1 : k28VppOe);
        Setup(chip, 0x3, wide ? 16 : 8);
        sim.Instrument().SetChannelStuck(6, true);
        const uint64_t before = sim.Clock().NowUs();
        EXPECT_EQ(Make(number).Program(), -1) << number;
        sim.Instrument().SetChannelStuck(6, std::nullopt);
        const uint64_t took = sim.Clock().NowUs() - before;
        EXPECT_GT(took, 2'000'000u) << number;
        EXPECT_LT(took, 3'000'000u) << number << ": one time-out, no second pass";
        EXPECT_FALSE(SuppliesOn()) << number;
        socket->Insert(nullptr);
    }
}

TEST_F(EpromEdgeTest, TwoPassProgrammingStopsAtACancelledFirstPass)
{
    SimEpromChip chip(0x10000, 16, k40Vpp1);
    Setup(chip, 0x3, 16);
    ctrl.CancelFlag = 1;
    EXPECT_EQ(Make(7).Program(), -1);
    EXPECT_EQ(chip.TotalProgramPulses(), 1) << "one word of the first pass, then the cancel";
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(EpromEdgeTest, TableSelfChecks)
{
    // NewEp128 keeps A15 and A17 high only above the device.
    struct Or {
        uint32_t last, orValue;
    };
    for (const Or& o :
         {Or{0x3FFF, 0x28000}, Or{0x7FFF, 0x28000}, Or{0xFFFF, 0x20000}, Or{0x1FFFF, 0x20000}, Or{0x3FFFF, 0}}) {
        SimEpromChip chip(0x40000, 8, k28Vpp1);
        Setup(chip, 0x3);
        reinterpret_cast<EP_CFG_STRUCT*>(record.data())->LastAddr = o.last;
        // The upper lines at each captured read.
        auto seen = std::make_shared<uint32_t>(0xFFFFFFFF);
        SimQ3Socket* s = socket.get();
        sim.Instrument().AddListener([seen, s](const SimEvent& e) {
            if (e.kind == SimEvent::Capture && *seen == 0xFFFFFFFF)
                *seen = s->Address() & 0x28000u;
        });
        Make(32);
        ui.Range[0].BufEnd = 0; // one word is enough
        Make(32).Read();
        EXPECT_EQ(*seen, o.orValue) << std::hex << o.last;
        *seen = 0;
        socket->Insert(nullptr);
    }
    // Erase wirings: keys, and a flag word without a row.
    EXPECT_EQ(GetPinInfo(0x1310)->Key, 0x310);
    EXPECT_EQ(GetPinInfo(0x1310)->LowBit, 18);
    EXPECT_EQ(GetPinInfo(0x0245)->Vcp2Mask, 0x80u);
    EXPECT_EQ(GetPinInfo(0x0330), nullptr);
    for (const PinInfoRow* r = PinInfo; r->Key != 0; ++r)
        EXPECT_EQ(GetPinInfo(r->Key), r);
}

TEST_F(EpromEdgeTest, EraseWithoutAWiringSendsNothing)
{
    SimEpromChip chip(0x100, 8, k28VppOe, SimEpromOptions{true, 24, 11.5, 1});
    auto* cfg = reinterpret_cast<EP3_CFG_STRUCT*>(Setup(chip, 0xFF));
    cfg->AlgoOptions = 0x330;
    hdwObj->EndKrnlOperation();
    sim.Instrument().ClearTrace();
    EXPECT_EQ(Make(36).Erase(), -1);
    hdwObj->EndKrnlOperation();
    EXPECT_TRUE(sim.Instrument().TraceBytes().empty());
}

TEST_F(EpromEdgeTest, MarginModeFramesTheProgramRunWithItsVoltageAndPulses)
{
    // Each pulse as the socket saw it: pulse output, address register, level on pins 28 and 30.
    struct Pulse {
        int output;
        uint32_t address;
        double pin28, pin30;
    };
    std::vector<Pulse> pulses;
    sim.Instrument().AddListener([&](const SimEvent& e) {
        if (e.kind == SimEvent::PulseStart)
            pulses.push_back({socket->PulseOutput(), socket->Address(), socket->PinVolts(28), socket->PinVolts(30)});
    });
    SimEpromOptions strict;
    strict.pulseOutput = 3;
    strict.pulseUs = 100;
    SimEpromChip chip(0x10000, 8, k28VppOe, strict);
    auto* cfg = Setup(chip, 0x3);
    cfg->MarginLevel = 12.0f;
    const std::vector<uint8_t> data{0x12, 0x34, 0x56, 0x78};
    std::copy(data.begin(), data.end(), buffer.begin());
    ASSERT_EQ(Make(3).Program(), 0);
    for (uint32_t a = 0; a < 4; ++a)
        EXPECT_EQ(chip.Cell(a), data[a]);
    // Three margin pulses on output 0 before the first program pulse and three after the last,
    // with the margin voltage on A9 (pin 30) and, for the first two, on OE/Vpp (pin 28).
    ASSERT_EQ(pulses.size(), 3u + 4u + 3u);
    for (size_t i : {0u, 1u, 2u, 7u, 8u, 9u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pulses[i].output, 0);
        EXPECT_NEAR(pulses[i].pin30, 12.0, 0.2);
        EXPECT_EQ(pulses[i].pin28 > 11.0, i % 7 != 2 && i != 9) << pulses[i].pin28;
    }
    for (size_t i = 3; i < 7; ++i)
        EXPECT_EQ(pulses[i].output, 3);
    // The mode is chosen by the address nibbles sent before the pulses: 3, 7, 3 to enter and
    // 7, 3, 7 to leave (then the 0 nibble that the pulses run with).
    EXPECT_EQ(pulses[0].address & 0xFFFF, 0x3730u);
    EXPECT_EQ(pulses[7].address & 0xFFFF, 0x7370u);
    EXPECT_EQ(chip.IgnoredPulses() + chip.WrongPulses(), 6) << "the margin pulses program nothing";
    EXPECT_FALSE(SuppliesOn());

    // Without a margin voltage no mode is sent.
    pulses.clear();
    cfg->MarginLevel = 0.0f;
    chip.EraseAll();
    ASSERT_EQ(Make(3).Program(), 0);
    EXPECT_EQ(pulses.size(), 4u);
}

// A margin pulse that never ends (its line held busy): the margin wait sees the cancel itself
// instead of using up the mode's 2 s, and the program ends unpowered.
TEST_F(EpromEdgeTest, CancelEndsAMarginPulseThatNeverEnds)
{
    sim.SetQuiet(true);
    SimEpromChip chip(0x10000, 8, k28VppOe, SimEpromOptions{});
    Setup(chip, 0x3)->MarginLevel = 12.0f;
    ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 6, true, [&] { return Make(3).Program(); });
    EXPECT_FALSE(SuppliesOn());
}
