// The universal algorithm's MB90F-type controllers: the flash in the controller's parallel
// programming mode on its socket wiring, run by the family's identification, protection,
// unprotection and pre-erase steps and its region map.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "AvrFujitsuHdw.h"
#include "SimMb90fFlashChip.h"
#include "SimUniversalFitter.h"
#include "UniversalFixture.h"

namespace {

// Regions of the 128K part at the top of its 512K address space.
struct RegionRow {
    uint32_t start, size;
};
// clang-format off
constexpr RegionRow kRegions[] = {
    {0x60000, 0x10000}, {0x70000, 0x8000}, {0x78000, 0x2000}, {0x7A000, 0x1C00},
    {0x7BC00, 0x200},   {0x7BE00, 0x200},  {0x7C000, 0x4000},
};
// clang-format on
// The buffer's window: the upper half of region 4 and the lower half of region 5.
constexpr uint32_t kWindow = 0x7BD00;
constexpr uint32_t kWindowBytes = 0x200;
constexpr uint32_t kInRegion4 = 0x7BD10;
constexpr uint32_t kInRegion5 = 0x7BE10;
constexpr uint32_t kAllRegions = 0x7F;

} // namespace

class UniversalMb90fTest : public UniversalTest {
protected:
    void SetUp() override
    {
        UniversalTest::SetUp();
        UseHardware<MB90F523Hdw>();
    }

    // The family's record: wiring 2, commands at 0x7AAAA/0x75554, reset at 0x70000, program
    // ready by the comparator, erase by data polling, protected sectors opened by socket pin 8.
    UC_CFG_STRUCT* Mb90fRecord()
    {
        UC_CFG_STRUCT* c = ControllerRecord(0x7FFFF, 2);
        c->VoltagePair[1] = {5.0f, 12.0f};
        c->VoltagePair[3] = {5.0f, 12.0f};
        SetCommands(c->CmdRec[0], {{0x7AAAA, 0xAA}, {0x75554, 0x55}, {0x7AAAA, 0xA0}});
        SetCommands(
            c->CmdRec[2],
            {{0x7AAAA, 0xAA}, {0x75554, 0x55}, {0x7AAAA, 0x80}, {0x7AAAA, 0xAA}, {0x75554, 0x55}, {0x7AAAA, 0x10}});
        SetCommands(c->CmdRec[7], {{0x7AAAA, 0xAA}, {0x75554, 0x55}, {0x7AAAA, 0x90}});
        c->IdByteCount = 0;
        c->IdResetCmd = 0;
        c->DeviceFlags = 0xA100;
        c->AvailOptions = 0x1801;
        c->ProgramWait = 7;
        c->EraseWait = 2;
        c->EraseTime = 0;
        c->ProtectVppPins = 8;
        c->DeviceCode = 0x90F523;
        c->RegionCount = std::size(kRegions);
        for (unsigned i = 0; i < std::size(kRegions); ++i)
            c->Regions[i] = {0x800, kRegions[i].start, kRegions[i].size - 1};
        SetScripts(c, {0x1000, 0x3021, 0x3001, 0x2000},
                   {0x1002, 0x3021, 0x3023, 0x3002, 0x3021, 0x3003, 0x3022, 0x2000},
                   {0x1001, 0x3024, 0x3021, 0x3023, 0x3004, 0x2000, 0x1000, 0x3021, 0x3005, 0x2000},
                   {0x1000, 0x3021, 0x3003, 0x2000}, {0x1000, 0x3021, 0x3005, 0x2000});
        SetWindow(kWindow, kWindowBytes);
        return c;
    }

    std::unique_ptr<SimMb90fFlashChip> Chip(const UC_CFG_STRUCT& c)
    {
        auto chip = MakeMb90fChip(c);
        EXPECT_NE(chip, nullptr);
        if (chip != nullptr)
            InsertChip(*chip);
        return chip;
    }

    uint8_t Wanted(uint32_t deviceAddress) const { return buffer[deviceAddress - kWindow]; }
};

TEST_F(UniversalMb90fTest, EveryActionInTheProgrammingMode)
{
    UC_CFG_STRUCT* c = Mb90fRecord();
    auto chip = Chip(*c);
    ASSERT_EQ(MakeUc().Program(), 0);
    for (uint32_t a = kWindow; a < kWindow + kWindowBytes; ++a)
        ASSERT_EQ(chip->Cell(a), Wanted(a)) << std::hex << a;
    EXPECT_EQ(chip->Cell(kWindow - 1), 0xFF);
    // The pre-erase and the erase step each erase the chip.
    VerifyReadEraseBlank(*chip, 2);
    EXPECT_EQ(chip->IgnoredEvents(), 0);
    EXPECT_FALSE(chip->ProgrammingMode());
}

