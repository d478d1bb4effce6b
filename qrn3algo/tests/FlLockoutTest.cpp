// Flash with lockable boot blocks: the batch-driven actions of FlP32B1 and FlB32E on simulated
// chips whose lockout cannot be undone.
#include <gtest/gtest.h>

#include "EpFlashHdw.h"
#include "EpromAlgoFixture.h"
#include "FlLockout.h"
#include "CancelInWait.h"
#include "SimFlashChip.h"

class FlLockoutTest : public EpromAlgoTest {
protected:
    void SetUp() override
    {
        EpromAlgoTest::SetUp();
        hdwObj = std::make_unique<Flash8Hdw>(6);
        ASSERT_EQ(hdwObj->LoadFPGA(), -1);
        sim.SetQuiet(true);
    }

    // A 256 KiB page-line flash with an 8 KiB boot block at each end.
    std::unique_ptr<SimFlashChip> PageChip()
    {
        SimFlashOptions o;
        o.we = simlines::A18;
        o.pageSize = 64;
        o.sectors = {0, 0x2000, 0x3E000};
        o.lockoutAtWrite = true;
        o.lockedIdValue = 0xFF;
        auto chip = std::make_unique<SimFlashChip>(0x40000, 8, SimPackage{32, 32, 0, 0}, o);
        chip->SetAddressLine(19, 18);
        InsertChip(*chip);
        return chip;
    }

    FlBC_CFG_STRUCT* PageRecord(uint32_t selected)
    {
        auto* cfg = Record<FlBC_CFG_STRUCT>(8, 0x3FFFF);
        cfg->FlashConfig = 0x10000000; // plain writes; reset list of set 1 leaves identifier mode
        cfg->EraseCount = 64;
        cfg->PulseTime = 100;
        cfg->BlankValue = 0xFF;
        cfg->LowBootStart = 0;
        cfg->LowBootEnd = 0x2000;
        cfg->HighBootStart = 0x3E000;
        cfg->HighBootEnd = 0x40000;
        cfg->SelectedOptions = selected;
        return cfg;
    }

    // The record of a 128 KiB protection-line part: identification, program, erase and reset
    // lists of set 1.
    FlBC_CFG_STRUCT* ProtectionLineRecord()
    {
        auto* cfg = Record<FlBC_CFG_STRUCT>(8, 0x1FFFF);
        cfg->FlashConfig = 0x15040000;
        cfg->BlankValue = 0xFF;
        return cfg;
    }

    // A range of n bytes at device address at, filled with a pattern.
    std::vector<uint8_t> Range(uint32_t at, size_t n)
    {
        SetBuffer(n, 8);
        ui.Range[0].DevStart = at;
        std::vector<uint8_t> p = Pattern(n);
        std::copy(p.begin(), p.end(), buffer.begin());
        return p;
    }
};

