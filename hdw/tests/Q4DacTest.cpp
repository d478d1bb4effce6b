// DAC words, the gate rule, calibrated calculators and the battery scan of the
// Q4 device, checked on the DAC words and voltages of the simulated board.
#include "Q4LinkFixture.h"
#include "StaticHdwData.h"

#include <cmath>

using Bytes = std::vector<uint8_t>;

namespace {

TEST_F(Q4LinkTest, ClassicCalculators)
{
    Q4HdwDevice& dev = MakeQ4();
    const struct {
        const char* what;
        float v;
        unsigned short vls, comp, vcp;
        // clang-format off
    } cases[] = {
        {"5.0 V", 5.0f, 930, 204, 145},
        {"5.49 V", 5.49f, 1022, 224, 163},
        {"5.5 V", 5.5f, 0, 225, 164},
        {"1.5 V", 1.5f, 279, 61, 11},
        {"1.2 V", 1.2f, 223, 49, 0},
        {"25 V", 25.0f, 0, 1023, 905},
        {"30 V", 30.0f, 0, 1023, 1023},
        {"-1 V", -1.0f, 0, 0, 0},
        {"NaN", std::nanf(""), 0, 0, 0},
        {"1e9 V", 1e9f, 0, 1023, 1023},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dev.CalcDacVLSValueClassic(c.v), c.vls);
        EXPECT_EQ(dev.CalcDacCompValueClassic(c.v), c.comp);
        for (unsigned short which : {0x100, 0x200, 0, 0x300})
            EXPECT_EQ(dev.CalcDacValueClassic(c.v, which), c.vcp) << which;
    }
    // the Q3 back-ends' corrections apply to VCP1 and VCP2 only
    const TStaticHdwData kept = StaticHdwData;
    StaticHdwData.Vcp1DacOffset = 3;
    StaticHdwData.Vcp2DacOffset = -5;
    EXPECT_EQ(dev.CalcDacValueClassic(5.0f, 0x100), 148);
    EXPECT_EQ(dev.CalcDacValueClassic(5.0f, 0x200), 140);
    EXPECT_EQ(dev.CalcDacValueClassic(5.0f, 0), 145);
    EXPECT_EQ(dev.CalcDacValueClassic(1.2f, 0x200), 0);
    StaticHdwData = kept;
}

TEST_F(Q4LinkTest, DacWordIsShiftedBetweenChipSelects)
{
    Q4HdwDevice& dev = MakeQ4();
    dev.SetDacOut(0x4000, 930);
    Bytes expected{0x71, 0x37, 0x70}; // DAC clock selected, chip select already low
    for (int bit = 15; bit >= 0; --bit)
        expected.push_back(static_cast<uint8_t>(0x60 | ((0x4E88 >> bit) & 1)));
    expected.insert(expected.end(), {0x71, 0x28});
    EXPECT_EQ(Sent(), expected);
    auto words = BoardEvents(SimQ4Event::DacWord);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].word, 0x4E88);
    EXPECT_EQ(words[0].channel, 4);
    EXPECT_EQ(words[0].value, 930);
    // no pin-driver transfer came of it
    EXPECT_TRUE(BoardEvents(SimQ4Event::CpdLoad).empty());
}

std::vector<std::pair<int, int>> Words(const std::vector<SimQ4Event>& events)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& e : events)
        out.emplace_back(e.channel, e.value);
    return out;
}

