// The programmer self-tests against a simulated Q4 programmer.
#include <gtest/gtest.h>

#include <algorithm>

#include "HdwCtrlFixture.h"
#include "HdwSelfTest.h"
#include "Q4Hdw.h"

class SelfTestTest : public HdwCtrlTest {
protected:
    void SetUp() override
    {
        HdwCtrlTest::SetUp();
        Programmer(2);
        ASSERT_EQ(ctrl.FirstFpgaInit(), 1);
        Flush();
        sim.Instrument().ClearTrace();
        board().ClearTrace();
        sim.Driver().ClearExecutions();
    }

    // Positions in the instrument trace of the changes of one latch output to a level.
    std::vector<size_t> LatchChanges(int latch, int cell, int output, bool level)
    {
        std::vector<size_t> at;
        bool now = !level;
        const auto& trace = sim.Instrument().Trace();
        for (size_t i = 0; i < trace.size(); ++i) {
            const SimEvent& e = trace[i];
            if (e.kind == SimEvent::ConfigDone)
                now = false;
            if (e.kind != SimEvent::Latch || e.latch != latch || e.cell != cell)
                continue;
            const bool v = output ? e.q1 : e.q0;
            if (v != now && v == level)
                at.push_back(i);
            now = v;
        }
        return at;
    }

    size_t ConfigDoneAt()
    {
        const auto& trace = sim.Instrument().Trace();
        for (size_t i = 0; i < trace.size(); ++i)
            if (trace[i].kind == SimEvent::ConfigDone)
                return i;
        return trace.size();
    }

    GCTestQrn4 tests;
};

TEST_F(SelfTestTest, DischargeTestRunsItsStepsInOrderWithoutALoopRound)
{
    EXPECT_EQ(tests.Qrn4Test(), 1);
    Flush();
    const size_t loaded = ConfigDoneAt();
    const auto dischargeOn = LatchChanges(3, 5, 1, true);
    const auto dischargeOff = LatchChanges(3, 5, 1, false);
    const auto vcpsOn = LatchChanges(3, 5, 0, true);
    const auto vcpsOff = LatchChanges(3, 5, 0, false);
    const auto driversOn = LatchChanges(2, 7, 0, true);
    const auto driversOff = LatchChanges(2, 7, 0, false);
    ASSERT_FALSE(dischargeOn.empty());
    ASSERT_FALSE(dischargeOff.empty());
    ASSERT_FALSE(vcpsOn.empty());
    ASSERT_FALSE(driversOn.empty());
    ASSERT_FALSE(driversOff.empty());
    ASSERT_FALSE(vcpsOff.empty());
    // Image switch, discharge pulse, supplies, pin drivers on, then drivers and supplies off.
    EXPECT_LT(loaded, dischargeOn.front());
    EXPECT_LT(dischargeOn.front(), dischargeOff.front());
    EXPECT_LT(dischargeOff.front(), vcpsOn.back());
    EXPECT_LT(vcpsOn.back(), driversOn.back());
    EXPECT_LT(driversOn.back(), driversOff.back());
    EXPECT_LT(driversOff.back(), vcpsOff.back());

    // The supplies as set, and no round of the key loop (which would set VCP1 to 2 V).
    EXPECT_NEAR(board().ChannelVolts(SimQ4Board::Vcp1), 10.0, 0.1);
    EXPECT_NEAR(board().ChannelVolts(SimQ4Board::Vcp2), 10.0, 0.1);
    EXPECT_NEAR(board().ChannelVolts(SimQ4Board::Vcp3), 20.0, 0.1);
    // The last pin-driver change is pin 19's connection to VCP1.
    std::vector<SimQ4Event> pins;
    for (const SimQ4Event& e : board().Trace())
        if (e.kind == SimQ4Event::PinWord)
            pins.push_back(e);
    ASSERT_FALSE(pins.empty());
    EXPECT_EQ(pins.back().pin, 19);
    EXPECT_NE(board().ActivePinWord(19), 0);
    EXPECT_FALSE(board().VcpsOn());
    EXPECT_FALSE(board().PinDriversEnabled());
}

TEST_F(SelfTestTest, FailingSwitchLeavesTheQ4ObjectUntouched)
{
    RemoveImage("4TEST1.HDW");
    EXPECT_EQ(tests.Qrn4Test(), 0);
    EXPECT_TRUE(board().Trace().empty());
    EXPECT_TRUE(LatchChanges(3, 5, 0, true).empty());
    EXPECT_EQ(ctrl.GetCurrentHdw(), nullptr);
}

