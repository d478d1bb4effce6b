// The MX26C multiple-time programmable EPROMs on simulated chips: signature check, program,
// verify, read, erase attempts with blank checks; unknown identifiers are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "EpromAlgoFixture.h"
#include "EpromRecords.h"
#include "MX26C.h"
#include "SimEpromChip.h"
#include "SimFlashChip.h"

namespace {

struct MxRow {
    uint32_t number;
    uint32_t id;
    int pins;
    const char *vcc, *vpp;
    uint32_t lastAddr; // the part's last address, as its device line gives it
};

const MxRow kMxRows[] = {
    {324, 0xC280, 28, "34", "07", 0xFFFF},
    {325, 0xC2C0, 32, "36", "05", 0x1FFFF},
    {384, 0xC2D2, 32, "36", "05", 0x3FFFF},
};

} // namespace

class MX26CTest : public EpromAlgoTest, public testing::WithParamInterface<MxRow> {
protected:
    MX26CxxxP_CFG_STRUCT* Setup(SimChip& chip, const MxRow& row)
    {
        Hardware(8);
        InsertChip(chip);
        auto* cfg = Record<MX26CxxxP_CFG_STRUCT>(8, row.lastAddr);
        FillMx26Record(cfg, row.vcc, row.vpp, row.id);
        SetBuffer(0x100, 8);
        return cfg;
    }
    AlgoBaseEp& MakeMx(uint32_t number)
    {
        AlgoBaseEp& a = Make(number);
        EXPECT_EQ(a.Init(), 1);
        return a;
    }
    // The chip of the row: the two older parts erase under the switched pulse output with
    // their A9 at high voltage, the 2-Mbit part by command bytes written with pulses.
    static std::unique_ptr<SimParallelChip> ChipFor(const MxRow& row)
    {
        const SimPackage package = row.pins == 28 ? SimPackage{28, 28, 1, 24} : SimPackage{32, 32, 1, 26};
        std::unique_ptr<SimParallelChip> chip;
        if (row.number == 384) {
            SimFlashOptions o;
            o.style = SimFlashStyle::PulseCommand;
            o.pulseIsWe = true;
            chip = std::make_unique<SimFlashChip>(row.lastAddr + 1, 8, package, o);
        } else {
            SimEpromOptions o;
            o.erasePin = row.pins == 28 ? 24 : 26;
            o.erasePulses = 2;
            o.eraseByLevel = true;
            chip = std::make_unique<SimEpromChip>(row.lastAddr + 1, 8, package, o);
        }
        chip->SetSignature(static_cast<uint16_t>(row.id >> 8), static_cast<uint16_t>(row.id & 0xFF));
        return chip;
    }
};

TEST_P(MX26CTest, ProgramVerifyReadEraseBlankCheck)
{
    const MxRow& row = GetParam();
    auto chip = ChipFor(row);
    Setup(*chip, row);
    sim.SetQuiet(true);
    const std::vector<uint8_t> pattern = Pattern(0x100);
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    ASSERT_EQ(MakeMx(row.number).Program(), 0);
    for (uint32_t a = 0; a < 0x100; ++a)
        ASSERT_EQ(chip->Cell(a), pattern[a]) << a;
    EXPECT_EQ(MakeMx(row.number).Verify(), 0);
    // A cell that differs fails the verify and is named.
    chip->SetCell(5, static_cast<uint8_t>(pattern[5] ^ 0x11));
    AlgoBaseEp& bad = MakeMx(row.number);
    EXPECT_EQ(bad.Verify(), -1);
    EXPECT_EQ(bad.GetErrorInfo()->ErrAddr, 5u);
    EXPECT_EQ(bad.GetErrorInfo()->ErrExpected, pattern[5]);
    EXPECT_EQ(bad.GetErrorInfo()->ErrRead, static_cast<uint8_t>(pattern[5] ^ 0x11));
    chip->SetCell(5, pattern[5]);
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(MakeMx(row.number).Read(), 0);
    EXPECT_EQ(buffer, pattern);
    EXPECT_EQ(MakeMx(row.number).BlankCheck(), -1);
    EXPECT_EQ(MakeMx(row.number).Erase(), 0);
    EXPECT_EQ(MakeMx(row.number).BlankCheck(), 1);
    EXPECT_FALSE(SuppliesOn());
}

INSTANTIATE_TEST_SUITE_P(EveryNumber, MX26CTest, testing::ValuesIn(kMxRows),
                         [](const testing::TestParamInfo<MxRow>& i) {
                             return "Algo" + std::to_string(i.param.number);
                         });

// The 2-Mbit part (256K x 8) has A17 on pin 30, one of the lines its identifier holds high when
// idle: a window across 0x20000 programs, verifies and reads back at its own cells, none of the
// lower half folded onto the upper one.
TEST_F(MX26CTest, TwoMbitPartReachesBothHalves)
{
    const MxRow row = kMxRows[2];
    auto chip = ChipFor(row);
    Setup(*chip, row);
    ui.Range[0].DevStart = 0x1FF80;
    sim.SetQuiet(true);
    const std::vector<uint8_t> pattern = Pattern(0x100);
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    ASSERT_EQ(MakeMx(row.number).Program(), 0);
    for (uint32_t i = 0; i < 0x100; ++i)
        ASSERT_EQ(chip->Cell(0x1FF80 + i), pattern[i]) << std::hex << 0x1FF80 + i;
    for (uint32_t a = 0x3FF80; a < 0x40000; ++a)
        ASSERT_EQ(chip->Cell(a), 0xFF) << std::hex << a;
    chip->SetCell(0x1FFF0, 0x5A);
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(MakeMx(row.number).Read(), 0);
    EXPECT_EQ(buffer[0x70], 0x5A);
    buffer[0x70] = pattern[0x70];
    EXPECT_EQ(buffer, pattern);
}

TEST_F(MX26CTest, WrongSignatureAndUnknownIdentifier)
{
    const MxRow row = kMxRows[0];
    auto chip = ChipFor(row);
    chip->SetSignature(0xC2, 0x81);
    auto* cfg = Setup(*chip, row);
    AlgoBaseEp& a = MakeMx(324);
    EXPECT_EQ(a.Read(), -1);
    EXPECT_EQ(a.GetErrorInfo()->ErrKind, 2);
    EXPECT_EQ(a.GetErrorInfo()->ErrExpected, 0xC280u);
    EXPECT_EQ(a.GetErrorInfo()->ErrRead, 0xC281u);

    // An identifier outside the family's table is refused before anything is sent.
    cfg->DeviceCode = 0xC2FF;
    AlgoBaseEp& u = Make(324);
    EXPECT_EQ(u.Init(), 0);
    hdwObj->EndKrnlOperation();
    sim.Instrument().ClearTrace();
    EXPECT_EQ(u.Read(), -1);
    EXPECT_EQ(u.Program(), -1);
    EXPECT_EQ(u.Verify(), -1);
    EXPECT_EQ(u.BlankCheck(), -1);
    EXPECT_EQ(u.Erase(), -1);
    hdwObj->EndKrnlOperation();
    EXPECT_TRUE(sim.Instrument().TraceBytes().empty());
}
