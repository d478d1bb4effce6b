// The EPROM, OTP and PROM algorithms on the simulated programmer: each algorithm number
// programs, verifies, reads and blank-checks (and erases where it can) its simulated chip.
#include <gtest/gtest.h>

#include "EpErasable.h"
#include "EpromAlgoFixture.h"
#include "SimEpromChip.h"

namespace {

struct EpRow {
    uint32_t number;
    int width;
    uint32_t words;           // the device's size in words (the erasable parts as small as the
                              // tested range: their erase reads blank above the last address)
    SimPackage package;
    uint16_t flags = 0;       // the record's algorithm flag word
    int erasePin = 0;         // device pin of an electrically erasable part's erase voltage
};

// Packages by device pins: {pins, Vcc, Vpp, ID pin}.
constexpr SimPackage k24Vpp21{24, 24, 21, 0};
constexpr SimPackage k24VppOe{24, 24, 20, 0};
constexpr SimPackage k28Vpp1{28, 28, 1, 24};
constexpr SimPackage k28VppOe{28, 28, 22, 24};
constexpr SimPackage k32Vpp1{32, 32, 1, 26};
constexpr SimPackage k32VppOe{32, 32, 24, 26};
constexpr SimPackage k40Vpp1{40, 40, 1, 0};

const EpRow kRows[] = {
    {16, 8, 0x800, k24Vpp21},
    {15, 8, 0x1000, k24VppOe},
    {10, 8, 0x2000, k28Vpp1},
    {14, 8, 0x4000, k28Vpp1},
    {9, 8, 0x8000, k28Vpp1},
    {17, 8, 0x10000, k28VppOe},
    {3, 8, 0x10000, k28VppOe},
    {27, 8, 0x100000, k32VppOe},
    {12, 8, 0x20000, k32Vpp1},
    {389, 8, 0x20000, k32Vpp1},
    {11, 8, 0x40000, k32Vpp1},
    {390, 8, 0x40000, k32Vpp1},
    {13, 8, 0x80000, k32Vpp1},
    {391, 8, 0x80000, k32Vpp1},
    {18, 8, 0x100000, k32VppOe},
    {1, 16, 0x10000, k40Vpp1},
    {6, 16, 0x10000, k40Vpp1},
    {5, 16, 0x20000, k40Vpp1},
    {2, 16, 0x40000, k40Vpp1},
    {7, 16, 0x40000, k40Vpp1},
    {30, 8, 0x1000, k24VppOe, 0x40},
    {31, 8, 0x2000, k28Vpp1},
    {32, 8, 0x4000, k28Vpp1},
    {21, 8, 0x8000, k28Vpp1, 0x03},
    {19, 8, 0x10000, k28VppOe, 0x40},
    {22, 8, 0x20000, k32Vpp1},
    {20, 8, 0x80000, k32Vpp1},
    {23, 16, 0x10000, k40Vpp1},
    {24, 16, 0x20000, k40Vpp1},
    {25, 16, 0x40000, k40Vpp1, 0x0B},
    {78, 16, 0x40000, SimPackage{40, 1, 11, 0}},
    {35, 8, 0x100, k28Vpp1, 0x220, 24},
    {36, 8, 0x100, k28VppOe, 0x240, 24},
    {38, 8, 0x100, k32Vpp1, 0x310, 26},
    {39, 8, 0x100, k32Vpp1, 0x320, 26},
    {40, 16, 0x100, k40Vpp1, 0x420, 31},
};

constexpr uint32_t kWords = 0x100;

}  // namespace

class EpromRoundTripTest : public EpromAlgoTest, public testing::WithParamInterface<EpRow> {};

TEST_P(EpromRoundTripTest, ProgramVerifyReadBlankCheckAndErase)
{
    const EpRow &row = GetParam();
    Hardware(row.width);
    sim.SetQuiet(true);
    SimEpromChip chip(row.words, row.width, row.package,
                      SimEpromOptions{true, row.erasePin, 11.5, 2});
    InsertChip(chip);
    auto *cfg = Record<EP3_CFG_STRUCT>(static_cast<uint8_t>(row.width), kWords - 1);
    cfg->PulseTime = 100;
    cfg->MaxPulses = 25;
    cfg->OverPulseTime = 300;
    cfg->BlankValue = row.width == 16 ? 0xFFFF : 0xFF;
    cfg->AlgoOptions = row.flags;
    cfg->EraseTime = 50000;
    cfg->MaxErasePulses = 5;
    cfg->EraseVoltage = 5.0f;
    cfg->Voltage4 = 14.0f;
    const size_t bytes = kWords * static_cast<size_t>(row.width / 8);
    SetBuffer(bytes, static_cast<uint16_t>(row.width));
    const std::vector<uint8_t> pattern = Pattern(bytes);
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    chip.SetPulsesNeeded(3, 3);

    ASSERT_EQ(Make(row.number).Program(), 0) << "program";
    for (uint32_t a = 0; a < kWords; ++a) {
        const uint16_t want = row.width == 16 ? static_cast<uint16_t>(pattern[2 * a] | pattern[2 * a + 1] << 8)
                                              : pattern[a];
        ASSERT_EQ(chip.Cell(a), want) << "cell " << a;
    }
    EXPECT_FALSE(SuppliesOn()) << "supplies left on after programming";
    EXPECT_EQ(Make(row.number).Verify(), 0) << "verify";
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make(row.number).Read(), 0) << "read";
    EXPECT_EQ(buffer, pattern);
    AlgoBaseEp &check = Make(row.number);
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
                         [](const testing::TestParamInfo<EpRow> &i) { return "Algo" + std::to_string(i.param.number); });