TEST_F(FlLockoutTest, BootBlockLineRoundTripAndLockoutOfEachBlock)
{
    auto chip = PageChip();
    auto* cfg = PageRecord(1);
    const auto pattern = Range(0, 0x100);
    ASSERT_EQ(Make(77).Program(), 0);
    for (uint32_t a = 0; a < 0x100; ++a)
        ASSERT_EQ(chip->Cell(a), pattern[a]) << a;
    EXPECT_FALSE(chip->SectorProtected(0)) << "no lockout without its option bit";
    EXPECT_EQ(Make(77).Verify(), 0);
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make(77).Read(), 0);
    EXPECT_EQ(buffer, pattern);
    EXPECT_EQ(Make(77).BlankCheck(), -1);
    EXPECT_GE(Make(77).Erase(), 0);
    EXPECT_EQ(Make(77).BlankCheck(), 1);

    // Lockout after programming: the lower block with 0x200000, the upper with 0x400000.
    cfg->SelectedOptions = 1 | kOptLockLowerBoot;
    ASSERT_EQ(Make(77).Program(), 0);
    hdwObj->EndKrnlOperation();
    EXPECT_TRUE(chip->SectorProtected(0));
    EXPECT_FALSE(chip->SectorProtected(2));
    auto& a = static_cast<FlP32B1&>(Make(77));
    EXPECT_EQ(a.DetectBBLockout(nullptr, 0), kLowerBootLocked);
    cfg->SelectedOptions = 1 | kOptLockUpperBoot;
    Range(0x3FF00, 0x100);
    ASSERT_EQ(Make(77).Program(), 0);
    hdwObj->EndKrnlOperation();
    EXPECT_TRUE(chip->SectorProtected(2));
    EXPECT_EQ(static_cast<FlP32B1&>(Make(77)).DetectBBLockout(nullptr, 0), kLowerBootLocked | kUpperBootLocked);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(FlLockoutTest, LockedBlockStopsProgramAndEraseBeforeTheDeviceIsTouched)
{
    struct Case {
        const char* what;
        uint32_t at;
        bool conflict;
    };
    const Case cases[] = {
        {"range starts in the locked lower block", 0x1F00, true},
        {"range above the lower block", 0x2000, false},
        {"range ends in the upper block, which is free", 0x3FF00, false},
    };
    std::vector<std::unique_ptr<SimFlashChip>> chips;
    for (const Case& c : cases) {
        chips.push_back(PageChip());
        SimFlashChip* chip = chips.back().get();
        chip->SetSectorProtected(0, true);
        PageRecord(1);
        Range(c.at, 0x100);
        ctrl.MessageId = 0;
        const short r = Make(77).Program();
        const uint8_t programmed = static_cast<uint8_t>(chip->Cell(c.at));
        const int erases = chip->Erases();
        const short e = Make(77).Erase();
        if (c.conflict) {
            EXPECT_EQ(r, -1) << c.what;
            EXPECT_EQ(e, -1) << c.what;
            EXPECT_EQ(chip->Erases(), erases) << c.what;
            EXPECT_EQ(ctrl.MessageId.load(), kMsgBootBlockLocked) << c.what;
            EXPECT_EQ(ctrl.MessageParam1.load(), 0u) << c.what;
            EXPECT_EQ(ctrl.MessageParam2.load(), 0x1FFFu) << c.what;
        } else {
            EXPECT_EQ(r, 0) << c.what;
            EXPECT_EQ(programmed, buffer[0]) << c.what;
            EXPECT_GE(e, 0) << c.what;
            EXPECT_EQ(chip->Erases(), erases + 1) << c.what;
        }
    }
}

TEST_F(FlLockoutTest, BlankCheckPausesAtALockedBlockAndResumesBehindThePause)
{
    auto chip = PageChip();
    chip->SetSectorProtected(0, true);
    PageRecord(1);
    SetBuffer(0x40000, 8);
    chip->SetCell(0x3F000, 0x00);
    AlgoBaseEp& a = Make(77);
    EXPECT_EQ(a.BlankCheck(), -1);
    EXPECT_EQ(ctrl.MessageId.load(), kMsgBootBlockLocked);
    EXPECT_EQ(a.GetErrorInfo()->BatchStep, 1u);
    // The second run starts at the upper block's pause and goes on to the blank check.
    EXPECT_EQ(a.BlankCheck(), -1);
    EXPECT_EQ(a.GetErrorInfo()->ErrAddr, 0x3F000u);
    chip->SetCell(0x3F000, 0xFF);
    EXPECT_EQ(Make(77).BlankCheck(), -1) << "a new object pauses again";
}

namespace {

std::unique_ptr<SimFlashChip> ProtectionLineChip(uint32_t words, std::vector<uint32_t> sectors)
{
    SimFlashOptions o;
    o.we = simlines::A18;
    o.sectors = std::move(sectors);
    o.chipEraseNs = 50'000'000;
    return std::make_unique<SimFlashChip>(words, 8, SimPackage{32, 32, 0, 0}, o);
}

} // namespace

