// The EPROM, OTP and PROM algorithms on the simulated programmer: each algorithm number
// programs, verifies, reads and blank-checks (and erases where it can) its simulated chip.
#include <gtest/gtest.h>

#include <map>

#include "EpErasable.h"
#include "EpromAlgoFixture.h"
#include "EpromRecords.h"
#include "SimEpromChip.h"

namespace {

struct EpRow {
    uint32_t number;
    int width;
    uint32_t words; // the device's size in words (the erasable parts as small as the
                    // tested range: their erase reads blank above the last address)
    SimPackage package;
    uint16_t flags = 0;      // the record's algorithm flag word
    int erasePin = 0;        // device pin of an electrically erasable part's erase voltage
    int pulseOutput = -1;    // pulse output wired to the program pin (-1: not checked)
    bool highActive = false; // its polarity while programming
    int overPulses = 0;      // over-programming pulses of the run; -1: one per programmed word
};

// Packages by device pins: {pins, Vcc, Vpp, ID pin}.
constexpr SimPackage k24Vpp21{24, 24, 21, 0};
constexpr SimPackage k24VppOe{24, 24, 20, 0};
constexpr SimPackage k28Vpp1{28, 28, 1, 24};
constexpr SimPackage k28VppOe{28, 28, 22, 24};
constexpr SimPackage k32Vpp1{32, 32, 1, 26};
constexpr SimPackage k32VppOe{32, 32, 24, 26};
constexpr SimPackage k40Vpp1{40, 40, 1, 0};
// The OE pin of each package size.
const std::map<int, int> kOePin = {{24, 20}, {28, 22}, {32, 24}, {40, 20}};

const EpRow kRows[] = {
    {16, 8, 0x800, k24Vpp21, 0, 0, 3, true, 2},
    {15, 8, 0x1000, k24VppOe, 0, 0, 3, false, 0},
    {10, 8, 0x2000, k28Vpp1, 0, 0, 1, false, 2},
    {14, 8, 0x4000, k28Vpp1, 0, 0, 1, false, 2},
    {9, 8, 0x8000, k28Vpp1, 0, 0, 3, false, 2},
    {17, 8, 0x10000, k28VppOe, 0, 0, 3, false, 2},
    {3, 8, 0x10000, k28VppOe, 0, 0, 3, false, 0},
    {27, 8, 0x100000, k32VppOe, 0, 0, 3, false, 0},
    {12, 8, 0x20000, k32Vpp1, 0, 0, 2, false, 2},
    {389, 8, 0x20000, k32Vpp1, 0, 0, 2, false, 2},
    {11, 8, 0x40000, k32Vpp1, 0, 0, 2, false, 2},
    {390, 8, 0x40000, k32Vpp1, 0, 0, 2, false, 2},
    {13, 8, 0x80000, k32Vpp1, 0, 0, 3, false, 2},
    {391, 8, 0x80000, k32Vpp1, 0, 0, 3, false, 2},
    {18, 8, 0x100000, k32VppOe, 0, 0, 3, false, 0},
    {1, 16, 0x10000, k40Vpp1, 0, 0, 1, false, 2},
    {6, 16, 0x10000, k40Vpp1, 0, 0, 1, false, 0},
    {5, 16, 0x20000, k40Vpp1, 0, 0, 1, false, 2},
    {2, 16, 0x40000, k40Vpp1, 0, 0, 3, false, 2},
    {7, 16, 0x40000, k40Vpp1, 0, 0, 3, false, 0},
    {30, 8, 0x1000, k24VppOe, 0x40, 0, 3, false, 0},
    {31, 8, 0x2000, k28Vpp1, 0, 0, 1, false, 0},
    {32, 8, 0x4000, k28Vpp1, 0, 0, 1, false, 0},
    {21, 8, 0x8000, k28Vpp1, 0x03, 0, 3, false, -1},
    {19, 8, 0x10000, k28VppOe, 0x40, 0, 3, false, 0},
    {22, 8, 0x20000, k32Vpp1, 0, 0, 2, false, 0},
    {20, 8, 0x80000, k32Vpp1, 0, 0, 3, false, 0},
    {23, 16, 0x10000, k40Vpp1, 0, 0, 1, false, 0},
    {24, 16, 0x20000, k40Vpp1, 0, 0, 1, false, 0},
    {25, 16, 0x40000, k40Vpp1, 0x0B, 0, 3, false, -1},
    {78, 16, 0x40000, SimPackage{40, 1, 11, 0, false, 0}, 0, 0, -1},
    {35, 8, 0x100, k28Vpp1, 0x220, 24, 3, false, 0},
    {36, 8, 0x100, k28VppOe, 0x240, 24, 3, false, 0},
    {38, 8, 0x100, k32Vpp1, 0x310, 26, 2, false, 0},
    {39, 8, 0x100, k32Vpp1, 0x320, 26, 3, false, 0},
    {40, 16, 0x100, k40Vpp1, 0x420, 31, 3, false, 0},
};

constexpr uint32_t kWords = 0x100;

} // namespace

