// The T89C51 configuration step: XAF configuration bytes, the XAF signature copy and the
// hardware security byte, read into the record, programmed, verified and blank-checked against
// the simulated chip.
#include <functional>

#include "T89C51SimFixture.h"

namespace {

constexpr uint32_t kOptionsOffered = 0x200 | 0x40 | 0x80 | 0x100; // 0x400 not offered
constexpr int kSlotXaf1 = 0, kSlotXaf0 = 1, kSlotXaf6 = 2, kSlotXaf5 = 3;

class T89C51ConfigTest : public T89C51SimTest {
public:
    void SetUp() override
    {
        T89C51SimTest::SetUp();
        Fresh();
    }

    // A new record for the configuration step only, and an erased chip.
    void Fresh()
    {
        ResetRecord();
        cfg->T89Selected = 0;
        cfg->T89ConfigMask = kOptionsOffered;
        InsertChip(T89C51ChipOptions());
    }

    // A chip whose XAF matches the record: Xaf1 at its value, byte 4 the HSB copy, the
    // signature copy in place.
    void MatchingChip(uint8_t hsb = 0xFF)
    {
        chip->SetHsb(hsb);
        chip->Xaf().fill(0xFF);
        chip->Xaf()[1] = cfg->ConfigBytes[kSlotXaf1][1];
        chip->Xaf()[4] = hsb;
        const uint8_t sig[] = {0x58, 0xD7, 0xF7, 0xFF};
        for (int k = 0; k < 4; ++k)
            chip->Xaf()[kT89C51XafSignatureBytes[k]] = sig[k];
    }

    uint8_t& Value(int slot) { return cfg->ConfigBytes[slot][1]; }
    uint8_t& Default(int slot) { return cfg->ConfigBytes[slot][0]; }
};

// One row of the verify and blank-check tables: a change to the chip or the record, the
// action's result and the last message it posts (0: the configuration step's own, 2017).
struct ConfigCase {
    const char* name;
    std::function<void(T89C51ConfigTest&)> change;
    short result;
    int message;
};

// An AC2 that never sends the unlock sequence.
class NoUnlock : public T89C51AC2 {
public:
    using T89C51AC2::T89C51AC2;
    void UnLockDevice() override {}
};

} // namespace

TEST_F(T89C51ConfigTest, ReadDecodesXafBytesHsbOptionsAndLockBits)
{
    struct Case {
        uint32_t optionMask;
        uint32_t options;
    };
    // HSB 0x5A: bits 7, 5, 2 and 0 programmed.
    const Case cases[] = {
        {kOptionsOffered, 0x200 | 0x80 | 0x4 | 0x1},
        {kOptionsOffered | 0x400, 0x200 | 0x80 | 0x400 | 0x4 | 0x1},
        {0, 0x4 | 0x1},
    };
    for (const Case& c : cases) {
        MatchingChip(0x5A);
        chip->Xaf()[0] = 0x11;
        chip->Xaf()[1] = 0x22;
        chip->Xaf()[2] = 0x33;
        chip->Xaf()[5] = 0x55;
        chip->Xaf()[6] = 0x66;
        cfg->T89ConfigMask = c.optionMask;
        cfg->T89ConfigSelected = 0xFFFF;
        Value(4) = 0xAB; // Xaf2: the device has none (XafMask lacks 0x100)
        auto algo = Make();
        ASSERT_EQ(algo->Read(), 0);
        EXPECT_EQ(cfg->T89ConfigSelected, c.options) << std::hex << c.optionMask;
        EXPECT_EQ(Value(kSlotXaf0), 0x11);
        EXPECT_EQ(Value(kSlotXaf1), 0x22);
        EXPECT_EQ(Value(kSlotXaf5), 0x55) << "read whenever the device has it";
        EXPECT_EQ(Value(kSlotXaf6), 0x66);
        EXPECT_EQ(Value(4), 0xAB);
        // Lock level first, then the configuration step's HSB message.
        ASSERT_GE(algo->messages.size(), 3u);
        EXPECT_EQ(algo->messages[0], (std::pair<int, std::optional<long>>{2015, 4}));
        EXPECT_EQ(algo->Ids().back(), 2391);
    }
}

