// The command-flash 8051 algorithm over the 89C53x adapter and a chip model: a tool-built
// program round-trips through erase, program and read; toggle-bit and erase waits are
// bounded; a cancelled blank check is not blank.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "McuHdw.h"
#include "Mcu8051DirectFixture.h"
#include "PH89CxxP.h"
#include "SimPh89CxxPChip.h"
#include "StuckWaitCancel.h"

namespace {

constexpr uint32_t kCodeEnd = 0x7FF;

class PH89CxxPTest : public Mcu8051DirectTest<Mcu89C53xHdw, PH89CxxP_CFG_STRUCT> {
public:
    void SetUp() override
    {
        StartProgrammer(57, "89C53X.HDW");
        SetBuffer(kCodeEnd + 1, kCodeEnd);
        para.AlgoNumber = 320;
        cfg->LastAddr = kCodeEnd;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 12.0f;
        cfg->Voltage3 = 5.0f;
        cfg->Voltage4 = 5.0f;
        cfg->BlankValue = 0xFF;
        std::strcpy(cfg->GndPins, "20");
        std::strcpy(cfg->VccPins, "40");
        std::strcpy(cfg->VppPins, "31");
        chip = std::make_unique<SimPh89CxxPChip>(SimPh89CxxPConfig{});
        InsertChip(chip.get());
    }

    std::unique_ptr<SimPh89CxxPChip> chip;
};

TEST_F(PH89CxxPTest, SdccProgramRoundTripsThroughEraseProgramAndRead)
{
    chip->SetCode(0x100, 0x00);
    ASSERT_EQ(Make<PH89CxxP>()->Erase(), 0);
    EXPECT_EQ(chip->Erases(), 1);
    const std::vector<uint8_t> image = BuildHex("sdcc", "blink51.c", kCodeEnd + 1);
    buffer = image;
    EXPECT_EQ(Make<PH89CxxP>()->Program(buffer.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->CodeBytes().begin()));
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make<PH89CxxP>()->Read(buffer.data()), 0);
    EXPECT_EQ(buffer, image);
    EXPECT_EQ(chip->Refused(), 0);
    EXPECT_EQ(chip->Contentions(), 0);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(PH89CxxPTest, VerifyNamesTheByteThatDiffers)
{
    chip->SetCode(0x234, 0x5A);
    auto a = Make<PH89CxxP>();
    EXPECT_EQ(a->Verify(buffer.data()), -1);
    EXPECT_EQ(a->GetErrorInfo()->ErrAddr, 0x234u);
    EXPECT_EQ(a->GetErrorInfo()->ErrRead, 0x5Au);
    EXPECT_EQ(Make<PH89CxxP>()->BlankCheck(), -1);
}

// Mended: a cancelled blank check reported the device blank.
TEST_F(PH89CxxPTest, CancelledBlankCheckIsNotBlank)
{
    ctrl.CancelFlag = 1;
    EXPECT_EQ(Make<PH89CxxP>()->BlankCheck(), -1);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(PH89CxxPTest, FailuresAreBoundedAndPowerDown)
{
    struct Case {
        const char* name;
        short (*run)(PH89CxxP&, unsigned char*);
        void (*arrange)(PH89CxxP_CFG_STRUCT&, SimPh89CxxPChip&);
    };
    // clang-format off
    const Case cases[] = {
        {"write never ready", [](PH89CxxP &a, unsigned char *b) { return a.Program(b); },
         [](PH89CxxP_CFG_STRUCT &, SimPh89CxxPChip &c) { c.SetNeverReady(true); }},
        {"erase never done", [](PH89CxxP &a, unsigned char *) { return a.Erase(); },
         [](PH89CxxP_CFG_STRUCT &, SimPh89CxxPChip &c) { c.SetNeverReady(true); }},
        {"no Vpp", [](PH89CxxP &a, unsigned char *b) { return a.Program(b); },
         [](PH89CxxP_CFG_STRUCT &r, SimPh89CxxPChip &) { r.Voltage2 = 5.0f; }},
        {"stuck cell", [](PH89CxxP &a, unsigned char *b) { return a.Program(b); },
         [](PH89CxxP_CFG_STRUCT &, SimPh89CxxPChip &c) { c.SetStuck(3); }},
        {"erase leaves a byte", [](PH89CxxP &a, unsigned char *) { return a.Erase(); },
         [](PH89CxxP_CFG_STRUCT &, SimPh89CxxPChip &c) { c.SetStuck(3); }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cfg->Voltage2 = 12.0f;
        chip = std::make_unique<SimPh89CxxPChip>(SimPh89CxxPConfig{});
        InsertChip(chip.get());
        std::fill(buffer.begin(), buffer.end(), 0x00);
        c.arrange(*cfg, *chip);
        auto a = Make<PH89CxxP>();
        EXPECT_EQ(c.run(*a, buffer.data()), -1);
        EXPECT_FALSE(SuppliesOn());
    }
}

// Cancel while the part never ends a write (its toggle bit keeps toggling) or the erase (its data
// bit 7 stays high): each wait sees the cancel itself; the action ends at once, powered down.
TEST_F(PH89CxxPTest, CancelEndsAWaitOnAPartThatNeverAnswers)
{
    const struct {
        const char* wait;
        bool program;
        uint64_t cancelAfterUs; // inside the wait, before its time-out
    } cases[] = {{"write", true, 300'000}, {"erase", false, 2'500'000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wait);
        chip = std::make_unique<SimPh89CxxPChip>(SimPh89CxxPConfig{});
        InsertChip(chip.get());
        chip->SetNeverReady(true);
        std::fill(buffer.begin(), buffer.end(), 0x00);
        ExpectCancelEndsWaitOnSilentChip(
            sim.Instrument(), sim.Clock(), ctrl,
            [&] { return c.program ? Make<PH89CxxP>()->Program(buffer.data()) : Make<PH89CxxP>()->Erase(); },
            c.cancelAfterUs);
        EXPECT_FALSE(SuppliesOn());
    }
}

TEST_F(PH89CxxPTest, RecordWithoutVccPinsIsRefusedAtInit)
{
    cfg->VccPins[0] = '\0';
    PH89CxxP a(hdwObj.get(), &para, &ui);
    a.SetAlgoCtrlData(&ctrl);
    EXPECT_EQ(a.Init(), 0);
    EXPECT_EQ(a.Program(buffer.data()), -1);
    EXPECT_EQ(chip->Writes(), 0);
}

} // namespace
