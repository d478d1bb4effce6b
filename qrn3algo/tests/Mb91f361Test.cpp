// The MB91F361 on the EPROM base (600) over the controller's 16-bit embedded flash model: the
// split layout over 4-byte buffer groups, the byte-swapped data path, the unlock bypass, the
// ready line on channel 10, verify and blank check at further supplies and the resume positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <memory>
#include <vector>

#include "AvrFujitsuHdw.h"
#include "FujitsuFixture.h"
#include "StuckWaitCancel.h"
#include "mb91f361.h"

namespace {

constexpr uint32_t kDeviceStart = 0x80000;
// A small window of the device: 0x200 words over buffer bytes 0-0x3FF. The walk's range is
// twice as long: its first half of words holds the layout.
constexpr uint32_t kBytes = 0x400;

} // namespace

class Mb91f361Test : public FujitsuAlgoTest {
protected:
    void SetUp() override
    {
        EpromAlgoTest::SetUp();
        LoadHardware<MB91F361Hdw>("MB91F361.HDW", 71);
        InsertFlash(0x40000, 16, SimFujitsuFlashChip::MB91F361Options({0}));
        cfg = Record<XX_Q3CFG_STRUCT>(16, kDeviceStart + kBytes - 1);
        std::strcpy(cfg->Dc.GndPins, "20");
        std::strcpy(cfg->Dc.VccPins, "40");
        cfg->Voltage0 = 5.0f;
        cfg->VccExtra1 = 0.0f;
        cfg->VccExtra2 = 0.0f;
        cfg->ExtWord1 = 4;
        cfg->StartAddr = kDeviceStart;
        cfg->BlankValue = 0xFF;
        SetBuffer(2 * kBytes, 16);
        ui.Range[0].DevStart = kDeviceStart;
        sim.SetQuiet(true);
    }

    mb91f361& Algo()
    {
        auto& a = static_cast<mb91f361&>(Make(600));
        EXPECT_EQ(a.Init(), 1);
        return a;
    }

    XX_Q3CFG_STRUCT* cfg = nullptr;
};

// The walk's range is twice the part's words: a Read over a buffer of other bytes gives every
// byte of the layout as the part holds it and the range's second half, where nothing of the part
// lies, the erased value.
TEST_F(Mb91f361Test, ReadGivesTheErasedValueBehindTheLayout)
{
    std::mt19937 random(361);
    const auto randomize = [&] {
        std::ranges::generate(buffer, [&] { return static_cast<uint8_t>(random() % 0xFF); });
    };
    randomize();
    ASSERT_EQ(Algo().Program(), 0);
    const std::vector<uint8_t> written(buffer);
    randomize();
    ASSERT_EQ(Algo().Read(), 0);
    for (uint32_t p = 0; p < buffer.size(); ++p)
        ASSERT_EQ(buffer[p], p < kBytes ? written[p] : 0xFF) << std::hex << p;
}

// Buffer bytes 4k, 4k+1 go to device word k as (4k) << 8 | (4k+1); bytes 4k+2, 4k+3 to the
// upper half; a read puts every byte back.
TEST_F(Mb91f361Test, ProgramVerifyReadTheSplitLayout)
{
    const std::vector<uint8_t> pattern = Pattern(2 * kBytes);
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    buffer[4] = 0x12;
    buffer[5] = 0x34;
    mb91f361& a = Algo();
    ASSERT_EQ(a.Program(), 0);
    constexpr uint32_t kHalf = kBytes / 4;
    EXPECT_EQ(chip->Cell(1), 0x1234);
    for (uint32_t k = 0; k < kHalf; ++k) {
        ASSERT_EQ(chip->Cell(k), buffer[4 * k] << 8 | buffer[4 * k + 1]) << k;
        ASSERT_EQ(chip->Cell(kHalf + k), buffer[4 * k + 2] << 8 | buffer[4 * k + 3]) << k;
    }
    EXPECT_FALSE(chip->InBypass());
    EXPECT_FALSE(SuppliesOn());
    const std::vector<uint8_t> written(buffer);
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(Algo().Read(), 0);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + kBytes, written.begin()));
    EXPECT_EQ(buffer[kBytes], 0xFF) << "beyond the layout: the erased value";
    std::copy(written.begin(), written.end(), buffer.begin());
    EXPECT_EQ(Algo().Verify(), 0);
    EXPECT_EQ(Algo().BlankCheck(), -1);
    EXPECT_EQ(Algo().Erase(), 0);
    EXPECT_EQ(chip->Erases(), 1);
    EXPECT_EQ(Algo().BlankCheck(), 1);
}