// On a socket wiring without the mode lines the controller never enters its programming mode:
// its floating data lines read as every region protected, and programming them under the
// extra pin fails by its ready-wait; the flash stays blank.
// A Read defines every byte of its range: the words below the first region read as the erased
// value, the region's words as the part holds them.
TEST_F(UniversalMb90fTest, ReadGivesTheErasedValueWhereNoRegionIs)
{
    UC_CFG_STRUCT* c = Mb90fRecord();
    SetWindow(0x5FF00, 0x200);
    auto chip = Chip(*c);
    ASSERT_NE(chip, nullptr);
    const std::vector<uint8_t> written = buffer;
    ASSERT_EQ(MakeUc().Program(), 0);
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    ASSERT_EQ(MakeUc().Read(), 0);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 0x100),
              std::vector<uint8_t>(0x100, c->ErasedValue));
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 0x100, buffer.end()),
              std::vector<uint8_t>(written.begin() + 0x100, written.end()));
}

TEST_F(UniversalMb90fTest, OtherWiringLeavesTheControllerOutOfItsProgrammingMode)
{
    UC_CFG_STRUCT* c = Mb90fRecord();
    auto chip = Chip(*c);
    c->HdwApiVariant = 6;
    c->SelectedOptions = 0x1001;
    sim.Port().SetAccessNs(100'000);
    EXPECT_EQ(MakeUc().Program(), -1);
    EXPECT_EQ(chip->Cell(kWindow), 0xFF);
    EXPECT_GT(chip->IgnoredEvents(), 0);
    EXPECT_FALSE(SuppliesOn());
}

// Protection decisions of the family's program and erase scripts.
struct Mb90fProtectCase {
    const char* name;
    bool erase;                 // runs the erase script, else the program script
    uint32_t selected;          // options chosen for the action
    uint32_t protectBefore = 0; // regions protected before the action
    uint32_t sectorMask = 0;
    int faultRegion = -1; // a region whose protection never takes
    short result = 0;
    uint32_t protectAfter = 0;
    bool region4Written = true; // programmed, or erased by the erase script
    bool region5Written = true;
    uint32_t skipped = 0; // regions the action left out
    int hvPulses = -1;
};

class UniversalMb90fProtectTest : public UniversalMb90fTest, public testing::WithParamInterface<Mb90fProtectCase> {};

TEST_P(UniversalMb90fProtectTest, ProtectionOfTheControllerFlash)
{
    const Mb90fProtectCase& k = GetParam();
    UC_CFG_STRUCT* c = Mb90fRecord();
    auto chip = Chip(*c);
    const auto sectorOf = [&](int region) { return chip->SectorOf(kRegions[region].start); };
    for (int i = 0; i < 7; ++i)
        chip->SetSectorProtected(sectorOf(i), (k.protectBefore >> i) & 1);
    if (k.faultRegion >= 0)
        chip->SetProtectionFault(sectorOf(k.faultRegion));
    // A programmed part for the erase cases.
    const uint8_t before = k.erase ? 0x00 : 0xFF;
    chip->SetCell(kInRegion4, before);
    chip->SetCell(kInRegion5, before);
    c->SelectedOptions = k.selected;
    c->ProtectStatus = k.sectorMask;
    sim.Port().SetAccessNs(20'000);
    Q3UClass& uc = MakeUc();
    EXPECT_EQ(k.erase ? uc.Erase() : uc.Program(), k.result);
    EXPECT_EQ(uc.SkipMask(), k.skipped);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(chip->SectorProtected(sectorOf(i)), ((k.protectAfter >> i) & 1) != 0) << "region " << i;
    const uint8_t written4 = k.erase ? 0xFF : Wanted(kInRegion4);
    const uint8_t written5 = k.erase ? 0xFF : Wanted(kInRegion5);
    EXPECT_EQ(chip->Cell(kInRegion4), k.region4Written ? written4 : before);
    EXPECT_EQ(chip->Cell(kInRegion5), k.region5Written ? written5 : before);
    if (k.hvPulses >= 0) {
        EXPECT_EQ(chip->ProtectPulses(), k.hvPulses);
    }
    EXPECT_FALSE(SuppliesOn());
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, UniversalMb90fProtectTest,
    testing::Values(
        Mb90fProtectCase{.name = "ProtectedRegionIsLeftOut",
                         .erase = false,
                         .selected = 1,
                         .protectBefore = 1u << 5,
                         .protectAfter = 1u << 5,
                         .region5Written = false,
                         .skipped = 1u << 5,
                         .hvPulses = 0},
        // Protect-all of the six others, one unprotect pulse, program, nothing protected after.
        Mb90fProtectCase{
            .name = "UnprotectChosen", .erase = false, .selected = 0x2001, .protectBefore = 1u << 5, .hvPulses = 6 + 1},
        Mb90fProtectCase{.name = "ProtectedRegionProgrammedUnderItsPin",
                         .erase = false,
                         .selected = 0x1001,
                         .protectBefore = 1u << 5,
                         .protectAfter = 1u << 5,
                         .hvPulses = 0},
        Mb90fProtectCase{.name = "ProtectAfterProgramming",
                         .erase = false,
                         .selected = 0x801,
                         .sectorMask = (1u << 5) | (1u << 6),
                         .protectAfter = (1u << 5) | (1u << 6),
                         .hvPulses = 2},
        Mb90fProtectCase{.name = "ProtectionThatNeverTakes",
                         .erase = false,
                         .selected = 0x801,
                         .sectorMask = 1u << 5,
                         .faultRegion = 5,
                         .result = -1,
                         .hvPulses = 25},
        Mb90fProtectCase{.name = "EraseLeavesProtectedRegionOut",
                         .erase = true,
                         .selected = 1,
                         .protectBefore = 1u << 5,
                         .protectAfter = 1u << 5,
                         .region5Written = false,
                         .skipped = 1u << 5,
                         .hvPulses = 0},
        Mb90fProtectCase{.name = "EraseUnprotectsFirst",
                         .erase = true,
                         .selected = 0x2001,
                         .protectBefore = kAllRegions,
                         .hvPulses = 1},
        Mb90fProtectCase{.name = "EraseUnderTheProtectedRegionsPin",
                         .erase = true,
                         .selected = 0x1001,
                         .protectBefore = 1u << 5,
                         .protectAfter = 1u << 5,
                         .hvPulses = 0}),
    [](const testing::TestParamInfo<Mb90fProtectCase>& i) { return std::string(i.param.name); });

// The MB90F523 line's range starts at address 0, far below the first region: a Read over a
// buffer of other bytes gives every byte below 0x60000 the erased value and the region's bytes
// as the part holds them.
TEST_F(UniversalMb90fTest, ReadGivesTheErasedValueFromTheRangeStartToTheFirstRegion)
{
    UC_CFG_STRUCT* c = Mb90fRecord();
    constexpr uint32_t kFirstRegion = 0x60000;
    SetWindow(0, kFirstRegion + 0x100);
    auto chip = Chip(*c);
    ASSERT_NE(chip, nullptr);
    std::mt19937 random(523);
    const auto randomize = [&] {
        std::ranges::generate(buffer, [&] { return static_cast<uint8_t>(random() % 0xFF); });
    };
    randomize();
    ASSERT_EQ(MakeUc().Program(), 0);
    randomize();
    ASSERT_EQ(MakeUc().Read(), 0);
    for (uint32_t a = 0; a < buffer.size(); ++a)
        ASSERT_EQ(buffer[a], a < kFirstRegion ? c->ErasedValue & 0xFF : chip->Cell(a)) << std::hex << a;
    EXPECT_NE(chip->Cell(kFirstRegion), 0xFF);
}

// A range that ends below the first region (no word of it is in the flash): every byte of it,
// the last one too, reads as the erased value, whatever the buffer held.
TEST_F(UniversalMb90fTest, ReadOfARangeOutsideTheRegionsGivesTheErasedValueToItsLastByte)
{
    UC_CFG_STRUCT* c = Mb90fRecord();
    SetWindow(0x5FF00, 0x100);
    auto chip = Chip(*c);
    ASSERT_NE(chip, nullptr);
    std::fill(buffer.begin(), buffer.end(), static_cast<uint8_t>(~c->ErasedValue));
    ASSERT_EQ(MakeUc().Read(), 0);
    EXPECT_EQ(buffer, std::vector<uint8_t>(0x100, static_cast<uint8_t>(c->ErasedValue)));
}
