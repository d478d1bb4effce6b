// The 87C748/87C749 algorithms over the mode-register adapter and a chip model: a tool-built
// program round-trips, half the encryption table and the two lock bits, and lock bit 3 is
// refused.
#include <gtest/gtest.h>

#include <algorithm>

#include "McuHdw.h"
#include "Mcu8051DirectFixture.h"
#include "StuckWaitCancel.h"
#include "Mic87C748.h"
#include "SimMcu87C748Chip.h"

namespace {

constexpr uint32_t kCodeEnd = 0x7FF;

class Mic87C748Test : public Mcu8051DirectTest<M87C748Hdw, MicCntrl_CFG_STRUCT> {
public:
    void SetUp() override
    {
        StartProgrammer(20, "87C748.HDW");
        SetBuffer(kCodeEnd + 1 + 32, kCodeEnd);
        para.AlgoNumber = 306;
        cfg->LastAddr = kCodeEnd;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 12.75f;
        cfg->Voltage3 = 5.0f;
        cfg->PulseTime = 100;
        cfg->PulseCount = 5;
        cfg->AvailOptions = 0x1 | 0x10 | 0x20 | 0x40;
        cfg->SelectedOptions = 0x1;
        cfg->BlankValue = 0xFF;
        chip = std::make_unique<SimMcu87C748Chip>(sim.Instrument(), SimMcu87C748Config{});
        InsertChip(chip.get());
    }

    std::unique_ptr<SimMcu87C748Chip> chip;
};

TEST_F(Mic87C748Test, SdccProgramRoundTrips)
{
    const std::vector<uint8_t> image = BuildHex("sdcc", "blink51.c", kCodeEnd + 1);
    std::copy(image.begin(), image.end(), buffer.begin());
    EXPECT_EQ(Make<Mic87C748>()->Program(buffer.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->CodeBytes().begin()));
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make<Mic87C748>()->Read(buffer.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), buffer.begin()));
    EXPECT_EQ(chip->Refused(), 0);
    EXPECT_EQ(chip->Contentions(), 0);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(Mic87C748Test, HalfTheTableAndBothLockBits)
{
    for (int i = 0; i < 32; ++i)
        buffer[kCodeEnd + 1 + i] = static_cast<uint8_t>(0xA0 + i);
    cfg->SelectedOptions = 0x1 | 0x10 | 0x20 | 0x40;
    EXPECT_EQ(Make<Mic87C748>()->Program(buffer.data()), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(chip->Table()[i], 0xA0 + i) << i;
    EXPECT_EQ(chip->Locks(), 0x3);
    EXPECT_FALSE(SuppliesOn());
}

// Mended: lock bit 3, which these parts lack, was passed over as programmed.
TEST_F(Mic87C748Test, LockBit3IsRefused)
{
    cfg->SelectedOptions = 0x1 | 0x80;
    auto a = Make<Mic87C748>();
    EXPECT_EQ(a->Program(buffer.data()), -1);
    EXPECT_EQ(a->GetErrorInfo()->ErrCode, kMsgLockBitsFailed);
    EXPECT_EQ(chip->Writes(), 0);
    EXPECT_EQ(chip->Locks(), 0);
}

TEST_F(Mic87C748Test, WrongVppOrAProgrammedByteFails)
{
    chip->SetCode(0x33, 0x00);
    auto a = Make<Mic87C748>();
    EXPECT_EQ(a->BlankCheck(), -1);
    EXPECT_EQ(a->GetErrorInfo()->ErrAddr, 0x33u);
    cfg->Voltage2 = 9.0f;
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    EXPECT_EQ(Make<Mic87C748>()->Program(buffer.data()), -1);
    EXPECT_GT(chip->Refused(), 0);
    EXPECT_FALSE(SuppliesOn());
}

// Cancel while a program pulse never ends (its line held busy): the pulse wait sees the cancel
// itself; the action fails at once and powers down.
TEST_F(Mic87C748Test, CancelEndsAPulseWaitThatNeverEnds)
{
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 6, true,
                              [&] { return Make<Mic87C748>()->Program(buffer.data()); });
    EXPECT_FALSE(SuppliesOn());
}

} // namespace
// The 28-pin 87C749 takes its supplies on other socket pins (Vcc 36, Vpp 10, ground 16): its
// own class programs and reads it back; the 87C748's class leaves it unpowered and fails.
TEST_F(Mic87C748Test, The749IsPoweredOnItsOwnPins)
{
    SimMcu87C748Config wiring;
    wiring.vccPin = 36;
    wiring.vppPin = 10;
    wiring.gndPin = 16;
    const struct {
        const char* name;
        uint32_t number;
        std::unique_ptr<Mic87C748> (*make)(Mic87C748Test&);
        short result;
    } cases[] = {
        {"87C749", 308, [](Mic87C748Test& t) -> std::unique_ptr<Mic87C748> { return t.Make<Mic87C749>(); }, 0},
        {"87C748", 306, [](Mic87C748Test& t) { return t.Make<Mic87C748>(); }, -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        chip = std::make_unique<SimMcu87C748Chip>(sim.Instrument(), wiring);
        InsertChip(chip.get());
        para.AlgoNumber = k.number;
        std::fill(buffer.begin(), buffer.end(), 0xFF);
        for (uint32_t a = 0; a <= kCodeEnd; a += 0x55)
            buffer[a] = static_cast<uint8_t>(a ^ 0x5A);
        const std::vector<uint8_t> written = buffer;
        EXPECT_EQ(k.make(*this)->Program(buffer.data()), k.result);
        EXPECT_EQ(chip->Writes() > 0, k.result == 0);
        if (k.result == 0) {
            EXPECT_TRUE(std::equal(chip->CodeBytes().begin(), chip->CodeBytes().end(), written.begin()));
            std::fill(buffer.begin(), buffer.end(), 0);
            EXPECT_EQ(k.make(*this)->Read(buffer.data()), 0);
            EXPECT_TRUE(std::equal(written.begin(), written.begin() + kCodeEnd + 1, buffer.begin()));
        }
        EXPECT_FALSE(SuppliesOn());
    }
}
