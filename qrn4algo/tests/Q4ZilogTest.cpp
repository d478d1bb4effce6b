// The Q4 Z8 algorithm (40002) on the Z8 chip model in the simulated Q4 socket, and the pin
// texts of the Q4 Z8 records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Q4McuRecordFixture.h"
#include "Q4Zilog.h"
#include "SimZ8Chip.h"
#include "Z8PinText.h"

namespace {

constexpr uint32_t kLast = 0x3F;

class Q4ZilogTest : public Q4McuRecordTest<XX_Q4CFG_STRUCT> {
protected:
    void SetUp() override
    {
        StartRecord(98, 40002);
        socket->Insert(&chip);
        // The 18-pin part sits at the bottom of the socket: Vcc 16, ground 25, Vpp 15.
        SetZ8ShapedRecord(*cfg, kLast, 0, "25", "16", "15");
        SetBuffer(kLast + 1, kLast);
    }

    std::unique_ptr<q4::Zilog> Make(int expectInit = 1) { return MakeAlgo<q4::Zilog>(expectInit); }

    static std::vector<uint8_t> Pattern(size_t n)
    {
        std::vector<uint8_t> p(n);
        for (size_t i = 0; i < n; ++i)
            p[i] = static_cast<uint8_t>(i * 29 + 7);
        return p;
    }

    SimZ8Chip chip{kLast + 1, SimZ8Package{.vccPin = 5, .gndPin = 14}};
};

} // namespace

TEST(Q4Z8PinText, DigitPairsFromTheEndIntoSixBitFields)
{
    struct Case {
        const char* text;
        std::optional<uint32_t> word;
        // clang-format off
    } const cases[] = {
        {"", 0u},         {"1", 1u},        {"100", 1u},          {"0405", 0x105u},
        {"4001", 1u | 40u << 6},            {"0102030405", 5u | 4u << 6 | 3u << 12 | 2u << 18 | 1u << 24},
        {"12a4", std::nullopt},             {"010203040506", std::nullopt},
        {"41", std::nullopt},               {"64", std::nullopt},  {"99", std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(q4::PinWordOfText(c.text), c.word) << c.text;
    char longText[64];
    std::memset(longText, '0', sizeof longText);
    longText[63] = 0;
    longText[31] = '7';
    longText[40] = 'x'; // beyond the 32 characters read
    EXPECT_EQ(q4::PinWordOfText(longText), 7u);
}

TEST_F(Q4ZilogTest, ProgramReadVerifyAndBlankCheckRoundTrip)
{
    EXPECT_EQ(Make()->BlankCheck(), 0);
    const auto data = Pattern(buffer.size());
    std::copy(data.begin(), data.end(), buffer.begin());
    auto algo = Make();
    ASSERT_EQ(algo->Program(), 0);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), chip.Array().begin()));
    EXPECT_FALSE(SupplyOutputsOn());
    EXPECT_EQ(chip.OptionWord(), 0xC000) << "flags 1 program no protection bit";
    for (const auto& op : chip.ProgramOps())
        EXPECT_NEAR(op.vcc, 6.0, 0.2) << "bytes are programmed at the programming Vcc";

    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make()->Read(), 0);
    EXPECT_EQ(buffer, data);
    EXPECT_EQ(Make()->Verify(), 0);

    // A changed byte: address, expected and read value in the error block.
    chip.SetByte(0x10, static_cast<uint8_t>(data[0x10] & 0x0F));
    EXPECT_EQ(Make()->Verify(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x10u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, data[0x10]);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, static_cast<uint32_t>(data[0x10] & 0x0F));
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 1);
    EXPECT_EQ(Make()->BlankCheck(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0xFFu);
    EXPECT_FALSE(SupplyOutputsOn());
}

TEST_F(Q4ZilogTest, PulsesUntilConfirmedThenThreeTimesAsLong)
{
    buffer.assign(buffer.size(), 0xFF);
    buffer[2] = 0x12;
    chip.SetPulsesNeeded(2, 3);
    ASSERT_EQ(Make()->Program(), 0);
    std::vector<uint64_t> widths;
    for (const auto& op : chip.ProgramOps())
        if (op.address == 2)
            widths.push_back(op.widthNs / 1'000'000);
    ASSERT_EQ(widths.size(), 4u) << "three pulses and the over-program pulse";
    EXPECT_EQ(widths.back(), 9u);
    EXPECT_EQ(chip.Byte(2), 0x12);

    // A byte that never takes fails after 25 pulses and programs no option bits.
    chip.SetByte(5, 0xFF);
    chip.SetPulsesNeeded(5, 1000);
    buffer[5] = 0x00;
    cfg->SelectedOptions = 1 | 4;
    EXPECT_EQ(Make()->Program(), -1);
    EXPECT_EQ(chip.OptionWord(), 0xC000);
    EXPECT_FALSE(SupplyOutputsOn());
}

