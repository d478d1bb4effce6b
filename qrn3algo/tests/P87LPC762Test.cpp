// The PHILIPS area walks with the P87LPC762 serial protocol over its adapter and a chip model:
// a tool-built program with parameters and lock register round-trips; a resume point counts
// only when asked for; the code area's blank check; buffers that stop short are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "McuHdw.h"
#include "Mcu8051DirectFixture.h"
#include "PHILIPS.h"
#include "SimP87LPC762Chip.h"

namespace {

constexpr uint32_t kCodeEnd = 0x7FF;
constexpr size_t kBufferSize = 0x10000;

class P87LPC762Test : public Mcu8051DirectTest<P87LPC762Hdw, PHILIPS_CFG_STRUCT> {
public:
    void SetUp() override
    {
        StartProgrammer(74, "87LPC762.HDW");
        SetBuffer(kBufferSize, kCodeEnd);
        para.AlgoNumber = 334;
        cfg->LastAddr = kCodeEnd;
        cfg->CodeLast = kCodeEnd;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 12.0f;
        cfg->AvailOptions = 0x6C6E;
        cfg->DefaultOptions = cfg->SelectedOptions = 0xC00;
        cfg->BlankValue = 0xFF;
        std::strcpy(cfg->Dc.GndPins, "20");
        std::strcpy(cfg->Dc.VccPins, "40");
        std::strcpy(cfg->Dc.VppPins, "31");
        chip = std::make_unique<SimP87LPC762Chip>(sim.Instrument(), SimP87LPC762Config{});
        InsertChip(chip.get());
    }
    void TearDown() override
    {
        socket->Insert(nullptr);
        chip.reset();
        Mcu8051DirectTest::TearDown();
    }

    std::unique_ptr<SimP87LPC762Chip> chip;
};

TEST_F(P87LPC762Test, As31ProgramWithParametersAndLockRegisterRoundTrips)
{
    const std::vector<uint8_t> image = BuildHex("as31", "count51.asm", kCodeEnd + 1);
    std::copy(image.begin(), image.end(), buffer.begin());
    for (int i = 0; i < 32; ++i)
        buffer[PHILIPS::kParamFirst + i] = static_cast<uint8_t>(0x30 + i);
    buffer[PHILIPS::kReg0] = 0xA5;
    buffer[PHILIPS::kReg1] = 0x40;
    EXPECT_EQ(Make<P87LPC762>()->Program(buffer.data()), 0);
    for (uint32_t a = 0; a <= kCodeEnd; ++a)
        ASSERT_EQ(chip->Byte(static_cast<uint16_t>(a)), image[a]) << a;
    EXPECT_EQ(chip->Byte(PHILIPS::kParamFirst + 5), 0x35);
    EXPECT_EQ(chip->Byte(PHILIPS::kReg0), 0xA5);
    EXPECT_EQ(chip->Byte(PHILIPS::kReg1), 0x7F);

    std::vector<uint8_t> copy = buffer;
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make<P87LPC762>()->Read(buffer.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), buffer.begin()));
    EXPECT_EQ(buffer[PHILIPS::kParamLast], copy[PHILIPS::kParamLast]);
    EXPECT_EQ(Make<P87LPC762>()->Verify(copy.data()), 0);
    EXPECT_FALSE(SuppliesOn());
}

// A Read over a buffer of other bytes leaves none of them: the code, the parameter bytes and
// the two registers as the chip gives them, and the erased value 0xFF between the code and the
// parameter bytes, where the part has no memory.
TEST_F(P87LPC762Test, ReadGivesTheErasedValueWhereThePartHasNoMemory)
{
    for (uint32_t a = 0; a <= kCodeEnd; ++a)
        chip->SetByte(static_cast<uint16_t>(a), static_cast<uint8_t>(a * 7 + 3));
    for (uint32_t a = PHILIPS::kParamFirst; a <= PHILIPS::kParamLast; ++a)
        chip->SetByte(static_cast<uint16_t>(a), static_cast<uint8_t>(a * 5));
    std::mt19937 random(762);
    std::ranges::generate(buffer, [&] { return static_cast<uint8_t>(random() % 0xFF); }); // never the erased value
    ASSERT_EQ(Make<P87LPC762>()->Read(buffer.data()), 0);
    for (uint32_t a = 0; a <= PHILIPS::kReg1; ++a) {
        const bool gap = a > kCodeEnd && a < PHILIPS::kParamFirst;
        ASSERT_EQ(buffer[a], gap ? 0xFF : chip->Byte(static_cast<uint16_t>(a))) << std::hex << a;
    }
}