TEST_F(FlLockoutTest, ProtectionLineRoundTripLockoutAndSectorBlankCheck)
{
    auto chip = ProtectionLineChip(0x20000, {0, 0x2000});
    InsertChip(*chip);
    auto* cfg = ProtectionLineRecord();
    cfg->DeviceId = 0x171F; // boot block 0-0x1FFF, main block 0x2000-0x1FFFF
    auto pattern = Range(0, 0x100);
    ASSERT_EQ(Make(75).Program(), 0);
    for (uint32_t a = 0; a < 0x100; ++a)
        ASSERT_EQ(chip->Cell(a), pattern[a]) << a;
    EXPECT_EQ(Make(75).Verify(), 0);
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make(75).Read(), 0);
    EXPECT_EQ(buffer, pattern);
    EXPECT_EQ(Make(75).BlankCheck(), -1);
    EXPECT_GE(Make(75).Erase(), 0);
    EXPECT_EQ(Make(75).BlankCheck(), 1);
    EXPECT_EQ(Make(75).GetErrorInfo()->ErrKind, 0);

    // Program with the lockout bit: the boot block locks for ever, after a 1.5 s wait.
    cfg->SelectedOptions = 1 | kOptLockBootFlB32E;
    const uint64_t before = sim.Clock().NowUs();
    ASSERT_EQ(Make(75).Program(), 0);
    EXPECT_GE(sim.Clock().NowUs() - before, 1499000u);
    EXPECT_TRUE(chip->SectorProtected(0));
    cfg->SelectedOptions = 1;
    EXPECT_EQ(static_cast<FlB32E&>(Make(75)).GetSPM(), 1);
    ctrl.MessageId = 0;
    EXPECT_EQ(Make(75).Read(), 0);
    EXPECT_EQ(ctrl.MessageId.load(), kMsgFlB32EBootLocked);
    EXPECT_EQ(ctrl.MessageParam2.load(), 0x1FFFu);

    // The chip erase leaves the locked boot block filled, which fails the erase; the blank
    // check passes over that block and says so.
    EXPECT_EQ(Make(75).Erase(), -1);
    EXPECT_EQ(chip->Cell(0), pattern[0]);
    AlgoBaseEp& a = Make(75);
    EXPECT_EQ(a.BlankCheck(), 1);
    EXPECT_EQ(a.GetErrorInfo()->ErrKind, 9);
    EXPECT_EQ(a.GetErrorInfo()->ErrCode, 2315);
    // A filled cell in the main block is found, and the buffer width is given back.
    chip->SetCell(0x3000, 0x00);
    ui.BufWidth = 16;
    AlgoBaseEp& b = Make(75);
    EXPECT_EQ(b.BlankCheck(), -1);
    EXPECT_EQ(b.GetErrorInfo()->ErrAddr, 0x3000u);
    EXPECT_EQ(ui.BufWidth, 16);
    EXPECT_FALSE(SuppliesOn());
}

