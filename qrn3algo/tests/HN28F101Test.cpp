// The HN28F101 algorithm on a simulated pulse-commanded flash: commands and data written by one
// programming pulse each.
#include <gtest/gtest.h>

#include <cstring>

#include "EpFlashHdw.h"
#include "EpromAlgoFixture.h"
#include "HN28F101.h"
#include "SimFlashChip.h"

class HN28F101Test : public EpromAlgoTest {
protected:
    MX26CxxxP_CFG_STRUCT* Setup(SimFlashChip& chip)
    {
        Hardware(8);
        InsertChip(chip);
        auto* cfg = Record<MX26CxxxP_CFG_STRUCT>(8, 0xFF);
        std::strcpy(cfg->GndPins, "20");
        std::strcpy(cfg->VccPins, "36");
        std::strcpy(cfg->VppPins, "05");
        cfg->DeviceCode = 0x1907;
        cfg->Voltage2 = 12.5f;
        cfg->Voltage3 = 6.0f;
        cfg->Voltage4 = 5.0f;
        cfg->BlankValue = 0xFF;
        cfg->ProgramParam = 100;
        cfg->HnWriteParam = 10;
        cfg->EraseDelay = 10;
        cfg->ErasePulses = 5;
        SetBuffer(0x100, 8);
        return cfg;
    }
    AlgoBaseEp& MakeHn()
    {
        AlgoBaseEp& a = Make(326);
        EXPECT_EQ(a.Init(), 1);
        return a;
    }
    static SimFlashOptions Options()
    {
        SimFlashOptions o;
        o.style = SimFlashStyle::PulseCommand;
        o.pulseIsWe = true;
        o.erasePulses = 2;
        return o;
    }
};

TEST_F(HN28F101Test, ProgramVerifyReadEraseBlankCheck)
{
    SimFlashChip chip(0x20000, 8, SimPackage{32, 32, 1, 26}, Options());
    Setup(chip);
    sim.SetQuiet(true);
    const std::vector<uint8_t> pattern = Pattern(0x100);
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    chip.SetPulsesNeeded(9, 3);
    ASSERT_EQ(MakeHn().Program(), 0);
    for (uint32_t a = 0; a < 0x100; ++a)
        ASSERT_EQ(chip.Cell(a), pattern[a]) << a;
    EXPECT_EQ(chip.PulsesAt(9), 3);
    EXPECT_EQ(MakeHn().Verify(), 0);
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(MakeHn().Read(), 0);
    EXPECT_EQ(buffer, pattern);
    EXPECT_EQ(MakeHn().BlankCheck(), -1);
    EXPECT_EQ(MakeHn().Erase(), 0);
    EXPECT_EQ(chip.Erases(), 2) << "one pair of erase writes";
    EXPECT_EQ(MakeHn().BlankCheck(), 1);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(HN28F101Test, SignatureRestoresTheVppPins)
{
    SimFlashChip chip(0x20000, 8, SimPackage{32, 32, 1, 26}, Options());
    chip.SetSignature(0x07, 0x19);
    Setup(chip);
    AlgoBaseEp& a = MakeHn();
    hdwObj->EndKrnlOperation();
    const uint32_t vppPins = socket->Vcp2Mask();
    EXPECT_EQ(a.Signature(), 0x1907u);
    hdwObj->EndKrnlOperation();
    EXPECT_EQ(socket->Vcp2Mask(), vppPins) << "the programming voltage must not stay routed to pin 30";
    // The next program puts Vpp on the device's Vpp pin, not on A9.
    buffer.assign(buffer.size(), 0x00);
    EXPECT_EQ(a.Program(), 0);
    EXPECT_EQ(chip.Cell(0), 0x00);
}

TEST_F(HN28F101Test, PassAndAttemptLimits)
{
    SimFlashChip chip(0x20000, 8, SimPackage{32, 32, 1, 26}, Options());
    auto* cfg = Setup(chip);
    chip.SetStuckBits(4, 0x10);
    buffer.assign(buffer.size(), 0x00);
    AlgoBaseEp& p = MakeHn();
    EXPECT_EQ(p.Program(), -1) << "a cell that never programs";
    EXPECT_EQ(chip.PulsesAt(4), 10);
    cfg->HnWriteParam = 0;
    EXPECT_EQ(MakeHn().Program(), -1) << "no pass allowed";
    // No erase attempt: the pre-programming alone decides.
    chip.SetStuckBits(4, 0);
    cfg->HnWriteParam = 10;
    cfg->ErasePulses = 0;
    EXPECT_EQ(MakeHn().Erase(), 0);
    EXPECT_EQ(chip.Erases(), 0);
}
