// The embedded-algorithm line with protection: byte program by command list with data polling
// and chip erase, on simulated sector flashes.
#include <gtest/gtest.h>

#include "EpFlashHdw.h"
#include "EpromAlgoFixture.h"
#include "FlProtect.h"
#include "SimFlashChip.h"
#include "StuckWaitCancel.h"

namespace {

struct ProtRow {
    uint32_t number;
    SimPackage package;
    SimLine we;
    uint32_t words;
    uint32_t unlockMask;
    int remapFrom = -1, remapTo = -1;
};

// clang-format off
const ProtRow kProtRows[] = {
    {66, SimPackage{24, 24, 0, 0}, simlines::L2Q40, 0x800, 0x7FF},
    {67, SimPackage{28, 28, 0, 0}, simlines::L2Q41, 0x8000, 0x7FFF, 15, 14},
    {68, SimPackage{32, 32, 0, 0}, simlines::A18, 0x80000, 0x7FFF, 19, 18},
    {69, SimPackage{32, 32, 0, 0}, simlines::A18, 0x20000, 0x7FFF},
    {74, SimPackage{32, 32, 0, 0}, simlines::A18, 0x40000, 0x7FFF},
    {0, SimPackage{32, 32, 0, 0}, simlines::A18, 0x80000, 0x7FFF, 19, 18},  // FlB32B: no number
};
// clang-format on

} // namespace

class FlProtectTest : public EpromAlgoTest, public testing::WithParamInterface<ProtRow> {
protected:
    AlgoBaseEp& MakeRow(const ProtRow& row) { return row.number != 0 ? Make(row.number) : MakeOf<FlB32B>(); }
};

TEST_P(FlProtectTest, ProgramVerifyReadEraseBlankCheck)
{
    const ProtRow& row = GetParam();
    hdwObj = std::make_unique<Flash8Hdw>(6);
    ASSERT_EQ(hdwObj->LoadFPGA(), -1);
    sim.SetQuiet(true);
    SimFlashOptions o;
    o.we = row.we;
    o.unlock1 = 0x5555 & row.unlockMask;
    o.unlock2 = 0x2AAA & row.unlockMask;
    o.unlockMask = row.unlockMask;
    o.chipEraseNs = 100'000'000;
    SimFlashChip chip(row.words, 8, row.package, o);
    if (row.remapFrom >= 0)
        chip.SetAddressLine(row.remapFrom, row.remapTo);
    InsertChip(chip);
    auto* cfg = Record<FlBC_CFG_STRUCT>(8, 0xFF);
    cfg->FlashConfig = 0x1040000; // program and chip erase from set 1
    cfg->PulseTime = 0;
    cfg->BlankValue = 0xFF;
    SetBuffer(0x100, 8);
    const std::vector<uint8_t> pattern = Pattern(0x100);
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    ASSERT_EQ(MakeRow(row).Program(), 0);
    for (uint32_t a = 0; a < 0x100; ++a)
        ASSERT_EQ(chip.Cell(a), pattern[a]) << a;
    EXPECT_EQ(MakeRow(row).Verify(), 0);
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(MakeRow(row).Read(), 0);
    EXPECT_EQ(buffer, pattern);
    EXPECT_EQ(MakeRow(row).BlankCheck(), -1);
    // The C-line configuration (FlB32B's too) drops the high-voltage erase time, so a record
    // that carries one still erases by the chip-erase list.
    cfg->EraseTime = 5000;
    AlgoBaseEp& eraser = MakeRow(row);
    if (row.number == 0 || row.number == 69 || row.number == 74) {
        EXPECT_EQ(cfg->EraseTime, 0u);
    }
    EXPECT_GE(eraser.Erase(), 0);
    EXPECT_EQ(chip.Erases(), 1);
    // Polls that found the erase still running are no error: the job reads any error as a failure.
    EXPECT_EQ(eraser.GetErrorInfo()->ErrCode, 0) << "at 0x" << std::hex << eraser.GetErrorInfo()->ErrAddr;
    EXPECT_EQ(MakeRow(row).BlankCheck(), 1);
    EXPECT_FALSE(SuppliesOn());
}

