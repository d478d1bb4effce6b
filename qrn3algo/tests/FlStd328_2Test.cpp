// The four-block status-register flash algorithm on a simulated status-register flash whose
// boot block opens only with the programming voltage on its unlock pin.
#include <gtest/gtest.h>

#include "CancelInWait.h"
#include "EpFlashHdw.h"
#include "EpromAlgoFixture.h"
#include "FlStd.h"
#include "SimFlashChip.h"

class FlStd328_2Test : public EpromAlgoTest {
protected:
    void SetUp() override
    {
        EpromAlgoTest::SetUp();
        hdwObj = std::make_unique<Flash8Hdw>(6);
        ASSERT_EQ(hdwObj->LoadFPGA(), -1);
        SimFlashOptions o;
        o.style = SimFlashStyle::StatusRegister;
        o.sectors = {0, 0x1C000, 0x1D000, 0x1E000};
        o.unlockPin = 24; // socket pin 28
        chip = std::make_unique<SimFlashChip>(0x20000, 8, SimPackage{32, 32, 1, 26}, o);
        chip->SetSectorProtected(3, true);
        InsertChip(*chip);
        cfg = Record<FlBC_CFG_STRUCT>(8, 0x1FFFF);
        cfg->Voltage2 = 12.0f;
        cfg->Voltage3 = 5.0f;
        cfg->BlankValue = 0xFF;
        cfg->AreaWord0 = 0x0001BFFF;
        cfg->AreaWord1 = 0x1C01CFFF;
        cfg->AreaWord2 = 0x1D01DFFF;
        cfg->AreaWord3 = 0x1E01FFFF;
        cfg->SelectedOptions = 0x8001;
        sim.SetQuiet(true);
    }
    void TearDown() override
    {
        socket->Insert(nullptr);
        EpromAlgoTest::TearDown();
    }
    void Window(uint32_t at)
    {
        SetBuffer(0x100, 8);
        ui.Range[0].DevStart = at;
    }

    std::unique_ptr<SimFlashChip> chip;
    FlBC_CFG_STRUCT* cfg = nullptr;
};

TEST_F(FlStd328_2Test, BootBlockProgrammedAndErasedWithFlagBit15)
{
    // 128 bytes at the end of block 3 and 128 at the start of the boot block.
    Window(0x1DF80);
    const std::vector<uint8_t> pattern = Pattern(0x100);
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    ASSERT_EQ(Make(70).Program(), 0);
    for (uint32_t a = 0; a < 0x100; ++a)
        ASSERT_EQ(chip->Cell(0x1DF80 + a), pattern[a]) << a;
    EXPECT_EQ(Make(70).Verify(), 0);
    EXPECT_EQ(Make(70).BlankCheck(), -1);
    EXPECT_EQ(Make(70).Erase(), 0);
    EXPECT_EQ(chip->Erases(), 4);
    EXPECT_EQ(Make(70).BlankCheck(), 1);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(FlStd328_2Test, BootBlockGuardedWithoutFlagBit15)
{
    cfg->SelectedOptions = 0x0001;
    Window(0x1DF80);
    EXPECT_EQ(Make(70).Program(), -1) << "a range reaching into the boot block is refused";
    EXPECT_EQ(chip->Writes(), 0);
    chip->SetCell(0x1E010, 0x00);
    chip->SetCell(0x00010, 0x00);
    Window(0);
    EXPECT_EQ(Make(70).Erase(), 0);
    EXPECT_EQ(chip->Erases(), 3) << "blocks 1-3 only";
    EXPECT_EQ(chip->Cell(0x1E010), 0x00);
    EXPECT_EQ(chip->Cell(0x00010), 0xFF);
    // A program error in the status byte ends the run.
    cfg->SelectedOptions = 0x8001;
    chip->SetStuckBits(0x20, 0x01);
    std::fill(buffer.begin(), buffer.end(), 0x00);
    chip->SetSectorProtected(0, true);
    EXPECT_EQ(Make(70).Program(), -4);
}

// Cancel while the status register never shows ready: the program's and the erase's status
// polls see the cancel themselves instead of running to their time limits.
TEST_F(FlStd328_2Test, CancelEndsAStatusWaitThatNeverEnds)
{
    Window(0);
    std::fill(buffer.begin(), buffer.end(), 0x12);
    chip->SetStuckBusy(true);
    for (const bool erase : {false, true}) {
        SCOPED_TRACE(erase ? "erase" : "program");
        CancelInWait cancel(sim.Instrument(), sim.Clock(), [this] { ctrl.CancelFlag = 1; });
        cancel.ArmWhen([this](const SimEvent&) { return chip->Busy(sim.Clock().NowNs()); }, 20'000);
        EXPECT_EQ(erase ? Make(70).Erase() : Make(70).Program(), -1);
        ctrl.CancelFlag = 0;
        ASSERT_TRUE(cancel.Raised());
        EXPECT_LT(cancel.SinceCancelUs(), 500'000u) << "the status poll ran on past the cancel";
        EXPECT_FALSE(SuppliesOn());
    }
}
