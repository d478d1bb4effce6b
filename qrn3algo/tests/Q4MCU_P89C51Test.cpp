// The P89C51B and Rx2 flash controller family on the simulated programmer: mode codes,
// identity, code program/verify/read, security byte, bit 7 and configuration bytes, the
// multi-pass erase with its repeat-pulse budget, and power-down on every way out.
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "Q4MCU_P89C51Rx2.h"
#include "Q4MCU_SimFixture.h"

namespace {

constexpr uint32_t kIdent = 0x15C2F8;
constexpr uint32_t kLast = 0xFF;

using Pulses = std::vector<SimMcu8051Chip::Pulse>;

class P89Test : public Q4McuSimTest {
protected:
    // An Rx2 part of the record's size reading kIdent, with the erased byte of the RC2.
    void SetUp() override
    {
        Q4McuSimTest::SetUp();
        Record(2, kLast, kIdent);
        NewChip(SimP89C51Rx2Config(kLast + 1, kIdent, 0x55));
    }
    int LastMessage() const { return ctrl.MessageId.load(); }
};

} // namespace

TEST(P89C51ModeTable, ColumnsGiveDistinctCodesWhereTheChipMustTellRolesApart)
{
    for (const P89ModeTable* t : {&kP89C51BModes, &kP89C51Rx2Modes}) {
        for (uint16_t code : *t)
            EXPECT_LT(code, 16u);
        auto at = [t](P89Mode m) { return (*t)[static_cast<size_t>(m)]; };
        // Reading, code writes, protection writes and the erase pulse are different modes.
        const std::set<uint16_t> distinct{at(P89Mode::ReadCode), at(P89Mode::WriteCode), at(P89Mode::WriteProtection),
                                          at(P89Mode::ErasePulse), at(P89Mode::ReadDeviceData)};
        EXPECT_EQ(distinct.size(), 5u);
        EXPECT_EQ(at(P89Mode::ErasePulse), at(P89Mode::EraseRepeatPulse));
        EXPECT_NE(at(P89Mode::ErasePulse), at(P89Mode::EraseClosingPulse));
    }
    EXPECT_EQ(kP89C51Rx2Modes[static_cast<size_t>(P89Mode::SecurityCompare)],
              kP89C51Rx2Modes[static_cast<size_t>(P89Mode::ConfigCompare)]);
    EXPECT_EQ(kP89C51BModes[static_cast<size_t>(P89Mode::WriteCode)], 3u);
    EXPECT_EQ(kP89C51Rx2Modes[static_cast<size_t>(P89Mode::WriteCode)], 1u);
}

TEST_F(P89Test, LeavesDifferOnlyInTheErasedByteAndTheFamilyInLockBitMasks)
{
    struct Case {
        std::unique_ptr<Q4MCU_P89C51B> algo;
        unsigned char erased, lock1, lock2, lock3;
    };
    Case cases[] = {
        {std::make_unique<Q4MCU_P89C51B>(hdwObj.get(), &para, &ui), 0x00, 1, 2, 4},
        {std::make_unique<Q4MCU_P89C51Rx2>(hdwObj.get(), &para, &ui), 0x00, 2, 4, 8},
        {std::make_unique<Q4MCU_P89C51RA2>(hdwObj.get(), &para, &ui), 0x5D, 2, 4, 8},
        {std::make_unique<Q4MCU_P89C51RB2>(hdwObj.get(), &para, &ui), 0x59, 2, 4, 8},
        {std::make_unique<Q4MCU_P89C51RC2>(hdwObj.get(), &para, &ui), 0x55, 2, 4, 8},
        {std::make_unique<Q4MCU_P89C51RD2>(hdwObj.get(), &para, &ui), 0x50, 2, 4, 8},
    };
    for (Case& c : cases) {
        EXPECT_EQ(c.algo->byteCofigErased(), c.erased);
        EXPECT_EQ(c.algo->bitLockBit1(), c.lock1);
        EXPECT_EQ(c.algo->bitLockBit2(), c.lock2);
        EXPECT_EQ(c.algo->bitLockBit3(), c.lock3);
    }
    EXPECT_EQ(cases[0].algo->Modes(), kP89C51BModes);
    EXPECT_EQ(cases[3].algo->Modes(), kP89C51Rx2Modes);
}