// Bit 14 goes in the first pass, bit 15 in the second, and the second pass writes again whatever
// still differs (bit 14 alone is written twice); a blank area programs nothing. With both bits
// programmed the option area reads 0, which every later action takes for a failed read.
TEST_F(Q4ZilogTest, ProtectionBitsFollowTheFlags)
{
    struct Case {
        uint32_t flags;
        uint16_t options;
        // High option byte of each programming operation: a pulse and its over-program pulse
        // per pass.
        std::vector<uint8_t> written;
    } const cases[] = {{1, 0xC000, {}},
                       {1 | 4, 0x4000, {0x40, 0x40}},
                       {1 | 8, 0x8000, {0x80, 0x80, 0x80, 0x80}},
                       {1 | 4 | 8, 0x0000, {0x80, 0x80, 0x00, 0x00}}};
    for (const Case& c : cases) {
        chip.SetOptionWord(0xC000);
        cfg->SelectedOptions = c.flags;
        buffer.assign(buffer.size(), 0xFF);
        const size_t before = chip.ProgramOps().size();
        EXPECT_EQ(Make()->Program(), 0) << c.flags;
        EXPECT_EQ(chip.OptionWord(), c.options) << c.flags;
        std::vector<uint8_t> written;
        for (size_t i = before; i < chip.ProgramOps().size(); ++i)
            if (const auto& op = chip.ProgramOps()[i]; op.mode == q4::Zilog::kModeOption && op.address == 1)
                written.push_back(op.data);
        EXPECT_EQ(written, c.written) << c.flags;
        EXPECT_EQ(Make()->Verify(), c.options != 0 ? 0 : -1) << c.flags;
        EXPECT_EQ(Make()->BlankCheck(), c.options == 0xC000 ? 0 : -1) << c.flags;
    }
}

// A protection bit that never programs fails the program after its pulses, with the option
// word asked for and the one read shown.
TEST_F(Q4ZilogTest, AProtectionBitThatNeverTakesFailsTheProgram)
{
    chip.SetOptionWord(0xC000);
    chip.SetOptionStuck(true);
    cfg->SelectedOptions = 1 | 4;
    buffer.assign(buffer.size(), 0xFF);
    EXPECT_EQ(Make()->Program(), -1);
    EXPECT_EQ(chip.OptionWord(), 0xC000);
    EXPECT_EQ(ctrl.MessageId.load(), 2409);
    EXPECT_EQ(ctrl.MessageParam1.load(), 0x4000u);
    EXPECT_EQ(ctrl.MessageParam2.load(), 0xC000u);
    EXPECT_FALSE(SupplyOutputsOn());
}

// The array matches and the option word alone differs from the flags: the verify fails.
TEST_F(Q4ZilogTest, VerifySeesTheOptionWordAlone)
{
    const struct {
        uint32_t flags;
        uint16_t onChip;
    } cases[] = {{1, 0x4000}, {1, 0x8000}, {1 | 4, 0xC000}, {1 | 8, 0xC000}, {1 | 4 | 8, 0x4000}};
    for (const auto& c : cases) {
        chip.SetOptionWord(c.onChip);
        cfg->SelectedOptions = c.flags;
        buffer.assign(buffer.size(), 0xFF);
        EXPECT_EQ(Make()->Verify(), -1) << c.flags << " " << c.onChip;
    }
}

// A second Program on one object writes only the option area.
TEST_F(Q4ZilogTest, SecondProgramOnOneObjectWritesOnlyTheOptions)
{
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    auto algo = Make();
    ASSERT_EQ(algo->Program(), 0);
    const size_t ops = chip.ProgramOps().size();
    cfg->SelectedOptions = 1 | 8;
    ASSERT_EQ(algo->Program(), 0);
    EXPECT_EQ(chip.OptionWord(), 0x8000);
    size_t arrayOps = 0;
    for (size_t i = ops; i < chip.ProgramOps().size(); ++i)
        arrayOps += chip.ProgramOps()[i].mode == q4::Zilog::kModeArray ? 1 : 0;
    EXPECT_EQ(arrayOps, 0u);
}

TEST_F(Q4ZilogTest, OptionAreaReadingZeroFailsAfterFiveReads)
{
    chip.SetOptionWord(0x0000);
    auto algo = Make();
    EXPECT_EQ(algo->Read(), -1);
    int entries = 0;
    for (const auto& m : chip.ModeChanges())
        entries += m.mode == q4::Zilog::kModeOption ? 1 : 0;
    EXPECT_EQ(entries, 5);
    EXPECT_EQ(ctrl.MessageId.load(), 2366);
    EXPECT_FALSE(SupplyOutputsOn());
}

// A cancelled Program fails and stops: no protection bit is programmed after it.
TEST_F(Q4ZilogTest, CancelledProgramFailsAndProgramsNoProtectionBits)
{
    std::fill(buffer.begin(), buffer.end(), 0x00);
    cfg->SelectedOptions = 1 | 4 | 8;
    ctrl.CancelFlag = 1;
    EXPECT_EQ(Make()->Program(), -1);
    EXPECT_EQ(chip.OptionWord(), 0xC000);
    EXPECT_TRUE(std::all_of(chip.Array().begin(), chip.Array().end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_FALSE(SupplyOutputsOn());
    EXPECT_EQ(Make()->Read(), -1);
}

// Records Init refuses; their actions then touch nothing.
TEST_F(Q4ZilogTest, InitRefusesWhatTheDeviceCannotTake)
{
    ExpectZ8ShapedRefusals<q4::Zilog>(kLast, 0, "16", [&] { return chip.ModeChanges().empty(); });
}

// The pin interface goes with the algorithm: the supplies are released.
TEST_F(Q4ZilogTest, ThePinInterfaceGoesWithTheAlgorithm)
{
    auto algo = Make();
    ASSERT_EQ(algo->Read(), 0);
    ExpectSuppliesGoWith(std::move(algo));
}