// A miscompare names the byte that differs; both bytes differing name the even one now and the
// odd one on the resume, which then goes on after the word.
TEST_F(Mb91f361Test, VerifyNamesTheDifferingByteAndResumes)
{
    std::fill(buffer.begin(), buffer.end(), 0xA5);
    for (uint32_t w = 0; w < kBytes / 2; ++w)
        chip->SetCell(w, 0xA5A5);
    chip->SetCell(2, 0xA500); // bits 7-0: buffer byte 9
    chip->SetCell(3, 0x00A5); // bits 15-8: buffer byte 12
    chip->SetCell(5, 0x1111); // both: bytes 20 and 21
    mb91f361& a = Algo();
    struct Step {
        uint32_t addr;
        uint32_t read;
    };
    for (const Step st : {Step{9, 0x00}, Step{12, 0x00}, Step{20, 0x11}, Step{21, 0x11}}) {
        EXPECT_EQ(a.Verify(), -1);
        EXPECT_EQ(a.GetErrorInfo()->ErrAddr, st.addr);
        EXPECT_EQ(a.GetErrorInfo()->ErrExpected, 0xA5u);
        EXPECT_EQ(a.GetErrorInfo()->ErrRead, st.read);
        EXPECT_EQ(a.GetErrorInfo()->ErrCode, 1);
        a.GetErrorInfo()->ErrWord = 1;
    }
    EXPECT_EQ(a.Verify(), 0);
}

// The resume state is the object's: a new object's resumed verify starts at the first word.
TEST_F(Mb91f361Test, ResumeStateBelongsToTheObject)
{
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    chip->SetCell(0, 0x00FF);
    mb91f361& first = Algo();
    EXPECT_EQ(first.Verify(), -1);
    EXPECT_EQ(first.GetErrorInfo()->ErrAddr, 0u);
    EXPECT_TRUE(first.VerifyState().started);
    mb91f361& second = Algo();
    EXPECT_FALSE(second.VerifyState().started);
    second.GetErrorInfo()->ErrWord = 1;
    EXPECT_EQ(second.Verify(), -1);
    EXPECT_EQ(second.GetErrorInfo()->ErrAddr, 0u);
    second.ResetResumeState();
    EXPECT_FALSE(second.VerifyState().started);
}

// Verify runs at every supply level set, and a second Verify of the object runs them again.
TEST_F(Mb91f361Test, VerifyAtEveryLevelAgainAndAgain)
{
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    cfg->VccExtra1 = 4.5f;
    cfg->VccExtra2 = 5.5f;
    mb91f361& a = Algo();
    ASSERT_EQ(a.Verify(), 0);
    EXPECT_EQ(ctrl.MessageId.load(), 2386);
    EXPECT_EQ(a.VoltagePass(), 0);
    chip->SetCell(7, 0x0000);
    EXPECT_EQ(a.Verify(), -1) << "a second Verify verifies again";
}

// A ready line that never comes fails the program and the resume retries the failing word.
TEST_F(Mb91f361Test, StuckReadyFailsAndTheResumeRetriesTheWord)
{
    std::fill(buffer.begin(), buffer.end(), 0x00);
    sim.Port().SetAccessNs(2'000'000);
    chip->SetStuckBusy(true);
    mb91f361& a = Algo();
    EXPECT_EQ(a.Program(), -1);
    EXPECT_EQ(chip->TotalProgramPulses(), 1);
    EXPECT_FALSE(SuppliesOn());
    sim.Port().SetAccessNs(1000);
    chip->SetStuckBusy(false);
    chip->EraseAll();
    a.GetErrorInfo()->ErrWord = 1;
    EXPECT_EQ(a.Program(), 0);
    EXPECT_EQ(chip->Cell(0), 0x0000);
}

// A cancel while the ready line never comes ends the program's word poll and the chip erase's
// poll at once instead of at the chip's 20 s limit or their own 60 s.
TEST_F(Mb91f361Test, CancelEndsAReadyWaitThatNeverEnds)
{
    std::fill(buffer.begin(), buffer.end(), 0x00);
    for (const bool erase : {false, true}) {
        SCOPED_TRACE(erase ? "erase" : "program");
        InsertFlash(0x40000, 16, SimFujitsuFlashChip::MB91F361Options({0})).SetStuckBusy(true);
        ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 10, false,
                                  [&] { return erase ? Algo().Erase() : Algo().Program(); });
        EXPECT_FALSE(SuppliesOn());
    }
}

// The second byte of a word that differed in both is taken from the error block's address: one
// outside the range's buffer fails the verify instead of reading past the buffer.
TEST_F(Mb91f361Test, SecondByteOutsideTheBufferFails)
{
    std::fill(buffer.begin(), buffer.end(), 0xA5);
    for (uint32_t w = 0; w < kBytes / 2; ++w)
        chip->SetCell(w, 0xA5A5);
    chip->SetCell(5, 0x1111);
    mb91f361& a = Algo();
    ASSERT_EQ(a.Verify(), -1);
    EXPECT_EQ(a.GetErrorInfo()->ErrAddr, 20u);
    a.GetErrorInfo()->ErrWord = 1;
    a.GetErrorInfo()->ErrAddr = 0x7FFFFFF0;
    EXPECT_EQ(a.Verify(), -1);
    EXPECT_EQ(a.GetErrorInfo()->ErrAddr, 0x7FFFFFF0u);
}