TEST_F(T89C51ConfigTest, ProgramWritesConfigurationBytesAndTheHsbTarget)
{
    MatchingChip(0xC7); // reserved bits 0x38 programmed
    cfg->T89Selected = kT89C51AreaHsb | kT89C51AreaXaf5;
    Value(kSlotXaf1) = 0xF0;
    Value(kSlotXaf5) = 0x5A;
    Value(kSlotXaf6) = 0x66;
    cfg->T89ConfigSelected = 0x200 | 0x2 | 0x400; // 0x400 is not offered
    auto algo = Make();
    ASSERT_EQ(algo->Program(), 0);
    // Target: HSB as read with every bit that is not reserved set, then bits 7 and 1 cleared.
    EXPECT_EQ(chip->Hsb(), 0x45);
    EXPECT_EQ(chip->HsbWrites(), 1);
    EXPECT_EQ(chip->Xaf()[1], 0xF0);
    EXPECT_EQ(chip->Xaf()[5], 0x5A);
    EXPECT_EQ(chip->Xaf()[6], 0x66);
    EXPECT_EQ(chip->Xaf()[4], 0x45) << "without its own setting byte 4 copies the HSB target";
    EXPECT_EQ(chip->Xaf()[48], 0x58);
    const std::vector<int> tail{2017, 2343, 2346, 2343, 2391, 2346};
    const auto ids = algo->Ids();
    ASSERT_GE(ids.size(), tail.size());
    EXPECT_EQ(std::vector<int>(ids.end() - static_cast<long>(tail.size()), ids.end()), tail);
    EXPECT_TRUE(chip->Locked());
    EXPECT_EQ(Make()->Verify(), 0);

    // An HSB already at its target is not written again; the XAF is.
    const int pages = chip->PagePrograms();
    ASSERT_EQ(Make()->Program(), 0);
    EXPECT_EQ(chip->HsbWrites(), 1);
    EXPECT_EQ(chip->PagePrograms(), pages + 1);

    // Without the HSB step byte 4 gets the HSB as read and the HSB stays.
    cfg->T89Selected = 0;
    chip->SetHsb(0xF7);
    ASSERT_EQ(Make()->Program(), 0);
    EXPECT_EQ(chip->Xaf()[4], 0xF7);
    EXPECT_EQ(chip->Hsb(), 0xF7);
}

