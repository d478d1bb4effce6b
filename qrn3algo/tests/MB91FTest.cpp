// The MB91F line over the controller's 16-bit embedded flash model: the address managers' split
// of even and odd buffer words, the byte-swapped data path, the unlock bypass, the ready line on
// read-back channel 10 and the erase at the F-prefixed unlock addresses.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "AvrFujitsuHdw.h"
#include "FujitsuFixture.h"
#include "MB91Fxxx.h"
#include "StuckWaitCancel.h"

namespace {

constexpr uint32_t kF361Words = 0x40000;
constexpr uint32_t kF376Words = 0x80000;
constexpr uint32_t kF376BufferWords = 0x60000;

} // namespace

class MB91FTest : public FujitsuAlgoTest {
protected:
    void SetUp() override
    {
        EpromAlgoTest::SetUp();
        LoadHardware<MB91F361Hdw>("MB91F361.HDW", 71);
        cfg = Record<MB90F_CFG_STRUCT>(16, kF361Words - 1);
        cfg->Mcu.AdapterSelect = 2;
        cfg->Mcu.Hdw.PinsVcc = 40;
        cfg->Mcu.Hdw.PinsGnd = 20;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 5.0f;
        cfg->Mcu.ImpulseLength = 4;
        cfg->Mcu.BlankValue = 0xFFFF;
        SetBuffer(2 * kF361Words, 16);
        sim.SetQuiet(true);
    }

    void InsertF376()
    {
        cfg->Mcu.AdapterSelect = 1;
        SetBuffer(2 * kF376BufferWords, 16);
        InsertFlash(kF376Words, 16, SimFujitsuFlashChip::MB91F376Options({0, 0x40000}));
        chip->SetUpperLatch(SimFujitsuFlashChip::MB91F376Latch());
    }

    void InsertF361() { InsertFlash(kF361Words, 16, SimFujitsuFlashChip::MB91F361Options({0, 0x8000, 0x10000})); }

    MB91Fxxx& MakeMcu(uint32_t number) { return FujitsuAlgoTest::MakeMcu<MB91Fxxx>(number); }
    MB91Fxxx& Algo(uint32_t number = 40035)
    {
        MB91Fxxx& a = MakeMcu(number);
        EXPECT_EQ(a.Init(), 1);
        return a;
    }

    MB90F_CFG_STRUCT* cfg = nullptr;
};

// The managers' walks: even words of a segment, then its odd words, segment after segment.
TEST(MB91FWalk, SegmentsAndSteps)
{
    struct Step {
        uint32_t index; // walk step from 0
        uint32_t buf;
        uint32_t dev;
    };
    struct Case {
        const char* name;
        std::unique_ptr<AlgoAddrManager> walk;
        uint32_t bufStart;
        uint32_t words;
        std::vector<Step> steps;
    };
    Case cases[] = {
        {"F361",
         std::make_unique<AlgoAddrManager_F361>(),
         0,
         0x40000,
         {{0, 0, 0}, {1, 2, 1}, {0x1FFFF, 0x3FFFE, 0x1FFFF}, {0x20000, 1, 0x20000}, {0x3FFFF, 0x3FFFF, 0x3FFFF}}},
        {"F361 from byte 8", std::make_unique<AlgoAddrManager_F361>(), 8, 0x40000, {{0, 4, 0}, {0x20000, 5, 0x20000}}},
        {"F376",
         std::make_unique<AlgoAddrManager_F376>(),
         0,
         0x60000,
         {{0, 0, 0x40000},
          {0x1FFFF, 0x3FFFE, 0x5FFFF},
          {0x20000, 1, 0x60000},
          {0x40000, 0x40000, 0x10000},
          {0x50000, 0x40001, 0x30000},
          {0x5FFFF, 0x5FFFF, 0x3FFFF}}},
        {"F109",
         std::make_unique<AlgoAddrManager_F109>(),
         0,
         0x1FC00,
         {{0, 0, 0xC0400},
          {1, 2, 0xC0402},
          {0xFDFF, 0x1FBFE, 0xDFFFE},
          {0xFE00, 1, 0xE0400},
          {0x1FBFF, 0x1FBFF, 0xFFFFE}}},
    };
    for (Case& c : cases) {
        TAG_UI_ALGODATA_QRN3 ui{};
        ui.BufWidth = 16;
        ui.Range[0].BufStart = c.bufStart;
        ui.Range[0].BufEnd = c.bufStart + 2 * c.words - 1;
        ASSERT_EQ(c.walk->Init(16, &ui, nullptr), 1) << c.name;
        uint32_t index = 0;
        size_t next = 0;
        do {
            if (next < c.steps.size() && c.steps[next].index == index) {
                EXPECT_EQ(c.walk->GetBufAddr(), c.steps[next].buf) << c.name << " step " << index;
                EXPECT_EQ(c.walk->GetDevAddr(), c.steps[next].dev) << c.name << " step " << index;
                ++next;
            }
            ++index;
        } while (c.walk->SetNextAddr() != 0);
        EXPECT_EQ(index, c.words) << c.name;
        EXPECT_EQ(next, c.steps.size()) << c.name;
        c.walk->ResetAddr();
        EXPECT_EQ(c.walk->GetBufAddr(), c.bufStart / 2) << c.name;
    }
}

