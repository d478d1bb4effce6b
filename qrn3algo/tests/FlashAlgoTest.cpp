// The pulse-programmed flash algorithms and the flash base on the simulated programmer.
#include <gtest/gtest.h>

#include "EpFlashHdw.h"
#include "EpromAlgoFixture.h"
#include "FlEmbedded.h"
#include "SimFlashChip.h"

namespace {

struct FlashRow {
    uint32_t number;
    int width;
    SimPackage package;
    SimLine we;
};

const FlashRow kFlashRows[] = {
    {50, 8, SimPackage{32, 32, 1, 26}, simlines::A18},
    {54, 8, SimPackage{32, 32, 1, 26}, simlines::A18},
    {51, 16, SimPackage{40, 40, 1, 31}, simlines::A17},
};

} // namespace

class FlashAlgoTest : public EpromAlgoTest {
protected:
    FlBC_CFG_STRUCT* FlashRecord(int width, uint32_t last)
    {
        auto* cfg = Record<FlBC_CFG_STRUCT>(static_cast<uint8_t>(width), last);
        cfg->Voltage2 = 12.0f;
        cfg->Voltage3 = 5.0f;
        cfg->IdVoltage = 12.0f;
        cfg->FlashConfig = kSelectorIdentify;
        cfg->PulseTime = 10;
        cfg->MaxPulses = 25;
        cfg->EraseTime = 10000;
        cfg->EraseCount = 1000;
        cfg->BlankValue = width == 16 ? 0xFFFF : 0xFF;
        return cfg;
    }
    void FlashHardware(int width)
    {
        if (width == 16) {
            Hardware(16);
        } else {
            hdwObj = std::make_unique<Flash8Hdw>(6);
            ASSERT_EQ(hdwObj->LoadFPGA(), -1);
        }
    }
};

class FlashRoundTripTest : public FlashAlgoTest, public testing::WithParamInterface<FlashRow> {};

TEST_P(FlashRoundTripTest, ProgramVerifyReadEraseBlankCheckAndSignature)
{
    const FlashRow& row = GetParam();
    FlashHardware(row.width);
    sim.SetQuiet(true);
    SimFlashOptions o;
    o.style = SimFlashStyle::PulseCommand;
    o.we = row.we;
    o.erasePulses = 3;
    o.programPulseUs = 10; // the record's pulse widths
    o.erasePulseUs = 10000;
    // 128 K words: the 16-bit socket uses A17 as write enable.
    SimFlashChip chip(0x20000, row.width, row.package, o);
    chip.SetSignature(0x89, 0xB4);
    chip.SetPulsesNeeded(5, 2);
    InsertChip(chip);
    constexpr uint32_t kWords = 0x100;
    FlashRecord(row.width, kWords - 1);
    const size_t bytes = kWords * static_cast<size_t>(row.width / 8);
    SetBuffer(bytes, static_cast<uint16_t>(row.width));
    const std::vector<uint8_t> pattern = Pattern(bytes);
    std::copy(pattern.begin(), pattern.end(), buffer.begin());

    ASSERT_EQ(Make(row.number).Program(), 0);
    for (uint32_t a = 0; a < kWords; ++a) {
        const uint16_t want =
            row.width == 16 ? static_cast<uint16_t>(pattern[2 * a] | pattern[2 * a + 1] << 8) : pattern[a];
        ASSERT_EQ(chip.Cell(a), want) << a;
    }
    EXPECT_EQ(chip.PulsesAt(5), 2);
    EXPECT_FALSE(SuppliesOn());
    EXPECT_EQ(Make(row.number).Verify(), 0);
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make(row.number).Read(), 0);
    EXPECT_EQ(buffer, pattern);
    EXPECT_EQ(Make(row.number).BlankCheck(), -1);
    EXPECT_EQ(Make(row.number).Erase(), 1);
    EXPECT_EQ(chip.Erases(), 3);
    EXPECT_EQ(chip.WrongPulses(), 0);
    EXPECT_EQ(Make(row.number).BlankCheck(), 1);
    EXPECT_EQ(Make(row.number).Signature(), 0x89u | 0xB4u << 8);
    EXPECT_FALSE(SuppliesOn());
}

INSTANTIATE_TEST_SUITE_P(EveryNumber, FlashRoundTripTest, testing::ValuesIn(kFlashRows),
                         [](const testing::TestParamInfo<FlashRow>& i) {
                             return "Algo" + std::to_string(i.param.number);
                         });

