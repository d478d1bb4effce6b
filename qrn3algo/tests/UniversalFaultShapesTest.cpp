// The universal algorithm against faults that slip past round trips: a cancel that comes while a
// ready poll waits on a part that never answers, and set-up address words that each action must
// take from its own slot.
#include <gtest/gtest.h>

#include <vector>

#include "CancelInWait.h"
#include "UniversalFixture.h"

namespace {

// How a wait method is kept from ever seeing ready: the part stays busy, or its read-back line
// is held at the level that means busy.
struct NeverReadyCase {
    uint16_t method;
    const char* name;
    bool statusRegisterPart;
    int stuckChannel; // -1: the part itself stays busy
    bool stuckLevel;  // while programming 0x12; the bit-7 line waits for the erased value's bit 7
                      // (1) while erasing, so the erase holds it at the other level
};

const NeverReadyCase kNeverReady[] = {
    {2, "PollingBit7", false, -1, false},
    {3, "PollingBit7Q5", false, -1, false},
    {4, "PollingBit7Hard", false, 2, true},
    {5, "PollingBit7HardCe", false, 2, true},
    {6, "PollingData", false, -1, false},
    {7, "PollingDataHard", false, 0, false},
    {8, "PollingDataHardCe", false, 0, false},
    {9, "ToggleBit6", false, -1, false},
    {11, "RegStatus", true, -1, false},
};

class UniversalNeverReadyTest : public UniversalTest, public testing::WithParamInterface<NeverReadyCase> {};

} // namespace