TEST_F(P89Test, ProgramVerifyReadRoundTripOnEveryLeaf)
{
    const std::vector<uint8_t> data = Pattern(kLast + 1);
    struct Leaf {
        const char* name;
        uint8_t erased;
        std::function<std::unique_ptr<Q4MCU_8051>()> make;
    } leaves[] = {
        {"RA2", 0x5D, [this] { return Make<Q4MCU_P89C51RA2>(); }},
        {"RB2", 0x59, [this] { return Make<Q4MCU_P89C51RB2>(); }},
        {"RC2", 0x55, [this] { return Make<Q4MCU_P89C51RC2>(); }},
        {"RD2", 0x50, [this] { return Make<Q4MCU_P89C51RD2>(); }},
    };
    for (const Leaf& leaf : leaves) {
        NewChip(SimP89C51Rx2Config(0x8000, kIdent, leaf.erased));
        std::copy(data.begin(), data.end(), buffer.begin());
        EXPECT_EQ(leaf.make()->Program(buffer.data()), 0) << leaf.name;
        for (uint32_t a = 0; a <= kLast; ++a)
            ASSERT_EQ(chip->Code(a), data[a]) << leaf.name << " at " << a;
        EXPECT_EQ(chip->Code(kLast + 1), 0xFF) << leaf.name;
        EXPECT_FALSE(DeviceLive()) << leaf.name;
        EXPECT_EQ(leaf.make()->Verify(buffer.data()), 0) << leaf.name;
        std::fill(buffer.begin(), buffer.end(), 0);
        EXPECT_EQ(leaf.make()->Read(buffer.data()), 0) << leaf.name;
        EXPECT_EQ(buffer, data) << leaf.name;
        EXPECT_FALSE(DeviceLive()) << leaf.name;
    }
}

TEST_F(P89Test, VerifyReportsTheFirstDifferingByte)
{
    const std::vector<uint8_t> data = Pattern(kLast + 1);
    for (uint32_t a = 0; a <= kLast; ++a)
        chip->SetCode(a, data[a]);
    chip->SetCode(0x42, static_cast<uint8_t>(data[0x42] ^ 0x10));
    chip->SetCode(0x80, static_cast<uint8_t>(data[0x80] ^ 0x01));
    std::copy(data.begin(), data.end(), buffer.begin());
    EXPECT_EQ(Make<Q4MCU_P89C51RC2>()->Verify(buffer.data()), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x42u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, data[0x42]);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, static_cast<uint32_t>(data[0x42] ^ 0x10));
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 1);
    EXPECT_EQ(ui.ErrorInfo.ErrKind, 0);
    EXPECT_FALSE(DeviceLive());
}

