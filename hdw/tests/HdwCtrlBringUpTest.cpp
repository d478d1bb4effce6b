// Bring-up of simulated Q3 and Q4 programmers: end states, every failing step with its codes,
// and the port timing tuning against the delays the simulated port needs.
#include <gtest/gtest.h>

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
                                           EndState{4, 0, 11, 3, "TEST1.HDW"},
                                           EndState{2, 1, 10, 4, "4TEST1.HDW"}),
                         [](const auto& info) { return "Type" + std::to_string(info.param.type); });
