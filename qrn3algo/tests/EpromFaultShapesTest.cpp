// The EPROM and MX26C program walks against a cancel that comes in the middle of the walk (a
// cancel set before the action is seen by the steps around the walk, not by the walk itself).
#include <gtest/gtest.h>

#include <functional>

#include "CancelInWait.h"
#include "EpromAlgoFixture.h"
#include "EpromRecords.h"
#include "SimEpromChip.h"
#include "SimFlashChip.h"
#include "StuckWaitCancel.h"

namespace {

struct WalkRow {
    uint32_t number;
    int width;
    SimPackage package;
    uint16_t flags;
    int erasePin;
    const char* vcc = nullptr; // MX26C: the record's Vcc and Vpp pins and the signature
    const char* vpp = nullptr;
    uint32_t id = 0;
};

// One number of each walk: plain, with over-programming, the option loop, 16 bits, the
// electrically erasable parts, the wide MX part and the three MX26C write loops.
const WalkRow kWalkRows[] = {
    {16, 8, {24, 24, 21, 0}, 0, 0},
    {9, 8, {28, 28, 1, 24}, 0, 0},
    {21, 8, {28, 28, 1, 24}, 0x03, 0},
    {19, 8, {28, 28, 22, 24}, 0x40, 0},
    {25, 16, {40, 40, 1, 0}, 0x0B, 0},
    {1, 16, {40, 40, 1, 0}, 0, 0},
    {78, 16, SimPackage{40, 1, 11, 0, false, 0}, 0, 0},
    {35, 8, {28, 28, 1, 24}, 0x220, 24},
    {40, 16, {40, 40, 1, 0}, 0x420, 31},
    {324, 8, {28, 28, 1, 24}, 0, 0, "34", "07", 0xC280},
    {325, 8, {32, 32, 1, 26}, 0, 0, "36", "05", 0xC2C0},
    {384, 8, {32, 32, 1, 26}, 0, 0, "36", "05", 0xC2D2},
};

constexpr uint32_t kWords = 0x100;

std::string RowName(const testing::TestParamInfo<WalkRow>& i) { return "Algo" + std::to_string(i.param.number); }

class EpromWalkCancelTest : public EpromAlgoTest, public testing::WithParamInterface<WalkRow> {
protected:
    std::unique_ptr<SimParallelChip> ChipFor(const WalkRow& row)
    {
        if (row.number == 384) {
            SimFlashOptions o;
            o.style = SimFlashStyle::PulseCommand;
            o.pulseIsWe = true;
            auto chip = std::make_unique<SimFlashChip>(0x20000, 8, row.package, o);
            chip->SetSignature(static_cast<uint16_t>(row.id >> 8), static_cast<uint16_t>(row.id & 0xFF));
            return chip;
        }
        SimEpromOptions o{true, row.erasePin, 11.5, 2};
        if (row.id != 0) {
            o.erasePin = row.package.pins == 28 ? 24 : 26;
            o.eraseByLevel = true;
        }
        auto chip = std::make_unique<SimEpromChip>(row.id != 0 ? 0x20000u : kWords, row.width, row.package, o);
        if (row.id != 0)
            chip->SetSignature(static_cast<uint16_t>(row.id >> 8), static_cast<uint16_t>(row.id & 0xFF));
        return chip;
    }

    // The row's part in the socket, its record, and a buffer of 0x5A.
    std::unique_ptr<SimParallelChip> Prepare(const WalkRow& row)
    {
        Hardware(row.width);
        sim.SetQuiet(true);
        auto chip = ChipFor(row);
        InsertChip(*chip);
        RecordFor(row);
        SetBuffer(kWords * static_cast<size_t>(row.width / 8), static_cast<uint16_t>(row.width), 0x5A);
        return chip;
    }

    // The action on the row's part, its pulse line held busy, cancelled while it waits.
    void ExpectCancelEndsPulse(const std::function<short(AlgoBaseEp&)>& action)
    {
        const WalkRow& row = GetParam();
        auto chip = Prepare(row);
        ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 6, true, [&] {
            AlgoBaseEp& a = Make(row.number);
            EXPECT_EQ(a.Init(), 1);
            return action(a);
        });
        EXPECT_FALSE(SuppliesOn());
    }

