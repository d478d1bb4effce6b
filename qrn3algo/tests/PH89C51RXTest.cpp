// The 89C51RX-type flash algorithm over the 89C53x adapter and a chip model: a tool-built
// program round-trips, boot vector and status byte, lock bits in their order, the 12-clock
// bit, the identity check and an erase whose blank check fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "McuHdw.h"
#include "Mcu8051DirectFixture.h"
#include "StuckWaitCancel.h"
#include "PH89C51RX.h"
#include "SimPh89C51RxChip.h"

namespace {

constexpr uint32_t kCodeEnd = 0x7FF;

class PH89C51RXTest : public Mcu8051DirectTest<Mcu89C53xHdw, PH89C51RX_CFG_STRUCT> {
public:
    void SetUp() override
    {
        StartProgrammer(57, "89C53X.HDW");
        SetBuffer(kCodeEnd + 1, kCodeEnd);
        para.AlgoNumber = 327;
        cfg->LastAddr = kCodeEnd;
        cfg->DeviceCode = 0x15C2E000;
        cfg->VoltagePair[0] = {5.0f, 0.0f};
        cfg->VoltagePair[1] = {5.0f, 12.0f};
        cfg->VoltagePair[3] = {5.0f, 12.0f};
        cfg->AvailOptions = 0xE1 | 0x20000;
        cfg->SelectedOptions = 0x1;
        cfg->BootVector = 0xFC;
        cfg->StatusByte = 0x00;
        cfg->BlankValue = 0xFF;
        std::strcpy(cfg->GndPins, "20");
        std::strcpy(cfg->VccPins, "40");
        std::strcpy(cfg->VppPins, "31");
        SimPh89C51RxConfig c;
        c.codeSize = kCodeEnd + 1;
        chip = std::make_unique<SimPh89C51RxChip>(c);
        InsertChip(chip.get());
    }