TEST_F(SelfTestTest, BatteryLoadTestStopsWithoutAQ3View)
{
    EXPECT_EQ(tests.BattLoadTest(), 0);
    EXPECT_EQ(CurrentId(), kQ4TestObjectId);
    Flush();
    EXPECT_FALSE(sim.Instrument().LatchOutput(1, 5, 0));
}

TEST_F(SelfTestTest, PortTestSwitchesWithoutLoadingAndSendsNothing)
{
    const int configs = sim.Instrument().ConfigCount();
    EXPECT_EQ(tests.LptPortTest(), 1);
    EXPECT_EQ(CurrentId(), kQ4TestObjectId);
    EXPECT_EQ(sim.Instrument().ConfigCount(), configs);
    for (const quarndrv::CmdPair& p : sim.Driver().ExecutedPairs())
        EXPECT_NE(p.command, quarndrv::kOut);
}

namespace {

struct BenchCase {
    const char* name;
    int (GCTestQrn4::*run)();
    short objectLeft;
};

} // namespace

class BenchTest : public SelfTestTest, public ::testing::WithParamInterface<BenchCase> {};

TEST_P(BenchTest, RunsOnAWorkingProgrammer)
{
    const BenchCase& c = GetParam();
    EXPECT_EQ((tests.*c.run)(), 1);
    EXPECT_EQ(CurrentId(), c.objectLeft);
    EXPECT_EQ(ctrl.GetHdwErrArraySize(), 0);
}

TEST_P(BenchTest, StopsWhenTheSwitchFails)
{
    const BenchCase& c = GetParam();
    InterfaceDat.PortAdrErrorFlag = 1;
    EXPECT_EQ((tests.*c.run)(), 0);
    EXPECT_EQ(Errors(), std::vector<int>{2008});
}

INSTANTIATE_TEST_SUITE_P(Tests, BenchTest,
                         ::testing::Values(BenchCase{"BatTimer", &GCTestQrn4::BatTimerTest, 8},
                                           BenchCase{"ScanVsupply", &GCTestQrn4::ScanVsupplyTest, 11},
                                           BenchCase{"VcpSlope", &GCTestQrn4::VcpSlopeTest, 10},
                                           BenchCase{"VLS", &GCTestQrn4::VLSTest, 10},
                                           BenchCase{"VCP", &GCTestQrn4::VCPTest, 10},
                                           BenchCase{"CalibDac", &GCTestQrn4::CalibDacTest, 11},
                                           BenchCase{"ScanVbat", &GCTestQrn4::ScanVbatTest, 10},
                                           BenchCase{"LptTransmit", &GCTestQrn4::LptTransmitTest, 3},
                                           BenchCase{"BusyCrossTalk", &GCTestQrn4::BusyCrossTalkTest, 3},
                                           BenchCase{"ManufactureTest", &GCTestQrn4::Q4ManTstTest, 50},
                                           BenchCase{"VcpDischarge", &GCTestQrn4::VcpDischargeTest, 10}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SelfTestTest, BenchTestsLeaveTheStateTheyDescribe)
{
    EXPECT_EQ(tests.BatTimerTest(), 1);
    Flush();
    EXPECT_EQ(sim.Instrument().TimerValue(), 0xFCA6); // a quarter of an hour
    EXPECT_TRUE(sim.Instrument().LatchOutput(1, 2, 0));

    EXPECT_EQ(tests.BusyCrossTalkTest(), 1);
    Flush();
    EXPECT_EQ(sim.Instrument().ReadbackChannel(), 14);

    for (auto run : {&GCTestQrn4::VcpSlopeTest, &GCTestQrn4::VLSTest, &GCTestQrn4::LptTransmitTest}) {
        EXPECT_EQ((tests.*run)(), 1);
        Flush();
        EXPECT_FALSE(board().VcpsOn());
        EXPECT_FALSE(board().PinDriversEnabled());
    }
}

TEST_F(SelfTestTest, CalibrationTestReportsAFailureAndLeavesThePinDriversOn)
{
    board().SetCompareVolts(30.0);
    EXPECT_EQ(tests.CalibDacTest(), 0);
    Flush();
    EXPECT_TRUE(board().PinDriversEnabled());
}

TEST(KeyPoll, EveryPollIsAHit)
{
    EXPECT_TRUE(Key.Hit());
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(GetKeySingleHit(k).Hit());
}