    void RecordFor(const WalkRow& row)
    {
        if (row.id != 0)
            FillMx26Record(Record<MX26CxxxP_CFG_STRUCT>(8, kWords - 1), row.vcc, row.vpp, row.id);
        else
            FillEp3Record(Record<EP3_CFG_STRUCT>(static_cast<uint8_t>(row.width), kWords - 1), row.width, row.flags);
    }
};

} // namespace

// Cancel once word 0x20 holds its data: the walk stops within a word or two, leaves the rest of
// the part blank, fails and ends unpowered.
TEST_P(EpromWalkCancelTest, CancelInTheMiddleOfTheProgramWalkStopsIt)
{
    const WalkRow& row = GetParam();
    auto chip = Prepare(row);
    const uint16_t blank = row.width == 16 ? 0xFFFF : 0xFF;
    CancelInWait cancel(sim.Instrument(), sim.Clock(), [this] { ctrl.CancelFlag = 1; });
    cancel.ArmWhen([&](const SimEvent&) { return chip->Cell(0x20) != blank; });
    AlgoBaseEp& a = Make(row.number);
    ASSERT_EQ(a.Init(), 1);
    EXPECT_EQ(a.Program(), -1);
    ctrl.CancelFlag = 0;
    ASSERT_TRUE(cancel.Raised());
    for (uint32_t w = 0x28; w < kWords; ++w)
        ASSERT_EQ(chip->Cell(w), blank) << "the walk went on past the cancel, word " << w;
    EXPECT_FALSE(SuppliesOn());
}

INSTANTIATE_TEST_SUITE_P(Walks, EpromWalkCancelTest, testing::ValuesIn(kWalkRows), RowName);

// Cancel while a program or erase pulse never ends (its line held busy): the pulse wait sees the
// cancel itself instead of running to its 2 s, and the action ends unpowered. The MX26C write
// loops give up the byte on the failed pulse rather than pulse it again.
TEST_P(EpromWalkCancelTest, CancelEndsAProgramPulseThatNeverEnds)
{
    ExpectCancelEndsPulse([](AlgoBaseEp& a) { return a.Program(); });
}

// The erase pulse of the electrically erasable parts and of the MX26C2000B (the other MX26C
// parts time their erase pulse without a wait).
class EpromEraseCancelTest : public EpromWalkCancelTest {};

TEST_P(EpromEraseCancelTest, CancelEndsAnErasePulseThatNeverEnds)
{
    ExpectCancelEndsPulse([](AlgoBaseEp& a) { return a.Erase(); });
}

INSTANTIATE_TEST_SUITE_P(Erases, EpromEraseCancelTest, testing::Values(kWalkRows[7], kWalkRows[8], kWalkRows[11]),
                         RowName);

// Without a cancel, an MX26C pulse that never ends fails its byte after the one pulse time-out
// instead of pulsing the byte again for each of its 25 tries.
class Mx26StuckPulseTest : public EpromWalkCancelTest {};

TEST_P(Mx26StuckPulseTest, APulseThatNeverEndsFailsTheByteAtOnce)
{
    auto chip = Prepare(GetParam());
    SimReadbackClaim held = sim.Instrument().ClaimReadback(6, [] { return true; });
    AlgoBaseEp& a = Make(GetParam().number);
    ASSERT_EQ(a.Init(), 1);
    const uint64_t startUs = sim.Clock().NowUs();
    EXPECT_EQ(a.Program(), -1);
    EXPECT_LT(sim.Clock().NowUs() - startUs, 10'000'000u) << "the byte was pulsed again after a time-out";
    EXPECT_FALSE(SuppliesOn());
}

INSTANTIATE_TEST_SUITE_P(Mx26, Mx26StuckPulseTest, testing::Values(kWalkRows[9], kWalkRows[10], kWalkRows[11]),
                         RowName);
