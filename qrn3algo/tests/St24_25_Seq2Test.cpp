// I2C EEPROMs of the compiled command table (St24_25_Seq2) over the Serial24 adapter and the
// 24Cxx chip model, with the write-protect register of the kind that has one.
#include <gtest/gtest.h>

#include <string>

#include "RecordHandle.h"
#include "SerialFixture.h"
#include "SimI2cEepromChip.h"
#include "St24_25_Seq2.h"

namespace {

struct Seq2Device {
    const char* name;
    uint32_t lastAddr;
    uint16_t commandSet; // entry of the command table (0-based)
    uint16_t hasProtect;
    SimI2cOptions chip;
};

SimI2cOptions I2c(uint32_t bytes, uint32_t page, int addressBytes, int blockBits, bool protectRegister)
{
    SimI2cOptions o;
    o.Bytes = bytes;
    o.PageSize = page;
    o.AddressBytes = addressBytes;
    o.BlockBits = blockBits;
    o.ProtectRegister = protectRegister;
    return o;
}

// Entry 0: two address bytes and the protect register at FFFF (8K, 32-byte pages); entry 5:
// the 24C64 kind; entry 7: 1010 with three block bits (24C16 kind, written in 8-byte passes).
const Seq2Device kWithRegister{"ProtectRegister", 0x1FFF, 0, 1, I2c(8192, 32, 2, 0, true)};
const Seq2Device k24C64{"TwoAddressBytes", 0x1FFF, 5, 0, I2c(8192, 32, 2, 0, false)};
const Seq2Device k24C16{"BlockBits", 0x7FF, 7, 0, I2c(2048, 16, 1, 3, false)};

constexpr uint32_t kWalkBytes = 0x140;

class St24_25_Seq2Test : public SerialAlgoTest, public ::testing::WithParamInterface<Seq2Device> {
protected:
    void Use(const Seq2Device& d)
    {
        SerialHardware<Serial24Hdw>(16);
        rec = Record<St24_25_CFG_STRUCT>(8, d.lastAddr);
        rec->BlankValue = 0xFF;
        rec->SetupWord = 0x3030; // data and clock high, WC low
        rec->I2cOption = 1;
        rec->SeqLimit = d.commandSet;
        rec->ExtraAreaWord = d.hasProtect;
        rec->AvailOptions = d.hasProtect != 0 ? 0x1001 : 1;
        i2c = &Insert(std::make_unique<SimI2cEepromChip>(sim.Instrument(), d.chip));
        SetBuffer(d.lastAddr + 2, 8);
        ui.Range[0].BufEnd = kWalkBytes - 1;
        device = d;
    }

    AlgoBaseEp& New() { return Make(410); }
    uint32_t RegisterAt() const { return device.lastAddr + 1; }

    St24_25_CFG_STRUCT* rec = nullptr;
    SimI2cEepromChip* i2c = nullptr;
    Seq2Device device{};
};

TEST_P(St24_25_Seq2Test, ProgramVerifyReadEraseRoundTrip)
{
    Use(GetParam());
    ExpectRoundTrip(410, 0, kWalkBytes, [&](uint32_t a) { return i2c->Byte(a); });
}

TEST_P(St24_25_Seq2Test, SrecCatImageRoundTrips)
{
    Use(GetParam());
    ExpectImageRoundTrip(410, 0, kWalkBytes, "I2C command table image ", [&](uint32_t a) { return i2c->Byte(a); });
}

TEST_P(St24_25_Seq2Test, WriteCycleThatNeverEndsFailsTheProgram)
{
    Use(GetParam());
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    i2c->SetWriteStuck(true);
    EXPECT_EQ(New().Program(), -1);
    EXPECT_NE(i2c->Byte(0x40), 0x5A);
    EXPECT_FALSE(SuppliesOn());
}

TEST_P(St24_25_Seq2Test, CancelEndsTheActionWithTheSuppliesOff)
{
    Use(GetParam());
    ExpectCancelledActions(410);
}

INSTANTIATE_TEST_SUITE_P(Devices, St24_25_Seq2Test, ::testing::Values(kWithRegister, k24C64, k24C16),
                         [](const auto& param) { return std::string(param.param.name); });

// WPEN, BP1 and BP0 go into the register from the byte after the memory and protect the whole
// array; erase clears the register before it writes the array.
TEST_F(St24_25_Seq2Test, ProtectRegisterGuardsTheArrayUntilErase)
{
    Use(kWithRegister);
    std::fill(buffer.begin(), buffer.end(), 0x00);
    buffer[RegisterAt()] = 0xFF;
    rec->SelectedOptions = 0x1001;
    EXPECT_EQ(New().Program(), 0);
    EXPECT_EQ(i2c->ProtectRegister() & 0x98, 0x98);

    buffer[RegisterAt()] = 0;
    rec->SelectedOptions = 0x1000;
    EXPECT_EQ(New().Read(), 0);
    EXPECT_EQ(buffer[RegisterAt()] & 0x98, 0x98);

    std::fill(buffer.begin(), buffer.end(), 0x66);
    rec->SelectedOptions = 0x1;
    EXPECT_EQ(New().Program(), -1);
    EXPECT_EQ(i2c->Byte(0), 0x00);
    EXPECT_GT(i2c->Refused(), 0);

    rec->SelectedOptions = 0x1001;
    EXPECT_EQ(New().Erase(), 0);
    EXPECT_EQ(i2c->ProtectRegister() & 0x98, 0);
    EXPECT_EQ(i2c->Byte(0), 0xFF);
}

// With WPEN set and WC driven high the register keeps its bits: the erase's blank check of the
// register fails. (The read enables the WC driver, which the program set-up leaves as it is.)
TEST_F(St24_25_Seq2Test, WriteControlHighKeepsAnEnabledRegister)
{
    Use(kWithRegister);
    i2c->SetProtectRegister(0x88);
    rec->SetupWord = 0x7070;
    rec->SelectedOptions = 0x1000;
    EXPECT_EQ(New().Read(), 0);
    EXPECT_EQ(buffer[RegisterAt()], 0x88);
    rec->SelectedOptions = 0x1001;
    auto& a = New();
    EXPECT_EQ(a.Erase(), -1);
    EXPECT_EQ(i2c->ProtectRegister() & 0x98, 0x88);
    EXPECT_EQ(a.GetErrorInfo()->ErrAddr, RegisterAt());
}

// Entries without a protect register have no protect sequences: selecting the register there
// fails the action instead of passing over it.
TEST_F(St24_25_Seq2Test, ProtectStepOfAnEntryWithoutSequencesFails)
{
    Use(k24C64);
    rec->SelectedOptions = 0x1001;
    EXPECT_EQ(New().Program(), -1);
    rec->SelectedOptions = 0x1000;
    EXPECT_EQ(New().Read(), -1);
    EXPECT_EQ(New().Verify(), -1);
    rec->ExtraAreaWord = 1;
    EXPECT_EQ(New().BlankCheck(), -1);
    rec->ExtraAreaWord = 0;
    rec->SelectedOptions = 0x1;
    EXPECT_EQ(New().BlankCheck(), 1);
}

// The register's region descriptor follows HasProtectReg at every Config.
TEST_F(St24_25_Seq2Test, RegionDescriptorOnlyWithTheRegister)
{
    Use(kWithRegister);
    auto& a = New();
    const auto* d = static_cast<const uint32_t*>(RecordPointer(rec->AreaList));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d[0], 0x2000u);
    rec->ExtraAreaWord = 0;
    a.Config();
    EXPECT_EQ(rec->AreaList, 0u);
}

} // namespace
