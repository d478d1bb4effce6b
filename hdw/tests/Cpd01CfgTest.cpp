#include "Cpd01Cfg.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Cpd01PinIndex, ReversesEachGroupOfTenAndCoversEveryIndexOnce)
{
    EXPECT_EQ(Cpd01CfgAndStatusCtrl::CalcOpcPinIndex(1), 9);
    EXPECT_EQ(Cpd01CfgAndStatusCtrl::CalcOpcPinIndex(10), 0);
    EXPECT_EQ(Cpd01CfgAndStatusCtrl::CalcOpcPinIndex(11), 19);
    EXPECT_EQ(Cpd01CfgAndStatusCtrl::CalcOpcPinIndex(20), 10);
    EXPECT_EQ(Cpd01CfgAndStatusCtrl::CalcOpcPinIndex(21), 29);
    EXPECT_EQ(Cpd01CfgAndStatusCtrl::CalcOpcPinIndex(40), 30);
    std::set<int> seen;
    for (unsigned short pin = 1; pin <= 40; ++pin)
        seen.insert(Cpd01CfgAndStatusCtrl::CalcOpcPinIndex(pin));
    EXPECT_EQ(seen.size(), 40u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 39);
}

struct CommandCase {
    uint16_t before;
    unsigned long cmd;
    uint16_t after;
};

TEST(Cpd01Command, WritesThePinWordFields)
{
    // clang-format off
    const CommandCase cases[] = {
        {0x000, 0x8400, 0x0E0},       // VCP2 connected
        {0x000, 0x8100, 0x0C0},       // GND connected
        {0x000, 0x8200, 0x0D0},       // VCP1 connected
        {0x000, 0x100000, 0xA00},     // bits 9-11 := 5
        {0x000, 0x41, 0x008},         // bits 0-1 := 0, bits 2-3 := 2
        {0x000, 0x14, 0x002},         // bits 0-1 := 2, bits 2-3 := 0
        {0x000, 0x3, 0x001},          // 0x2 examined after 0x1: the higher bit wins
        {0x000, 0x410000, 0xE00},     // bits 9-11 ascending, 0x400000 wins: 7
        {0xFFF & ~0x100, 0, 0x000},   // command 0 clears the word
        {0x0C5, 0x1000000, 0x005},    // GND connected: released
        {0x0D5, 0x1000000, 0x0D5},    // VCP1 connected: GND release does nothing
        {0x0D0, 0x2000000, 0x010},    // VCP1 released
        {0x0E0, 0x4000000, 0x020},    // VCP2 released
        {0x0C0, 0x1008100, 0x0C0},    // release before connect: ends connected
        {0x2A7, 0xF8800000, 0x2A7},   // bits 23 and 27-31 have no effect
        {0xE0F, 0x20, 0xE07},         // only its own field is cleared
    };
    // clang-format on
    for (const auto& c : cases) {
        Cpd01CfgAndStatusCtrl cpd;
        cpd.WorkingArray()[Cpd01CfgAndStatusCtrl::CalcOpcPinIndex(7)] = c.before;
        cpd.SetOpcCommandToArray(7, c.cmd);
        EXPECT_EQ(cpd.WorkingArray()[Cpd01CfgAndStatusCtrl::CalcOpcPinIndex(7)], c.after)
            << std::hex << "before 0x" << c.before << " cmd 0x" << c.cmd;
    }
}

TEST(Cpd01Command, IgnoresBadPinsAndPendingTransmissions)
{
    Cpd01CfgAndStatusCtrl cpd;
    const OpcCfgStatusArray zero = cpd.WorkingArray();
    for (short pin : {short(0), short(41), short(-1)})
        cpd.SetOpcCommandToArray(pin, 0x8400);
    EXPECT_TRUE(cpd.WorkingArray() == zero);

    for (unsigned short pending : {kCpdSet0Chosen, kCpdSet1Chosen}) {
        Cpd01CfgAndStatusCtrl busy;
        busy.Set(pending);
        busy.SetOpcCommandToArrayAllPins(0x8400);
        EXPECT_TRUE(busy.WorkingArray() == zero);
    }

    cpd.SetOpcCommandToArrayAllPins(0x8400);
    for (int i = 0; i < OpcCfgStatusArray::kPins; ++i)
        EXPECT_EQ(cpd.WorkingArray()[i], 0xE0);
}

