// The W78Exxx algorithm over its socket's pin object and a chip model with main array, LDROM
// and control byte: a tool-built program round-trips; the control byte's lock step; and the
// mended erase result, erase marker and second Program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "EpHdw.h"
#include "Mcu8051DirectFixture.h"
#include "StuckWaitCancel.h"
#include "SimW78ExxxChip.h"
#include "W78Exxx.h"

namespace {

constexpr uint32_t kMainEnd = 0xFFF, kLdromLast = 0x3FF;
constexpr uint32_t kLast = kMainEnd + 1 + kLdromLast;

class W78ExxxTest : public Mcu8051DirectTest<Ep8Hdw, W78Exxx_CFG_STRUCT> {
public:
    void SetUp() override
    {
        StartProgrammer(87, "W78EXXX.HDW");
        SetBuffer(kLast + 1, kLast);
        para.AlgoNumber = 347;
        cfg->LastAddr = kLast;
        cfg->Voltage0 = 5.0f;
        cfg->DeviceId = 0xDA12;
        cfg->BlankValue = 0xFF;
        cfg->OptSelected = 0x3;
        cfg->ExtWord1 = 100;
        cfg->MainStart = 0;
        cfg->MainSpan = kMainEnd;
        cfg->ExtraStart = 0;
        cfg->ExtraSize = kLdromLast;
        std::strcpy(cfg->Dc.GndPins, "20");
        std::strcpy(cfg->Dc.VccPins, "40");
        std::strcpy(cfg->Dc.VppPins, "31");
        chip = std::make_unique<SimW78ExxxChip>(SimW78ExxxConfig{});
        InsertChip(chip.get());
    }

    void Pattern(unsigned seed)
    {
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = static_cast<uint8_t>(i * 13 + seed);
    }

    std::unique_ptr<SimW78ExxxChip> chip;
};

TEST_F(W78ExxxTest, SdccProgramAndABootArrayRoundTrip)
{
    const std::vector<uint8_t> image = BuildHex("sdcc", "blink51.c", kMainEnd + 1);
    Pattern(5);
    std::copy(image.begin(), image.end(), buffer.begin());
    const std::vector<uint8_t> written = buffer;
    EXPECT_EQ(Make<W78Exxx>()->Program(buffer.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->Main().begin()));
    EXPECT_TRUE(std::equal(written.begin() + kMainEnd + 1, written.end(), chip->Ldrom().begin()));
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make<W78Exxx>()->Read(buffer.data()), 0);
    EXPECT_EQ(buffer, written);
    EXPECT_EQ(chip->Refused(), 0);
    EXPECT_EQ(chip->Contentions(), 0);
    EXPECT_FALSE(SuppliesOn());
}

// The default actions leave the boot array out, yet a Read defines it: over a buffer of other
// bytes it gives every byte of the main array and of the boot array as the part holds them.
TEST_F(W78ExxxTest, ReadGivesTheBootArrayAlsoWhenTheActionsLeaveItOut)
{
    std::mt19937 random(516);
    const auto randomize = [&] {
        std::ranges::generate(buffer, [&] { return static_cast<uint8_t>(random() % 0xFF); });
    };
    randomize();
    ASSERT_EQ(Make<W78Exxx>()->Program(buffer.data()), 0);
    for (const uint32_t selected : {0x1u, 0x3u}) {
        SCOPED_TRACE(selected);
        cfg->OptSelected = selected;
        randomize();
        ASSERT_EQ(Make<W78Exxx>()->Read(buffer.data()), 0);
        for (uint32_t a = 0; a <= kLast; ++a)
            ASSERT_EQ(buffer[a], a <= kMainEnd ? chip->Main()[a] : chip->Ldrom()[a - kMainEnd - 1]) << std::hex << a;
    }
    EXPECT_NE(chip->Ldrom()[0], 0xFF);
}

TEST_F(W78ExxxTest, ControlByteIsWrittenThenLocked)
{
    cfg->OptSelected = 0x04 | 0x10; // control bits 0 (lock) and 2
    EXPECT_EQ(Make<W78Exxx>()->Program(buffer.data()), 0);
    EXPECT_EQ(chip->Control(), 0xFA);
    cfg->OptSelected = 0x10;
    EXPECT_EQ(Make<W78Exxx>()->Program(buffer.data()), -1); // locked: reads FF, a new target fails
}

// Mended: a failed erase answered 0, the other actions' success.
TEST_F(W78ExxxTest, FailedEraseIsMinusOne)
{
    cfg->DeviceId = 0xDA13;
    EXPECT_EQ(Make<W78Exxx>()->Erase(), -1);
    EXPECT_EQ(chip->Erases(), 0);
    cfg->DeviceId = 0xDA12;
    chip->SetMain(3, 0);
    EXPECT_EQ(Make<W78Exxx>()->Erase(), 1);
    EXPECT_EQ(chip->Main()[3], 0xFF);
}

