// EEPROM reading, voltage calibration, supply and battery measurement, battery load and the
// battery timer of the programmer control, after a simulated bring-up.
#include <gtest/gtest.h>

#include "HdwCtrlFixture.h"
#include "Q4Hdw.h"

class CalibTest : public HdwCtrlTest {
protected:
    // Brings up a simulated programmer of this type.
    void Up(int type)
    {
        Programmer(type);
        ASSERT_EQ(ctrl.FirstFpgaInit(), 1) << ::testing::PrintToString(Errors());
        GlobelErrorCount = 0;
    }

    // Spoils one byte of an EEPROM record, so that its checksum no longer matches.
    void SpoilRecord(uint32_t address) { board().Eeprom().Bytes()[address + 5] ^= 0x5A; }

    // The VCP1 DAC value the current Q4 object sends for 10 V.
    uint16_t Vcp1DacFor10V()
    {
        ctrl.GetQ4HdwPointer()->SetVcp1(10.0f);
        Flush();
        return board().DacValue(SimQ4Board::Vcp1);
    }
};

TEST_F(CalibTest, ReadEepromAnswersOnlyForAQ4)
{
    for (int type : {-1, 0, 1, 4}) {
        SCOPED_TRACE(type);
        ctrl.QuarnType = type;
        ctrl.EepromCalibFlag = 1;
        EXPECT_EQ(ctrl.ReadEeprom(), 8);
        EXPECT_EQ(ctrl.EepromCalibFlag, 0u);
    }
    ctrl.QuarnType = 2;
    EXPECT_EQ(ctrl.ReadEeprom(), 1);
}

TEST_F(CalibTest, MissingRecordsFailTheReadAndKeepTheClassicDacValues)
{
    Up(2);
    const uint16_t classic = Vcp1DacFor10V();
    ASSERT_EQ(ctrl.ReadEeprom(), 0);
    const uint16_t calibrated = Vcp1DacFor10V();
    ASSERT_NE(calibrated, classic);

    SpoilRecord(SimQ4Eeprom::kCalibAddress);
    EXPECT_EQ(ctrl.ReadEeprom(), 4);
    EXPECT_EQ(ctrl.EepromCalibFlag, 0u);
    EXPECT_EQ(Vcp1DacFor10V(), classic);

    SpoilRecord(SimQ4Eeprom::kConfigAddress);
    EXPECT_EQ(ctrl.ReadEeprom(), 2);
    EXPECT_EQ(ctrl.EepromCalibFlag, 0u);
    EXPECT_EQ(ctrl.GetHdwErrArraySize(), 0);
}

TEST_F(CalibTest, WithoutEepromDataAQ4CalibratesThroughTheEmulation)
{
    Up(2);
    SpoilRecord(SimQ4Eeprom::kCalibAddress);
    ASSERT_EQ(ctrl.ReadEeprom(), 4);
    const int configs = sim.Instrument().ConfigCount();
    EXPECT_EQ(ctrl.CalibVoltage(), 1);
    // To object 11 and back to object 10, each with its own image load.
    EXPECT_EQ(sim.Instrument().ConfigCount(), configs + 2);
    EXPECT_EQ(CurrentId(), kQ4TestObjectId);
    EXPECT_TRUE(ImageLoaded("4TEST1.HDW"));
}

TEST_F(CalibTest, ComparatorThatNeverSwitchesFailsTheCalibration)
{
    Up(2);
    ASSERT_EQ(ctrl.ReadEeprom(), 0);
    board().SetCompareVolts(30.0);
    EXPECT_EQ(ctrl.CalibVoltage(), 0);
    // The supplies are off and discharged afterwards.
    Flush();
    EXPECT_FALSE(board().VcpsOn());
}

TEST_F(CalibTest, Q3ComparatorThatNeverSwitchesFailsTheCalibration)
{
    Up(0);
    q3board->SetComparatorStuck(false);
    EXPECT_EQ(ctrl.CalibVoltage(), 0);
    EXPECT_EQ(CurrentId(), kQ3TestObjectId);
    // Both supplies are set back to 5 V.
    Flush();
    EXPECT_NEAR(q3board->VcpVolts(1), 5.0, 0.06);
    EXPECT_NEAR(q3board->VcpVolts(2), 5.0, 0.06);
}

TEST_F(CalibTest, Q3CalibrationFindsTheBoardsDacError)
{
    Programmer(1);
    q3board->SetDacErrorSteps(1, 3);
    q3board->SetDacErrorSteps(2, -2);
    ASSERT_EQ(ctrl.FirstFpgaInit(), 1);
    ASSERT_EQ(ctrl.CalibVoltage(), 1);
    // Corrected, 5 V comes out within about one DAC step on both supplies.
    ctrl.GetCurrentHdw()->SetVcp1(5.0f);
    ctrl.GetCurrentHdw()->SetVcp2(5.0f);
    Flush();
    EXPECT_NEAR(q3board->VcpVolts(1), 5.0, 0.12);
    EXPECT_NEAR(q3board->VcpVolts(2), 5.0, 0.12);
    EXPECT_NE(StaticHdwData.Vcp1DacOffset, 0);
    EXPECT_NE(StaticHdwData.Vcp2DacOffset, 0);
}

