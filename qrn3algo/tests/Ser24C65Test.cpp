// The 24C65 (Ser24C65) over the Serial24 adapter and the 24Cxx chip model in its 24C65 kind:
// the data memory in 64-byte pages, the security and high-endurance settings, acknowledges.
#include <gtest/gtest.h>

#include "Ser24C65Fixture.h"

namespace {

using namespace ser24c65test;

TEST_F(Ser24C65Test, DataMemoryRoundTrip)
{
    ExpectRoundTrip(414, 0, kWalkBytes, [&](uint32_t a) { return i2c->Byte(a); });
}

TEST_F(Ser24C65Test, SrecCatImageRoundTrips)
{
    ExpectImageRoundTrip(414, 0, kWalkBytes, "24C65 image ", [&](uint32_t a) { return i2c->Byte(a); });
}

// From 0x30 the first page takes 16 bytes, then pages of 64: one write cycle each.
TEST_F(Ser24C65Test, PagesEndWhereThePageMaskIsFull)
{
    ui.Range[0].DevStart = 0x30;
    ui.Range[0].BufStart = 0x30;
    ui.Range[0].BufEnd = 0x12F;
    std::fill(buffer.begin(), buffer.end(), 0x42);
    EXPECT_EQ(New().Program(), 0);
    EXPECT_EQ(i2c->WriteCycles(), 5);
    EXPECT_EQ(i2c->Byte(0x2F), 0xFF);
    EXPECT_EQ(i2c->Byte(0x30), 0x42);
    EXPECT_EQ(i2c->Byte(0x12F), 0x42);
    EXPECT_EQ(i2c->Byte(0x130), 0xFF);
}

// Both settings go to the chip from their buffer bytes and come back by Read; a secured block
// refuses the data written into it, and an erase with it still secured fails at the data.
TEST_F(Ser24C65Test, SettingsRoundTripAndTheSecuredBlockHolds)
{
    std::fill(buffer.begin(), buffer.end(), 0x00);
    buffer[kSecurityAt] = 0x01; // block 0, one block
    buffer[kHighEnduranceAt] = 0x05;
    rec->SelectedOptions = 0x13;
    EXPECT_EQ(New().Program(), 0);
    EXPECT_EQ(i2c->Security(), 0x01);
    EXPECT_EQ(i2c->HighEnduranceBlock(), 0x05);

    buffer[kSecurityAt] = buffer[kHighEnduranceAt] = 0xEE;
    rec->SelectedOptions = 0x12;
    EXPECT_EQ(New().Read(), 0);
    EXPECT_EQ(buffer[kSecurityAt], 0x01);
    EXPECT_EQ(buffer[kHighEnduranceAt], 0x05);

    std::fill(buffer.begin(), buffer.end(), 0x77);
    rec->SelectedOptions = 0x1;
    EXPECT_EQ(New().Program(), -1);
    EXPECT_EQ(i2c->Byte(0x10), 0x00);
    EXPECT_GT(i2c->Refused(), 0);

    rec->SelectedOptions = 0x13;
    EXPECT_EQ(New().Erase(), -1);
    EXPECT_EQ(i2c->HighEnduranceBlock(), 0x0F);
    rec->SelectedOptions = 0x2;
    EXPECT_EQ(New().Erase(), 0);
    EXPECT_EQ(i2c->Security(), 0xF0) << "the record's security blank value";
    rec->SelectedOptions = 0x13;
    EXPECT_EQ(New().Erase(), 0);
    EXPECT_EQ(i2c->Byte(0x10), 0xFF);
    EXPECT_EQ(New().BlankCheck(), 1);
}

// Without the data memory only the two settings are read, each from its own offset.
TEST_F(Ser24C65Test, SettingsWithoutTheDataMemory)
{
    i2c->SetSecurity(0x23);
    i2c->SetByte(0, 0x12);
    rec->SelectedOptions = 0x12;
    EXPECT_EQ(New().Read(), 0);
    EXPECT_EQ(buffer[kSecurityAt], 0x23);
    EXPECT_EQ(buffer[kHighEnduranceAt], 0x0F);
    EXPECT_EQ(buffer[0], 0xFF);
    auto& v = New();
    buffer[kSecurityAt] = 0x24;
    EXPECT_EQ(v.Verify(), -1);
    EXPECT_EQ(v.GetErrorInfo()->ErrAddr, kSecurityAt);
}

// A write cycle that never ends leaves the next page unacknowledged, and a device whose select
// pins do not match 0xA0 acknowledges nothing: every action fails after powering down.
TEST_F(Ser24C65Test, MissingAcknowledgeFailsEveryAction)
{
    i2c->SetWriteStuck(true);
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    EXPECT_EQ(New().Program(), -1);
    EXPECT_EQ(i2c->WriteCycles(), 1);
    EXPECT_FALSE(SuppliesOn());

    i2c->SetWriteStuck(false);
    rec->SetupWord = 0x3131; // E0 high
    rec->SelectedOptions = 0x13;
    EXPECT_EQ(New().Read(), -1);
    EXPECT_EQ(New().Verify(), -1);
    EXPECT_EQ(New().BlankCheck(), -1);
    EXPECT_EQ(New().Program(), -1);
    EXPECT_EQ(New().Erase(), -1);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(Ser24C65Test, CancelEndsTheActionWithTheSuppliesOff) { ExpectCancelledActions(414); }

} // namespace
