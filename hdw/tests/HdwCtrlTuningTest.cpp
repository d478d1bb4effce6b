// Port timing tuning against a simulated port that needs given delays, the forced load, and
// busy-speed measurements that report success without a poll.
#include <gtest/gtest.h>

#include "HdwCtrlFixture.h"
#include "Q4HdwObjects.h"
#include "TestHdw.h"

namespace {

struct PortNeeds {
    unsigned minLpt, minBusy;
    int startBusy;
    int16_t tunedLpt, tunedBusy;
};

} // namespace

class TuningTest : public HdwCtrlTest, public ::testing::WithParamInterface<PortNeeds> {};

// In direct-port mode the port starts without delays: the first transfer test fails and the
// delays are tuned down from the record's start values.
TEST_P(TuningTest, BringUpFindsTheDelaysThePortNeeds)
{
    const PortNeeds& c = GetParam();
    Wire(false);
    ctrl.SetHdwDir(dirText.c_str());
    Programmer(2);
    sim.Instrument().SetMinLptDelay(c.minLpt);
    sim.Instrument().SetMinBusyDelay(c.minBusy);
    const TAG_LPTDELAYPARAM automatic{10, c.startBusy, 1, 0};
    ctrl.SetLptParam(&automatic);

    ASSERT_EQ(ctrl.FirstFpgaInit(), 1) << ::testing::PrintToString(Errors());
    const TAG_LPTDELAYPARAM tuned = *ctrl.GetLptParam();
    EXPECT_EQ(tuned.LptDelay, c.tunedLpt);
    EXPECT_EQ(tuned.BusyDelay, c.tunedBusy);
    EXPECT_EQ(tuned.Valid, 1);
    EXPECT_EQ(ctrl.GetHdwErrArraySize(), 0);
    // The tuned delays carry the next switch.
    EXPECT_EQ(ctrl.ConfigFpgaFkt(kQ4TestObjectId, kTestHdwFileId), 1);
    EXPECT_EQ(ctrl.FpgaTest(0x5AA5, nullptr), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, TuningTest, ::testing::Values(PortNeeds{4, 0, 2, 4, 1}, PortNeeds{7, 2, 2, 7, 2}, PortNeeds{3, 3, 5, 3, 3}),
    [](const auto& p) { return "Lpt" + std::to_string(p.param.minLpt) + "Busy" + std::to_string(p.param.minBusy); });

namespace {

struct LptCase {
    const char* name;
    int16_t start, margin;
    unsigned minLpt;
    int result;
    int16_t delay;
};

} // namespace

class LptSpeedTest : public HdwCtrlTest, public ::testing::WithParamInterface<LptCase> {};

TEST_P(LptSpeedTest, LowersTheDelayUntilAByteFails)
{
    const LptCase& c = GetParam();
    Programmer(2);
    ASSERT_EQ(ctrl.ConfigFpgaFkt(kQ4TestObjectId, kTestHdwFileId), 1);
    sim.Instrument().SetMinLptDelay(c.minLpt);
    const TAG_LPTDELAYPARAM p{c.start, 0, c.margin, 0};
    ctrl.SetLptParam(&p);

    EXPECT_EQ(ctrl.ConfigLptSpeed(), c.result);
    EXPECT_EQ(InterfaceDat.LptDelay, c.delay);
    // Neither tuning touches the valid flag or records a code.
    EXPECT_EQ(InterfaceDat.LptParamValid, 0);
    EXPECT_EQ(ctrl.GetHdwErrArraySize(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LptSpeedTest,
                         ::testing::Values(LptCase{"FailsBelowFour", 10, 1, 4, 1, 4},
                                           LptCase{"NeverFailsMarginOnly", 10, 1, 0, 1, 1},
                                           LptCase{"NeverFailsWiderMargin", 5, 3, 0, 1, 3},
                                           LptCase{"VerificationFails", 10, 0, 4, 0, 3},
                                           LptCase{"StartTooLowForTheFirstTest", 2, 1, 4, 0, 2}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(HdwCtrlTest, BusyDelayTuningFollowsTheSameRules)
{
    Programmer(2);
    ASSERT_EQ(ctrl.ConfigFpgaFkt(kQ4TestObjectId, kTestHdwFileId), 1);
    sim.Instrument().SetMinBusyDelay(3);
    const TAG_LPTDELAYPARAM p{0, 9, 1, 0};
    ctrl.SetLptParam(&p);
    EXPECT_EQ(ctrl.ConfigBusyDelay(), 1);
    EXPECT_EQ(InterfaceDat.BusyDelay, 3);
    EXPECT_EQ(InterfaceDat.LptDelay, 0);
}

TEST_F(HdwCtrlTest, TuningNeedsAHardwareObject)
{
    EXPECT_EQ(ctrl.ConfigLptSpeed(), 0);
    EXPECT_EQ(ctrl.ConfigBusyDelay(), 0);
}

// The first two image loads meet a port that does not answer (the command block of each
// load's first FPGA reset strobe is refused, which ends that load); the third is forced with the record's delays, and the transfer test
// then tunes although every pattern passes.
TEST_F(HdwCtrlTest, ForcedLoadTunesEvenWhenThePatternsPass)
{
    Programmer(2);
    sim.Instrument().SetMinLptDelay(4);
    auto refused = std::make_shared<int>(0);
    ShapeDriver(
        [refused](const quarndrv::CmdBlock& b) {
            return ShapedTransport::Holds(b, quarndrv::kStrobe) && (*refused)++ < 2;
        },
        nullptr);

    char forced = 0;
    ASSERT_EQ(ctrl.EstablishBasiCommunication(kQ4TestObjectId, kTestHdwFileId, forced), 1);
    EXPECT_EQ(forced, 1);
    EXPECT_EQ(InterfaceDat.LptParamValid, 1);
    // Only the refused command blocks are on the list; no load code was recorded.
    EXPECT_EQ(Errors(), std::vector<int>(2, 2022));
    GlobelErrorCount = 0;

    ASSERT_EQ(ctrl.LpTransferTest(2, static_cast<unsigned>(forced)), 1) << ::testing::PrintToString(Errors());
    EXPECT_EQ(InterfaceDat.LptDelay, 4);
    EXPECT_EQ(InterfaceDat.BusyDelay, 1);
    EXPECT_EQ(InterfaceDat.LptParamValid, 1);
}

TEST_F(HdwCtrlTest, EveryLoadFailingDropsTheObjectAndTheLptParameters)
{
    Programmer(2);
    sim.Instrument().SetBusyStuck(false);
    char forced = 0;
    EXPECT_EQ(ctrl.EstablishBasiCommunication(kQ4TestObjectId, kTestHdwFileId, forced), 0);
    EXPECT_EQ(forced, 1);
    EXPECT_EQ(Errors(), (std::vector<int>{2002, 2009}));
    EXPECT_EQ(ctrl.GetCurrentHdw(), nullptr);
    EXPECT_EQ(InterfaceDat.LptParamValid, 0);
}

// A driver that reports a measurement without a single poll leaves no usable time-out.
class ZeroPollTest : public HdwCtrlTest {
protected:
    void SetUp() override
    {
        HdwCtrlTest::SetUp();
        ShapeDriver(nullptr, [](quarndrv::CmdBlock& b) {
            if (ShapedTransport::Holds(b, quarndrv::kMeasureBusySpeed)) {
                b.returnWords[0] = 1;
                b.returnWords[1] = 0;
            }
        });
    }
};

TEST_F(ZeroPollTest, MeasurementFails)
{
    Programmer(2);
    for (short id : {kQ4TestObjectId, kQ3TestObjectId}) {
        SCOPED_TRACE(id);
        std::unique_ptr<AbstractHdwBase> obj(ctrl.CreateHdwPointer(id, kTestHdwFileId));
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->MeasureBusySpeed(), 0);
        EXPECT_EQ(obj->GetBusyTimeOutCount(), TestInHdw::kDefaultBusyTimeOut);
    }
}

TEST_F(ZeroPollTest, BringUpStopsWithTheMeasurementError)
{
    Programmer(2);
    EXPECT_EQ(ctrl.FirstFpgaInit(), 0);
    EXPECT_EQ(Errors(), std::vector<int>{2012});
    EXPECT_EQ(CurrentId(), kQ4TestObjectId);
    EXPECT_EQ(InterfaceDat.BusyTimeOutCount, 0u);
}

// Negative delays in the record (bad settings) are applied as no delay instead of a repetition
// count that never ends.
TEST_F(HdwCtrlTest, NegativeRecordDelaysDoNotHangTheSwitch)
{
    for (bool kernel : {true, false}) {
        SCOPED_TRACE(kernel);
        Wire(kernel);
        ctrl.SetHdwDir(dirText.c_str());
        const TAG_LPTDELAYPARAM bad{-1, -2, 1, 1};
        ctrl.SetLptParam(&bad);
        EXPECT_EQ(ctrl.ConfigFpgaFkt(kQ4TestObjectId, kTestHdwFileId), 1);
        EXPECT_EQ(ctrl.FpgaTest(0x1234, nullptr), 1);
        ctrl.CloseHdwAccess();
    }
}

// So many polls that the time-out of two seconds wraps to 0 in 32 bits (20,000 x 2^27 = 625 x
// 2^32): the bring-up takes that as a failed measurement too.
TEST_F(HdwCtrlTest, BusyTimeOutOfZeroIsAFailedMeasurement)
{
    Programmer(2);
    ShapeDriver(nullptr, [](quarndrv::CmdBlock& b) {
        if (ShapedTransport::Holds(b, quarndrv::kMeasureBusySpeed)) {
            b.returnWords[0] = 1;
            b.returnWords[1] = 1u << 27;
        }
    });
    EXPECT_EQ(ctrl.FirstFpgaInit(), 0);
    EXPECT_EQ(Errors(), std::vector<int>{2012});
    EXPECT_EQ(InterfaceDat.BusyTimeOutCount, 0u);
    EXPECT_EQ(CurrentId(), kQ4TestObjectId);
}
