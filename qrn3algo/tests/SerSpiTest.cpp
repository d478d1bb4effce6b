// SPI EEPROMs (Ser_SPI, At250xx) over the Serial25 adapter and the 25xxx chip model, and the
// AT59Cxx (At59Cxx) over the Microwire model in its AT59 instruction set.
#include <gtest/gtest.h>

#include <string>

#include "AlgoAddressManager.h"
#include "SerSpi.h"
#include "SerialFixture.h"
#include "SimMicrowireChip.h"
#include "SimSpiEepromChip.h"

namespace {

struct SpiDevice {
    const char* name;
    uint32_t algo;
    uint32_t lastAddr;
    uint16_t commandSet; // entry of the command table (0-based)
    uint16_t page;       // PageLength and PageSize of the record
    SimSpiOptions chip;
    uint32_t walkBytes; // bytes of the walk in the round trip
};

// 25LC320 (32-byte pages), 25LC160 (16-byte pages), a 64-byte-page part on the page size of its
// record, and the AT25040 (8-byte pages, A8 in the instruction).
const SpiDevice k25LC320{"25LC320", 411, 0xFFF, 0, 32, {4096, 32, 2, 0, 5'000'000}, 0x150};
const SpiDevice k25LC160{"25LC160", 411, 0x7FF, 1, 16, {2048, 16, 2, 0, 5'000'000}, 0x150};
const SpiDevice k25xx64Page{"Page64", 411, 0x1FFF, 2, 64, {8192, 64, 2, 0, 5'000'000}, 0x150};
const SpiDevice kAT25040{"AT25040", 407, 0x1FF, 0, 8, {512, 8, 1, 1, 5'000'000}, 0x200};

constexpr uint16_t kProtectMask = 0x8C; // WPEN, BP1, BP0

class SerSpiTest : public SerialAlgoTest, public ::testing::WithParamInterface<SpiDevice> {
protected:
    void Use(const SpiDevice& d)
    {
        SerialHardware<Serial25Hdw>(15);
        rec = Record<St93_CFG_STRUCT>(8, d.lastAddr);
        rec->BlankValue = 0xFF;
        rec->ProgramBlock = d.page;
        rec->SeqWord = d.page;
        rec->SetupWord = 0x4100; // CS and HOLD high
        rec->SeqLimit = d.commandSet;
        rec->ProtectMask = kProtectMask;
        rec->AvailOptions = 0x1001;
        spi = &Insert(std::make_unique<SimSpiEepromChip>(sim.Instrument(), d.chip));
        SetBuffer(d.lastAddr + 2, 8);
        ui.Range[0].BufEnd = d.walkBytes - 1;
        device = d;
    }

    AlgoBaseEp& New() { return Make(device.algo); }
    uint32_t StatusAt() const { return device.lastAddr + 1; }