TEST_F(P89Test, IdentityIsComparedInTheFirstActionOnly)
{
    struct Case {
        uint32_t onChip, inRecord;
        short result;
        // clang-format off
    } cases[] = {
        {kIdent, kIdent, 0},
        {0x15C2FE, 0x15C2F8, 0},  // accepted pair
        {0x15C2F8, 0x15C2FE, -1},
        {0x15C2F8, 0, -1},  // 0 is no wildcard here
        {0x123456, kIdent, -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        NewChip(SimP89C51Rx2Config(0x8000, c.onChip, 0x55));
        cfg->DeviceId = c.inRecord;
        ui.ErrorInfo = {};
        auto mcu = Make<Q4MCU_P89C51RC2>();
        EXPECT_EQ(mcu->BlankCheck(), c.result) << std::hex << c.onChip;
        if (c.result == 0)
            continue;
        EXPECT_EQ(ui.ErrorInfo.ErrKind, 2);
        EXPECT_EQ(ui.ErrorInfo.ErrCode, 1);
        EXPECT_EQ(ui.ErrorInfo.ErrExpected, c.inRecord);
        EXPECT_EQ(ui.ErrorInfo.ErrRead, c.onChip);
        EXPECT_TRUE(chip->PulsesOf(SimMcuRole::ReadCode).empty());
        // The same object reads the identity again without comparing it.
        ASSERT_EQ(mcu->Init(), 1);
        EXPECT_EQ(mcu->BlankCheck(), 0);
    }
}

TEST_F(P89Test, BlankCheckPassesOnlyWithCodeProtectionAndConfigurationBlank)
{
    auto check = [this] { return Make<Q4MCU_P89C51RC2>()->BlankCheck(); };
    EXPECT_EQ(check(), 0);
    EXPECT_EQ(LastMessage(), 2636);

    struct LockCase {
        uint8_t lock;
        long n;
    } locks[] = {{2, 1}, {4, 2}, {8, 3}};
    for (const LockCase& c : locks) {
        chip->SetLock(c.lock);
        EXPECT_EQ(check(), -1) << c.n;
        EXPECT_EQ(LastMessage(), 2612);
        EXPECT_EQ(ctrl.MessageParam1.load(), static_cast<uint32_t>(c.n));
    }
    chip->SetLock(0);
    chip->SetBit7(true);
    EXPECT_EQ(check(), -1);
    EXPECT_EQ(LastMessage(), 2638);
    chip->SetBit7(false);
    chip->SetCfg(0, 0x01);
    EXPECT_EQ(check(), -1);
    chip->SetCfg(0, 0);

    chip->SetCode(0x33, 0xFE);
    EXPECT_EQ(check(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x33u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0xFFu);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0xFEu);
    EXPECT_FALSE(DeviceLive());
}

TEST_F(P89Test, LockBitsOneAndThreeAreWrittenInOrderWithTheBitsAlreadySet)
{
    cfg->OptSelected = 0x1 | 0x1000 | 0x4000;
    auto mcu = Make<Q4MCU_P89C51RC2>();
    ASSERT_EQ(mcu->Program(buffer.data()), 0);
    EXPECT_EQ(chip->Lock(), 10);
    EXPECT_EQ(mcu->Security(), 10);
    const Pulses w = chip->PulsesOf(SimMcuRole::WriteProtection);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].address, 0x3000);
    EXPECT_EQ(w[0].dataRegister & 0xFF, 2);
    EXPECT_EQ(w[1].address, 0x5000);
    EXPECT_EQ(w[1].dataRegister & 0xFF, 10);
    EXPECT_EQ(LastMessage(), 2606);
    // A fresh object finds the device as the options ask.
    EXPECT_EQ(Make<Q4MCU_P89C51RC2>()->Verify(buffer.data()), 0);
}

TEST_F(P89Test, VerifyComparesLockBitsBitSevenAndConfigurationBytesWithTheOptions)
{
    constexpr uint32_t kLocks13 = 0x1000 | 0x4000;
    struct Case {
        const char* what;
        uint8_t lock; // on the device
        bool bit7;
        uint8_t cfg0, cfg1000;
        uint32_t options; // besides the code memory
        uint8_t want0, want1000;
        bool listsCfg0; // the option list has the item of the byte at 0
        short result;
        int lastMessage;
    } cases[] = {
        {"as asked", 0x0A, true, 0x34, 0x12, kLocks13 | 0x800, 0x34, 0x12, true, 0, 2635},
        {"lock bit 2 set, not asked", 0x0E, true, 0x34, 0x12, kLocks13 | 0x800, 0x34, 0x12, true, -1, 2631},
        {"lock bit 3 asked, not set", 0x02, true, 0x34, 0x12, kLocks13 | 0x800, 0x34, 0x12, true, -1, 2631},
        {"bit 7 set, not asked", 0x00, true, 0x00, 0x00, 0, 0x00, 0x00, true, -1, 2639},
        {"bit 7 asked, not set", 0x00, false, 0x00, 0x00, 0x800, 0x00, 0x00, true, -1, 2639},
        {"byte at 0 differs", 0x00, false, 0x35, 0x12, 0, 0x34, 0x12, true, -1, 2635},
        {"byte at 0x1000 differs", 0x00, false, 0x34, 0x13, 0, 0x34, 0x12, true, -1, 2635},
        {"byte at 0 not listed", 0x00, false, 0x35, 0x12, 0, 0x34, 0x12, false, 0, 2635},
    };
    for (const Case& c : cases) {
        Record(2, kLast, kIdent);
        cfg->OptSelected = 0x1 | c.options;
        Option(0x200).DefaultValue = c.want0;
        Option(0x100).DefaultValue = c.want1000;
        if (!c.listsCfg0)
            Option(0x200) = {}; // the last item: the list now ends there
        NewChip(SimP89C51Rx2Config(kLast + 1, kIdent, 0x55));
        chip->SetLock(c.lock);
        chip->SetBit7(c.bit7);
        chip->SetCfg(c.cfg0, c.cfg1000);
        EXPECT_EQ(Make<Q4MCU_P89C51RC2>()->Verify(buffer.data()), c.result) << c.what;
        EXPECT_EQ(LastMessage(), c.lastMessage) << c.what;
        EXPECT_EQ(ui.ErrorInfo.ErrCode, 0) << c.what; // no details for protection bytes
        EXPECT_TRUE(chip->PulsesOf(SimMcuRole::WriteProtection).empty()) << c.what;
        EXPECT_FALSE(DeviceLive()) << c.what;
    }
}