// Mended: the walk ran to its fixed end whatever the buffer held; a range whose buffer does not
// hold the layout, or whose widths the line does not serve, is refused at Init.
TEST_F(MB91FTest, InitRefusesARangeThatDoesNotHoldTheLayout)
{
    struct Case {
        const char* what;
        uint32_t number;
        uint32_t bufStart;
        uint32_t bufEnd;
        uint16_t bufWidth;
        uint8_t width;
        int init;
    };
    const Case cases[] = {
        {"F361 whole", 40035, 0, 2 * kF361Words - 1, 16, 16, 1},
        {"F361 one byte short", 40035, 0, 2 * kF361Words - 2, 16, 16, 0},
        {"F361 shifted start", 40035, 2, 2 * kF361Words - 1, 16, 16, 0},
        {"F376 whole", 40034, 0, 2 * kF376BufferWords - 1, 16, 16, 1},
        {"F376 only segment 0", 40034, 0, 2 * 0x40000 - 1, 16, 16, 0},
        {"16-bit device on an 8-bit buffer", 40035, 0, 2 * kF361Words - 1, 8, 16, 0},
        {"8-bit device", 40035, 0, 2 * kF361Words - 1, 16, 8, 1},
    };
    for (const Case& c : cases) {
        cfg->DataWidth = c.width;
        cfg->Mcu.AdapterSelect = c.number == 40035 ? 2 : 1;
        ui.BufWidth = c.bufWidth;
        ui.Range[0].BufStart = c.bufStart;
        ui.Range[0].BufEnd = c.bufEnd;
        MB91Fxxx& a = MakeMcu(c.number);
        EXPECT_EQ(a.Init(), c.init) << c.what;
        if (c.init == 0) {
            EXPECT_EQ(a.Program(), -1) << c.what;
        }
    }
}

// The MB91F109 (no Q3 number reaches it) walks its fixed layout as the others do: a range
// whose buffer does not hold it is refused at Init and no action runs.
TEST_F(MB91FTest, F109InitRefusesARangeShortOfItsLayout)
{
    struct Case {
        const char* what;
        uint32_t bufEnd;
        uint16_t bufWidth;
        int init;
    };
    const Case cases[] = {
        {"whole", 2 * 0x1FC00 - 1, 16, 1},
        {"one byte short", 2 * 0x1FC00 - 2, 16, 0},
        {"byte-wide buffer", 2 * 0x1FC00 - 1, 8, 1},
    };
    cfg->Mcu.AdapterSelect = 3;
    cfg->DataWidth = 8;
    for (const Case& c : cases) {
        ui.BufWidth = c.bufWidth;
        ui.Range[0].BufEnd = c.bufEnd;
        MB91F109 a(hdwObj.get(), &para, &ui);
        a.SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(a.Init(), c.init) << c.what;
        if (c.init == 0) {
            EXPECT_EQ(a.Program(buffer.data()), -1) << c.what;
        }
    }
}

// Kinds 1-3 are the MB91F376, MB91F361 and MB91F109 pins.
TEST_F(MB91FTest, UnknownPinInterfaceIsRefused)
{
    for (const uint16_t kind : {uint16_t{0}, uint16_t{4}}) {
        cfg->Mcu.AdapterSelect = kind;
        EXPECT_EQ(MakeMcu(40035).Init(), 0) << kind;
    }
}

// Buffer bytes 0x12, 0x34 of an even word reach the device word as 0x1234; the even words go to
// the lower half, the odd ones to the upper half; 0xFFFF words are not programmed.
TEST_F(MB91FTest, F361ProgramsTheSplitLayout)
{
    InsertF361();
    const std::vector<uint8_t> pattern = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF};
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    buffer[2 * kF361Words - 2] = 0x00;
    buffer[2 * kF361Words - 1] = 0xFF;
    ASSERT_EQ(Algo().Program(), 0);
    EXPECT_EQ(chip->Cell(0), 0x1234);
    EXPECT_EQ(chip->Cell(0x20000), 0x5678);
    EXPECT_EQ(chip->Cell(1), 0x9ABC);
    EXPECT_EQ(chip->Cell(0x20001), 0xFFFF);
    EXPECT_EQ(chip->Cell(0x3FFFF), 0x00FF);
    EXPECT_EQ(chip->TotalProgramPulses(), 4);
    EXPECT_FALSE(chip->InBypass());
    EXPECT_FALSE(SuppliesOn());
}