TEST(FlashCommandTable, ListsAndCharacters)
{
    for (short s = 0; s < 7; ++s) {
        EXPECT_EQ(GetComSeq(4, s), nullptr) << s;
        EXPECT_EQ(GetComSeq(6, s), nullptr) << s;
    }
    EXPECT_EQ(GetComSeq(0, 3), nullptr);
    EXPECT_EQ(GetComSeq(11, 1), nullptr);
    EXPECT_EQ(GetComSeq(0, 7), nullptr);
    EXPECT_EQ(GetComSeq(-1, 0), nullptr);
    EXPECT_EQ(GetComSeq(0, 0), GetComSeq(7, 0));
    EXPECT_EQ(GetComSeq(0, 1), GetComSeq(7, 1));
    EXPECT_EQ(GetComSeq(2, 4), GetComSeq(1, 4));
    // Set 3 command 10: seven reads at fixed addresses.
    const unsigned char* l = GetComSeq(10, 3);
    int reads = 0;
    for (; l[0] != 0; l += 4)
        reads += (l[0] & 0xC0) == 0x40;
    EXPECT_EQ(reads, 7);
    EXPECT_EQ(GetComSeqChar('0'), nullptr);
    EXPECT_EQ(GetComSeqChar('6'), GetComSeq(5, 1));
    EXPECT_EQ(GetComSeqChar('Q'), GetComSeq(8, 5));
    EXPECT_EQ(GetComSeqChar('U'), GetComSeq(5, 6));
    EXPECT_EQ(GetComSeqChar('z'), nullptr);
}