    std::unique_ptr<SimPh89C51RxChip> chip;
};

TEST_F(PH89C51RXTest, SdccProgramRoundTripsWithBootVectorAndStatusByte)
{
    ASSERT_EQ(Make<PH89C51RX>()->Erase(), 0);
    EXPECT_EQ(chip->BootVector(), 0xFC);
    EXPECT_EQ(chip->StatusByte(), 0xFF);
    const std::vector<uint8_t> image = BuildHex("sdcc", "blink51.c", kCodeEnd + 1);
    buffer = image;
    EXPECT_EQ(Make<PH89C51RX>()->Program(buffer.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->CodeBytes().begin()));
    EXPECT_EQ(chip->StatusByte(), 0x00);
    EXPECT_EQ(chip->BootVector(), 0xFC);
    std::fill(buffer.begin(), buffer.end(), 0);
    cfg->BootVector = 0;
    EXPECT_EQ(Make<PH89C51RX>()->Read(buffer.data()), 0);
    EXPECT_EQ(buffer, image);
    EXPECT_EQ(cfg->BootVector, 0xFC);
    EXPECT_EQ(chip->Refused(), 0);
    EXPECT_EQ(chip->Contentions(), 0);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(PH89C51RXTest, LockBit3AloneProgramsAllThreeInOrderAndTheTwelveClockBit)
{
    chip->SetProtection(0, 0x00, 0xFC);
    cfg->SelectedOptions = 0x80 | 0x20000;
    EXPECT_EQ(Make<PH89C51RX>()->Program(buffer.data()), 0);
    EXPECT_EQ(chip->Locks(), 0x0E);
    EXPECT_EQ(cfg->SelectedOptions & 0xE0, 0xE0u);
    EXPECT_TRUE(chip->TwelveClock());
    EXPECT_EQ(chip->ProtectionErases(), 0); // boot vector and status byte already right
    EXPECT_EQ(chip->CodeWrites(), 0);
}

TEST_F(PH89C51RXTest, ReadTakesTheLockBitsIntoTheSelection)
{
    chip->SetProtection(0x0A, 0x00, 0xFC);
    cfg->SelectedOptions = 0x1 | 0x40;
    EXPECT_EQ(Make<PH89C51RX>()->Read(buffer.data()), 0);
    EXPECT_EQ(cfg->SelectedOptions & 0xE0, 0xA0u);
}

TEST_F(PH89C51RXTest, WrongIdentityFailsTheFirstActionOnly)
{
    cfg->DeviceCode = 0x15C2F000;
    auto a = Make<PH89C51RX>();
    EXPECT_EQ(a->Program(buffer.data()), -1);
    EXPECT_EQ(a->GetErrorInfo()->ErrKind, 2);
    EXPECT_EQ(a->GetErrorInfo()->ErrRead, 0x15C2E0u);
    EXPECT_EQ(chip->CodeWrites(), 0);
    EXPECT_FALSE(SuppliesOn());
    EXPECT_EQ(a->Verify(buffer.data()), 0);
}

TEST_F(PH89C51RXTest, AByteThatNeverTakesFailsAfterItsRetries)
{
    chip->SetStuck(0x20);
    std::fill(buffer.begin(), buffer.end(), 0x00);
    EXPECT_EQ(Make<PH89C51RX>()->Program(buffer.data()), -1);
    EXPECT_EQ(chip->CodeWrites(), 0x20 + 25);
    EXPECT_FALSE(SuppliesOn());
}

// Mended: a part whose erase check fails answered the blank check with 0 and an empty error
// block, which the job takes for a blank part. The 0 stays (Erase reads it); the error block now
// names the failed erase check, so the job fails with it.
TEST_F(PH89C51RXTest, BlankCheckFailsOnAnythingProgrammedAndPassesAfterErase)
{
    const std::vector<uint8_t> image = BuildHex("sdcc", "blink51.c", kCodeEnd + 1);
    struct Case {
        const char* part;
        std::function<void(PH89C51RXTest&)> prepare;
        short result;
        uint16_t code, kind;
        int message;
    };
    const auto program = [&](PH89C51RXTest& t) {
        t.buffer = image;
        ASSERT_EQ(t.Make<PH89C51RX>()->Program(t.buffer.data()), 0);
    };
    const Case cases[] = {
        {"a new part", [](PH89C51RXTest&) {}, 1, 0, 0, 0},
        {"one byte programmed at the last address", [](PH89C51RXTest& t) { t.chip->SetCode(kCodeEnd, 0xFE); }, 0, 2317,
         9, 2317},
        {"a tool-built program", program, 0, 2317, 9, 2317},
        {"a program, erased",
         [&](PH89C51RXTest& t) {
             program(t);
             ASSERT_EQ(t.Make<PH89C51RX>()->Erase(), 0);
         },
         1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        chip = std::make_unique<SimPh89C51RxChip>(SimPh89C51RxConfig{.codeSize = kCodeEnd + 1});
        InsertChip(chip.get());
        ASSERT_NO_FATAL_FAILURE(c.prepare(*this));
        ctrl.MessageId = 0;
        auto a = Make<PH89C51RX>();
        EXPECT_EQ(a->BlankCheck(), c.result);
        EXPECT_EQ(a->GetErrorInfo()->ErrCode, c.code);
        EXPECT_EQ(a->GetErrorInfo()->ErrKind, c.kind);
        EXPECT_EQ(ctrl.MessageId.load(), c.message);
        EXPECT_EQ(chip->Refused(), 0);
        EXPECT_FALSE(SuppliesOn());
    }
}

// Mended: the blank check's 0 (erase check failed) counted as a successful erase.
TEST_F(PH89C51RXTest, EraseWhoseEraseCheckFailsAfterwardsFails)
{
    chip->SetLeaky(0x10);
    auto a = Make<PH89C51RX>();
    EXPECT_EQ(a->Erase(), -1);
    EXPECT_EQ(ctrl.MessageId.load(), 2317);
    EXPECT_EQ(a->GetErrorInfo()->ErrCode, 2317); // the job names the failed erase check
    EXPECT_FALSE(SuppliesOn());
}

// Cancel while a program pulse never ends (its line held busy): the pulse wait sees the cancel
// itself; the action fails at once and powers down.
TEST_F(PH89C51RXTest, CancelEndsAPulseWaitThatNeverEnds)
{
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 6, true,
                              [&] { return Make<PH89C51RX>()->Program(buffer.data()); });
    EXPECT_FALSE(SuppliesOn());
}

} // namespace
