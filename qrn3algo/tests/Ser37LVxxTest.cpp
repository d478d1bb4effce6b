// Serial configuration PROMs (37LVxx, XC17xx and their E and S kinds) over the 8-bit EPROM
// hardware and the serial PROM chip model: a small device of eight rows of eight bytes.
#include <gtest/gtest.h>

#include <string>

#include "RecordHandle.h"
#include "SerialPromFixture.h"

namespace {

using namespace promtest;

class SerialPromKinds : public SerialPromTest, public ::testing::WithParamInterface<PromKind> {};

TEST_P(SerialPromKinds, ProgramVerifyReadRoundTrip)
{
    Use(GetParam());
    EXPECT_EQ(New().BlankCheck(), 1);
    FillPattern();
    const std::vector<uint8_t> image(buffer.begin(), buffer.begin() + kBytes);

    EXPECT_EQ(New().Program(), 0);
    for (uint32_t a = 0; a < kBytes; ++a)
        ASSERT_EQ(prom->Byte(a), image[a]) << a;
    // Seven rows carry data: the blank row gets no pulse but the rows after it land in place.
    EXPECT_EQ(prom->RowPulses(), 7);
    EXPECT_FALSE(prom->FuseProgrammed());
    EXPECT_EQ(prom->Refused(), 0);
    EXPECT_EQ(New().Verify(), 0);
    EXPECT_EQ(New().BlankCheck(), -1);

    std::fill(buffer.begin(), buffer.end(), 0x00);
    EXPECT_EQ(New().Read(), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), buffer.begin()));
    EXPECT_FALSE(SuppliesOn());
}

TEST_P(SerialPromKinds, WrongIdentificationFailsEveryActionBeforeAnyDataAccess)
{
    Use(GetParam());
    prom->SetId(0x1111);
    FillPattern();
    for (int action = 0; action < 4; ++action) {
        auto& a = New();
        const short r = action == 0 ? a.Program() : action == 1 ? a.Verify() : action == 2 ? a.Read() : a.BlankCheck();
        EXPECT_EQ(r, -1) << action;
        EXPECT_EQ(a.GetErrorInfo()->ErrExpected, kId) << action;
        EXPECT_EQ(a.GetErrorInfo()->ErrRead, 0x1111u) << action;
        EXPECT_EQ(a.GetErrorInfo()->ErrCode, 1) << action;
        EXPECT_EQ(a.GetErrorInfo()->ErrKind, 1) << action;
    }
    EXPECT_EQ(prom->RowPulses(), 0);
    EXPECT_EQ(prom->Byte(0), 0xFF);
    EXPECT_FALSE(SuppliesOn());
}

TEST_P(SerialPromKinds, ResetPolarityFuseIsProgrammedReadAndBlankChecked)
{
    Use(GetParam());
    FillPattern();
    std::fill_n(buffer.begin() + kFuseRow, kRowBytes, 0x00);
    rec->SelectedOptions = 0x201;
    EXPECT_EQ(New().Program(), 0);
    EXPECT_TRUE(prom->FuseProgrammed());
    // With the fuse the device resets on a low RESET/OE: the read follows it.
    std::fill(buffer.begin(), buffer.end(), 0x55);
    EXPECT_EQ(New().Read(), 0);
    EXPECT_EQ(buffer[0], Pattern(1)[0]);
    EXPECT_EQ(buffer[kFuseRow], 0x00);
    EXPECT_EQ(buffer[kFuseRow + kRowBytes - 1], 0x00);
    // A programmed fuse is not blank unless the blank value is 0.
    EXPECT_EQ(New().BlankCheck(), -1);
    rec->SelectedOptions = 1;
    buffer[kFuseRow] = 0xFF; // outside the selected areas
    EXPECT_EQ(New().Verify(), 0);
}

TEST_P(SerialPromKinds, DifferenceInTheLastByteFailsTheVerify)
{
    Use(GetParam());
    FillPattern();
    EXPECT_EQ(New().Program(), 0);
    buffer[kBytes - 1] = static_cast<uint8_t>(buffer[kBytes - 1] ^ 0x80);
    auto& a = New();
    EXPECT_EQ(a.Verify(), -1);
    EXPECT_EQ(a.GetErrorInfo()->ErrAddr, kBytes - 1);
    EXPECT_EQ(a.GetErrorInfo()->ErrExpected, buffer[kBytes - 1]);
    EXPECT_EQ(a.GetErrorInfo()->ErrRead, prom->Byte(kBytes - 1));
}

TEST_P(SerialPromKinds, ReadingFromALaterStartClocksOverTheBytesBefore)
{
    Use(GetParam());
    FillPattern();
    EXPECT_EQ(New().Program(), 0);
    std::fill(buffer.begin(), buffer.end(), 0x00);
    ui.Range[0].DevStart = 20;
    ui.Range[0].BufStart = 20;
    ui.Range[0].BufEnd = kBytes - 1;
    EXPECT_EQ(New().Read(), 0);
    EXPECT_EQ(buffer[19], 0x00);
    for (uint32_t a = 20; a < kBytes; ++a)
        ASSERT_EQ(buffer[a], prom->Byte(a)) << a;
}