// Mended: a resume point left by one mismatch made later verifies of the object start behind
// it, so the same wrong byte passed.
TEST_F(P87LPC762Test, AnotherVerifyDoesNotSkipTheByteThatFailed)
{
    chip->SetByte(0x100, 0x00);
    auto a = Make<P87LPC762>();
    EXPECT_EQ(a->Verify(buffer.data()), -1);
    EXPECT_EQ(a->GetErrorInfo()->ErrAddr, 0x100u);
    EXPECT_EQ(a->Verify(buffer.data()), -1);
    EXPECT_EQ(a->GetErrorInfo()->ErrAddr, 0x100u);
}

// Mended: a lock register that differs failed the verify with an empty error block. It names the
// register, the bits expected and the bits read; the instrument is sent what it was sent before.
TEST_F(P87LPC762Test, LockRegisterThatDiffersIsNamed)
{
    buffer[PHILIPS::kReg1] = 0x40;
    auto a = Make<P87LPC762>();
    EXPECT_EQ(DigestOfCall([&] { EXPECT_EQ(a->Verify(buffer.data()), -1); }),
              (TraceDigest{116843, 0x53c7232013839fc1ull}));
    ExpectControlByteNamed(*a->GetErrorInfo(), PHILIPS::kReg1, 0x7F, 0xFF);
    EXPECT_FALSE(SuppliesOn());
}

// Mended: the code area's blank check hung on the parameter area's bit.
TEST_F(P87LPC762Test, BlankCheckCoversTheCodeAreaTheRecordOffers)
{
    cfg->AvailOptions = 0x400;
    chip->SetByte(0x20, 0x7E);
    auto a = Make<P87LPC762>();
    EXPECT_EQ(a->BlankCheck(), -1);
    EXPECT_EQ(a->GetErrorInfo()->ErrAddr, 0x20u);
    chip->SetByte(0x20, 0xFF);
    EXPECT_EQ(Make<P87LPC762>()->BlankCheck(), 1);
}

// Mended: buffer indexes are device addresses up to 0xFD01; a shorter buffer was read past.
TEST_F(P87LPC762Test, BufferThatStopsShortOfTheRegistersIsRefused)
{
    SetBuffer(kCodeEnd + 1, kCodeEnd);
    auto a = Make<P87LPC762>();
    EXPECT_EQ(a->Program(buffer.data()), -1);
    EXPECT_EQ(a->Read(buffer.data()), -1);
    EXPECT_EQ(chip->Programs(), 0);
    EXPECT_TRUE(chip->Commands().empty());
}

TEST_F(P87LPC762Test, AddressesLoadOnlyWhatChanged)
{
    ASSERT_EQ(Make<P87LPC762>()->Read(buffer.data()), 0);
    const std::vector<uint8_t>& c = chip->Commands();
    ASSERT_GE(c.size(), 7u);
    EXPECT_EQ(std::vector<uint8_t>(c.begin(), c.begin() + 7), (std::vector<uint8_t>{10, 8, 4, 6, 4, 6, 4}));
    // The jump to the parameter area loads both address bytes again.
    const auto jump = std::find(c.begin() + 1, c.end(), uint8_t{10});
    EXPECT_NE(jump, c.end());
}

TEST_F(P87LPC762Test, WithoutVppNothingProgramsAndTheVerifyFails)
{
    cfg->Voltage2 = 5.0f;
    std::fill(buffer.begin(), buffer.end(), 0x00);
    EXPECT_EQ(Make<P87LPC762>()->Program(buffer.data()), -1);
    EXPECT_EQ(chip->Programs(), 0);
    EXPECT_FALSE(SuppliesOn());
}

} // namespace