TEST_F(P89Test, LockBitSetOnTheDeviceAndNotWantedIsNotWrittenAndFailsVerify)
{
    chip->SetLock(4);
    cfg->OptSelected = 0x1;
    EXPECT_EQ(Make<Q4MCU_P89C51RC2>()->Program(buffer.data()), 0);
    EXPECT_TRUE(chip->PulsesOf(SimMcuRole::WriteProtection).empty());
    EXPECT_EQ(Make<Q4MCU_P89C51RC2>()->Verify(buffer.data()), -1);
    EXPECT_EQ(LastMessage(), 2631);
}

TEST_F(P89Test, ProtectionWriteThatNeverTakesFailsAfterThirtyPulses)
{
    chip->SetProtectionStuck(true);
    cfg->OptSelected = 0x1000;
    EXPECT_EQ(Make<Q4MCU_P89C51RC2>()->Program(buffer.data()), -1);
    EXPECT_EQ(chip->PulsesOf(SimMcuRole::WriteProtection).size(), 30u);
    EXPECT_TRUE(chip->PulsesOf(SimMcuRole::WriteCode).empty());
    EXPECT_FALSE(DeviceLive());
}

TEST_F(P89Test, SecurityBitSevenAndConfigurationBytesRoundTripThroughTheOptions)
{
    cfg->OptSelected = 0x0800;
    Option(0x200).DefaultValue = 0x34;
    Option(0x100).DefaultValue = 0x12;
    ASSERT_EQ(Make<Q4MCU_P89C51RC2>()->Program(buffer.data()), 0);
    EXPECT_TRUE(chip->Bit7());
    EXPECT_EQ(chip->Cfg0(), 0x34);
    EXPECT_EQ(chip->Cfg1000(), 0x12);
    const Pulses w = chip->PulsesOf(SimMcuRole::WriteProtection);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].address, 0x0000);
    EXPECT_TRUE(w[0].driven);
    EXPECT_EQ(w[1].address, 0x1000);
    EXPECT_EQ(w[2].address, 0x2000);
    EXPECT_EQ(w[2].dataRegister & 0xFF, 0x55 | 0x80);

    // Read turns the device state back into options.
    cfg->OptSelected = 0x1 | 0x4000;
    Option(0x200).DefaultValue = 0;
    Option(0x100).DefaultValue = 0;
    chip->SetLock(0x06);
    ASSERT_EQ(Make<Q4MCU_P89C51RC2>()->Read(buffer.data()), 0);
    EXPECT_EQ(cfg->OptSelected, 0x1u | 0x1000 | 0x2000 | 0x0800);
    EXPECT_EQ(Option(0x200).DefaultValue, 0x34);
    EXPECT_EQ(Option(0x100).DefaultValue, 0x12);
    EXPECT_EQ(LastMessage(), 2637);
}

TEST_F(P89Test, BitSevenWriteNeedsTheErasedByteOfThePart)
{
    // An RB2 algorithm writes 0xD9 where an RC2 part compares against 0xD5.
    cfg->OptSelected = 0x0800;
    EXPECT_EQ(Make<Q4MCU_P89C51RB2>()->Program(buffer.data()), -1);
    EXPECT_EQ(chip->PulsesOf(SimMcuRole::WriteProtection).size(), 30u);
}