TEST_F(T89C51ConfigTest, ProgramFailsWhenTheDeviceKeepsItsOldXaf)
{
    // Without the unlock sequence the chip refuses every page: the read-back notices.
    MatchingChip();
    cfg->T89Selected = kT89C51AreaHsb;
    Value(kSlotXaf1) = 0x0F;
    NoUnlock algo(hdwObj.get(), &para, &ui);
    algo.SetAlgoCtrlData(&ctrl);
    ASSERT_EQ(algo.Init(), 1);
    EXPECT_EQ(algo.Program(), -1);
    EXPECT_GT(chip->RefusedWhileLocked(), 0);
    EXPECT_EQ(chip->Xaf()[1], 0xF8);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(T89C51ConfigTest, VerifyComparesEachPresentByteAndTheHsb)
{
    // clang-format off
    const ConfigCase cases[] = {
        {"as programmed", [](T89C51ConfigTest &) {}, 0, 0},
        {"byte 1", [](T89C51ConfigTest &t) { t.chip->Xaf()[1] = 0x12; }, -1, 2257},
        {"byte 0", [](T89C51ConfigTest &t) { t.chip->Xaf()[0] = 0x12; }, -1, 2258},
        {"byte 6", [](T89C51ConfigTest &t) { t.chip->Xaf()[6] = 0x12; }, -1, 2611},
        {"byte 2 absent", [](T89C51ConfigTest &t) { t.chip->Xaf()[2] = 0x12; }, 0, 0},
        {"byte 5 not selected", [](T89C51ConfigTest &t) { t.chip->Xaf()[5] = 0x12; }, 0, 0},
        {"byte 5 selected",
         [](T89C51ConfigTest &t) {
             t.chip->Xaf()[5] = 0x12;
             t.cfg->T89Selected |= kT89C51AreaXaf5;
         },
         -1, 2390},
        {"byte 4 not the HSB", [](T89C51ConfigTest &t) { t.chip->Xaf()[4] = 0x12; }, -1, 2501},
        {"byte 4 with a setting",
         [](T89C51ConfigTest &t) {
             t.chip->Xaf()[4] = 0x12;
             t.cfg->T89Avail |= 0x400;
             t.Value(6) = 0x12;
         },
         0, 0},
        {"signature copy", [](T89C51ConfigTest &t) { t.chip->Xaf()[97] = 0x00; }, 0, 2016},
        {"no expected signature: the copy is compared with 0",
         [](T89C51ConfigTest &t) { t.cfg->Mcu.ExpectedSignature = 0; }, 0, 2016},
        {"HSB option not programmed",
         [](T89C51ConfigTest &t) {
             t.cfg->T89Selected |= kT89C51AreaHsb;
             t.cfg->T89ConfigSelected = 0x40;
         },
         -1, 2391},
        {"HSB option programmed",
         [](T89C51ConfigTest &t) {
             t.cfg->T89Selected |= kT89C51AreaHsb;
             t.cfg->T89ConfigSelected = 0x40;
             t.chip->SetHsb(0xBF);
             t.chip->Xaf()[4] = 0xBF;
         },
         0, 2391},
    };
    // clang-format on
    for (const ConfigCase& c : cases) {
        Fresh();
        MatchingChip();
        c.change(*this);
        auto algo = Make();
        EXPECT_EQ(algo->Verify(), c.result) << c.name;
        EXPECT_EQ(algo->Ids().back(), c.message != 0 ? c.message : 2017) << c.name;
        EXPECT_EQ(ui.ErrorInfo.ErrAddr, kT89C51BootEnd + 1) << c.name;
    }
    Fresh();
    MatchingChip();
    chip->Xaf()[48] = 0x11;
    auto algo = Make();
    EXPECT_EQ(algo->Verify(), 0);
    EXPECT_EQ(algo->messages.back(), (std::pair<int, std::optional<long>>{2016, 0x11D7F7FF}));
}

TEST_F(T89C51ConfigTest, BlankCheckAcceptsDefaultsBlankBytesAndReservedHsbBits)
{
    // clang-format off
    const ConfigCase cases[] = {
        {"erased", [](T89C51ConfigTest &) {}, 0, 0},
        {"byte 1 at its default", [](T89C51ConfigTest &t) { t.chip->Xaf()[1] = 0xF8; }, 0, 0},
        {"byte 1 neither", [](T89C51ConfigTest &t) { t.chip->Xaf()[1] = 0x12; }, -1, 2257},
        {"byte 6 blank whatever its default", [](T89C51ConfigTest &t) { t.Default(kSlotXaf6) = 0x00; }, 0, 0},
        {"byte 4 the HSB copy",
         [](T89C51ConfigTest &t) {
             t.chip->SetHsb(0xC7);
             t.chip->Xaf()[4] = 0xC7;
         },
         0, 0},
        {"byte 4 neither", [](T89C51ConfigTest &t) { t.chip->Xaf()[4] = 0x12; }, -1, 2501},
        {"byte 5 selected and programmed",
         [](T89C51ConfigTest &t) {
             t.cfg->T89Selected = kT89C51AreaXaf5;
             t.chip->Xaf()[5] = 0x00;
         },
         -1, 2390},
        {"signature copy in place",
         [](T89C51ConfigTest &t) {
             const uint8_t sig[] = {0x58, 0xD7, 0xF7, 0xFF};
             for (int k = 0; k < 4; ++k)
                 t.chip->Xaf()[kT89C51XafSignatureBytes[k]] = sig[k];
         },
         0, 0},
        {"signature copy foreign", [](T89C51ConfigTest &t) { t.chip->Xaf()[49] = 0x00; }, -1, 2389},
        {"zero copy without an expected signature",
         [](T89C51ConfigTest &t) {
             t.cfg->Mcu.ExpectedSignature = 0;
             for (uint8_t i : kT89C51XafSignatureBytes)
                 t.chip->Xaf()[i] = 0x00;
         },
         0, 0},
        {"HSB reserved bits programmed", [](T89C51ConfigTest &t) { t.chip->SetHsb(0xC7); }, 0, 0},
        {"HSB lock bit programmed", [](T89C51ConfigTest &t) { t.chip->SetHsb(0xFE); }, -1, 2391},
    };
    // clang-format on
    for (const ConfigCase& c : cases) {
        Fresh();
        c.change(*this);
        auto algo = Make();
        EXPECT_EQ(algo->BlankCheck(), c.result) << c.name;
        EXPECT_EQ(algo->Ids().back(), c.message != 0 ? c.message : 2017) << c.name;
    }
}

TEST_F(T89C51ConfigTest, EraseWritesDefaultsButLeavesXafByteFiveErased)
{
    MatchingChip();
    chip->Xaf()[5] = 0x00;
    chip->Xaf()[6] = 0x00;
    Default(kSlotXaf5) = 0x5A;
    Default(kSlotXaf6) = 0x66;
    cfg->T89Selected = kT89C51EraseFlash;
    EXPECT_EQ(Make()->Erase(), 0);
    EXPECT_EQ(chip->Xaf()[5], 0xFF);
    EXPECT_EQ(chip->Xaf()[6], 0x66);
    EXPECT_EQ(chip->Xaf()[1], 0xF8);
}