TEST_F(Q4LinkTest, GateVoltageIsRaisedFirstAndFollowsTheHighestRequest)
{
    Q4HdwDevice& dev = MakeQ4();
    const int v10 = dev.CalcDacValueClassic(10.0f, 0);
    const int v3 = dev.CalcDacValueClassic(3.0f, 0);
    dev.SetVcp1(10.0f);
    EXPECT_EQ(Words(BoardEvents(SimQ4Event::DacWord)), (std::vector<std::pair<int, int>>{{3, v10}, {1, v10}}));
    Clear();
    dev.SetVcp1(3.0f);
    EXPECT_EQ(Words(BoardEvents(SimQ4Event::DacWord)), (std::vector<std::pair<int, int>>{{3, v3}, {1, v3}}));
    Clear();
    dev.SetVcp1(0.0f);
    dev.SetVcomp(5.0f); // 5.0 - 3.1
    EXPECT_EQ(BoardEvents(SimQ4Event::DacWord).back().value, 204);
    EXPECT_EQ(BoardEvents(SimQ4Event::DacWord)[2].value, dev.CalcDacValueClassic(1.9f, 0));
    Clear();

    dev.SetVcp3(12.0f);
    dev.SetVls(3.3f);
    dev.SetVcp2(15.0f);
    const auto words = Words(BoardEvents(SimQ4Event::DacWord));
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[1], std::make_pair(3, int(dev.CalcDacValueClassic(12.0f, 0)))); // VLS below VCP3
    EXPECT_EQ(words[2].first, 4);
    EXPECT_EQ(words[3], std::make_pair(3, int(dev.CalcDacValueClassic(15.0f, 0))));
    EXPECT_EQ(words[4].first, 2);
    Clear();
    dev.SetVcp3(-1.0f);
    EXPECT_EQ(dev.GetVcp3Request(), 12.0f);
    EXPECT_EQ(Words(BoardEvents(SimQ4Event::DacWord)),
              (std::vector<std::pair<int, int>>{{3, dev.CalcDacValueClassic(15.0f, 0)}}));
}

TEST_F(Q4LinkTest, CalibratedCalculatorsHitTheBoardVoltages)
{
    Q4TestInHdw& dev = MakeQ4();
    ASSERT_EQ(dev.ReadEepromCalibData(), 1);
    ASSERT_EQ(calib.Record().format, 2);

    // classic formulas miss the board's own offsets; the calibration does not
    const float vcp1 = 12.0f;
    dev.EnableVCPs();
    dev.SetVcp1(vcp1);
    sim.Clock().AdvanceNs(1'000'000);
    const double classicError = std::fabs(board().ChannelVolts(SimQ4Board::Vcp1) - vcp1);

    dev.SetCalcDacPointers(1);
    const struct {
        void (Q4HdwDevice::*set)(float);
        int channel;
        float v;
        double step;
    } cases[] = {
        {&Q4HdwDevice::SetVcp1, SimQ4Board::Vcp1, 12.0f, 0.0263},
        {&Q4HdwDevice::SetVcp2, SimQ4Board::Vcp2, 7.5f, 0.0263},
        {&Q4HdwDevice::SetVcp3, SimQ4Board::Vcp3, 21.0f, 0.0263},
        {&Q4HdwDevice::SetVcomp, SimQ4Board::Vcomp, 2.5f, 0.0245},
        {&Q4HdwDevice::SetVls, SimQ4Board::Vls, 3.3f, 0.0054},
    };
    for (const auto& c : cases) {
        (dev.*c.set)(c.v);
        q4->EndKrnlOperation();
        sim.Clock().AdvanceNs(1'000'000);
        EXPECT_NEAR(board().ChannelVolts(c.channel), c.v, c.step / 2 + 1e-6) << c.channel;
    }
    dev.SetVcp1(vcp1);
    q4->EndKrnlOperation();
    sim.Clock().AdvanceNs(1'000'000);
    EXPECT_LT(std::fabs(board().ChannelVolts(SimQ4Board::Vcp1) - vcp1), classicError);

    // format 1: VCP and VCOMP calibrated, VLS classic
    calib.Record().format = 1;
    dev.SetCalcDacPointers(1);
    Clear();
    dev.SetVls(3.3f);
    EXPECT_EQ(BoardEvents(SimQ4Event::DacWord).back().value, dev.CalcDacVLSValueClassic(3.3f));
    // any other format: classic throughout
    calib.Record().format = 7;
    dev.SetCalcDacPointers(1);
    Clear();
    dev.SetVcp2(7.5f);
    EXPECT_EQ(BoardEvents(SimQ4Event::DacWord).back().value, dev.CalcDacValueClassic(7.5f, 0x200));
}

