// The Q4 objects of the programmer's own tasks: EEPROM records through the
// programmer's EEPROM lines, DAC check, supply scan, busy speed and hardware code.
#include "Q4LinkFixture.h"

#include <cstring>

using Bytes = std::vector<uint8_t>;

namespace {

// A calibration record that counts which items are asked for.
class CountingCalib : public TCalibData {
public:
    bool IsCalibValid(unsigned int item) override
    {
        asked.push_back(item);
        return TCalibData::IsCalibValid(item);
    }
    std::vector<unsigned> asked;
};

TEST_F(Q4LinkTest, EepromRecordsReadThroughTheProgrammer)
{
    Q4TestInHdw& dev = MakeQ4();
    EXPECT_EQ(dev.ReadEepromCfgData(), 1);
    EXPECT_EQ(config.Record().length, 28);
    EXPECT_EQ(config.Record().flag, 1);
    EXPECT_EQ(dev.ReadEepromCalibData(), 1);
    EXPECT_EQ(calib.Record().mask, 0x1Fu);
    EXPECT_FLOAT_EQ(calib.Record().items[kCalibVcomp].gain, 0.0244141f);
    EXPECT_EQ(std::memcmp(calib.Data(), &board().Eeprom().Bytes()[128], 108), 0);

    // the manufacture-test object has the lines too
    Q4ManufactureTest& mt = MakeQ4<Q4ManufactureTest>();
    TConfigData other;
    mt.SetConfigDataStruct(&other);
    EXPECT_EQ(mt.ReadEepromCfgData(), 1);
    EXPECT_EQ(other.Record().length, 28);
}

TEST_F(Q4LinkTest, DamagedMissingOrIncompleteRecordsAreRefused)
{
    Q4TestInHdw& dev = MakeQ4();
    SimQ4Eeprom& eep = board().Eeprom();

    eep.Bytes()[2 + 5] ^= 0x10; // configuration record damaged
    EXPECT_EQ(dev.ReadEepromCfgData(), 0);
    EXPECT_EQ(dev.ReadEepromCalibData(), 1);

    eep.LoadFactoryRecords();
    std::memset(&eep.Bytes()[128], 0xFF, 108); // calibration record missing
    EXPECT_EQ(dev.ReadEepromCalibData(), 0);
    EXPECT_EQ(dev.ReadEepromCfgData(), 1);

    // VLS not marked calibrated: refused without asking the other items
    eep.LoadFactoryRecords();
    eep.Bytes()[128 + 12] = 0x0F;
    eep.SealRecord(128, 108);
    CountingCalib counting;
    dev.SetCalibDataStruct(&counting);
    EXPECT_EQ(dev.ReadEepromCalibData(), 0);
    EXPECT_EQ(counting.asked, std::vector<unsigned>{4});
    eep.LoadFactoryRecords();
    counting.asked.clear();
    EXPECT_EQ(dev.ReadEepromCalibData(), 1);
    EXPECT_EQ(counting.asked, (std::vector<unsigned>{4, 3, 0, 1, 2}));

    // no record attached, no EEPROM, no EEPROM lines
    dev.SetCalibDataStruct(nullptr);
    EXPECT_EQ(dev.ReadEepromCalibData(), 0);
    eep.SetAbsent(true);
    EXPECT_EQ(dev.ReadEepromCfgData(), 0);
    eep.SetAbsent(false);
    Q4DataReg16Hdw& plain = MakeQ4<Q4DataReg16Hdw>();
    EXPECT_EQ(ReadQ4EepromCfgData(&plain), 0);
}

TEST_F(Q4LinkTest, DacCheckPassesOnAGoodBoardAndAlwaysEndsSafe)
{
    Q4TestInHdw& dev = MakeQ4();
    EXPECT_EQ(dev.CalibDac(), 1);
    EXPECT_FALSE(Line(3, 5, 0));
    EXPECT_EQ(dev.GetVcp1Request(), 5.0f);
    EXPECT_EQ(dev.GetVcp2Request(), 5.0f);

    const struct {
        const char* what;
        bool level;
    } stuck[] = {{"comparator stuck high", true}, {"comparator stuck low", false}};
    for (const auto& s : stuck) {
        SCOPED_TRACE(s.what);
        sim.Instrument().SetReadbackSource(8, [level = s.level] { return level; });
        Clear();
        EXPECT_EQ(dev.CalibDac(), 0);
        EXPECT_FALSE(Line(3, 5, 0)); // VCPs off
        // both discharge switches pulsed at the end
        int disc1 = 0, disc2 = 0;
        for (const SimEvent& e : sim.Instrument().Trace())
            if (e.kind == SimEvent::Latch && e.latch == 3) {
                disc1 += e.cell == 5 && e.q1;
                disc2 += e.cell == 6 && e.q0;
            }
        EXPECT_GE(disc1, 1);
        EXPECT_GE(disc2, 1);
        EXPECT_FALSE(Line(3, 5, 1));
        EXPECT_FALSE(Line(3, 6, 0));
    }
}

TEST_F(Q4LinkTest, SupplyScanFindsWhereTheComparatorDrops)
{
    Q4TestInHdw& dev = MakeQ4();
    board().SetSupplyVolts(18.0);
    sim.SetQuiet(true);
    const float v = dev.ScanVsupply();
    EXPECT_NEAR(v, 18.0f, 0.15f);
    EXPECT_EQ(dev.GetVcp3Request(), v);
    EXPECT_FALSE(Line(3, 5, 0));

    // never high: the first wait ends after five seconds, no ramp
    sim.Instrument().SetReadbackSource(4, [] { return false; });
    sim.Port().SetAccessNs(200'000); // fewer polls fill the five seconds
    const uint64_t before = sim.Clock().NowUs();
    EXPECT_EQ(dev.ScanVsupply(), 3.0f);
    EXPECT_GE(sim.Clock().NowUs() - before, 5'000'000u);
    EXPECT_EQ(dev.GetVcp3Request(), 3.0f);

    // never drops: the ramp gives up above 25 V with the supplies off
    sim.Instrument().SetReadbackSource(4, [] { return true; });
    EXPECT_EQ(dev.ScanVsupply(), 0.0f);
    EXPECT_FALSE(Line(3, 5, 0));
    EXPECT_EQ(dev.GetVcp1Request(), 5.0f);
}

TEST_F(Q4LinkTest, HardwareCodeAndChargeBit)
{
    Q4TestInHdw& dev = MakeQ4();
    const struct {
        uint8_t type;
        double battery;
        unsigned char code, charge;
    } cases[] = {{2, 9.0, 2, 8}, {2, 0.0, 2, 0}, {5, 9.0, 5, 8}, {7, 0.0, 7, 0}};
    for (const auto& c : cases) {
        sim.Instrument().SetProgrammerType(c.type);
        board().SetBatteryVolts(c.battery);
        EXPECT_EQ(dev.ReadQuarnHdw(), c.code);
        EXPECT_EQ(dev.ReadFchargeBit(), c.charge);
    }
    EXPECT_EQ(dev.GetHdwObjectId(), 10);
    EXPECT_EQ(dev.GetDataWidth(), 16);
}

TEST_F(Q4LinkTest, ManufactureTestLines)
{
    Q4ManufactureTest& mt = MakeQ4<Q4ManufactureTest>();
    EXPECT_EQ(mt.GetHdwObjectId(), 50);
    mt.SetEndo_01_20();
    mt.SetEndo_21_40();
    EXPECT_TRUE(Line(1, 0, 0));
    EXPECT_TRUE(Line(1, 2, 1));
    mt.ResetEndo_01_20();
    mt.ResetEndo_21_40();
    EXPECT_FALSE(Line(1, 0, 0));
    EXPECT_FALSE(Line(1, 2, 1));
    Sent();
    mt.LoadOutBuffer();
    EXPECT_EQ(Sent(), (Bytes{0x10 | 5, 0x00 | 5})); // L1_Q51 pulse, already in latch mode
}

class Q4BusySpeedTest : public Q4LinkTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override { Wire(GetParam()); }
};

TEST_P(Q4BusySpeedTest, PollsDuringTheProgramPulseSetTheTimeOut)
{
    Q4TestInHdw& dev = MakeQ4();
    dev.SetBusyTimeOutCount(123);
    EXPECT_EQ(dev.MeasureBusySpeed(), 1);
    const unsigned long count = dev.GetBusyTimeOutCount();
    EXPECT_NE(count, 123u);
    EXPECT_NE(count, 5'000'000u);
    EXPECT_GT(count, 1000u);
}

TEST_P(Q4BusySpeedTest, StuckBusyLineFallsBackToTheDefault)
{
    Q4TestInHdw& dev = MakeQ4();
    sim.Instrument().SetBusyStuck(GetParam() ? false : true);
    dev.SetBusyTimeOutCount(123);
    EXPECT_EQ(dev.MeasureBusySpeed(), 0);
    EXPECT_EQ(dev.GetBusyTimeOutCount(), 5'000'000u);
}

INSTANTIATE_TEST_SUITE_P(KernelAndClassic, Q4BusySpeedTest, testing::Bool());

TEST_F(Q4LinkTest, ClassicBusySpeedOfFiftyPolls)
{
    Wire(false);
    Q4TestInHdw& dev = MakeQ4();
    // direct port access: one status read per poll, two microseconds a read, so
    // some fifty polls fit into the 100-microsecond pulse
    sim.Port().SetAccessNs(2000);
    EXPECT_EQ(dev.MeasureBusySpeed(), 1);
    const unsigned long count = dev.GetBusyTimeOutCount();
    int polls = 0;
    for (int n = 40; n <= 60; ++n)
        if (count == static_cast<unsigned long>(2000000.0 / static_cast<float>(100.0 / n)))
            polls = n;
    EXPECT_NE(polls, 0) << count;
    sim.Port().SetAccessNs(4000); // half as fast a port: half the polls
    EXPECT_EQ(dev.MeasureBusySpeed(), 1);
    EXPECT_NEAR(static_cast<double>(dev.GetBusyTimeOutCount()), count / 2.0, count * 0.1);
}

} // namespace