TEST_F(P89Test, CodeByteTakesAfterFivePulsesOrFailsAfterThirty)
{
    const std::vector<uint8_t> data = Pattern(kLast + 1);
    std::copy(data.begin(), data.end(), buffer.begin());
    chip->SetWritePulsesNeeded(0x10, 5);
    ASSERT_EQ(Make<Q4MCU_P89C51RC2>()->Program(buffer.data()), 0);
    size_t at10 = 0;
    for (const auto& p : chip->PulsesOf(SimMcuRole::WriteCode))
        at10 += p.address == 0x10 ? 1 : 0;
    EXPECT_EQ(at10, 5u);

    NewChip(SimP89C51Rx2Config(kLast + 1, kIdent, 0x55));
    chip->SetWritePulsesNeeded(0x20, 0);
    ui.ErrorInfo = {};
    EXPECT_EQ(Make<Q4MCU_P89C51RC2>()->Program(buffer.data()), -1);
    const Pulses w = chip->PulsesOf(SimMcuRole::WriteCode);
    EXPECT_EQ(w.back().address, 0x20);
    EXPECT_EQ(w.size(), 0x20u + 30);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 0);
    EXPECT_FALSE(DeviceLive());
}

TEST_F(P89Test, WithoutTheCodeOptionOnlyTheProtectionIsWritten)
{
    cfg->OptSelected = 0x2000;
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(Make<Q4MCU_P89C51RC2>()->Program(buffer.data()), 0);
    EXPECT_TRUE(chip->PulsesOf(SimMcuRole::WriteCode).empty());
    EXPECT_EQ(chip->Lock(), 4);
}

TEST_F(P89Test, EraseRunsItsPassesAndLeavesTheDeviceBlank)
{
    // The zeroing pass covers the whole code memory, also beyond the first 4 K.
    for (uint32_t last : {kLast, uint32_t{0x1FFF}}) {
        Record(2, last, kIdent);
        NewChip(SimP89C51Rx2Config(last + 1, kIdent, 0x55));
        for (uint32_t a = 0; a <= last; ++a)
            chip->SetCode(a, static_cast<uint8_t>(a));
        chip->SetLock(0x0E);
        chip->SetBit7(true);
        chip->SetCfg(0x34, 0x12);
        auto mcu = Make<Q4MCU_P89C51RC2>();
        ASSERT_EQ(mcu->Erase(), 0) << last;
        EXPECT_EQ(chip->Lock(), 0);
        EXPECT_FALSE(chip->Bit7());
        EXPECT_EQ(chip->Cfg0(), 0);
        EXPECT_EQ(chip->Cfg1000(), 0);
        for (uint32_t a = 0; a <= last; ++a)
            ASSERT_EQ(chip->Code(a), 0xFF) << a;

        EXPECT_EQ(chip->PulsesOf(SimMcuRole::EraseSecondPass).size(), 0x1000u);
        EXPECT_EQ(chip->PulsesOf(SimMcuRole::ConfigPass).size(), 0x1000u);
        struct Long {
            SimMcuRole role;
            uint64_t ms;
        } longs[] = {{SimMcuRole::ErasePulse, 190},
                     {SimMcuRole::ClosingPulse, 290},
                     {SimMcuRole::ConfigErasePulse, 190},
                     {SimMcuRole::ConfigClosingPulse, 290}};
        for (const Long& l : longs) {
            const Pulses p = chip->PulsesOf(l.role);
            ASSERT_EQ(p.size(), 1u) << static_cast<int>(l.role);
            EXPECT_TRUE(p[0].longPulse);
            EXPECT_GE(p[0].lengthNs, l.ms * 1000000);
            EXPECT_LT(p[0].lengthNs, (l.ms + 5) * 1000000);
        }
        EXPECT_EQ(mcu->Security(), 0);
        EXPECT_FALSE(DeviceLive());
    }
}

