// Bring-up of simulated Q3 and Q4 programmers: end states, every failing step with its codes,
// and the port timing tuning against the delays the simulated port needs.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "HdwCtrlFixture.h"
#include "Q4HdwObjects.h"
#include "TestHdw.h"

namespace {

struct EndState {
    int type;
    short api;
    short objectId;
    short classType;
    const char* image;
};

} // namespace

class BringUpTest : public HdwCtrlTest, public ::testing::WithParamInterface<EndState> {};

TEST_P(BringUpTest, ReachesTheEndStateOfItsProgrammerType)
{
    const EndState& c = GetParam();
    Programmer(c.type);
    const uint64_t start = sim.Clock().NowUs();

    ASSERT_EQ(ctrl.FirstFpgaInit(), 1) << "codes: " << ::testing::PrintToString(Errors());
    EXPECT_EQ(ctrl.GetHdwErrArraySize(), 0);
    EXPECT_EQ(ctrl.QuarnType, c.type);
    EXPECT_EQ(InterfaceDat.GetQuarnDeviceHdw(), c.type);
    EXPECT_EQ(ctrl.GetHdwApi(), c.api);
    EXPECT_EQ(CurrentId(), c.objectId);
    EXPECT_EQ(CurrentClass(), c.classType);
    EXPECT_EQ(ctrl.GetCurrentHdw()->GetHdwFileId(), kTestHdwFileId);
    EXPECT_TRUE(ImageLoaded(c.image));
    // The busy measurement ran and its time-out is kept for every later object.
    EXPECT_GT(InterfaceDat.BusyTimeOutCount, 0u);
    EXPECT_NE(InterfaceDat.BusyTimeOutCount, TestInHdw::kDefaultBusyTimeOut);
    EXPECT_EQ(ctrl.GetCurrentHdw()->GetBusyTimeOutCount(), InterfaceDat.BusyTimeOutCount);
    // Transfers passed at the present delays: nothing was tuned.
    EXPECT_EQ(InterfaceDat.LptParamValid, 0);
    EXPECT_EQ(ctrl.EepromCalibFlag, 0u);
    EXPECT_GT(sim.Clock().NowUs(), start);

    Flush();
    if (c.type == 2) {
        EXPECT_NEAR(board().ChannelVolts(SimQ4Board::Vcp1), 5.0, 0.05);
        EXPECT_NEAR(board().ChannelVolts(SimQ4Board::Vcp2), 5.0, 0.05);
        // Pin drivers: direction to the comparator, every pin configured with command 0.
        EXPECT_TRUE(sim.Instrument().LatchOutput(2, 2, 1));
        EXPECT_EQ(ctrl.ReadEeprom(), 0);
        EXPECT_EQ(ctrl.EepromCalibFlag, 1u);
        EXPECT_EQ(std::memcmp(ctrl.CalibData.Data(), &board().Eeprom().Bytes()[128], 108), 0);
        EXPECT_EQ(std::memcmp(ctrl.ConfigData.Data(), &board().Eeprom().Bytes()[2], 28), 0);
    } else {
        EXPECT_NEAR(q3board->VcpVolts(1), 5.0, 0.06);
        EXPECT_NEAR(q3board->VcpVolts(2), 5.0, 0.06);
        EXPECT_EQ(ctrl.ReadEeprom(), 8);
        EXPECT_EQ(ctrl.EepromCalibFlag, 0u);
    }

    // Calibration on the object the bring-up left, without switching images.
    const int configs = sim.Instrument().ConfigCount();
    EXPECT_NE(ctrl.CalibVoltage(), 0);
    EXPECT_EQ(sim.Instrument().ConfigCount(), configs);
    EXPECT_EQ(CurrentId(), c.objectId);
}

INSTANTIATE_TEST_SUITE_P(Types, BringUpTest,
                         ::testing::Values(EndState{0, 0, 11, 3, "TEST1.HDW"}, EndState{1, 0, 11, 3, "TEST1.HDW"},
                                           EndState{4, 0, 11, 3, "TEST1.HDW"}, EndState{2, 1, 10, 4, "4TEST1.HDW"}),
                         [](const auto& p) { return "Type" + std::to_string(p.param.type); });

// ---- failing steps ----

struct FailCase;

class BringUpFailureTest : public HdwCtrlTest, public ::testing::WithParamInterface<FailCase> {
public:
    using HdwCtrlTest::RemoveImage;
    using HdwCtrlTest::sim;