    St93_CFG_STRUCT* rec = nullptr;
    SimSpiEepromChip* spi = nullptr;
    SpiDevice device{};
};

TEST_P(SerSpiTest, ProgramVerifyReadEraseRoundTrip)
{
    Use(GetParam());
    ExpectRoundTrip(device.algo, 0, device.walkBytes, [&](uint32_t a) { return spi->Byte(a); });
}

// The status register is the byte after the memory: programmed with WPEN and both BP bits it
// protects everything, so a second program is refused by the chip; erase clears it first.
TEST_P(SerSpiTest, StatusRegisterProtectsTheArrayUntilErase)
{
    Use(GetParam());
    std::fill(buffer.begin(), buffer.end(), 0x00);
    buffer[StatusAt()] = 0x8C;
    rec->SelectedOptions = 0x1001;
    EXPECT_EQ(New().Program(), 0);
    EXPECT_EQ(spi->Status(), 0x8C);

    buffer[StatusAt()] = 0;
    rec->SelectedOptions = 0x1000;
    EXPECT_EQ(New().Read(), 0);
    EXPECT_EQ(buffer[StatusAt()], 0x8C);

    std::fill(buffer.begin(), buffer.end(), 0x55);
    rec->SelectedOptions = 0x1;
    EXPECT_EQ(New().Program(), -1);
    EXPECT_EQ(spi->Byte(0), 0x00);
    EXPECT_GT(spi->Refused(), 0);

    rec->SelectedOptions = 0x1001;
    EXPECT_EQ(New().Erase(), 0);
    EXPECT_EQ(spi->Status(), 0x00);
    EXPECT_EQ(spi->Byte(0), 0xFF);
}

TEST_P(SerSpiTest, ProtectedUpperQuarterFailsTheProgram)
{
    Use(GetParam());
    spi->SetStatus(0x04);
    const uint32_t from = device.chip.Bytes - device.chip.Bytes / 4;
    rec->LastAddr = device.lastAddr;
    ui.Range[0].BufEnd = device.lastAddr;
    std::fill(buffer.begin(), buffer.end(), 0x3C);
    EXPECT_EQ(New().Program(), -1);
    EXPECT_EQ(spi->Byte(0), 0x3C);
    EXPECT_EQ(spi->Byte(from - 1), 0x3C);
    EXPECT_EQ(spi->Byte(from), 0xFF);
    EXPECT_GT(spi->Refused(), 0);
    EXPECT_FALSE(SuppliesOn());
}

TEST_P(SerSpiTest, WriteCycleThatNeverEndsFailsTheProgram)
{
    Use(GetParam());
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    spi->SetWriteStuck(true);
    EXPECT_EQ(New().Program(), -1);
    EXPECT_NE(spi->Byte(0), 0x5A);
    EXPECT_EQ(spi->WriteCycles(), 1);
    EXPECT_FALSE(SuppliesOn());
}

TEST_P(SerSpiTest, SrecCatImageRoundTrips)
{
    Use(GetParam());
    ExpectImageRoundTrip(device.algo, 0, device.walkBytes, "SPI EEPROM image ",
                         [&](uint32_t a) { return spi->Byte(a); });
}

TEST_P(SerSpiTest, CancelEndsTheActionWithTheSuppliesOff)
{
    Use(GetParam());
    ExpectCancelledActions(device.algo);
}

INSTANTIATE_TEST_SUITE_P(Devices, SerSpiTest, ::testing::Values(k25LC320, k25LC160, k25xx64Page, kAT25040),
                         [](const auto& param) { return std::string(param.param.name); });

// Status verify compares the bits of ProtectMask only, and names the register on a difference.
TEST_F(SerSpiTest, StatusVerifyComparesTheMaskedBits)
{
    Use(k25LC160);
    spi->SetStatus(0x0C);
    rec->SelectedOptions = 0x1000;
    buffer[StatusAt()] = 0x7C; // bits outside the mask differ
    EXPECT_EQ(New().Verify(), 0);
    buffer[StatusAt()] = 0x08;
    auto& a = New();
    EXPECT_EQ(a.Verify(), -1);
    EXPECT_EQ(a.GetErrorInfo()->ErrAddr, StatusAt());
    EXPECT_EQ(a.GetErrorInfo()->ErrExpected, 0x08u);
    EXPECT_EQ(a.GetErrorInfo()->ErrRead, 0x0Cu);
}

// Passes longer than the chip's page wrap inside it: the 32-byte command set on a 16-byte-page
// chip leaves the wrong bytes, which the verify catches.
TEST_F(SerSpiTest, PassesLongerThanThePageFailTheVerify)
{
    Use(k25LC160);
    rec->SeqLimit = 0;
    const auto pattern = Pattern(device.walkBytes);
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    EXPECT_EQ(New().Program(), -1);
    EXPECT_EQ(spi->Byte(0), pattern[16]);
}

// AT25040 erase writes 0xFF over the whole walk whatever the area mask says, and the status
// register is cleared before it when 0x1000 is set.
TEST_F(SerSpiTest, At250xxEraseIgnoresTheAreaMask)
{
    Use(kAT25040);
    for (uint32_t a = 0; a <= device.lastAddr; ++a)
        spi->SetByte(a, 0x11);
    spi->SetStatus(0x80);
    rec->SelectedOptions = 0x1000;
    EXPECT_EQ(New().Erase(), 0);
    EXPECT_EQ(spi->Byte(0x1F0), 0xFF);
    EXPECT_EQ(spi->Status(), 0x00);
}

TEST_F(SerSpiTest, RecordsWithoutAPageAreRefused)
{
    Use(kAT25040);
    EXPECT_EQ(New().CheckProcess(), 0);
    rec->ProgramBlock = 0;
    EXPECT_EQ(New().CheckProcess(), kMsgBufferOutsideRange);
    Use(k25xx64Page);
    rec->SeqWord = 48;
    EXPECT_EQ(New().CheckProcess(), kMsgBufferOutsideRange);
}

struct At59Device {
    const char* name;
    uint32_t lastAddr;
    uint16_t commandSet;
    int addressBits16;
};

// AT59C11 (128 bytes, 7 address bits), AT59C22 (256, 8) and AT59C13 (512, 9), 8-bit organised.
const At59Device kAt59Devices[] = {
    {"AT59C11", 0x7F, 0, 6},
    {"AT59C22", 0xFF, 1, 7},
    {"AT59C13", 0x1FF, 2, 8},
};

class At59CxxTest : public SerialAlgoTest, public ::testing::WithParamInterface<At59Device> {
protected:
    void Use(const At59Device& d)
    {
        SerialHardware<Serial93Hdw>(15);
        rec = Record<St93_CFG_STRUCT>(8, d.lastAddr);
        rec->BlankValue = 0xFF;
        rec->SeqLimit = d.commandSet;
        SimMicrowireOptions o;
        o.Words16 = (d.lastAddr + 1) / 2;
        o.AddressBits16 = d.addressBits16;
        o.At59Opcodes = true;
        mw = &Insert(std::make_unique<SimMicrowireChip>(sim.Instrument(), o));
        SetBuffer(d.lastAddr + 1, 8);
        // The walk covers the top 0x60 bytes, where the highest address bits are set.
        first = d.lastAddr + 1 - 0x60;
        ui.Range[0].DevStart = first;
        ui.Range[0].BufStart = first;
    }

