// Serial configuration EEPROMs (AT17Cxx) over the 24-series adapter and the I2C model in its
// configuration EEPROM kind: a small device of 256 bytes in 64-byte pages, with its reset
// option in the buffer byte behind the data.
#include <gtest/gtest.h>

#include "AT17CxxFixture.h"

namespace {

using namespace at17test;

TEST_F(AT17CxxTest, ProgramVerifyReadEraseRoundTrip)
{
    Use();
    FillPattern();
    buffer[kOption] = 0xFF; // not selected: the option stays as it is
    EXPECT_EQ(New().Program(), 0);
    for (uint32_t a = 0; a < kBytes; ++a)
        ASSERT_EQ(chip->Byte(a), buffer[a]) << a;
    EXPECT_EQ(chip->WriteCycles(), 4);
    EXPECT_FALSE(chip->OptionSet());
    EXPECT_EQ(New().Verify(), 0);
    EXPECT_EQ(New().BlankCheck(), -1);

    std::vector<uint8_t> image(buffer.begin(), buffer.begin() + kBytes);
    std::fill(buffer.begin(), buffer.end(), 0x00);
    EXPECT_EQ(New().Read(), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), buffer.begin()));
    EXPECT_EQ(buffer[kOption], 0x00); // not selected: not read

    chip->SetOption(true);
    EXPECT_EQ(New().Erase(), 0);
    EXPECT_EQ(chip->Byte(0), 0xFF);
    EXPECT_EQ(chip->Byte(kBytes - 1), 0xFF);
    EXPECT_FALSE(chip->OptionSet());
    EXPECT_EQ(New().BlankCheck(), 1);
    EXPECT_FALSE(SuppliesOn());
}

// The option byte behind the data: programmed, read and verified when its area is selected;
// the part of identification 0x1E7F takes twice the clocks before the option shows.
TEST_F(AT17CxxTest, ResetOptionIsProgrammedReadAndVerified)
{
    for (const uint16_t id : {kId, uint16_t{0x1E7F}}) {
        SCOPED_TRACE(id);
        Use(id, id, id == 0x1E7F ? 2 * kBytes * 8 : kBytes * 8);
        FillPattern();
        buffer[kOption] = 0x01;
        rec->SelectedOptions = 0x201;
        EXPECT_EQ(New().Program(), 0);
        EXPECT_TRUE(chip->OptionSet());
        buffer[kOption] = 0x00;
        EXPECT_EQ(New().Read(), 0);
        EXPECT_EQ(buffer[kOption], 0xFF);
        EXPECT_EQ(New().Verify(), 0);
        buffer[kOption] = 0x00;
        auto& a = New();
        EXPECT_EQ(a.Verify(), -1);
        EXPECT_EQ(a.GetErrorInfo()->BatchSub, kOption + 1);
        EXPECT_EQ(a.GetErrorInfo()->ErrCode, 1);
        EXPECT_EQ(a.GetErrorInfo()->ErrAddr, kOption);
        EXPECT_EQ(a.GetErrorInfo()->ErrExpected, 0x00u);
        EXPECT_EQ(a.GetErrorInfo()->ErrRead, 0xFFu);
        // A blank check expects the option clear, as the erase leaves it.
        EXPECT_EQ(New().BlankCheck(), -1);
        EXPECT_EQ(New().Erase(), 0);
        EXPECT_FALSE(chip->OptionSet());
        TearDown();
        SetUp();
    }
}

// A wrong device fails every action. Only the object's first mismatch is described in the error
// block; a later one on the same object still fails the action, with the block's code and kind
// cleared. A new object (one per action in the program) describes its mismatch again.
TEST_F(AT17CxxTest, FirstIdentificationMismatchOfAnObjectFillsTheErrorBlock)
{
    Use(kId, 0x1E11);
    FillPattern();
    auto& a = New();
    EXPECT_EQ(a.Read(), -1);
    EXPECT_EQ(a.GetErrorInfo()->ErrCode, 1);
    EXPECT_EQ(a.GetErrorInfo()->ErrKind, 2);
    EXPECT_EQ(a.GetErrorInfo()->ErrExpected, kId);
    EXPECT_EQ(a.GetErrorInfo()->ErrRead, 0x1E11u);
    EXPECT_EQ(a.Verify(), -1);
    EXPECT_EQ(a.GetErrorInfo()->ErrCode, 0);
    EXPECT_EQ(a.GetErrorInfo()->ErrKind, 0);
    for (auto action : {&AlgoBaseEp::BlankCheck, &AlgoBaseEp::Erase}) {
        auto& b = New();
        EXPECT_EQ((b.*action)(), -1);
        EXPECT_EQ(b.GetErrorInfo()->ErrCode, 1);
        EXPECT_EQ(b.GetErrorInfo()->ErrKind, 2);
    }
    EXPECT_EQ(New().Program(), -1);
    EXPECT_EQ(chip->WriteCycles(), 0);
    EXPECT_FALSE(SuppliesOn());
}

// A device that stops answering (a write cycle that never ends) fails the program after a
// bounded number of page starts, with the supplies off.
TEST_F(AT17CxxTest, PageStartsAreBoundedWhenTheDeviceNeverAnswers)
{
    Use();
    FillPattern();
    chip->SetWriteStuck(true);
    EXPECT_EQ(New().Program(), -1);
    EXPECT_EQ(chip->WriteCycles(), 1);
    EXPECT_GE(chip->Nacks(), 10);
    EXPECT_LE(chip->Nacks(), 60);
    EXPECT_FALSE(SuppliesOn());
}

// A range that ends inside a page sends the stop: the partial page is written.
TEST_F(AT17CxxTest, RangeEndingInsideAPageCommitsThePartialPage)
{
    Use();
    FillPattern();
    ui.Range[0].BufEnd = 99;
    EXPECT_EQ(New().Program(), 0);
    for (uint32_t a = 0; a < 100; ++a)
        ASSERT_EQ(chip->Byte(a), buffer[a]) << a;
    EXPECT_EQ(chip->Byte(100), 0xFF);
    EXPECT_EQ(chip->WriteCycles(), 2);
}

// A range that starts inside a page writes up to the page's end first: nothing wraps.
TEST_F(AT17CxxTest, RangeStartingInsideAPageDoesNotWrap)
{
    Use();
    FillPattern();
    ui.Range[0].DevStart = 40;
    ui.Range[0].BufStart = 40;
    EXPECT_EQ(New().Program(), 0);
    EXPECT_EQ(chip->Byte(0), 0xFF);
    EXPECT_EQ(chip->Byte(39), 0xFF);
    for (uint32_t a = 40; a < kBytes; ++a)
        ASSERT_EQ(chip->Byte(a), buffer[a]) << a;
}

TEST_F(AT17CxxTest, CancelAndBadRecordsEndWithTheSuppliesOff)
{
    Use();
    FillPattern();
    ExpectCancelledActions(406);
    rec->ProgramBlock = 0;
    EXPECT_EQ(New().Program(), -1);
    EXPECT_EQ(New().Read(), -1);
    EXPECT_EQ(chip->WriteCycles(), 0);
    EXPECT_FALSE(SuppliesOn());
}

} // namespace