INSTANTIATE_TEST_SUITE_P(EveryNumber, FlProtectTest, testing::ValuesIn(kProtRows),
                         [](const testing::TestParamInfo<ProtRow>& i) {
                             return i.param.number != 0 ? "Algo" + std::to_string(i.param.number)
                                                        : std::string("FlB32B");
                         });

TEST_F(FlProtectTest, StuckReadyLineEndsTheProgramAndTheChipErase)
{
    hdwObj = std::make_unique<Flash8Hdw>(6);
    ASSERT_EQ(hdwObj->LoadFPGA(), -1);
    sim.Port().SetAccessNs(200'000);
    sim.SetQuiet(true);
    // A backstop: an erase that outlives its time limit by far is cancelled, and fails here.
    constexpr uint64_t kBackstopNs = 300'000'000'000;
    uint64_t eraseStartNs = 0;
    sim.Instrument().AddListener([&](const SimEvent&) {
        if (eraseStartNs != 0 && sim.Instrument().Now() - eraseStartNs > kBackstopNs)
            ctrl.CancelFlag = 1;
    });
    // 69 polls DQ7 and DQ5; 74 compares the whole byte, and its erase polls until the time limit.
    for (const uint32_t number : {69u, 74u}) {
        SCOPED_TRACE(number);
        SimFlashOptions o;
        o.we = simlines::A18;
        SimFlashChip chip(0x20000, 8, SimPackage{32, 32, 0, 0}, o);
        chip.SetStuckBusy(true);
        InsertChip(chip);
        auto* cfg = Record<FlBC_CFG_STRUCT>(8, 0xF);
        cfg->FlashConfig = 0x1040000;
        cfg->BlankValue = 0xFF;
        SetBuffer(0x10, 8, 0x00);
        EXPECT_EQ(Make(number).Program(), -1);
        AlgoBaseEp& eraser = Make(number);
        eraseStartNs = sim.Instrument().Now();
        EXPECT_EQ(eraser.Erase(), -1);
        const uint64_t tookNs = sim.Instrument().Now() - eraseStartNs;
        eraseStartNs = 0;
        EXPECT_EQ(ctrl.CancelFlag, 0) << "the erase outlived its time limit";
        ctrl.CancelFlag = 0;
        EXPECT_FALSE(SuppliesOn());
        if (number == 74) {
            EXPECT_GE(tookNs, 120'000'000'000u);
            // The last poll names where the erase was polled and what the device still read.
            EXPECT_EQ(eraser.GetErrorInfo()->ErrCode, 1);
            EXPECT_EQ(eraser.GetErrorInfo()->ErrAddr, 1u);
            EXPECT_EQ(eraser.GetErrorInfo()->ErrExpected, 0xFFu);
        }
        socket->Insert(nullptr);
    }
}

// A cancel while the chip never answers: the byte program's 10 us polling windows on a cell that
// never takes (the pulse line held busy, the chip stuck busy), and the high-voltage erase pulse
// whose end never comes (at a slow port its polls would run for seconds). Each sees the cancel
// itself and the action ends unpowered.
TEST_F(FlProtectTest, CancelEndsThePollingWindowAndTheErasePulse)
{
    hdwObj = std::make_unique<Flash8Hdw>(6);
    ASSERT_EQ(hdwObj->LoadFPGA(), -1);
    sim.SetQuiet(true);
    for (const bool erase : {false, true}) {
        SCOPED_TRACE(erase ? "erase pulse" : "program window");
        SimFlashOptions o;
        o.we = simlines::L2Q40;
        o.unlock1 = 0x5555 & 0x7FF;
        o.unlock2 = 0x2AAA & 0x7FF;
        o.unlockMask = 0x7FF;
        SimFlashChip chip(0x800, 8, SimPackage{24, 24, 0, 0}, o);
        chip.SetStuckBusy(!erase);
        InsertChip(chip);
        auto* cfg = Record<FlBC_CFG_STRUCT>(8, 0xFF);
        // Program by the list of set 1 without a pulse of its own; the erase by the
        // high-voltage pulse (set 0 has no chip-erase list).
        cfg->FlashConfig = erase ? 0x0040000 : 0x1040000;
        cfg->PulseTime = 0;
        cfg->EraseTime = erase ? 5000 : 0;
        cfg->BlankValue = 0xFF;
        SetBuffer(0x100, 8, 0x00);
        sim.Port().SetAccessNs(erase ? 200'000 : 1'000);
        ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 6, true,
                                  [&] { return erase ? Make(66).Erase() : Make(66).Program(); });
        EXPECT_FALSE(SuppliesOn());
        socket->Insert(nullptr);
    }
}

namespace {

// A 28C256: 64-byte pages written by write-enable pulses; an EEPROM replaces only the bytes it
// was given.
SimFlashChip ParallelEeprom()
{
    SimFlashOptions o;
    o.pulseIsWe = true;
    o.pageSize = 64;
    o.pageErase = false;
    SimFlashChip chip(0x8000, 8, SimPackage{28, 28, 0, 24}, o);
    chip.SetAddressLine(15, 14);
    return chip;
}

} // namespace

TEST_F(FlProtectTest, ParallelEepromPagesAndProtection)
{
    hdwObj = std::make_unique<Flash8Hdw>(6);
    ASSERT_EQ(hdwObj->LoadFPGA(), -1);
    sim.SetQuiet(true);
    SimFlashChip chip = ParallelEeprom();
    InsertChip(chip);
    auto* cfg = Record<FlBC_CFG_STRUCT>(8, 0xFF);
    cfg->BlankValue = 0xFF;
    cfg->SelectedOptions = 0x101; // program, then protect
    SetBuffer(0x100, 8);
    const std::vector<uint8_t> pattern = Pattern(0x100);
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    ASSERT_EQ(Make(81).Program(), 0);
    hdwObj->EndKrnlOperation();
    for (uint32_t a = 0; a < 0x100; ++a)
        ASSERT_EQ(chip.Cell(a), pattern[a]) << a;
    EXPECT_TRUE(chip.DataProtection()) << "protected after programming";
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make(81).Read(), 0);
    EXPECT_EQ(buffer, pattern);
    // The erase writes the empty value, which needs the device unprotected first: data
    // protection on and an unprotect list (set 1) in the selector.
    cfg->FlashConfig = kSelectorDataProtect | 0x100000;
    EXPECT_EQ(Make(81).Erase(), 0);
    hdwObj->EndKrnlOperation();
    EXPECT_TRUE(chip.DataProtection()) << "protected again after the erase's programming";
    cfg->SelectedOptions = 0x1;
    EXPECT_EQ(Make(81).BlankCheck(), 1);
    EXPECT_FALSE(SuppliesOn());
}

