// The universal algorithm's boot-block flashes of 16 bits in byte mode: the byte-mode wirings
// send the word address to the address register and the lowest bit on A-1; the part's boot
// block is always locked and opens while RP# carries 12 V.
#include <gtest/gtest.h>

#include "EpFlashHdw.h"
#include "UniversalFixture.h"

namespace {

// Regions of the 512K part in byte addresses; the last one is the boot block.
struct RegionRow {
    uint32_t start, size, attr;
};
// clang-format off
constexpr RegionRow kRegions[] = {
    {0x00000, 0x20000, 0}, {0x20000, 0x20000, 0}, {0x40000, 0x20000, 0}, {0x60000, 0x18000, 0},
    {0x78000, 0x2000, 0},  {0x7A000, 0x2000, 0},  {0x7C000, 0x4000, 0x280},
};
// clang-format on
constexpr unsigned kBootRegion = 6;
// The buffer's window: the end of region 5 and the start of the boot block.
constexpr uint32_t kWindow = 0x7BF00;
constexpr uint32_t kWindowBytes = 0x200;
constexpr uint32_t kInRegion5 = 0x7BF10;
constexpr uint32_t kInBootBlock = 0x7C010;
// RP#, also the pin raised for the boot block, and the supply pins of the 40-pin adapter.
constexpr int kRpPin = 11;
constexpr SimPackage kPackage{40, 40, 1, 0};

} // namespace

class UniversalByteModeTest : public UniversalTest {
protected:
    void SetUp() override
    {
        UniversalTest::SetUp();
        UseHardware<AM29F400Hdw>();
    }

    // The status-register flash's record in byte mode: commands at address 0, identification
    // bytes at 0 and 2, the boot block always protected, erase region by region.
    UC_CFG_STRUCT* BootBlockRecord(uint16_t wiring)
    {
        UC_CFG_STRUCT* c = ControllerRecord(0x7FFFF, wiring);
        std::strcpy(c->VppPins, "01");
        c->VoltagePair[1] = {5.0f, 12.0f};
        c->VoltagePair[3] = {5.0f, 12.0f};
        SetCommands(c->CmdRec[0], {{0, 0x40}});
        SetCommands(c->CmdRec[2], {{0, 0x20}, {0, 0xD0}});
        SetCommands(c->CmdRec[7], {{0, 0x90}});
        c->IdByteCount = 2;
        c->IdAddr[0] = 0;
        c->IdAddr[1] = 2;
        c->IdResetCmd = 0xFF;
        c->DeviceFlags = 0xC00;
        c->AvailOptions = 0x201;
        c->ProgramWait = 11;
        c->EraseWait = 11;
        c->EraseTime = 400000;
        c->BootStatusAddr = 2;
        c->ProtectVppPins = kRpPin;
        c->DeviceCode = 0x8970;
        c->RegionCount = std::size(kRegions);
        for (unsigned i = 0; i < std::size(kRegions); ++i)
            c->Regions[i] = {kRegions[i].attr, kRegions[i].start, kRegions[i].size - 1};
        SetScripts(c, {0x1000, 0x3012, 0x3001, 0x2000}, {0x1002, 0x3012, 0x3002, 0x2000, 0x1000, 0x3003, 0x2000},
                   {0x1001, 0x3012, 0x3004, 0x2000, 0x1000, 0x3005, 0x2000}, {0x1000, 0x3012, 0x3003, 0x2000},
                   {0x1000, 0x3012, 0x3005, 0x2000});
        SetWindow(kWindow, kWindowBytes);
        return c;
    }

    // The 16-bit part in byte mode: A-1 on its line, RP# on the reset line, the boot block
    // locked unless RP# carries 12 V.
    std::unique_ptr<SimFlashChip> BootBlockChip()
    {
        SimFlashOptions o;
        o.style = SimFlashStyle::StatusRegister;
        o.pulseIsWe = true;
        o.programNs = 20'000;
        o.sectorEraseNs = 2'000'000;
        for (const RegionRow& r : kRegions)
            o.sectors.push_back(r.start);
        o.idShift = 1;
        o.unlockPin = kRpPin;
        o.resetLine = SimLine{1, 7, 1};
        auto chip = std::make_unique<SimFlashChip>(0x80000, 8, kPackage, o);
        chip->SetByteModeLine(SimLine{2, 6, 0});
        chip->SetSignature(0x89, 0x70);
        chip->SetSectorProtected(chip->SectorOf(kRegions[kBootRegion].start), true);
        InsertChip(*chip);
        return chip;
    }