// A read puts every device word back at the buffer position it came from.
TEST_F(MB91FTest, F361ReadPutsTheWordsBack)
{
    InsertF361();
    chip->SetCell(0, 0x1234);
    chip->SetCell(0x20000, 0x5678);
    chip->SetCell(0x1FFFF, 0xA55A);
    chip->SetCell(0x3FFFF, 0x0102);
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(Algo().Read(), 0);
    EXPECT_EQ(buffer[0], 0x12);
    EXPECT_EQ(buffer[1], 0x34);
    EXPECT_EQ(buffer[2], 0x56);
    EXPECT_EQ(buffer[3], 0x78);
    EXPECT_EQ(buffer[4], 0xFF);
    EXPECT_EQ(buffer[2 * kF361Words - 4], 0xA5);
    EXPECT_EQ(buffer[2 * kF361Words - 3], 0x5A);
    EXPECT_EQ(buffer[2 * kF361Words - 2], 0x01);
    EXPECT_EQ(buffer[2 * kF361Words - 1], 0x02);
}

// The erase at the F-prefixed addresses, then the blank check of the whole device; a blank check
// before it names the first word that is not blank.
TEST_F(MB91FTest, F361EraseAndBlankCheck)
{
    InsertF361();
    chip->SetCell(0x20001, 0x1234);
    EXPECT_EQ(Algo().BlankCheck(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 3u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0xFFFFu);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0x3412u);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 1);
    ui.ErrorInfo = {};
    EXPECT_EQ(Algo().Erase(), 0);
    EXPECT_EQ(chip->Erases(), 1);
    EXPECT_EQ(chip->Cell(0x20001), 0xFFFF);
    EXPECT_FALSE(SuppliesOn());
}

// A verify stops at the first differing word; with the resume flag set the same object goes on
// after it and stops at the next one.
TEST_F(MB91FTest, VerifyMiscompareAndResume)
{
    InsertF361();
    for (uint32_t w = 0; w < 8; ++w)
        chip->SetCell(w, static_cast<uint16_t>(0x1100 + w));
    for (uint32_t w = 0; w < 8; ++w) {
        buffer[4 * w] = 0x11;
        buffer[4 * w + 1] = static_cast<uint8_t>(w);
    }
    chip->SetCell(2, 0x0BAD);
    chip->SetCell(5, 0x0BAD);
    MB91Fxxx& a = Algo();
    EXPECT_EQ(a.Verify(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 4u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0x0211u);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0xAD0Bu);
    ui.ErrorInfo.ErrWord = 1;
    EXPECT_EQ(a.Verify(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 10u);
}

// A ready line that never comes fails the program at its first word (DQ5 seen twice); a cancel
// fails the pass. The supplies go off.
TEST_F(MB91FTest, StuckReadyOrCancelFails)
{
    InsertF361();
    buffer[0] = 0x00;
    // Slow port accesses: the polls reach the time limit in fewer rounds.
    sim.Port().SetAccessNs(2'000'000);
    chip->SetStuckBusy(true);
    EXPECT_EQ(Algo().Program(), -1);
    EXPECT_EQ(chip->TotalProgramPulses(), 1);
    EXPECT_FALSE(SuppliesOn());
    chip->SetStuckBusy(false);
    ctrl.CancelFlag = 1;
    EXPECT_EQ(Algo().Read(), -1);
    EXPECT_FALSE(SuppliesOn());
}

// The MB91F376's adapter latches the upper address: segment 0 lands at 0x40000 / 0x60000,
// segment 1 at 0x10000 / 0x30000.
TEST_F(MB91FTest, F376ProgramsThroughTheAdapterLatch)
{
    InsertF376();
    const auto put = [&](uint32_t word, uint16_t v) {
        buffer[2 * word] = static_cast<uint8_t>(v & 0xFF);
        buffer[2 * word + 1] = static_cast<uint8_t>(v >> 8);
    };
    put(0, 0x3412);
    put(1, 0x7856);
    put(0x1000, 0x0201);
    put(0x40000, 0xBBAA);
    put(0x5FFFF, 0xDDCC);
    ASSERT_EQ(Algo(40034).Program(), 0);
    EXPECT_EQ(chip->Cell(0x40000), 0x1234);
    EXPECT_EQ(chip->Cell(0x60000), 0x5678);
    EXPECT_EQ(chip->Cell(0x40800), 0x0102);
    EXPECT_EQ(chip->Cell(0x10000), 0xAABB);
    EXPECT_EQ(chip->Cell(0x3FFFF), 0xCCDD);
    EXPECT_EQ(chip->TotalProgramPulses(), 5);
}

// Cancel while the compare line never shows the word written (and DQ5 stays low): the poll sees
// the cancel itself instead of running to its 60 s.
TEST_F(MB91FTest, CancelEndsAReadyPollThatNeverEnds)
{
    InsertF361();
    std::fill(buffer.begin(), buffer.end(), 0x00);
    ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 10, false, [&] { return Algo().Program(); });
    EXPECT_FALSE(SuppliesOn());
}
