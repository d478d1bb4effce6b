// The status-register boot-block flash algorithm on a simulated status-register flash.
#include <gtest/gtest.h>

#include <cstring>

#include "CancelInWait.h"
#include "StuckWaitCancel.h"
#include "EpFlashHdw.h"
#include "EpromAlgoFixture.h"
#include "I28FxxxP.h"
#include "SimFlashChip.h"

class I28FxxxPTest : public EpromAlgoTest {
protected:
    void SetUp() override
    {
        EpromAlgoTest::SetUp();
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", "28F002.HDW"});
        hdwObj = std::make_unique<Fl28F002Hdw>(59);
        ASSERT_EQ(hdwObj->LoadFPGA(), -1);
        SimFlashOptions o;
        o.style = SimFlashStyle::StatusRegister;
        o.oe = simlines::L2Q40;
        o.pulseIsWe = true;
        o.sectors = {0, 0x20000, 0x38000, 0x3A000, 0x3C000};
        o.sectorEraseNs = 50'000'000;
        chip = std::make_unique<SimFlashChip>(0x40000, 8, SimPackage{32, 32, 1, 26}, o);
        chip->SetSignature(0x89, 0x7C);
        InsertChip(*chip);
        cfg = Record<I28FxxxP_CFG_STRUCT>(8, 0x3FFFF);
        std::strcpy(cfg->GndPins, "20");
        std::strcpy(cfg->VccPins, "36");
        std::strcpy(cfg->VppPins, "05");
        cfg->DeviceCode = 0x897C;
        cfg->Voltage2 = 12.0f;
        cfg->Voltage3 = 5.0f;
        cfg->Voltage4 = 5.0f;
        cfg->BlankValue = 0xFF;
        cfg->SelectedOptions = 0x8001;
        sim.SetQuiet(true);
    }
    void TearDown() override
    {
        socket->Insert(nullptr);
        EpromAlgoTest::TearDown();
    }
    AlgoBaseEp& MakeI28()
    {
        AlgoBaseEp& a = Make(323);
        EXPECT_EQ(a.Init(), 1);
        return a;
    }
    // A 256-byte window at device address `at`.
    void Window(uint32_t at)
    {
        SetBuffer(0x100, 8);
        ui.Range[0].DevStart = at;
    }

    std::unique_ptr<SimFlashChip> chip;
    I28FxxxP_CFG_STRUCT* cfg = nullptr;
};

TEST_F(I28FxxxPTest, ProgramVerifyReadEraseBlankCheckWithTheBootBlock)
{
    Window(0x3C000);
    const std::vector<uint8_t> pattern = Pattern(0x100);
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    ASSERT_EQ(MakeI28().Program(), 0);
    for (uint32_t a = 0; a < 0x100; ++a)
        ASSERT_EQ(chip->Cell(0x3C000 + a), pattern[a]) << a;
    EXPECT_EQ(MakeI28().Verify(), 0);
    // A cell that differs fails the verify and is named.
    chip->SetCell(0x3C010, static_cast<uint8_t>(pattern[0x10] ^ 0x81));
    AlgoBaseEp& bad = MakeI28();
    EXPECT_EQ(bad.Verify(), -1);
    EXPECT_EQ(bad.GetErrorInfo()->ErrAddr, 0x3C010u);
    EXPECT_EQ(bad.GetErrorInfo()->ErrExpected, pattern[0x10]);
    EXPECT_EQ(bad.GetErrorInfo()->ErrRead, static_cast<uint8_t>(pattern[0x10] ^ 0x81));
    chip->SetCell(0x3C010, pattern[0x10]);
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(MakeI28().Read(), 0);
    EXPECT_EQ(buffer, pattern);
    EXPECT_EQ(MakeI28().BlankCheck(), -1);
    EXPECT_EQ(MakeI28().Erase(), 0);
    EXPECT_EQ(chip->Erases(), 5);
    EXPECT_EQ(MakeI28().BlankCheck(), 1);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(I28FxxxPTest, BootBlockLeftAloneWithoutFlagBit15)
{
    cfg->SelectedOptions = 0x0001;
    Window(0x3BF80); // 128 bytes below the boot block, 128 in it
    std::fill(buffer.begin(), buffer.end(), 0x00);
    ASSERT_EQ(MakeI28().Program(), 0);
    EXPECT_EQ(chip->Cell(0x3BFFF), 0x00);
    EXPECT_EQ(chip->Cell(0x3C000), 0xFF) << "boot range not programmed";
    chip->SetCell(0x3C010, 0x00);
    EXPECT_EQ(MakeI28().Erase(), 0);
    EXPECT_EQ(chip->Erases(), 4) << "the boot block is not erased";
    EXPECT_EQ(chip->Cell(0x3C010), 0x00);
}

TEST_F(I28FxxxPTest, StatusErrorsAndUnknownIdentifiers)
{
    Window(0);
    std::fill(buffer.begin(), buffer.end(), 0x00);
    // A locked block reports a program error in the status byte.
    chip->SetSectorProtected(0, true);
    EXPECT_EQ(MakeI28().Program(), -1);
    chip->SetSectorProtected(0, false);
    // A ready line that never comes ends in the 4000 ms status time-out.
    chip->SetStuckBusy(true);
    sim.Port().SetAccessNs(100'000);
    EXPECT_EQ(MakeI28().Program(), -1);
    EXPECT_FALSE(SuppliesOn());
    // No block layout for this identifier: refused before anything is sent.
    cfg->DeviceCode = 0x8900;
    AlgoBaseEp& u = Make(323);
    EXPECT_EQ(u.Init(), 0);
    hdwObj->EndKrnlOperation();
    sim.SetQuiet(false);
    sim.Instrument().ClearTrace();
    EXPECT_EQ(u.Program(), -1);
    EXPECT_EQ(u.Erase(), -1);
    EXPECT_EQ(u.BlankCheck(), -1);
    hdwObj->EndKrnlOperation();
    EXPECT_TRUE(sim.Instrument().TraceBytes().empty());
}

// Cancel while the status register never shows ready: the status poll sees the cancel itself.
TEST_F(I28FxxxPTest, CancelEndsAStatusWaitThatNeverEnds)
{
    Window(0);
    std::fill(buffer.begin(), buffer.end(), 0x12);
    cfg->SelectedOptions = 0x1;
    chip->SetStuckBusy(true);
    CancelInWait cancel(sim.Instrument(), sim.Clock(), [this] { ctrl.CancelFlag = 1; });
    cancel.ArmWhen([this](const SimEvent&) { return chip->Busy(sim.Clock().NowNs()); }, 20'000);
    EXPECT_EQ(MakeI28().Program(), -1);
    ctrl.CancelFlag = 0;
    ASSERT_TRUE(cancel.Raised());
    EXPECT_LT(cancel.SinceCancelUs(), 500'000u) << "the status poll ran on past the cancel";
    EXPECT_FALSE(SuppliesOn());
}

// Cancel while a write-enable pulse never ends (its line held busy): the pulse wait sees the
// cancel itself instead of running to its 2 s before the status poll.
TEST_F(I28FxxxPTest, CancelEndsAWriteEnablePulseThatNeverEnds)
{
    Window(0);
    std::fill(buffer.begin(), buffer.end(), 0x12);
    cfg->SelectedOptions = 0x1;
    ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 6, true, [&] { return MakeI28().Program(); });
    EXPECT_FALSE(SuppliesOn());
}