TEST_F(CalibTest, CalibrationFailsWhenTheSwitchFails)
{
    Up(2);
    InterfaceDat.PortAdrErrorFlag = 1;
    EXPECT_EQ(ctrl.CalibVoltage(), 0);
    EXPECT_EQ(Errors(), std::vector<int>{2008});
    // With EEPROM data the current object calibrates, and without one nothing does.
    ctrl.EepromCalibFlag = 1;
    ctrl.CloseHdwAccess();
    EXPECT_EQ(ctrl.CalibVoltage(), 0);
}

namespace {

struct TimerCase {
    int type;
    int seconds;
    uint16_t timer;
    short classType;
};

} // namespace

class BattTimerTest : public CalibTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(BattTimerTest, StartsTheTimerOnTheBatteryTimerObject)
{
    const TimerCase& c = GetParam();
    Up(c.type);
    EXPECT_EQ(ctrl.StartBattTimer(c.seconds), 1);
    EXPECT_EQ(CurrentId(), kBattimerObjectId);
    EXPECT_EQ(CurrentClass(), c.classType);
    EXPECT_TRUE(ImageLoaded("BATTIME.HDW"));
    EXPECT_EQ(sim.Instrument().TimerValue(), c.timer);
    // Enable-reset line released, program pulse started.
    EXPECT_TRUE(sim.Instrument().LatchOutput(1, 2, 0));
    EXPECT_EQ(ctrl.GetHdwErrArraySize(), 0);
}

INSTANTIATE_TEST_SUITE_P(Hours, BattTimerTest,
                         ::testing::Values(TimerCase{2, 3600, 0xF297, 2}, TimerCase{2, 0, 0, 2},
                                           TimerCase{0, 3600, 0xF297, 3}, TimerCase{4, 7200, 0xE52E, 3}));

TEST_F(CalibTest, BatteryTimerNeedsItsImage)
{
    Up(2);
    RemoveImage("BATTIME.HDW");
    EXPECT_EQ(ctrl.StartBattTimer(3600), 0);
    EXPECT_EQ(ctrl.GetCurrentHdw(), nullptr);
}

TEST_F(CalibTest, SwitchOnAQ4RunsEveryDefaultStepForAnEmulatedQ3Object)
{
    Up(2);
    InterfaceDat.LoadBattFlag = 1;
    board().ClearTrace();
    ASSERT_EQ(ctrl.ConfigFpgaFkt(8, 7), 1);
    EXPECT_EQ(CurrentClass(), 2);
    EXPECT_EQ(ctrl.GetCurrentHdw()->GetDataWidth(), 8);
    ASSERT_NE(ctrl.GetQ4HdwPointer(), nullptr);
    ASSERT_NE(ctrl.GetQ3HdwPointer(), nullptr);
    Flush();
    // Both supplies at 5 V, battery load on, comparator direction, pin drivers configured.
    EXPECT_NEAR(board().ChannelVolts(SimQ4Board::Vcp1), 5.0, 0.1);
    EXPECT_NEAR(board().ChannelVolts(SimQ4Board::Vcp2), 5.0, 0.1);
    EXPECT_TRUE(sim.Instrument().LatchOutput(1, 5, 0));
    EXPECT_TRUE(sim.Instrument().LatchOutput(2, 2, 1));
    int activations = 0;
    for (const SimQ4Event& e : board().Trace())
        activations += e.kind == SimQ4Event::CpdActivate;
    EXPECT_GE(activations, 2);
}

TEST_F(CalibTest, MeasurementsAndBatteryLoadNeedAnObject)
{
    EXPECT_EQ(ctrl.ScanVsupply(), -1.0f);
    EXPECT_EQ(ctrl.ScanVBatt(), -1.0f);
    ctrl.LoadBattOn();
    ctrl.LoadBattOff();

    Up(2);
    board().SetSupplyVolts(16.0);
    EXPECT_NEAR(ctrl.ScanVsupply(), 16.0f, 0.15f);
    ctrl.LoadBattOn();
    EXPECT_TRUE(sim.Instrument().LatchOutput(1, 5, 0));
    ctrl.LoadBattOff();
    EXPECT_FALSE(sim.Instrument().LatchOutput(1, 5, 0));
}

TEST_F(CalibTest, SelfTestEntryReportsTheTestsResult)
{
    Up(2);
    EXPECT_EQ(ctrl.QuarnTestFkt(), 1);
    RemoveImage("4TEST1.HDW");
    EXPECT_EQ(ctrl.QuarnTestFkt(), 0);
}