TEST_F(P89Test, EraseRepeatPulsesShareOneBudgetOf255)
{
    struct Case {
        int security, code, config; // erase pulses each part of the device needs
        short result;
        size_t erasePulses, closing, configPulses;
        // clang-format off
    } cases[] = {
        {4, 256, 1, 0, 256, 1, 1},     // 3 repeats leave 252 for the code compare
        {4, 257, 3, -1, 256, 1, 1},    // a failed code compare: closing pulse, configuration passes, no compares
        {257, 1, 1, -1, 256, 0, 0},    // a failed security compare ends the erase at once
        {1, 1, 257, -1, 1, 1, 256},    // the configuration compare has its own 255
        {1, 1, 256, 0, 1, 1, 256},
    };
    // clang-format on
    for (const Case& c : cases) {
        NewChip(SimP89C51Rx2Config(kLast + 1, kIdent, 0x55));
        chip->SetErasePulsesNeeded(c.security, c.code, c.config);
        chip->SetLock(0x0E);
        chip->SetBit7(true);
        chip->SetCfg(0x34, 0x12);
        const std::string what =
            std::to_string(c.security) + "/" + std::to_string(c.code) + "/" + std::to_string(c.config);
        EXPECT_EQ(Make<Q4MCU_P89C51RC2>()->Erase(), c.result) << what;
        EXPECT_FALSE(DeviceLive()) << what;
        const Pulses erase = chip->PulsesOf(SimMcuRole::ErasePulse);
        EXPECT_EQ(erase.size(), c.erasePulses) << what;
        for (size_t i = 1; i < erase.size(); ++i) {
            ASSERT_FALSE(erase[i].longPulse);
            ASSERT_EQ(erase[i].address, 4);
            ASSERT_EQ(erase[i].lengthNs, 15000000u);
        }
        EXPECT_EQ(chip->PulsesOf(SimMcuRole::ClosingPulse).size(), c.closing) << what;
        EXPECT_EQ(chip->PulsesOf(SimMcuRole::ConfigErasePulse).size(), c.configPulses) << what;
        EXPECT_EQ(chip->PulsesOf(SimMcuRole::ConfigClosingPulse).size(), c.configPulses != 0 ? 1u : 0u) << what;
        EXPECT_EQ(chip->PulsesOf(SimMcuRole::ConfigPass).size(), c.configPulses != 0 ? 0x1000u : 0u) << what;
    }
}

TEST_F(P89Test, CancelStopsProgrammingAndPowersDown)
{
    ctrl.CancelFlag = 1;
    std::fill(buffer.begin(), buffer.end(), 0);
    // Code bytes are tested per address, protection writes before each write.
    for (uint32_t options : {0x1u, 0x1000u, 0x0800u}) {
        cfg->OptSelected = options;
        EXPECT_EQ(Make<Q4MCU_P89C51RC2>()->Program(buffer.data()), -1) << options;
        EXPECT_FALSE(DeviceLive());
        EXPECT_TRUE(chip->PulsesOf(SimMcuRole::WriteCode).empty());
        EXPECT_TRUE(chip->PulsesOf(SimMcuRole::WriteProtection).empty());
    }
}

TEST_F(P89Test, DestroyingAPoweredObjectPowersTheDeviceDown)
{
    auto mcu = Make<Q4MCU_P89C51RD2>();
    mcu->Setup();
    EXPECT_TRUE(DeviceLive());
    mcu.reset();
    EXPECT_FALSE(DeviceLive());
}

TEST_F(P89Test, P89C51BUsesItsOwnModesAndMasksWithoutBitSevenOrConfiguration)
{
    NewChip(SimP89C51BConfig(kLast + 1, kIdent));
    const std::vector<uint8_t> data = Pattern(kLast + 1);
    std::copy(data.begin(), data.end(), buffer.begin());
    cfg->OptSelected = 0x1 | 0x1000 | 0x0800;
    Option(0x200).DefaultValue = 0x34;
    ASSERT_EQ(Make<Q4MCU_P89C51B>()->Program(buffer.data()), 0);
    for (uint32_t a = 0; a <= kLast; ++a)
        ASSERT_EQ(chip->Code(a), data[a]);
    EXPECT_EQ(chip->Lock(), 1);
    const Pulses w = chip->PulsesOf(SimMcuRole::WriteProtection);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].address, 0x3000);

    ASSERT_EQ(Make<Q4MCU_P89C51B>()->Erase(), 0);
    EXPECT_EQ(chip->Lock(), 0);
    EXPECT_EQ(chip->Code(0), 0xFF);
    EXPECT_TRUE(chip->PulsesOf(SimMcuRole::ConfigPass).empty());
}