    void WrongChecksumFor(const std::string& name)
    {
        std::ofstream crc(dir / kHdwCrcFileName, std::ios::trunc);
        crc << name << " 1234\n";
    }

    static void FixedDelays(int lpt, int busy, int valid)
    {
        const TAG_LPTDELAYPARAM p{lpt, busy, 1, valid};
        cHdwCtrl.SetLptParam(&p);
    }
};

struct FailCase {
    const char* name;
    int type;
    std::function<void(BringUpFailureTest&)> fault;
    std::vector<int> codes;
    short objectLeft; // -1: none
    bool lptReset;    // LPT parameters back to their reset values
};

TEST_P(BringUpFailureTest, EndsWithTheStepsCodes)
{
    const FailCase& c = GetParam();
    Programmer(c.type);
    c.fault(*this);
    const TAG_LPTDELAYPARAM before = *ctrl.GetLptParam();

    EXPECT_EQ(ctrl.FirstFpgaInit(), 0);
    EXPECT_EQ(Errors(), c.codes);
    EXPECT_EQ(CurrentId(), c.objectLeft);
    const TAG_LPTDELAYPARAM after = *ctrl.GetLptParam();
    if (c.lptReset) {
        EXPECT_EQ(after.Valid, 0);
        EXPECT_EQ(after.LptDelay, 10);
        EXPECT_EQ(after.BusyDelay, 2);
        EXPECT_EQ(after.SafetyMargin, 1);
    } else {
        EXPECT_EQ(after.Valid, before.Valid);
    }
    // The port-address flag is taken back once reported.
    EXPECT_EQ(InterfaceDat.PortAdrErrorFlag, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, BringUpFailureTest,
    ::testing::Values(
        FailCase{"NoBusyAnswer",
                 2,
                 [](BringUpFailureTest& fx) { fx.sim.Instrument().SetBusyStuck(false); },
                 {2002, 2009},
                 -1,
                 true},
        FailCase{"BusyStuckHigh",
                 0,
                 [](BringUpFailureTest& fx) { fx.sim.Instrument().SetBusyStuck(true); },
                 {2001, 2009},
                 -1,
                 true},
        FailCase{"TestImageMissing",
                 2,
                 [](BringUpFailureTest& fx) { fx.RemoveImage("4TEST1.HDW"); },
                 {2003, 2009},
                 -1,
                 true},
        FailCase{"TestImageChecksumWrong",
                 2,
                 [](BringUpFailureTest& fx) { fx.WrongChecksumFor("4TEST1.HDW"); },
                 {2006},
                 10,
                 false},
        FailCase{
            "PortAddressRefused", 2, [](BringUpFailureTest&) { InterfaceDat.PortAdrErrorFlag = 1; }, {2008}, 10, false},
        FailCase{"Type3", 3, [](BringUpFailureTest&) {}, {2019}, -1, false},
        FailCase{"Type5", 5, [](BringUpFailureTest&) {}, {2019}, -1, false},
        FailCase{"Type7", 7, [](BringUpFailureTest&) {}, {2019}, -1, false},
        FailCase{
            "Q3ImageMissing", 1, [](BringUpFailureTest& fx) { fx.RemoveImage("TEST1.HDW"); }, {2003, 2009}, -1, true},
        FailCase{"BusyPulseNeverSeen",
                 2,
                 [](BringUpFailureTest& fx) { fx.sim.Instrument().SetReadbackSource(6, [] { return false; }); },
                 {2012},
                 10,
                 false},
        FailCase{"TransferFailsAtFixedDelays",
                 2,
                 [](BringUpFailureTest& fx) {
                     fx.sim.Instrument().SetMinLptDelay(4);
                     BringUpFailureTest::FixedDelays(3, 0, 1);
                 },
                 {2010, 2009},
                 -1,
                 false},
        FailCase{"TuningCannotStartFromZero",
                 4,
                 [](BringUpFailureTest& fx) {
                     fx.sim.Instrument().SetMinLptDelay(4);
                     BringUpFailureTest::FixedDelays(0, 0, 0);
                 },
                 {2010},
                 -1,
                 false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(HdwCtrlTest, UnknownTypeLeavesNoHardwareApi)
{
    Programmer(6);
    EXPECT_EQ(ctrl.FirstFpgaInit(), 0);
    EXPECT_EQ(ctrl.GetHdwApi(), -1);
    EXPECT_EQ(ctrl.QuarnType, 6);
    EXPECT_EQ(ctrl.GetQ3HdwPointer(), nullptr);
    EXPECT_EQ(ctrl.GetQ4HdwPointer(), nullptr);
}