// Cancel pressed while a program or erase waits on a part that never gets ready (each wait would
// run to its 60 s limit): the poll itself sees the cancel and the action ends at once, unpowered.
TEST_P(UniversalNeverReadyTest, CancelEndsTheProgramAndEraseWaitsAtOnce)
{
    const NeverReadyCase& k = GetParam();
    Flash8();
    SimFlashOptions o;
    if (k.statusRegisterPart) {
        o.style = SimFlashStyle::StatusRegister;
        o.pulseIsWe = true;
    }
    UC_CFG_STRUCT* c = FlashRecord(0x7FFF);
    if (k.statusRegisterPart) {
        SetCommands(c->CmdRec[0], {{0, 0x40}});
        SetCommands(c->CmdRec[2], {{0, 0x20}, {0, 0xD0}});
    }
    c->ProgramWait = k.method;
    c->EraseWait = k.method;
    SetScript(c->ActionScript.Program, {0x1002, 0x3002, 0x2000});
    SetScript(c->ActionScript.Erase, {0x1001, 0x3004, 0x2000});
    SetBuffer(0x40, 8, 0x12); // bit 7 clear: the hard bit-7 line held high never matches
    sim.Port().SetAccessNs(100'000);
    CancelInWait cancel(sim.Instrument(), sim.Clock(), [this] { ctrl.CancelFlag = 1; });
    for (auto action : {&Q3UClass::Program, &Q3UClass::Erase}) {
        // A new part each time: one left busy by the last action would be busy from the start.
        auto chip = k.statusRegisterPart ? std::make_unique<SimFlashChip>(0x8000, 8, kFlashPackage, o)
                                         : FlashChip(0x8000);
        InsertChip(*chip);
        Q3UClass& uc = MakeUc();
        // The cancel comes once the part is busy for good, or a second into the action where a
        // held line keeps it from ready.
        SimReadbackClaim held;
        if (k.stuckChannel >= 0) {
            const bool bit7Erase = k.stuckChannel == 2 && action == &Q3UClass::Erase;
            held = cancel.HoldLine(sim.Instrument(), static_cast<uint8_t>(k.stuckChannel), k.stuckLevel != bit7Erase);
            cancel.Arm(1'000'000);
        } else {
            chip->SetStuckBusy(true);
            cancel.ArmWhen([&](const SimEvent&) { return chip->Busy(sim.Clock().NowNs()); }, 20'000);
        }
        EXPECT_EQ((uc.*action)(), -1);
        ctrl.CancelFlag = 0;
        held.Release();
        ASSERT_TRUE(cancel.Raised());
        EXPECT_LT(cancel.SinceCancelUs(), 500'000u) << "the poll ran on past the cancel";
        EXPECT_FALSE(SuppliesOn());
        socket->Insert(nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Waits, UniversalNeverReadyTest, testing::ValuesIn(kNeverReady),
                         [](const testing::TestParamInfo<NeverReadyCase>& i) { return std::string(i.param.name); });

// A lock-bit pulse whose busy line never falls: cancel ends the pulse wait at once.
TEST_F(UniversalTest, CancelEndsALockBitPulseThatNeverEnds)
{
    auto [chip, c] = StandardFlash();
    Q3UClass& uc = MakeUc();
    ASSERT_EQ(uc.Setup(2), 0);
    sim.Port().SetAccessNs(100'000);
    CancelInWait cancel(sim.Instrument(), sim.Clock(), [this] { ctrl.CancelFlag = 1; });
    SimReadbackClaim held = cancel.HoldLine(sim.Instrument(), 6, true);
    cancel.Arm(1'000'000);
    EXPECT_EQ(uc.WriteLockBits(0, 2), -1);
    ctrl.CancelFlag = 0;
    held.Release();
    ASSERT_TRUE(cancel.Raised());
    EXPECT_LT(cancel.SinceCancelUs(), 500'000u);
    uc.ShutDown();
}

// Each set-up mode drives its own set-up address word on the address lines above the range
// (read, program, erase and the fourth mode come from words 0, 1, 2 and 3): on a part four times
// the range, each word reaches its own quarter, so a swapped slot or a dropped word shows.
TEST_F(UniversalTest, EachSetupModeDrivesItsOwnAddressWord)
{
    Flash8();
    auto chip = FlashChip(0x20000);
    InsertChip(*chip);
    UC_CFG_STRUCT* c = FlashRecord(0x7FFF);
    SetBuffer(0x100, 8);
    FillPattern(0x100);
    const std::vector<uint8_t> pattern = buffer;
    c->ModeWord[0] = 0x08000;
    c->ModeWord[1] = 0x10000;
    c->ModeWord[2] = 0x18000;
    c->ModeWord[3] = 0x04000;
    SetScripts(c, {0x1000, 0x3001, 0x2000}, {0x1002, 0x3002, 0x2000}, {0x1001, 0x3004, 0x2000},
               {0x1000, 0x3003, 0x2000}, {0x1000, 0x3005, 0x2000});
    // Program takes word 1.
    ASSERT_EQ(MakeUc().Program(), 0);
    for (uint32_t a = 0; a < 0x100; ++a) {
        ASSERT_EQ(chip->Cell(0x10000 + a), pattern[a]) << a;
        ASSERT_EQ(chip->Cell(a), 0xFF) << a;
        ASSERT_EQ(chip->Cell(0x8000 + a), 0xFF) << a;
        ASSERT_EQ(chip->Cell(0x18000 + a), 0xFF) << a;
    }
    // Read, verify and blank check take word 0, the fourth mode word 3.
    for (uint32_t a = 0; a < 0x100; ++a) {
        chip->SetCell(0x8000 + a, static_cast<uint16_t>(pattern[a] ^ 0x5A));
        chip->SetCell(0x4000 + a, static_cast<uint16_t>(pattern[a] ^ 0xA5));
    }
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(MakeUc().Read(), 0);
    for (uint32_t a = 0; a < 0x100; ++a)
        ASSERT_EQ(buffer[a], pattern[a] ^ 0x5A) << a;
    EXPECT_EQ(MakeUc().Verify(), 0);
    EXPECT_EQ(MakeUc().BlankCheck(), -1);
    SetScript(c->ActionScript.Read, {0x1003, 0x3001, 0x2000});
    ASSERT_EQ(MakeUc().Read(), 0);
    for (uint32_t a = 0; a < 0x100; ++a)
        ASSERT_EQ(buffer[a], pattern[a] ^ 0xA5) << a;
    EXPECT_FALSE(SuppliesOn());
}