TEST_P(SerialPromKinds, PulseTooShortProgramsNothingAndFails)
{
    Use(GetParam());
    rec->XcPulseTime = 5;
    FillPattern();
    EXPECT_EQ(New().Program(), -1);
    EXPECT_GT(prom->Refused(), 0);
    EXPECT_EQ(prom->Byte(0), 0xFF);
    EXPECT_FALSE(SuppliesOn());
}

TEST_P(SerialPromKinds, RecordsWhoseRowsDoNotMakeTheMemoryAreRefused)
{
    Use(GetParam());
    FillPattern();
    rec->XcMode = 0;
    EXPECT_EQ(New().Program(), -1);
    EXPECT_EQ(New().Read(), -1);
    rec->XcMode = kRowBytes;
    rec->XcLimitA = kRows + 1;
    EXPECT_EQ(New().Verify(), -1);
    EXPECT_EQ(New().BlankCheck(), -1);
    EXPECT_EQ(prom->ModeEntries(), 0);
    EXPECT_FALSE(SuppliesOn());
}

TEST_P(SerialPromKinds, CancelEndsTheActionWithTheSuppliesOff)
{
    Use(GetParam());
    FillPattern();
    ExpectCancelledActions(GetParam().algo);
    // Cancel is taken after the first row.
    EXPECT_LE(prom->RowPulses(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SerialPromKinds, ::testing::Values(k37LV, kXC17, kXC17E, kXC17S),
                         [](const auto& param) { return std::string(param.param.name); });

// Each object fills its own region descriptor: another device's rows do not move it.
TEST_F(SerialPromTest, ConfigAnnouncesTheFuseRowPerObject)
{
    Use(k37LV);
    auto& first = New();
    ASSERT_NE(rec->AreaList, 0u);
    const auto* region = static_cast<const uint32_t*>(RecordPointer(rec->AreaList));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region[0], kFuseRow);
    EXPECT_EQ(region[1], kRowBytes);
    EXPECT_EQ(region[2], 0x200u);
    EXPECT_EQ(region[3], 0u);

    Ser37LVxx other(hdwObj.get(), &para, &ui);
    rec->XcLimitA = 4;
    EXPECT_EQ(other.Config(), 1);
    const auto* otherRegion = static_cast<const uint32_t*>(RecordPointer(rec->AreaList));
    EXPECT_NE(otherRegion, region);
    EXPECT_EQ(otherRegion[0], 4 * kRowBytes);
    EXPECT_EQ(region[0], kFuseRow);
    (void)first;
}

// The 37LV kind programs the whole device again while the verify fails, up to its retries.
TEST_F(SerialPromTest, Ser37LVxxRepeatsTheWholeDeviceUpToItsRetries)
{
    for (const uint16_t retries : {uint16_t{0}, uint16_t{1}, uint16_t{3}}) {
        Use(k37LV);
        rec->XcCount = retries;
        prom->SetStuckBit(9, 2);
        FillPattern();
        buffer[9] = 0x00;
        EXPECT_EQ(New().Program(), -1) << retries;
        // One power cycle reads the identification, then one per attempt.
        EXPECT_EQ(prom->ModeEntries(), 1 + std::max<int>(1, retries)) << retries;
        EXPECT_EQ(prom->Byte(9), 0x04) << retries;
        EXPECT_FALSE(SuppliesOn());
        TearDown();
        SetUp();
    }
}

// A cancelled attempt is the end of programming: no verify and no further attempt.
TEST_F(SerialPromTest, CancelLeavesTheAttemptLoop)
{
    Use(k37LV);
    rec->XcCount = 3;
    FillPattern();
    ctrl.CancelFlag = 1;
    EXPECT_EQ(New().Program(), -1);
    ctrl.CancelFlag = 0;
    EXPECT_FALSE(SuppliesOn()); // runs what is still queued
    EXPECT_EQ(prom->ModeEntries(), 2);
    EXPECT_EQ(prom->RowPulses(), 1);
}

// The E kind gives a row that reads back wrong extra pulses while its retries last.
TEST_F(SerialPromTest, XC17ERowTakesExtraPulsesUntilItReadsBack)
{
    struct Case {
        int pulsesNeeded;
        uint16_t retries;
        short result;
    };
    for (const Case c : {Case{3, 3, 0}, Case{3, 1, -1}, Case{1, 0, 0}}) {
        SimSerialPromOptions o;
        o.PulsesNeeded = c.pulsesNeeded;
        Use(kXC17E, o);
        rec->XcCount = c.retries;
        FillPattern();
        EXPECT_EQ(New().Program(), c.result) << c.pulsesNeeded << " " << c.retries;
        if (c.result == 0) {
            EXPECT_EQ(prom->Byte(kBytes - 1), buffer[kBytes - 1]);
        }
        EXPECT_FALSE(SuppliesOn());
        TearDown();
        SetUp();
    }
}

// Options of the XC17 kinds: bit 0 takes the identification from the record, bit 3 lets
// the verify passes report success.
TEST_F(SerialPromTest, XC17OptionsOverrideIdentificationAndVerify)
{
    Use(kXC17);
    prom->SetId(0x2222);
    rec->XcDeviceId = 0x1;
    FillPattern();
    prom->SetStuckBit(0, 0);
    buffer[0] = 0xFE;
    EXPECT_EQ(New().Program(), -1);
    rec->XcDeviceId = 0x9;
    EXPECT_EQ(New().Program(), 0);
    EXPECT_EQ(prom->Byte(0), 0xFF);
}

} // namespace
