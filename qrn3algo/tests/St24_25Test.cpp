// I2C EEPROMs (St24_25 coded, St24_25_Seq from record sequences) over the Serial24 adapter
// and the 24Cxx chip model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SerialFixture.h"
#include "SimI2cEepromChip.h"
#include "St24_25.h"

namespace {

struct I2cDevice {
    const char* name;
    uint32_t algo;
    uint32_t lastAddr;
    uint32_t control; // I2cControl of the coded class
    uint32_t masks;   // I2cMasks of the coded class
    SimI2cOptions chip;
    uint32_t walkBytes; // bytes of the walk in the round trip
};

// 24C02 (control code 1010 and three select bits), 24C16 (1010 and three block bits), the
// old X24C01 kind without a control byte (7-bit address), and a 24C64 (two address bytes)
// through the sequences of its record.
const I2cDevice k24C02{"24C02", 402, 0xFF, 0x00004050, 0x00800080, {256, 8, 1, 0, false, 5'000'000}, 256};
const I2cDevice k24C16{"24C16", 402, 0x7FF, 0x0000080A, 0x04800080, {2048, 16, 1, 3, false, 5'000'000}, 0x300};
const I2cDevice kX24C01{"X24C01", 402, 0x7F, 0x01010000, 0x00400080, {128, 4, 1, 0, true, 5'000'000}, 128};
const I2cDevice k24C64{"24C64", 403, 0x1FFF, 0, 0, {8192, 32, 2, 0, false, 5'000'000}, 0x140};

constexpr const char* k24C64Read = "R:S<WST_W0A4W003WBL_RBL_WPW9RBL_WA8_RBL_WST_W0A4W003WBH_>L<WBL_RD8_>E<WBH_WED_>";
constexpr const char* k24C64Program = "P:0x1fS<WST_W0A4W003WBL_RBL_WPW9RBL_WA8_RBL_>L<WD8_RBL_>E<WED_M10_>";

class St24_25Test : public SerialAlgoTest, public ::testing::WithParamInterface<I2cDevice> {
protected:
    void Use(const I2cDevice& d)
    {
        SerialHardware<Serial24Hdw>(16);
        if (d.algo == 403) {
            auto* r = Record<St24_25_Seq_CFG_STRUCT>(8, d.lastAddr);
            std::strcpy(r->SeqText0, k24C64Read);
            std::strcpy(r->SeqText1, k24C64Program);
            rec = r;
        } else {
            rec = Record<St24_25_CFG_STRUCT>(8, d.lastAddr);
        }
        rec->BlankValue = 0xFF;
        rec->WriteTime = 10.0f;
        rec->SerAddrWord = d.control;
        rec->SerAddrWord2 = d.masks;
        rec->SetupWord = 0x3030;
        rec->I2cOption = 1;
        i2c = &Insert(std::make_unique<SimI2cEepromChip>(sim.Instrument(), d.chip));
        SetBuffer(d.walkBytes, 8);
        device = d;
    }

    AlgoBaseEp& New() { return Make(device.algo); }

    St24_25_CFG_STRUCT* rec = nullptr;
    SimI2cEepromChip* i2c = nullptr;
    I2cDevice device{};
};

TEST_P(St24_25Test, ProgramVerifyReadEraseRoundTrip)
{
    Use(GetParam());
    const auto pattern = Pattern(device.walkBytes);
    std::copy(pattern.begin(), pattern.end(), buffer.begin());

    EXPECT_EQ(New().Program(), 0);
    for (uint32_t a = 0; a < device.walkBytes; ++a)
        ASSERT_EQ(i2c->Byte(a), pattern[a]) << a;
    EXPECT_EQ(New().BlankCheck(), -1);

    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(New().Read(), 0);
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), buffer.begin()));

    EXPECT_EQ(New().Erase(), 0);
    EXPECT_EQ(i2c->Byte(device.walkBytes - 1), 0xFF);
    EXPECT_EQ(New().BlankCheck(), 1);
    EXPECT_FALSE(SuppliesOn());
}

TEST_P(St24_25Test, VerifyNamesTheFirstDifference)
{
    Use(GetParam());
    std::fill(buffer.begin(), buffer.end(), 0x3C);
    EXPECT_EQ(New().Program(), 0);
    i2c->SetByte(5, 0x3D);
    auto& a = New();
    EXPECT_EQ(a.Verify(), -1);
    EXPECT_EQ(a.GetErrorInfo()->ErrAddr, 5u);
    EXPECT_EQ(a.GetErrorInfo()->ErrExpected, 0x3Cu);
    EXPECT_EQ(a.GetErrorInfo()->ErrRead, 0x3Du);
    EXPECT_EQ(a.GetErrorInfo()->ErrCode, 1);
}

TEST_P(St24_25Test, WriteCycleThatNeverEndsFailsTheProgram)
{
    Use(GetParam());
    std::fill(buffer.begin(), buffer.end(), 0x00);
    i2c->SetWriteStuck(true);
    EXPECT_EQ(New().Program(), -1);
    EXPECT_EQ(i2c->WriteCycles(), 1);
    EXPECT_GT(i2c->Nacks(), 0);
    EXPECT_FALSE(SuppliesOn());
}

TEST_P(St24_25Test, WriteControlHighProtectsTheMemory)
{
    Use(GetParam());
    rec->SetupWord = 0x3070;    // write control high while programming
    EXPECT_EQ(New().Read(), 0); // the reading set-up switches its driver on
    std::fill(buffer.begin(), buffer.end(), 0x00);
    EXPECT_EQ(New().Program(), -1);
    EXPECT_GT(i2c->Refused(), 0);
    EXPECT_EQ(i2c->Byte(0), 0xFF);
}

TEST_P(St24_25Test, CancelEndsTheActionWithTheSuppliesOff)
{
    Use(GetParam());
    ExpectCancelledActions(device.algo);
}

INSTANTIATE_TEST_SUITE_P(Devices, St24_25Test, ::testing::Values(k24C02, k24C16, kX24C01, k24C64),
                         [](const auto& param) { return std::string(param.param.name); });

class St24_25SeqTest : public St24_25Test {};

// A record sequence without its closing '>' or with a bad kind fails before any power-up.
TEST_F(St24_25SeqTest, MalformedRecordSequencesFailWithTheSocketOff)
{
    Use(k24C64);
    auto* r = reinterpret_cast<St24_25_Seq_CFG_STRUCT*>(rec);
    std::strcpy(r->SeqText0, "R:S<WST_W0A4");
    EXPECT_EQ(New().Read(), -1);
    std::memset(r->SeqText1, 'L', sizeof r->SeqText1); // no terminating zero in the field
    EXPECT_EQ(New().Program(), -1);
    EXPECT_EQ(i2c->WriteCycles(), 0);
    EXPECT_FALSE(SuppliesOn());
}

} // namespace