// The 24-pin line with data protection selected sends the protect list after its program and
// writes its first and last bytes again: the part ends protected, its data as written. Without
// the option it stays open.
TEST_F(FlProtectTest, TwentyFourPinLineProtectsAfterItsProgramWhenAsked)
{
    hdwObj = std::make_unique<Flash8Hdw>(6);
    ASSERT_EQ(hdwObj->LoadFPGA(), -1);
    sim.SetQuiet(true);
    SimFlashOptions o;
    o.we = simlines::L2Q40;
    o.unlock1 = 0x555;
    o.unlock2 = 0x2AA;
    o.unlockMask = 0x7FF;
    o.pageSize = 16;
    o.pageErase = false;
    SimFlashChip chip(0x800, 8, SimPackage{24, 24, 0, 0}, o);
    InsertChip(chip);
    constexpr uint32_t kLast = 0x7FF;
    auto* cfg = Record<FlBC_CFG_STRUCT>(8, kLast);
    // Plain writes (program list of set 0), the protect list of set 1.
    cfg->FlashConfig = 0x1000000 | 0x100000 | kSelectorDataProtect;
    cfg->PulseTime = 0;
    cfg->BlankValue = 0xFF;
    constexpr uint32_t kBytes = 0x40; // four pages
    SetBuffer(kBytes, 8);
    for (const auto& [options, protects] : {std::pair{0x1u, false}, std::pair{0x101u, true}}) {
        SCOPED_TRACE(options);
        for (uint32_t a = 0; a < kBytes; ++a)
            chip.SetCell(a, 0xFF);
        const std::vector<uint8_t> pattern = Pattern(kBytes);
        std::copy(pattern.begin(), pattern.end(), buffer.begin());
        cfg->SelectedOptions = options;
        ASSERT_EQ(Make(66).Program(), 0);
        hdwObj->EndKrnlOperation();
        for (uint32_t a = 0; a < kBytes; ++a)
            ASSERT_EQ(chip.Cell(a), pattern[a]) << a;
        EXPECT_EQ(chip.Cell(kLast), 0xFF);
        EXPECT_EQ(chip.DataProtection(), protects);
        EXPECT_EQ(Make(66).Verify(), 0);
        EXPECT_FALSE(SuppliesOn());
    }
}