// Mended: after an erase the object accepted an empty socket's 0xFFFF as its signature.
TEST_F(W78ExxxTest, AfterAnEraseAnEmptySignatureIsStillWrong)
{
    auto a = Make<W78Exxx>();
    ASSERT_EQ(a->Erase(), 1);
    chip->SetSignature({0xFF, 0xFF});
    EXPECT_EQ(a->BlankCheck(), -1);
    EXPECT_EQ(a->GetErrorInfo()->ErrKind, 2);
}

// Mended: a second Program of the same object left the arrays alone and passed.
TEST_F(W78ExxxTest, SecondProgramOfAnObjectWritesTheArraysAgain)
{
    auto a = Make<W78Exxx>();
    Pattern(1);
    ASSERT_EQ(a->Program(buffer.data()), 0);
    ASSERT_EQ(a->Erase(), 1);
    Pattern(2);
    EXPECT_EQ(a->Program(buffer.data()), 0);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + kMainEnd + 1, chip->Main().begin()));
}

TEST_F(W78ExxxTest, StuckByteFailsTheVerifyAndNamesIt)
{
    chip->SetStuck(0x44);
    std::fill(buffer.begin(), buffer.end(), 0x00);
    auto a = Make<W78Exxx>();
    EXPECT_EQ(a->Program(buffer.data()), -1);
    EXPECT_EQ(a->GetErrorInfo()->ErrAddr, 0x44u);
    EXPECT_EQ(a->GetErrorInfo()->ErrCode, 1);
    EXPECT_FALSE(SuppliesOn());
}

// A Verify of its own compares the main array, the LDROM and the control byte with what the
// buffer and the options ask for, and names the first difference.
TEST_F(W78ExxxTest, VerifyComparesEachAreaAndNamesTheDifference)
{
    constexpr uint32_t kInMain = 0x123, kInLdrom = kMainEnd + 1 + 0x10;
    constexpr uint32_t kWritten = 0x3 | 0x10; // both arrays, control bit 2
    const struct {
        const char* name;
        uint32_t changedByte; // buffer byte changed after the program, or none
        uint32_t options;     // options of the verify
        uint16_t code;
        uint32_t address, expected, read;
    } cases[] = {
        {"unchanged", 0, kWritten, 0, 0, 0, 0},
        {"main", kInMain, kWritten, 1, kInMain, 0, 0},
        {"ldrom", kInLdrom, kWritten, 1, kInLdrom, 0, 0},
        {"main left out", kInMain, 0x2 | 0x10, 0, 0, 0, 0},
        {"control", 0, 0x3, W78Exxx::kControlMismatch, 0, 0xFF, 0xFB},
    };
    Pattern(3);
    cfg->OptSelected = kWritten;
    ASSERT_EQ(Make<W78Exxx>()->Program(buffer.data()), 0);
    ASSERT_EQ(chip->Control(), 0xFB);
    const std::vector<uint8_t> written = buffer;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        buffer = written;
        if (k.changedByte != 0)
            buffer[k.changedByte] ^= 0x5A;
        cfg->OptSelected = k.options;
        auto a = Make<W78Exxx>();
        const short r = a->Verify(buffer.data());
        EXPECT_EQ(r, k.code == 0 ? 0 : -1);
        EXPECT_EQ(a->GetErrorInfo()->ErrCode, k.code);
        if (k.code == 1) {
            EXPECT_EQ(a->GetErrorInfo()->ErrAddr, k.address);
            EXPECT_EQ(a->GetErrorInfo()->ErrExpected, buffer[k.address]);
            EXPECT_EQ(a->GetErrorInfo()->ErrRead, written[k.address]);
        } else if (k.code != 0) {
            EXPECT_EQ(a->GetErrorInfo()->ErrExpected, k.expected);
            EXPECT_EQ(a->GetErrorInfo()->ErrRead, k.read);
        }
        EXPECT_FALSE(SuppliesOn());
    }
}

TEST_F(W78ExxxTest, PinVariantOtherThanZeroFailsInit)
{
    cfg->PinClassSelect = 1;
    W78Exxx a(hdwObj.get(), &para, &ui);
    EXPECT_EQ(a.Init(), 0);
    EXPECT_EQ(a.Program(buffer.data()), -1);
}

// Cancel while a program pulse never ends (its line held busy): the pulse wait sees the cancel
// itself; the action fails at once and powers down.
TEST_F(W78ExxxTest, CancelEndsAPulseWaitThatNeverEnds)
{
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 6, true,
                              [&] { return Make<W78Exxx>()->Program(buffer.data()); });
    EXPECT_FALSE(SuppliesOn());
}

} // namespace
