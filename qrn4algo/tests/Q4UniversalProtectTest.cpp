// The Q4 universal algorithm's sector protection under raised voltages, on a 32-pin flash whose
// sectors a write-enable pulse with A9 and OE raised protects, and one with A6 high as well
// unprotects all: the program script protects the chosen regions after its verify, the erase
// script opens every sector first, and a sector that never takes fails the program.
#include "Q4UniversalFixture.h"

namespace {

using Algo = q4::Q4UniversalAlgo;

constexpr uint32_t kWords = 0x40000;
constexpr uint32_t kSector = 0x10000;
constexpr uint32_t kOptProtect = 0x800, kOptUnprotect = 0x2000;

SimFlashChip MakeProtectableFlash()
{
    SimFlashOptions o;
    o.style = SimFlashStyle::Embedded;
    o.pulseIsWe = true;
    o.unlock1 = 0x555;
    o.unlock2 = 0x2AA;
    o.unlockMask = 0x7FF;
    o.sectors.clear();
    for (uint32_t s = 0; s < kWords; s += kSector)
        o.sectors.push_back(s);
    o.hvOePin = 24;
    o.hvA6Unprotect = true;
    SimFlashChip chip(kWords, 8, SimPackage{32, 32, 0, 26}, o);
    chip.SetSignature(0x01, 0x4F);
    return chip;
}

class Q4UniversalProtectTest : public Q4UniversalTest {
protected:
    void SetUp() override
    {
        Q4UniversalTest::SetUp();
        Load(40001, Q4UniversalArgs(1, 20, 36, 0, "14F", "7FFFF"));
        // The part's first four 64K regions: the DIP adapter drives A0-A17.
        Rec().LastAddr = kWords - 1;
        Rec().RegionCount = 4;
        Insert(chip);
        // The device range: the first 0x100 bytes (the protection covers whole sectors).
        ui.Range[0].BufEnd = ui.Range[0].DevEnd = ui.Range[0].ViewDevEnd = 0xFF;
        for (std::size_t a = 0; a < 0x100; ++a)
            buffer[a] = static_cast<unsigned char>(a * 5 + 1);
    }

    // These parts' set-up sets no programming voltage: the Vpp supply is held at 12 V for the
    // raised pins to reach the identification level.
    short RunRaised(short (Algo::*action)())
    {
        q4->SetVcp2(12.0f);
        return Run(action);
    }
    short RunRaised(short (Algo::*action)(unsigned char*))
    {
        q4->SetVcp2(12.0f);
        return Run(action);
    }

    SimFlashChip chip = MakeProtectableFlash();
};

} // namespace

TEST_F(Q4UniversalProtectTest, ProgramProtectsTheChosenRegionsAndEraseOpensThemAgain)
{
    Rec().SelectedOptions |= kOptProtect;
    Rec().ProtectSelect = 0x5;
    ASSERT_EQ(RunRaised(&Algo::Program), 0) << ui.ErrorInfo.ErrCode;
    for (uint32_t s = 0; s < 4; ++s)
        EXPECT_EQ(chip.SectorProtected(s), s == 0 || s == 2) << s;
    EXPECT_EQ(chip.ProtectPulses(), 2);
    EXPECT_EQ(chip.Cell(0x42), buffer[0x42]);

    // Protected regions already protected take no pulse; the read reports them.
    ASSERT_EQ(RunRaised(&Algo::Program), 0) << ui.ErrorInfo.ErrCode;
    EXPECT_EQ(chip.ProtectPulses(), 2);
    Rec().ProtectSelect = 0;
    ASSERT_EQ(RunRaised(&Algo::Read), 0);
    EXPECT_EQ(Rec().ProtectSelect, 0x5u);

    // The erase protects the two others, then one unprotect pulse opens all four.
    Rec().SelectedOptions = (Rec().SelectedOptions & ~kOptProtect) | kOptUnprotect;
    ASSERT_EQ(RunRaised(&Algo::Erase), 0) << ui.ErrorInfo.ErrCode;
    for (uint32_t s = 0; s < 4; ++s)
        EXPECT_FALSE(chip.SectorProtected(s)) << s;
    EXPECT_EQ(chip.ProtectPulses(), 2 + 2 + 1);
    EXPECT_EQ(chip.Erases(), 1);
    EXPECT_EQ(chip.Cell(0x42), 0xFF);
}

TEST_F(Q4UniversalProtectTest, ASectorThatNeverTakesFailsTheProgramAfterItsPulses)
{
    Rec().SelectedOptions |= kOptProtect;
    Rec().ProtectSelect = 0x3;
    chip.SetProtectionFault(0);
    EXPECT_EQ(RunRaised(&Algo::Program), -1);
    EXPECT_EQ(chip.ProtectPulses(), 25);
    EXPECT_FALSE(chip.SectorProtected(1)) << "the next region is not tried";
    EXPECT_EQ(chip.Cell(0x42), buffer[0x42]) << "programmed and verified before the protection";
}

TEST_F(Q4UniversalProtectTest, WithoutTheOptionsNothingIsProtectedOrOpened)
{
    Rec().ProtectSelect = 0x1;
    ASSERT_EQ(RunRaised(&Algo::Program), 0);
    EXPECT_EQ(chip.ProtectPulses(), 0);
    chip.SetSectorProtected(0, true);
    // Erase without the unprotect option leaves the protected sector as it was.
    ASSERT_EQ(RunRaised(&Algo::Erase), 0) << ui.ErrorInfo.ErrCode;
    EXPECT_TRUE(chip.SectorProtected(0));
    EXPECT_EQ(chip.ProtectPulses(), 0);
}