// A page is written once its byte-load window has passed; data polling before then reads the
// cells as they were. A page whose last byte already holds its data (a blank 0xFF programmed
// as 0xFF, a part programmed again) must not pass its poll before its write, nor drop the next
// page; a page that never completes names its last byte, the byte written and the byte read.
TEST_F(FlProtectTest, ParallelEepromPageWhoseLastByteAlreadyHoldsItsData)
{
    hdwObj = std::make_unique<Flash8Hdw>(6);
    ASSERT_EQ(hdwObj->LoadFPGA(), -1);
    sim.SetQuiet(true);
    SimFlashChip chip = ParallelEeprom();
    InsertChip(chip);
    auto* cfg = Record<FlBC_CFG_STRUCT>(8, 0xFF);
    cfg->BlankValue = 0xFF;
    cfg->SelectedOptions = 0x1;
    SetBuffer(0x100, 8);
    std::vector<uint8_t> pattern = Pattern(0x100);
    pattern[0x3F] = 0xFF; // as the blank part holds it
    pattern[0xBF] = 0xFF;
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    ASSERT_EQ(Make(81).Program(), 0);
    hdwObj->EndKrnlOperation();
    for (uint32_t a = 0; a < 0x100; ++a)
        ASSERT_EQ(chip.Cell(a), pattern[a]) << a;
    // The same data again: every page's last byte holds its data already.
    ASSERT_EQ(Make(81).Program(), 0);
    hdwObj->EndKrnlOperation();
    for (uint32_t a = 0; a < 0x100; ++a)
        ASSERT_EQ(chip.Cell(a), pattern[a]) << a;

    chip.SetStuckBusy(true);
    buffer.assign(buffer.size(), 0x00);
    AlgoBaseEp& failing = Make(81);
    EXPECT_EQ(failing.Program(), -1);
    hdwObj->EndKrnlOperation();
    EXPECT_EQ(failing.GetErrorInfo()->ErrCode, 1);
    EXPECT_EQ(failing.GetErrorInfo()->ErrAddr, 0x3Fu);
    EXPECT_EQ(failing.GetErrorInfo()->ErrExpected, 0x00u);
    EXPECT_NE(failing.GetErrorInfo()->ErrRead, 0x00u) << "the status the busy part reads";
    EXPECT_FALSE(SuppliesOn());
}

// A cancel while the 28C256 polls a page: on a part whose pages never complete (each poll would
// hold it for a second) and on a part that writes its pages (the whole part takes seconds), the
// Program ends soon after the cancel with the socket powered down, the later pages unwritten.
TEST_F(FlProtectTest, ParallelEepromCancelEndsThePagePoll)
{
    hdwObj = std::make_unique<Flash8Hdw>(6);
    ASSERT_EQ(hdwObj->LoadFPGA(), -1);
    sim.SetQuiet(true);
    for (const bool stuck : {true, false}) {
        SCOPED_TRACE(stuck ? "pages never complete" : "pages complete");
        SimFlashChip chip = ParallelEeprom();
        chip.SetStuckBusy(stuck);
        InsertChip(chip);
        auto* cfg = Record<FlBC_CFG_STRUCT>(8, 0x7FFF);
        cfg->BlankValue = 0xFF;
        cfg->SelectedOptions = 0x1;
        SetBuffer(0x8000, 8, 0x00);
        ExpectCancelEndsWaitOnSilentChip(
            sim.Instrument(), sim.Clock(), ctrl, [&] { return Make(81).Program(); }, stuck ? 20'000 : 100'000);
        EXPECT_FALSE(SuppliesOn());
        EXPECT_EQ(chip.Cell(0x7FFF), 0xFF) << "the last page was written after the cancel";
        socket->Insert(nullptr);
    }
}
