// The W78C51 batch algorithm over its adapter and a chip model: a tool-built program
// round-trips, lock bits in the security byte, the 14.5 V erase, the device-ID check and the
// kept error of a failed erase.
#include <gtest/gtest.h>

#include <algorithm>

#include "McuHdw.h"
#include "Mcu8051DirectFixture.h"
#include "MicW78C51.h"
#include "SimW78C51Chip.h"

namespace {

constexpr uint32_t kCodeEnd = 0xFFF;

class MicW78C51Test : public Mcu8051DirectTest<W78C5XHdw, MicCntrl_CFG_STRUCT> {
public:
    void SetUp() override
    {
        StartProgrammer(31, "W78C5X.HDW");
        SetBuffer(kCodeEnd + 1, kCodeEnd);
        para.AlgoNumber = 312;
        cfg->LastAddr = kCodeEnd;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 12.0f;
        cfg->Voltage3 = 5.0f;
        cfg->Voltage4 = 14.5f;
        cfg->PulseTime = 100;
        cfg->PulseCount = 25;
        cfg->FeatureCode = 0x1 | 0x20;
        cfg->AvailOptions = 0x61;
        cfg->SelectedOptions = 0x1;
        cfg->BlankValue = 0xFF;
        cfg->ExpectedSignature = 0x51DA;
        chip = std::make_unique<SimW78C51Chip>(SimW78C51Config{});
        InsertChip(chip.get());
    }

    std::unique_ptr<SimW78C51Chip> chip;
};

TEST_F(MicW78C51Test, SdccProgramRoundTrips)
{
    const std::vector<uint8_t> image = BuildHex("sdcc", "blink51.c", kCodeEnd + 1);
    buffer = image;
    EXPECT_EQ(Make<MicW78C51>()->Program(buffer.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->CodeBytes().begin()));
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make<MicW78C51>()->Read(buffer.data()), 0);
    EXPECT_EQ(buffer, image);
    EXPECT_EQ(Make<MicW78C51>()->Verify(buffer.data()), 0);
    EXPECT_EQ(chip->Refused(), 0);
    EXPECT_EQ(chip->Contentions(), 0);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(MicW78C51Test, LockBitsGoIntoTheSecurityByteAndHideTheDevice)
{
    cfg->SelectedOptions = 0x1 | 0x20 | 0x40;
    std::fill(buffer.begin(), buffer.end(), 0x3C);
    EXPECT_EQ(Make<MicW78C51>()->Program(buffer.data()), 0);
    EXPECT_EQ(chip->Security() & 0x3, 0);
    cfg->SelectedOptions = 0x1;
    EXPECT_EQ(Make<MicW78C51>()->Verify(buffer.data()), -1); // lock bit 1 reads every byte as FF
}

TEST_F(MicW78C51Test, LockOnlyRunChecksTheIdAndWritesNoCode)
{
    cfg->SelectedOptions = 0x20;
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make<MicW78C51>()->Program(buffer.data()), 0);
    EXPECT_EQ(chip->Security(), 0xFE);
    EXPECT_EQ(std::count(chip->CodeBytes().begin(), chip->CodeBytes().end(), 0xFF), kCodeEnd + 1);
}

TEST_F(MicW78C51Test, WrongDeviceIdStopsBeforeAnyWrite)
{
    cfg->ExpectedSignature = 0x52DA;
    auto a = Make<MicW78C51>();
    EXPECT_EQ(a->Program(buffer.data()), -1);
    EXPECT_EQ(a->GetErrorInfo()->ErrCode, MicW78C51::kWrongDeviceId);
    EXPECT_EQ(a->GetErrorInfo()->ErrKind, 8);
    EXPECT_EQ(chip->WritePulses(), 0);
}

TEST_F(MicW78C51Test, AByteThatNeverTakesGetsPulseCountPulses)
{
    chip->SetStuck(0x10);
    std::fill(buffer.begin(), buffer.end(), 0x00);
    auto a = Make<MicW78C51>();
    EXPECT_EQ(a->Program(buffer.data()), -1);
    EXPECT_EQ(a->GetErrorInfo()->ErrAddr, 0x10u);
    EXPECT_EQ(chip->WritePulses(), 0x10 + 25);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(MicW78C51Test, EraseAt14VoltsBlanksCodeAndSecurity)
{
    cfg->SelectedOptions = 0x1 | 0x40;
    std::fill(buffer.begin(), buffer.end(), 0x11);
    ASSERT_EQ(Make<MicW78C51>()->Program(buffer.data()), 0);
    auto a = Make<MicW78C51>();
    EXPECT_EQ(a->Erase(), 0);
    EXPECT_EQ(chip->Security(), 0xFF);
    EXPECT_EQ(std::count(chip->CodeBytes().begin(), chip->CodeBytes().end(), 0xFF), kCodeEnd + 1);
    EXPECT_EQ(chip->ErasePulses(), 1);
    EXPECT_EQ(a->GetErrorInfo()->ErrCode, 0);
}

// Mended: a failed erase cleared the error code, so the report lost where it failed.
TEST_F(MicW78C51Test, FailedEraseKeepsItsError)
{
    chip->SetCode(0x321, 0x00);
    chip->SetEraseStuck(0x321);
    cfg->PulseCount = 3;
    auto a = Make<MicW78C51>();
    EXPECT_EQ(a->Erase(), -1);
    EXPECT_EQ(chip->ErasePulses(), 3);
    EXPECT_EQ(a->GetErrorInfo()->ErrCode, 1);
    EXPECT_EQ(a->GetErrorInfo()->ErrAddr, 0x321u);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(MicW78C51Test, BlankCheckIgnoresTheSelectionAndReadWithoutOneTouchesNothing)
{
    cfg->SelectedOptions = 0;
    chip->SetCode(7, 0x7E);
    EXPECT_EQ(Make<MicW78C51>()->BlankCheck(), -1);
    EXPECT_EQ(cfg->SelectedOptions, 0u);
    auto a = Make<MicW78C51>();
    EXPECT_EQ(a->Read(buffer.data()), static_cast<short>(a->GetEpNumber()));
    EXPECT_EQ(buffer[7], 0xFF);
}

} // namespace
