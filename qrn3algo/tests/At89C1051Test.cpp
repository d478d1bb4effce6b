// The AT89C1051/2051 algorithm over the 20-pin adapter and a chip model with its internal
// address counter: tool-built programs round-trip, lock bits, erase, the once-per-object
// signature compare and the refusals.
#include <gtest/gtest.h>

#include <algorithm>

#include "At89C1051.h"
#include "McuHdw.h"
#include "Mcu8051DirectFixture.h"
#include "SimAt89C1051Chip.h"

namespace {

constexpr uint32_t kCodeEnd = 0x7FF;

class At89C1051Test : public Mcu8051DirectTest<At89C10xHdw, MicCntrl_CFG_STRUCT> {
public:
    void SetUp() override
    {
        StartProgrammer(17, "AT89C10X.HDW");
        SetBuffer(kCodeEnd + 1, kCodeEnd);
        para.AlgoNumber = 303;
        cfg->LastAddr = kCodeEnd;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 12.0f;
        cfg->PulseTime = 50;
        cfg->PulseCount = 1;
        cfg->AvailOptions = 0x61;
        cfg->SelectedOptions = 0x1;
        cfg->BlankValue = 0xFF;
        cfg->ExpectedSignature = 0x1E21;
        chip = std::make_unique<SimAt89C1051Chip>(SimAt89C1051Config{});
        InsertChip(chip.get());
    }

    void Fill(const std::vector<uint8_t>& image) { std::copy_n(image.begin(), kCodeEnd + 1, buffer.begin()); }

    std::unique_ptr<SimAt89C1051Chip> chip;
};

TEST_F(At89C1051Test, ToolBuiltProgramsRoundTrip)
{
    for (const auto& [tool, source] : {std::pair{"sdcc", "blink51.c"}, std::pair{"as31", "count51.asm"}}) {
        SCOPED_TRACE(tool);
        ASSERT_EQ(Make<At89C1051>()->Erase(), 1);
        const std::vector<uint8_t> image = BuildHex(tool, source, kCodeEnd + 1);
        Fill(image);
        EXPECT_EQ(Make<At89C1051>()->Program(buffer.data()), 0);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->CodeBytes().begin()));
        std::fill(buffer.begin(), buffer.end(), 0);
        EXPECT_EQ(Make<At89C1051>()->Read(buffer.data()), 0);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), buffer.begin()));
        EXPECT_EQ(chip->Refused(), 0);
        EXPECT_EQ(chip->Contentions(), 0);
        EXPECT_FALSE(SuppliesOn());
    }
}

TEST_F(At89C1051Test, EveryBytePulsedOnceAndLockBitsAfterTheCode)
{
    cfg->SelectedOptions = 0x1 | 0x20 | 0x40;
    EXPECT_EQ(Make<At89C1051>()->Program(buffer.data()), 0);
    size_t writes = 0;
    for (const auto& p : chip->Pulses())
        writes += p.role == SimAt89C1051Chip::Role::Write ? 1 : 0;
    EXPECT_EQ(writes, kCodeEnd + 1u);
    EXPECT_EQ(chip->Locks(), 0x3);
    EXPECT_EQ(Make<At89C1051>()->Verify(buffer.data()), 0); // lock bit 2 reads every byte as FF
}

TEST_F(At89C1051Test, WalkFromAnAddressClocksTheCounterThere)
{
    for (uint32_t a = 0; a <= kCodeEnd; ++a)
        chip->SetCode(a, static_cast<uint8_t>(a * 7 + 3));
    ui.Range[0].DevStart = 0x40;
    ui.Range[0].BufStart = 0x40;
    EXPECT_EQ(Make<At89C1051>()->Read(buffer.data()), 0);
    EXPECT_EQ(buffer[0x40], static_cast<uint8_t>(0x40 * 7 + 3));
    EXPECT_EQ(buffer[0x3F], 0xFF);
    EXPECT_EQ(buffer[kCodeEnd], static_cast<uint8_t>(kCodeEnd * 7 + 3));
}

TEST_F(At89C1051Test, WrongSignatureFailsOnlyTheFirstActionOfAnObject)
{
    cfg->ExpectedSignature = 0x1E11;
    auto a = Make<At89C1051>();
    EXPECT_EQ(a->Program(buffer.data()), -1);
    EXPECT_TRUE(chip->Pulses().empty());
    EXPECT_EQ(a->GetErrorInfo()->ErrKind, 2);
    EXPECT_EQ(a->GetErrorInfo()->ErrRead, 0x1E21u);
    EXPECT_FALSE(SuppliesOn());
    EXPECT_EQ(a->BlankCheck(), 1);
}

TEST_F(At89C1051Test, EraseNeedsTwelveVoltsOnRst)
{
    chip->SetCode(5, 0);
    EXPECT_EQ(Make<At89C1051>()->Erase(), 1);
    EXPECT_EQ(chip->CodeBytes()[5], 0xFF);
    chip->SetCode(5, 0);
    cfg->Voltage2 = 5.0f;
    EXPECT_EQ(Make<At89C1051>()->Erase(), -1);
    EXPECT_EQ(chip->CodeBytes()[5], 0);
    EXPECT_EQ(chip->Refused(), 1);
}

TEST_F(At89C1051Test, FailuresEndWithTheSocketPoweredDown)
{
    struct Case {
        const char* name;
        void (*arrange)(MicCntrl_CFG_STRUCT&, SimAt89C1051Chip&, TAG_GLOBAL_ALGOCTRL_DATA&);
    };
    // clang-format off
    const Case cases[] = {
        {"stuck cell", [](MicCntrl_CFG_STRUCT &, SimAt89C1051Chip &c, TAG_GLOBAL_ALGOCTRL_DATA &) { c.SetStuck(9); }},
        {"pulse too long", [](MicCntrl_CFG_STRUCT &r, SimAt89C1051Chip &, TAG_GLOBAL_ALGOCTRL_DATA &) { r.PulseTime = 400; }},
        {"Vpp too high", [](MicCntrl_CFG_STRUCT &r, SimAt89C1051Chip &, TAG_GLOBAL_ALGOCTRL_DATA &) { r.Voltage2 = 13.5f; }},
        {"cancel", [](MicCntrl_CFG_STRUCT &, SimAt89C1051Chip &, TAG_GLOBAL_ALGOCTRL_DATA &t) { t.CancelFlag = 1; }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctrl.CancelFlag = 0;
        cfg->PulseTime = 50;
        cfg->Voltage2 = 12.0f;
        chip = std::make_unique<SimAt89C1051Chip>(SimAt89C1051Config{});
        InsertChip(chip.get());
        std::fill(buffer.begin(), buffer.end(), 0x5A);
        c.arrange(*cfg, *chip, ctrl);
        EXPECT_EQ(Make<At89C1051>()->Program(buffer.data()), -1);
        EXPECT_FALSE(SuppliesOn());
    }
}

} // namespace