    uint8_t Wanted(uint32_t deviceAddress) const { return buffer[deviceAddress - kWindow]; }
};

// Each byte-mode wiring programs, reads and erases the part around its boot block. An 8-bit
// wiring sends byte addresses without A-1 and fails the identification (the device byte is read
// at word 2); one that never releases RP# finds the part in reset.
TEST_F(UniversalByteModeTest, ByteModeWirings)
{
    enum class Outcome { Programs, WrongIdentification, InReset };
    const struct {
        uint16_t wiring;
        Outcome outcome;
        // clang-format off
    } cases[] = {
        {3, Outcome::Programs},               // byte mode of a 16-bit part
        {4, Outcome::Programs},               // the same, A18's enable raised after the set-up
        {17, Outcome::Programs},              // the same, A18 and A19 unused, A18's enable as write protect
        {6, Outcome::WrongIdentification},    // the 8-bit wiring
        {13, Outcome::InReset},               // an 8-bit wiring that leaves RP# low
    };
    // clang-format on
    for (const auto& k : cases) {
        SCOPED_TRACE(k.wiring);
        BootBlockRecord(k.wiring);
        auto chip = BootBlockChip();
        Q3UClass& uc = MakeUc();
        EXPECT_EQ(uc.Program(), k.outcome == Outcome::Programs ? 0 : -1);
        EXPECT_EQ(chip->WritesInReset() > 0, k.outcome == Outcome::InReset);
        if (k.outcome != Outcome::Programs) {
            EXPECT_EQ(uc.Error().ErrKind, 2);
            EXPECT_EQ(chip->Cell(kInRegion5), 0xFF);
            EXPECT_FALSE(SuppliesOn());
            continue;
        }
        // The boot block is left out; the bytes before it land at their addresses.
        EXPECT_EQ(uc.SkipMask(), 1u << kBootRegion);
        for (uint32_t a = kWindow; a < kRegions[kBootRegion].start; ++a)
            ASSERT_EQ(chip->Cell(a), Wanted(a)) << std::hex << a;
        EXPECT_EQ(chip->Cell(kInBootBlock), 0xFF);
        // A verify of its own checks the boot block as well, which holds none of the buffer.
        Q3UClass& verify = MakeUc();
        EXPECT_EQ(verify.Verify(), -1);
        EXPECT_EQ(verify.Error().ErrAddr, kRegions[kBootRegion].start);
        std::fill(buffer.begin(), buffer.end(), 0);
        EXPECT_EQ(MakeUc().Read(), 0);
        EXPECT_EQ(buffer[kInRegion5 - kWindow], chip->Cell(kInRegion5));
        EXPECT_EQ(buffer[kInBootBlock - kWindow], 0xFF);
        // Erase region by region, the boot block left out; its blank check leaves it out too.
        EXPECT_EQ(MakeUc().Erase(), 0);
        EXPECT_EQ(chip->Erases(), 6);
        EXPECT_EQ(chip->Cell(kInRegion5), 0xFF);
        EXPECT_FALSE(SuppliesOn());
    }
}

// With the option to raise RP# the boot block is programmed and erased as well.
TEST_F(UniversalByteModeTest, BootBlockOpenedByRaisedRp)
{
    UC_CFG_STRUCT* c = BootBlockRecord(3);
    auto chip = BootBlockChip();
    c->SelectedOptions = 0x201;
    Q3UClass& uc = MakeUc();
    EXPECT_EQ(uc.Program(), 0);
    EXPECT_EQ(uc.SkipMask(), 0u);
    for (uint32_t a = kWindow; a < kWindow + kWindowBytes; ++a)
        ASSERT_EQ(chip->Cell(a), Wanted(a)) << std::hex << a;
    EXPECT_EQ(MakeUc().Verify(), 0);
    EXPECT_EQ(MakeUc().Erase(), 0);
    EXPECT_EQ(chip->Erases(), 7);
    EXPECT_EQ(chip->Cell(kInBootBlock), 0xFF);
    EXPECT_EQ(MakeUc().BlankCheck(), 1);
    EXPECT_TRUE(chip->SectorProtected(chip->SectorOf(kInBootBlock)));
    EXPECT_FALSE(SuppliesOn());
}