TEST_F(FlashAlgoTest, CompletionWaitsAreBoundedAndReportTheirResult)
{
    FlashHardware(8);
    SimFlashOptions o;
    o.programNs = 3'000'000;
    SimFlashChip chip(0x20000, 8, SimPackage{32, 32, 0, 26}, o);
    InsertChip(chip);
    FlashRecord(8, 0xFF);
    SetBuffer(0x100, 8);
    auto& flash = static_cast<FlBC&>(Make(50));
    flash.ReadSetup();
    hdwObj->SetEndo();
    // A command list that reads returns the byte read; writes only return 0.
    EXPECT_EQ(flash.WriteCommand(GetComSeq(0, 0), 0x10, 0), 0xFF);
    EXPECT_EQ(flash.WriteCommand(GetComSeq(5, 1), 0x10, 0x5A), 0);
    EXPECT_EQ(flash.WaitToggleBit(hdwObj.get(), &flash, 100), 100) << "toggling ends with the program";
    EXPECT_EQ(chip.Cell(0x10), 0x5A);
    EXPECT_EQ(flash.DataPolling(0x10, 0x5A), 1) << "equal at the first poll";

    chip.SetStuckBusy(true);
    EXPECT_EQ(flash.WriteCommand(GetComSeq(5, 1), 0x11, 0x00), 0);
    sim.Port().SetAccessNs(100'000);
    const uint64_t before = sim.Clock().NowUs();
    EXPECT_EQ(flash.WaitToggleBit(hdwObj.get(), &flash, 100), 0) << "a toggle bit that never stops is a failure";
    const uint64_t took = sim.Clock().NowUs() - before;
    EXPECT_GE(took, 2'000'000u);
    EXPECT_LT(took, 3'000'000u);
    // Cancel ends the wait at once.
    ctrl.CancelFlag = 1;
    EXPECT_EQ(flash.WaitToggleBit(hdwObj.get(), &flash, 100), 0);
    ctrl.CancelFlag = 0;
    flash.AfterReadSetup();
}

TEST_F(FlashAlgoTest, SignatureFromTheRecordWithoutTheSelectorBitAndAWrongSignatureIsSeen)
{
    FlashHardware(8);
    SimFlashOptions o;
    o.style = SimFlashStyle::PulseCommand;
    SimFlashChip chip(0x20000, 8, SimPackage{32, 32, 1, 26}, o);
    chip.SetSignature(0x89, 0xB4);
    InsertChip(chip);
    auto* cfg = FlashRecord(8, 0xFF);
    SetBuffer(0x100, 8);
    cfg->FlashConfig = 0;
    cfg->DeviceId = 0x1234;
    hdwObj->EndKrnlOperation();
    sim.Instrument().ClearTrace();
    EXPECT_EQ(Make(50).Signature(), 0x1234u);
    hdwObj->EndKrnlOperation();
    EXPECT_TRUE(sim.Instrument().TraceBytes().empty());
    cfg->FlashConfig = kSelectorIdentify;
    chip.SetSignature(0x89, 0xB5);
    EXPECT_NE(Make(50).Signature(), 0x1234u);
}

TEST_F(FlashAlgoTest, ProgramFailureAndDisabledProgramming)
{
    FlashHardware(8);
    SimFlashOptions o;
    o.style = SimFlashStyle::PulseCommand;
    SimFlashChip chip(0x20000, 8, SimPackage{32, 32, 1, 26}, o);
    chip.SetStuckBits(0x07, 0x81);
    InsertChip(chip);
    auto* cfg = FlashRecord(8, 0xF);
    SetBuffer(0x10, 8, 0x00);
    AlgoBaseEp& p = Make(50);
    EXPECT_EQ(p.Program(), -1);
    EXPECT_EQ(p.GetErrorInfo()->ErrAddr, 7u);
    EXPECT_EQ(p.GetErrorInfo()->ErrRead, 0x81u);
    EXPECT_EQ(chip.PulsesAt(7), 25);
    EXPECT_FALSE(SuppliesOn());
    cfg->SelectedOptions = 0;
    EXPECT_EQ(Make(50).Program(), 1);
    // Erase restores the flag word even when its pre-programming fails.
    EXPECT_EQ(Make(50).Erase(), -1);
    EXPECT_EQ(cfg->SelectedOptions, 0u);
}

// ---- embedded-algorithm page-write line ------------------------------------------------------

namespace {

struct PageRow {
    uint32_t number;
    SimPackage package;
    SimLine we;
    uint32_t words;
    int remapFrom = -1, remapTo = -1;
};

const PageRow kPageRows[] = {
    {62, SimPackage{24, 24, 0, 0}, simlines::L2Q40, 0x800},
    {63, SimPackage{28, 28, 0, 0}, simlines::L2Q41, 0x8000, 15, 14},
    {65, SimPackage{28, 28, 0, 0}, simlines::L2Q31, 0x8000},
    {79, SimPackage{28, 28, 0, 0}, simlines::L2Q31, 0x8000},
    {64, SimPackage{32, 32, 0, 0}, simlines::A18, 0x80000, 19, 18},
    {71, SimPackage{32, 32, 0, 0}, simlines::A18, 0x80000, 19, 18},
};

} // namespace

class PageFlashTest : public FlashAlgoTest, public testing::WithParamInterface<PageRow> {};

TEST_P(PageFlashTest, ProgramVerifyReadEraseBlankCheck)
{
    const PageRow& row = GetParam();
    FlashHardware(8);
    sim.SetQuiet(true);
    SimFlashOptions o;
    o.we = row.we;
    o.pageSize = 64;
    SimFlashChip chip(row.words, 8, row.package, o);
    if (row.remapFrom >= 0)
        chip.SetAddressLine(row.remapFrom, row.remapTo);
    InsertChip(chip);
    auto* cfg = FlashRecord(8, 0xFF);
    cfg->FlashConfig = 0; // set 0: plain writes through the address counter
    cfg->EraseCount = 64; // page size
    cfg->PulseTime = 100;
    SetBuffer(0x100, 8);
    const std::vector<uint8_t> pattern = Pattern(0x100);
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    // A page of the device that the run does not cover keeps its contents.
    chip.SetCell(0x40 + 0x100 > row.words ? 0 : 0x140, 0x12);

    // Starting in the middle of a page rewrites its leading bytes with what the device holds.
    chip.SetCell(0x00, 0x5A);
    ui.Range[0].DevStart = 1;
    ui.Range[0].BufStart = 1;
    ASSERT_EQ(Make(row.number).Program(), 0);
    EXPECT_EQ(chip.Cell(0), 0x5A);
    ui.Range[0].DevStart = 0;
    ui.Range[0].BufStart = 0;
    ASSERT_EQ(Make(row.number).Program(), 0);
    for (uint32_t a = 0; a < 0x100; ++a)
        ASSERT_EQ(chip.Cell(a), pattern[a]) << a;
    EXPECT_EQ(Make(row.number).Verify(), 0);
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make(row.number).Read(), 0);
    EXPECT_EQ(buffer, pattern);
    EXPECT_EQ(Make(row.number).BlankCheck(), -1);
    const short erased = Make(row.number).Erase();
    EXPECT_GE(erased, 0);
    EXPECT_EQ(Make(row.number).BlankCheck(), 1);
    EXPECT_FALSE(SuppliesOn());
}