TEST(Cpd01Status, SetReplacesOnlyTheNamedNibbles)
{
    struct Case {
        uint16_t before, mask, after;
        // clang-format off
    } cases[] = {
        {0x448, 0x1020, 0x1428},
        {0x4411, 0x1020, 0x1421},
        {0x4411, 0x2200, 0x2211},
        {0x4411, 0x0008, 0x4418},
        {0x448, 0x0005, 0x441},   // 0x4 then 0x1: the last examined wins
        {0x448, 0x000C, 0x448},   // 0x8 examined last
        {0x448, 0x0070, 0x428},   // 0x40, 0x10, 0x20: 0x20 wins
        {0x448, 0x6000, 0x4448},  // 0x4000 examined after 0x2000
        {0x448, 0x0880, 0x448},   // unlisted bits are ignored
    };
    // clang-format on
    for (const auto& c : cases) {
        Cpd01CfgAndStatusCtrl cpd;
        // reach the starting status from the reset value 0x448
        cpd.Set(c.before & 0x000F);
        cpd.Set(c.before & 0x00F0);
        cpd.Set(c.before & 0x0F00);
        cpd.Set(c.before & 0xF000);
        ASSERT_EQ(cpd.GetStatus(), c.before);
        EXPECT_EQ(static_cast<uint16_t>(cpd = c.mask), c.after) << std::hex << c.before << " " << c.mask;
        EXPECT_EQ(cpd & 0x000F, c.after & 0x000F);
    }
}

TEST(Cpd01Modes, FirstConfigurationMustBeNew)
{
    Cpd01CfgAndStatusCtrl cpd;
    EXPECT_EQ(cpd.GetStatus(), 0x448);
    EXPECT_EQ(cpd.GetCfgRegInUse(), 8);
    EXPECT_EQ(cpd.InitNewCrs(kCpdContinueCfg, -1), 0);
    EXPECT_EQ(cpd.InitNewCrs(kCpdNewCfgOnlyPins, -1), 0);
    EXPECT_EQ(cpd.InitNewCrs(4, -1), 0);
    cpd.SetOpcCommandToArray(3, 0x8400);
    EXPECT_EQ(cpd.InitNewCrs(kCpdNewCfg, -1), 1);
    for (int i = 0; i < OpcCfgStatusArray::kPins; ++i)
        EXPECT_EQ(cpd.WorkingArray()[i], 0);
}

// What the device does after DesideRegisterToUse: transmit into the chosen
// set, then strobe the set to be activated. Returns {transmitted, strobed}.
std::pair<int, int> RunDevice(Cpd01CfgAndStatusCtrl& cpd)
{
    int tx = -1;
    if (cpd & kCpdSet0Chosen)
        tx = 0;
    else if (cpd & kCpdSet1Chosen)
        tx = 1;
    if (tx >= 0) {
        cpd.RegisterSetCopy(tx) = cpd.WorkingArray();
        if (!(cpd & kCpdNoneActive))
            cpd.Set(kCpdActiveByCopy);
        cpd.Set(tx == 1 ? kCpdSet1Loaded : kCpdSet0Loaded);
    }
    int strobe = -1;
    if (cpd & kCpdActivateSet0)
        strobe = 0;
    else if (cpd & kCpdActivateSet1)
        strobe = 1;
    if (strobe >= 0) {
        cpd.ActiveCopy() = cpd.RegisterSetCopy(strobe);
        cpd.Set(strobe == 1 ? kCpdActiveSet1 : kCpdActiveSet0);
        cpd.Set(kCpdActivationDone);
    }
    return {tx, strobe};
}

struct Step {
    short mode;
    unsigned long cmd; // applied to all pins
    bool disableFirst; // pin drivers disabled before the step
    short init;        // InitNewCrs result
    int tx, strobe;    // -1: none
    uint16_t status;
};