class EpromRoundTripTest : public EpromAlgoTest, public testing::WithParamInterface<EpRow> {};

TEST_P(EpromRoundTripTest, ProgramVerifyReadBlankCheckAndErase)
{
    const EpRow& row = GetParam();
    Hardware(row.width);
    sim.SetQuiet(true);
    SimEpromOptions strict{true, row.erasePin, 11.5, 2};
    strict.pulseOutput = row.pulseOutput;
    strict.pulseActiveLow = !row.highActive;
    strict.pulseUs = 100;
    strict.overPulseUs = 300;
    strict.overPulseMultiples = (row.flags & 0x8) != 0; // width times the pulses used
    strict.oeHighWhilePulsing = row.package.vppPin != kOePin.at(row.package.pins);
    strict.maxOtherVolts = 7.0;
    SimEpromChip chip(row.words, row.width, row.package, strict);
    InsertChip(chip);
    auto* cfg = Record<EP3_CFG_STRUCT>(static_cast<uint8_t>(row.width), kWords - 1);
    FillEp3Record(cfg, row.width, row.flags);
    const size_t bytes = kWords * static_cast<size_t>(row.width / 8);
    SetBuffer(bytes, static_cast<uint16_t>(row.width));
    const std::vector<uint8_t> pattern = Pattern(bytes);
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    chip.SetPulsesNeeded(3, 3);

    ASSERT_EQ(Make(row.number).Program(), 0) << "program";
    for (uint32_t a = 0; a < kWords; ++a) {
        const uint16_t want =
            row.width == 16 ? static_cast<uint16_t>(pattern[2 * a] | pattern[2 * a + 1] << 8) : pattern[a];
        ASSERT_EQ(chip.Cell(a), want) << "cell " << a;
    }
    EXPECT_FALSE(SuppliesOn()) << "supplies left on after programming";
    EXPECT_EQ(chip.WrongPulses(), 0) << "pulses of the wrong width, output, polarity or levels";
    // Cell 3 takes its third pulse: the loops that over-program give it two more of their
    // own width; the option loop gives one to every word it programs.
    int over = row.overPulses;
    if (over < 0) {
        const bool skipErased = (row.flags & 1) != 0;
        over = 0;
        for (uint32_t a = 0; a < kWords; ++a) {
            const uint16_t word =
                row.width == 16 ? static_cast<uint16_t>(pattern[2 * a] | pattern[2 * a + 1] << 8) : pattern[a];
            over += skipErased && word == cfg->BlankValue ? 0 : 1;
        }
    }
    EXPECT_EQ(chip.OverPulses(), over);
    EXPECT_EQ(Make(row.number).Verify(), 0) << "verify";
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make(row.number).Read(), 0) << "read";
    EXPECT_EQ(buffer, pattern);
    AlgoBaseEp& check = Make(row.number);
    EXPECT_EQ(check.BlankCheck(), -1) << "blank check of a programmed part";
    EXPECT_EQ(check.GetErrorInfo()->ErrCode, 1);
    EXPECT_EQ(check.GetErrorInfo()->ErrRead, chip.Cell(check.GetErrorInfo()->ErrAddr));

    if (row.erasePin != 0) {
        EXPECT_EQ(Make(row.number).Erase(), 0) << "erase";
        EXPECT_EQ(chip.ErasePulses(), 2);
    } else {
        EXPECT_EQ(Make(row.number).Erase(), -1) << "no erase on this part";
        chip.EraseAll();
    }
    EXPECT_EQ(Make(row.number).BlankCheck(), 1) << "blank check of an erased part";
    EXPECT_FALSE(SuppliesOn()) << "supplies left on";
}

INSTANTIATE_TEST_SUITE_P(EveryNumber, EpromRoundTripTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<EpRow>& i) {
                             return "Algo" + std::to_string(i.param.number);
                         });