TEST_F(Q4LinkTest, CalibratedCalculatorsWithoutARecord)
{
    Q4HdwDevice& dev = MakeQ4();
    dev.SetCalibDataStruct(nullptr);
    EXPECT_EQ(dev.CalcDacValueEE(12.0f, 0x100), 0);
    EXPECT_EQ(dev.CalcDacVLSValueEE(3.3f), 0);
    EXPECT_EQ(dev.CalcDacCompValueEE(2.5f), 0);
    dev.SetCalcDacPointers(1); // nothing to read the format from: classic
    dev.SetVcp1(5.0f);
    EXPECT_EQ(BoardEvents(SimQ4Event::DacWord).back().value, 145);

    TCalibData rec; // an all-zero record: out-of-range steps stay in range
    rec.Record().items[kCalibVcp1] = {0.0263f, 1.2f, {}};
    dev.SetCalibDataStruct(&rec);
    EXPECT_EQ(dev.CalcDacValueEE(1000.0f, 0x100), 1023);
    EXPECT_EQ(dev.CalcDacValueEE(0.0f, 0x100), 0);
    EXPECT_EQ(dev.CalcDacValueEE(5.0f, 0x300), 0);
    EXPECT_EQ(dev.CalcDacValueEE(5.0f, 0x200), 0); // gain 0: no finite step
}

TEST_F(Q4LinkTest, BatteryScanFindsTheChargeThreshold)
{
    Q4HdwDevice& dev = MakeQ4();
    board().SetBatteryVolts(6.80);
    EXPECT_NEAR(dev.ScanVBatt(), 6.8055f, 1e-4f);
    q4->EndKrnlOperation();
    EXPECT_EQ(board().DacValue(SimQ4Board::ChargeThreshold), 0);
    EXPECT_EQ(dev.ReadFchargeBit(), 8);

    board().SetBatteryVolts(20.0); // never clears
    sim.SetQuiet(true);
    EXPECT_EQ(dev.ScanVBatt(), Q4HdwDevice::kVBattNotFound);
    q4->EndKrnlOperation();
    EXPECT_EQ(board().DacValue(SimQ4Board::ChargeThreshold), 0);
    EXPECT_EQ(BoardEvents(SimQ4Event::DacWord).size() > 1000, true);

    board().SetBatteryVolts(0.0); // clears at the first step
    EXPECT_EQ(dev.ScanVBatt(), 0.0f);
    EXPECT_EQ(dev.ReadFchargeBit(), 0);

    Q4HdwDevice& other = MakeQ4(2); // not the test image: nothing is touched
    board().SetBatteryVolts(6.80);
    EXPECT_EQ(other.ScanVBatt(), 0.0f);
    EXPECT_EQ(Sent(), Bytes{});
}

} // namespace

namespace {

TEST_F(Q4LinkTest, BoardOutputsSettleInVirtualTimeAndNeedTheSupplyOn)
{
    Q4HdwDevice& dev = MakeQ4();
    board().SetSettleNs(1'000'000);
    board().SetSupplyVolts(16.0);
    dev.SetVcp1(5.0f);
    q4->EndKrnlOperation();
    sim.Clock().AdvanceNs(1'000'000);
    const double at5 = board().ChannelVolts(SimQ4Board::Vcp1);
    EXPECT_NEAR(at5, 5.0, 0.05);
    EXPECT_EQ(board().VcpOutput(SimQ4Board::Vcp1), 0.0); // supplies shut down

    dev.EnableVCPs();
    dev.SetVcp1(20.0f);
    q4->EndKrnlOperation();
    EXPECT_EQ(board().ChannelVolts(SimQ4Board::Vcp1), at5); // not settled yet
    sim.Clock().AdvanceNs(1'000'000);
    EXPECT_NEAR(board().ChannelVolts(SimQ4Board::Vcp1), 20.0, 0.1);
    EXPECT_EQ(board().VcpOutput(SimQ4Board::Vcp1), 16.0); // limited by the supply

    dev.SetDAC_CLR(); // the DAC clear line zeroes every channel
    q4->EndKrnlOperation();
    EXPECT_EQ(board().DacValue(SimQ4Board::Vcp1), 0);
    EXPECT_EQ(board().DacValue(SimQ4Board::Vcp3), 0);
}

} // namespace