INSTANTIATE_TEST_SUITE_P(EveryNumber, PageFlashTest, testing::ValuesIn(kPageRows),
                         [](const testing::TestParamInfo<PageRow>& i) {
                             return "Algo" + std::to_string(i.param.number);
                         });

TEST_F(FlashAlgoTest, PageSizeKeepsItsBufferAndMasks)
{
    // A 64 KiB device whose page is the whole device: 0x10000 does not fit 16 bits.
    FlashHardware(8);
    SimFlashOptions o;
    o.we = simlines::L2Q41;
    SimFlashChip chip(0x10000, 8, SimPackage{28, 28, 0, 0}, o);
    InsertChip(chip);
    auto* cfg = FlashRecord(8, 0xFFFF);
    cfg->EraseCount = 0x10000;
    SetBuffer(0x10, 8);
    auto& a = static_cast<FlP24A&>(Make(63));
    EXPECT_EQ(a.PageBytes(), 0x10000u);
    cfg->EraseCount = 0;
    a.Config();
    EXPECT_EQ(a.PageBytes(), 1u) << "at least one byte";
    cfg->EraseCount = 40;
    a.Config();
    EXPECT_EQ(a.PageBytes(), 32u) << "a page size that is no power of two cannot be masked";
}

TEST_F(FlashAlgoTest, ToggleBitEraseWithAFilledCellFails)
{
    FlashHardware(8);
    sim.SetQuiet(true);
    SimFlashOptions o;
    o.we = simlines::A18;
    o.pageSize = 64;
    SimFlashChip chip(0x80000, 8, SimPackage{32, 32, 0, 0}, o);
    chip.SetAddressLine(19, 18);
    chip.SetSectorProtected(0, true); // the chip erase leaves the protected sector filled
    chip.SetCell(0x10, 0x00);
    InsertChip(chip);
    auto* cfg = FlashRecord(8, 0xFF);
    cfg->FlashConfig = 0;
    cfg->EraseCount = 64;
    SetBuffer(0x100, 8);
    AlgoBaseEp& a = Make(71);
    EXPECT_EQ(a.Erase(), -1);
    EXPECT_EQ(a.GetErrorInfo()->ErrAddr, 0x10u);
    // A stuck ready line ends the erase in the toggle-bit wait's time-out.
    chip.SetSectorProtected(0, false);
    chip.SetStuckBusy(true);
    sim.Port().SetAccessNs(100'000);
    EXPECT_EQ(Make(71).Erase(), -1);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(FlashAlgoTest, SixteenBitPageLine)
{
    Hardware(16);
    sim.SetQuiet(true);
    SimFlashOptions o;
    o.we = simlines::A17;
    o.pageSize = 64;
    SimFlashChip chip(0x20000, 16, SimPackage{40, 40, 0, 0}, o);
    InsertChip(chip);
    auto* cfg = FlashRecord(16, 0xFF);
    cfg->FlashConfig = 0;
    cfg->EraseCount = 64;   // words per page
    cfg->PulseTime = 20000; // the polling window
    SetBuffer(0x200, 16);
    const std::vector<uint8_t> pattern = Pattern(0x200);
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    // A run that starts inside a page keeps the page's leading words.
    chip.SetCell(0, 0x1234);
    ui.Range[0].DevStart = 1;
    ui.Range[0].BufStart = 2;
    ASSERT_EQ(Make(52).Program(), 0);
    EXPECT_EQ(chip.Cell(0), 0x1234);
    ui.Range[0].DevStart = 0;
    ui.Range[0].BufStart = 0;
    ASSERT_EQ(Make(52).Program(), 0);
    for (uint32_t a = 0; a < 0x100; ++a)
        ASSERT_EQ(chip.Cell(a), pattern[2 * a] | pattern[2 * a + 1] << 8) << a;
    EXPECT_EQ(Make(52).Verify(), 0);
    EXPECT_EQ(Make(52).BlankCheck(), -1);
    EXPECT_EQ(Make(52).Erase(), 0);
    EXPECT_EQ(Make(52).BlankCheck(), 1);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(FlashAlgoTest, SixteenBitChipEraseByToggleBit)
{
    Hardware(16);
    sim.SetQuiet(true);
    SimFlashOptions o;
    o.we = simlines::A17;
    o.sectors = {0, 0x100};
    o.chipEraseNs = 50'000'000;
    SimFlashChip chip(0x20000, 16, SimPackage{40, 40, 0, 0}, o);
    InsertChip(chip);
    auto* cfg = FlashRecord(16, 0x1FF);
    cfg->FlashConfig = 0;
    cfg->EraseCount = 64;
    cfg->PulseTime = 20000;
    SetBuffer(0x400, 16);
    chip.SetCell(0x10, 0x1234);
    chip.SetCell(0x1FF, 0x0000);
    AlgoBaseEp& a = MakeOf<FlP4016B>();
    EXPECT_EQ(a.Erase(), 1);
    EXPECT_EQ(chip.Erases(), 1);
    EXPECT_EQ(chip.Cell(0x10), 0xFFFF);
    EXPECT_EQ(chip.Cell(0x1FF), 0xFFFF);
    EXPECT_FALSE(SuppliesOn());

    // A sector the erase cannot reach keeps its cell: the erase fails and names the cell.
    chip.SetSectorProtected(1, true);
    chip.SetCell(0x123, 0x00FF);
    AlgoBaseEp& b = MakeOf<FlP4016B>();
    EXPECT_EQ(b.Erase(), -1);
    EXPECT_EQ(b.GetErrorInfo()->ErrAddr, 0x123u);
    EXPECT_EQ(b.GetErrorInfo()->ErrRead, 0x00FFu);
    EXPECT_FALSE(SuppliesOn());

    // A ready line that never comes ends in the toggle-bit wait's time-out.
    chip.SetSectorProtected(1, false);
    chip.SetStuckBusy(true);
    sim.Port().SetAccessNs(100'000);
    const uint64_t before = sim.Clock().NowUs();
    EXPECT_EQ(MakeOf<FlP4016B>().Erase(), -1);
    EXPECT_LT(sim.Clock().NowUs() - before, 6'000'000u);
    EXPECT_FALSE(SuppliesOn());
}

namespace {

struct StuckRow {
    uint32_t number;
    int width;
    SimPackage package;
    SimLine we;
    uint32_t pulseTime;
};

// clang-format off
const StuckRow kStuckRows[] = {
    {52, 16, SimPackage{40, 40, 0, 0}, simlines::A17, 20000},  // polling window of one pulse
    {62, 8, SimPackage{24, 24, 0, 0}, simlines::L2Q40, 100},   // ten 2 ms rounds
    {66, 8, SimPackage{24, 24, 0, 0}, simlines::L2Q40, 100},   // a pulse, then 10 us windows
    {69, 8, SimPackage{32, 32, 0, 0}, simlines::A18, 0},       // 10 us windows only
};
// clang-format on

} // namespace

TEST_F(FlashAlgoTest, StuckPulseLineIsATimeOutWithItsErrorBlock)
{
    for (const StuckRow& row : kStuckRows) {
        SCOPED_TRACE(row.number);
        FlashHardware(row.width);
        sim.SetQuiet(true);
        SimFlashOptions o;
        o.we = row.we;
        o.pageSize = row.number == 66 || row.number == 69 ? 0 : 64;
        SimFlashChip chip(0x800, row.width, row.package, o);
        chip.SetStuckBusy(true);
        InsertChip(chip);
        auto* cfg = FlashRecord(row.width, 0);
        cfg->FlashConfig = row.number == 66 || row.number == 69 ? 0x40000 : 0;
        cfg->EraseCount = 1;
        cfg->PulseTime = row.pulseTime;
        SetBuffer(row.width / 8, static_cast<uint16_t>(row.width), 0x00);
        sim.Port().SetAccessNs(200'000);
        sim.Instrument().SetChannelStuck(6, true);
        const uint64_t before = sim.Clock().NowUs();
        AlgoBaseEp& a = Make(row.number);
        EXPECT_EQ(a.Program(), -1);
        const uint64_t took = sim.Clock().NowUs() - before;
        EXPECT_GE(took, 2'000'000u);
        EXPECT_LT(took, 4'000'000u);
        EXPECT_EQ(a.GetErrorInfo()->ErrAddr, 0u);
        EXPECT_EQ(a.GetErrorInfo()->ErrExpected, 0u);
        EXPECT_EQ(a.GetErrorInfo()->ErrCode, 1);
        sim.Instrument().SetChannelStuck(6, std::nullopt);
        sim.Port().SetAccessNs(1000);
        EXPECT_FALSE(SuppliesOn());
        // The compare channel is not the stuck line: the unprogrammed cell fails the verify.
        sim.Instrument().SetChannelStuck(6, true);
        EXPECT_EQ(Make(row.number).Verify(), -1);
        sim.Instrument().SetChannelStuck(6, std::nullopt);
        socket->Insert(nullptr);
    }
}

namespace {

struct CancelRow {
    uint32_t number;
    int width;
    SimPackage package;
    SimLine we;
    SimFlashStyle style;
    uint32_t pageSize;
    uint32_t flashConfig;
};

const CancelRow kCancelRows[] = {
    {50, 8, SimPackage{32, 32, 1, 26}, simlines::A18, SimFlashStyle::PulseCommand, 0, kSelectorIdentify},
    {54, 8, SimPackage{32, 32, 1, 26}, simlines::A18, SimFlashStyle::PulseCommand, 0, kSelectorIdentify},
    {51, 16, SimPackage{40, 40, 1, 31}, simlines::A17, SimFlashStyle::PulseCommand, 0, kSelectorIdentify},
    {62, 8, SimPackage{24, 24, 0, 0}, simlines::L2Q40, SimFlashStyle::Embedded, 16, 0},
    {52, 16, SimPackage{40, 40, 0, 0}, simlines::A17, SimFlashStyle::Embedded, 16, 0},
    {69, 8, SimPackage{32, 32, 0, 0}, simlines::A18, SimFlashStyle::Embedded, 0, 0x40000},
};

} // namespace

TEST_F(FlashAlgoTest, CancelEndsTheProgramLoopAfterTheWordOrPageInHand)
{
    for (const CancelRow& row : kCancelRows) {
        SCOPED_TRACE(row.number);
        FlashHardware(row.width);
        sim.SetQuiet(true);
        SimFlashOptions o;
        o.style = row.style;
        o.we = row.we;
        o.pageSize = row.pageSize;
        SimFlashChip chip(0x20000, row.width, row.package, o);
        InsertChip(chip);
        auto* cfg = FlashRecord(row.width, 0x3F);
        cfg->FlashConfig = row.flashConfig;
        cfg->EraseCount = row.pageSize;
        cfg->PulseTime = row.style == SimFlashStyle::PulseCommand ? 10 : 20000;
        SetBuffer(0x40 * static_cast<size_t>(row.width / 8), static_cast<uint16_t>(row.width), 0x00);
        ctrl.CancelFlag = 1;
        EXPECT_EQ(Make(row.number).Program(), -1);
        ctrl.CancelFlag = 0;
        // The first word (or the page it belongs to) may be written; the run goes no further.
        EXPECT_EQ(chip.Cell(0x3F), row.width == 16 ? 0xFFFF : 0xFF);
        EXPECT_EQ(chip.Cell(0x20), row.width == 16 ? 0xFFFF : 0xFF);
        EXPECT_FALSE(SuppliesOn());
        socket->Insert(nullptr);
    }
}

TEST_F(FlashAlgoTest, SixteenBitPollingWindowEndsOnCancel)
{
    Hardware(16);
    sim.SetQuiet(true);
    SimFlashOptions o;
    o.we = simlines::A17;
    o.pageSize = 1;
    SimFlashChip chip(0x20000, 16, SimPackage{40, 40, 0, 0}, o);
    chip.SetStuckBusy(true); // the data never shows
    InsertChip(chip);
    auto* cfg = FlashRecord(16, 0);
    cfg->FlashConfig = 0;
    cfg->EraseCount = 1;
    cfg->PulseTime = 100000; // a 100 ms window
    SetBuffer(2, 16, 0x00);
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        auto& a = static_cast<FlP4016&>(Make(52));
        a.ProgramSetup();
        hdwObj->EndKrnlOperation(); // the set-up's waits are behind us
        ctrl.CancelFlag = cancel ? 1 : 0;
        const uint64_t before = sim.Clock().NowUs();
        EXPECT_EQ(a.DataPolling(0, 0x0000), 0);
        hdwObj->EndKrnlOperation();
        const uint64_t took = sim.Clock().NowUs() - before;
        ctrl.CancelFlag = 0;
        a.AfterProgramSetup();
        if (cancel) {
            EXPECT_LT(took, 50'000u);
        } else {
            EXPECT_GE(took, 100'000u);
        }
        EXPECT_EQ(a.GetErrorInfo()->ErrCode, 1);
    }
    EXPECT_FALSE(SuppliesOn());
}