TEST(Cpd01Decision, TwoRegisterSetsCostOneTransferEach)
{
    const unsigned long A = 0x8100, B = 0x8400, C = 0x41;
    // clang-format off
    const Step steps[] = {
        {kCpdNewCfg, A, false, 1, 0, 0, 0x4411},        // first: set 0
        {kCpdNewCfg, A, false, 1, -1, -1, 0x4411},      // same again: nothing
        {kCpdNewCfg, B, false, 1, 1, 1, 0x4112},        // other: set 1, 0x4 while active
        {kCpdNewCfg, A, false, 1, -1, 0, 0x4111},       // back to A: strobe only
        {kCpdNewCfg, B, false, 1, -1, 1, 0x4112},       // back to B: strobe only
        {kCpdNewCfg, C, false, 1, 0, 0, 0x4111},        // third while set 1 active: set 0
        {kCpdContinueCfg, C, true, 0, -1, -1, 0x4118},  // disabled: continue refused
        {kCpdNewCfgOnlyPins, C, false, 0, -1, -1, 0x4118},
        {kCpdNewCfg, B, false, 1, -1, 1, 0x4112},       // equals set 1: strobe only
        {kCpdContinueCfg, B, false, 1, -1, -1, 0x4112}, // continue unchanged: nothing
    };
    // clang-format on
    Cpd01CfgAndStatusCtrl cpd;
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(n++);
        if (s.disableFirst)
            cpd.Set(kCpdNoneActive);
        ASSERT_EQ(cpd.InitNewCrs(s.mode, -1), s.init);
        if (s.init) {
            if (s.mode != kCpdContinueCfg)
                cpd.SetOpcCommandToArrayAllPins(s.cmd);
            EXPECT_EQ(cpd.DesideRegisterToUse(), 1);
            const auto [tx, strobe] = RunDevice(cpd);
            EXPECT_EQ(tx, s.tx);
            EXPECT_EQ(strobe, s.strobe);
        }
        EXPECT_EQ(cpd.GetStatus(), s.status) << std::hex << cpd.GetStatus();
    }
}

TEST(Cpd01Decision, ContinueStartsFromTheConfigurationInUse)
{
    Cpd01CfgAndStatusCtrl cpd;
    ASSERT_EQ(cpd.InitNewCrs(kCpdNewCfg, -1), 1);
    cpd.SetOpcCommandToArray(1, 0x8400);
    cpd.DesideRegisterToUse();
    RunDevice(cpd);
    ASSERT_EQ(cpd.GetCfgRegInUse(), 0);

    ASSERT_EQ(cpd.InitNewCrs(kCpdContinueCfg, -1), 1);
    EXPECT_EQ(cpd.WorkingArray()[Cpd01CfgAndStatusCtrl::CalcOpcPinIndex(1)], 0xE0);
    cpd.SetOpcCommandToArray(2, 0x8100);
    cpd.DesideRegisterToUse();
    EXPECT_EQ(RunDevice(cpd), std::make_pair(1, 1));
    // set 1 transmitted while set 0 was active: the active set is known by copy
    EXPECT_EQ(cpd.GetCfgRegInUse(), 2 * 0 + 1);
    EXPECT_EQ(cpd.ActiveCopy()[Cpd01CfgAndStatusCtrl::CalcOpcPinIndex(1)], 0xE0);
    EXPECT_EQ(cpd.ActiveCopy()[Cpd01CfgAndStatusCtrl::CalcOpcPinIndex(2)], 0xC0);

    // only-pins mode keeps the other pins of the configuration in use
    ASSERT_EQ(cpd.InitNewCrs(kCpdNewCfgOnlyPins, -1), 1);
    EXPECT_TRUE(cpd.WorkingArray() == cpd.ActiveCopy());
}

TEST(Cpd01Decision, EqualityTestsSkipRegisterSetsThatMayNotBeUsed)
{
    Cpd01CfgAndStatusCtrl cpd;
    cpd.Set(kCpdActiveSet0); // 0x441: set 0 "active" but still marked empty
    cpd.ActiveCopy()[0] = 0x0C0;
    cpd.InitNewCrs(kCpdNewCfg, -1); // working array all 0, equal to the empty copies
    cpd.DesideRegisterToUse();
    EXPECT_EQ(cpd.GetStatus(), 0x2241); // no usable match: transmit into set 1
}

} // namespace