// A cancel during the 1.5 s after the lockout command ends the wait and fails the program,
// unpowered. The wait only reads the ready line, so every channel counts those reads.
TEST_F(FlLockoutTest, CancelEndsTheWaitAfterTheLockout)
{
    auto chip = ProtectionLineChip(0x20000, {0, 0x2000});
    InsertChip(*chip);
    auto* cfg = ProtectionLineRecord();
    cfg->DeviceId = 0x171F;
    cfg->SelectedOptions = 1 | kOptLockBootFlB32E;
    Range(0, 0x100);
    CancelInWait cancel(sim.Instrument(), sim.Clock(), [this] { ctrl.CancelFlag = 1; });
    std::vector<SimReadbackClaim> counted;
    cancel.ArmWhen(
        [&](const SimEvent&) {
            if (!chip->SectorProtected(0))
                return false;
            while (counted.size() < 16)
                counted.push_back(cancel.HoldLine(sim.Instrument(), static_cast<uint8_t>(counted.size()), false));
            return true;
        },
        20'000);
    EXPECT_EQ(Make(75).Program(), -1);
    ctrl.CancelFlag = 0;
    counted.clear();
    ASSERT_TRUE(cancel.Raised()) << "the lockout never ran";
    EXPECT_LT(cancel.SinceCancelUs(), 500'000u) << "the lockout wait ran on past the cancel";
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(FlLockoutTest, SectorBlankCheckWithEverySectorProtectedChecksNothing)
{
    auto chip = ProtectionLineChip(0x20000, {0, 0x2000});
    InsertChip(*chip);
    auto* cfg = ProtectionLineRecord();
    // One sector over the whole device, and it is locked.
    cfg->LowBootStart = 0;
    cfg->LowBootEnd = 0x20000;
    cfg->UserIdSize = 1;
    chip->SetSectorProtected(0, true);
    chip->SetCell(0x10, 0x00);
    SetBuffer(0x100, 8);
    AlgoBaseEp& a = Make(75);
    EXPECT_EQ(a.BlankCheck(), 1);
    EXPECT_EQ(a.GetErrorInfo()->ErrKind, 8);
    EXPECT_EQ(a.GetErrorInfo()->ErrCode, kMsgAllSectorsProtected);
}

TEST(FlLockoutTables, IdentificationListByDeviceId)
{
    const unsigned char* l5555 = GetASCommandSequence(0x2001);
    const unsigned char* l555 = GetASCommandSequence(0xB004);
    EXPECT_NE(l5555, l555);
    EXPECT_EQ(l5555[1], 0x55);
    EXPECT_EQ(l555[1], 0x05);
    EXPECT_EQ(l555[11], 0x90);
}

// ---- sector protection with raised voltages -------------------------------------------------

class FlSectorProtectTest : public FlLockoutTest {
protected:
    // A 128 KiB flash of eight 16 KiB sectors that protect with A9 and OE raised and unprotect
    // with CE raised as well; its supply may drop to 4.25 V for the unprotect verify.
    std::unique_ptr<SimFlashChip> Chip()
    {
        SimFlashOptions o;
        o.we = simlines::A18;
        o.sectors = {0, 0x4000, 0x8000, 0xC000, 0x10000, 0x14000, 0x18000, 0x1C000};
        o.chipEraseNs = 50'000'000;
        o.hvOePin = 24;
        o.hvCePin = 22;
        SimPackage p{32, 32, 0, 26};
        p.vccMin = 4.0;
        auto chip = std::make_unique<SimFlashChip>(0x20000, 8, p, o);
        InsertChip(*chip);
        return chip;
    }

    FlBC_CFG_STRUCT* SectorRecord(uint32_t selected, int16_t batchVersion)
    {
        auto* cfg = Record<FlBC_CFG_STRUCT>(8, 0x1FFFF);
        cfg->FlashConfig = 0x15040000; // program, chip erase, identification and reset of set 1
        cfg->DeviceId = 0x2001;        // eight 16 KiB sectors
        cfg->IdVoltage = 12.0f;
        cfg->BlankValue = 0xFF;
        cfg->SelectedOptions = selected;
        ui.BatchVersion = batchVersion;
        return cfg;
    }
};

TEST_F(FlSectorProtectTest, ProtectAfterProgramReadTheMapAndUnprotectBeforeErase)
{
    auto chip = Chip();
    auto* cfg = SectorRecord(1 | kOptProtectAfterProgram, 2);
    cfg->ProtectMap = 0x3; // sectors 0 and 1
    const auto pattern = Range(0, 0x100);
    auto& d = MakeOf<FlB32D>();
    EXPECT_EQ(d.SectorCount(), 8u);
    EXPECT_EQ(d.SectorStart(3), 0xC000u);
    EXPECT_EQ(d.SectorStart(8), 0x20000u);
    ASSERT_EQ(d.Program(), 0);
    for (uint32_t a = 0; a < 0x100; ++a)
        ASSERT_EQ(chip->Cell(a), pattern[a]) << a;
    EXPECT_TRUE(chip->SectorProtected(0));
    EXPECT_TRUE(chip->SectorProtected(1));
    EXPECT_FALSE(chip->SectorProtected(2));

    // The read puts the device's map into the record.
    cfg->ProtectMap = 0;
    cfg->SelectedOptions = 1;
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(MakeOf<FlB32D>().Read(), 0);
    EXPECT_EQ(buffer, pattern);
    EXPECT_EQ(cfg->ProtectMap, 0x3);

    // The blank check passes over the protected sectors, says so, and finds a filled cell in
    // an open one.
    AlgoBaseEp& b = MakeOf<FlB32D>();
    EXPECT_EQ(b.BlankCheck(), 1);
    EXPECT_EQ(b.GetErrorInfo()->ErrKind, 9);
    EXPECT_EQ(b.GetErrorInfo()->ErrCode, 2310);
    chip->SetCell(0x9000, 0x00);
    AlgoBaseEp& c = MakeOf<FlB32D>();
    EXPECT_EQ(c.BlankCheck(), -1);
    EXPECT_EQ(c.GetErrorInfo()->ErrAddr, 0x9000u);

    // Unprotect before the erase: every sector opens and the chip erase reaches them all.
    cfg->SelectedOptions = 1 | kOptUnprotectBeforeErase;
    EXPECT_GE(MakeOf<FlB32D>().Erase(), 0);
    for (size_t s = 0; s < 8; ++s)
        EXPECT_FALSE(chip->SectorProtected(s)) << s;
    EXPECT_EQ(chip->Cell(0), 0xFF);
    EXPECT_EQ(chip->Cell(0x9000), 0xFF);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(FlSectorProtectTest, ASectorThatWillNotProtectFailsAfterItsTries)
{
    auto chip = Chip();
    chip->SetProtectionFault(1);
    auto* cfg = SectorRecord(1 | kOptProtectAfterProgram, 2);
    cfg->ProtectMap = 0x6; // sectors 1 and 2: the second is never reached
    Range(0, 0x10);
    EXPECT_EQ(MakeOf<FlB32D>().Program(), -1);
    EXPECT_EQ(chip->ProtectPulses(), 25) << "25 tries";
    EXPECT_FALSE(chip->SectorProtected(2));
    EXPECT_FALSE(SuppliesOn());
    // Unprotect protects every sector first: the faulty one stops it before any unprotect round.
    cfg->SelectedOptions = 1 | kOptUnprotectBeforeProgram;
    EXPECT_EQ(MakeOf<FlB32D>().Program(), -1);
    EXPECT_FALSE(SuppliesOn());
}

// A creation error left in the algorithm data by an earlier failed creation is no batch version.
TEST_F(FlSectorProtectTest, OlderBatchVersionRunsThePlainActions)
{
    auto chip = Chip();
    auto* cfg = SectorRecord(1 | kOptProtectAfterProgram, 1);
    ui.CreateError = 2370;
    cfg->ProtectMap = 0x1;
    const auto pattern = Range(0, 0x20);
    auto& d = MakeOf<FlB32D>();
    EXPECT_EQ(d.SectorCount(), 0u) << "the sector table comes only with the newer tables";
    // A count that runs past the record's rising words ends with them.
    cfg->UserIdSize = 16;
    cfg->LowBootStart = 0;
    cfg->LowBootEnd = 0x10000;
    cfg->HighBootStart = 0x20000;
    EXPECT_EQ(d.SectorCount(), 2u);
    cfg->UserIdSize = 0;
    ASSERT_EQ(d.Program(), 0);
    EXPECT_FALSE(chip->SectorProtected(0)) << "no protect step in the older table";
    EXPECT_EQ(chip->Cell(0x1F), pattern[0x1F]);
    EXPECT_EQ(MakeOf<FlB32D>().BlankCheck(), -1);
    EXPECT_GE(MakeOf<FlB32D>().Erase(), 0);
    EXPECT_EQ(MakeOf<FlB32D>().BlankCheck(), 1);
}

TEST_F(FlSectorProtectTest, ClassWithoutTablesRefusesEveryAction)
{
    auto chip = Chip();
    SectorRecord(1, 2);
    Range(0, 0x10);
    chip->SetCell(0, 0x00);
    EXPECT_EQ(MakeOf<FlB32X>().Program(), -1);
    EXPECT_EQ(MakeOf<FlB32X>().Read(), -1);
    EXPECT_EQ(MakeOf<FlB32X>().Erase(), -1);
    EXPECT_EQ(MakeOf<FlB32X>().BlankCheck(), -1);
    hdwObj->EndKrnlOperation();
    EXPECT_EQ(chip->Writes(), 0);
    EXPECT_EQ(chip->Cell(0), 0x00);
}