    uint8_t ChipByte(uint32_t a) const
    {
        const uint16_t w = mw->Word(a / 2);
        return (a & 1) ? static_cast<uint8_t>(w >> 8) : static_cast<uint8_t>(w & 0xFF);
    }

    St93_CFG_STRUCT* rec = nullptr;
    SimMicrowireChip* mw = nullptr;
    uint32_t first = 0;
};

TEST_P(At59CxxTest, ProgramVerifyReadEraseRoundTrip)
{
    const At59Device& d = GetParam();
    Use(d);
    ExpectRoundTrip(408, first, d.lastAddr + 1 - first, [&](uint32_t a) { return ChipByte(a); });
    EXPECT_EQ(ChipByte(first - 1), 0xFF);
}

// A difference names the byte's address.
TEST_P(At59CxxTest, VerifyNamesTheDifference)
{
    Use(GetParam());
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    mw->SetWord((first + 10) / 2, 0x1234);
    auto& v = Make(408);
    EXPECT_EQ(v.Verify(), -1);
    EXPECT_EQ(v.GetErrorInfo()->ErrAddr, first + 10);
}

TEST_P(At59CxxTest, SrecCatImageRoundTrips)
{
    const At59Device& d = GetParam();
    Use(d);
    ExpectImageRoundTrip(408, first, d.lastAddr + 1 - first, "AT59 image ", [&](uint32_t a) { return ChipByte(a); });
}

TEST_P(At59CxxTest, WriteCycleThatNeverEndsFailsTheProgram)
{
    Use(GetParam());
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    mw->SetWriteStuck(true);
    EXPECT_EQ(Make(408).Program(), -1);
    EXPECT_EQ(mw->WriteCycles(), 1);
    EXPECT_FALSE(SuppliesOn());
}

INSTANTIATE_TEST_SUITE_P(Devices, At59CxxTest, ::testing::ValuesIn(kAt59Devices),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
