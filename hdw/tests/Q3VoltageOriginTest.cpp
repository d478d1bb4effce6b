// The original Q3 voltage back-end: DAC values and words, driver-register shifts, the clock
// routing, DAC calibration and supply scan against a comparator on the simulated programmer.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "Q3HdwFixture.h"
#include "Q3VoltageOrigin.h"
#include "SimQ3Board.h"

namespace {

Bytes Bits(uint32_t value, int count, bool msbFirst)
{
    Bytes out;
    for (int i = 0; i < count; ++i) {
        const int bit = msbFirst ? count - 1 - i : i;
        out.push_back(static_cast<uint8_t>(0x60 | ((value >> bit) & 1)));
    }
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

class Q3OriginTest : public Q3HdwTest {
protected:
    void SetUp() override
    {
        Q3HdwTest::SetUp();
        Start(0);
        backEnd = std::make_unique<Q3HdwOrigin>(9);
        dac = std::make_unique<Q3DacModel>(sim.Instrument());
    }
    void TearDown() override
    {
        backEnd.reset();
        Q3HdwTest::TearDown();
    }

    // Channel 8 reports once both supplies reach their switching steps.
    void ComparatorAt(int vcp1Step, int vcp2Step)
    {
        // clang-format off
        sim.Instrument().SetReadbackSource(8, [this, vcp1Step, vcp2Step] {
            return dac->Value(1) >= vcp1Step && dac->Value(2) >= vcp2Step;
        });
        // clang-format on
    }

    std::vector<int> ChannelValues(int channel) const
    {
        std::vector<int> v;
        for (uint16_t w : dac->Words()) {
            if (((w >> 8) & 3) == channel)
                v.push_back(w & 0xFF);
        }
        return v;
    }

    std::unique_ptr<Q3HdwOrigin> backEnd;
    std::unique_ptr<Q3DacModel> dac;
};

TEST_F(Q3OriginTest, DacValuesForVolts)
{
    struct Case {
        int16_t vcp1Corr, vcp2Corr;
        float volts;
        unsigned short channel;
        int expected;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, 5.0f, 0x100, 36},  {0, 0, 5.0f, 0x200, 36}, {0, 0, 1.0f, 0x100, 0},   {0, 0, 20.0f, 0x100, 179},
        {0, 0, 5.0f, 0x300, 0},   {-3, 0, 5.0f, 0x100, 33}, {-40, 0, 5.0f, 0x100, 0}, {0, 2, 5.0f, 0x200, 38},
        {5, 0, 5.0f, 0x200, 36},  {0, 0, 1.2f, 0x200, 0},
        // Beyond the DAC's range the value stays at its top (it used to wrap to a low voltage).
        {0, 0, 30.0f, 0x100, 255}, {0, 0, 27.8f, 0x100, 253}, {5, 0, 27.8f, 0x100, 255},
        {0, -3, 40.0f, 0x200, 252},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volts << " V on " << c.channel << ", corrections " << c.vcp1Corr << "/"
                                        << c.vcp2Corr);
        StaticHdwData = {c.vcp1Corr, c.vcp2Corr};
        EXPECT_EQ(backEnd->ucCalcVcp(c.volts, c.channel), c.expected);
    }
    EXPECT_EQ(backEnd->GetHdwClassType(), 3);
    EXPECT_EQ(backEnd->GetHdwObjectId(), 0);
    EXPECT_EQ(backEnd->ScanVBatt(), -1.0f);
    EXPECT_EQ(backEnd->ucCalcVcp(std::numeric_limits<float>::quiet_NaN(), 0x100), 0);
}

TEST_F(Q3OriginTest, DacWordIsShiftedBetweenChipSelectEdges)
{
    backEnd->SetDacCs();
    Sent();
    backEnd->SetDac(0x100, 36);
    EXPECT_EQ(Sent(), Join({{0x20, 0x2F, 0x3F, 0x70}, Bits(0x2124, 16, true), {0x71, 0x28}}));
    EXPECT_EQ(dac->Value(1), 36);

    // Only the low byte of the value travels; VCP2 has channel bits 10.
    backEnd->ucSetVcp2(0xAB);
    backEnd->SetDac(0x200, 0x1CD);
    Sent();
    EXPECT_EQ(dac->Words(), (std::vector<uint16_t>{0x2124, 0x22AB, 0x22CD}));
    backEnd->SetVcp1(20.0f);
    Sent();
    EXPECT_EQ(dac->Value(1), 179);
}

TEST_F(Q3OriginTest, DriverRegistersShiftTheirMasks)
{
    backEnd->ConfigGndDriverReg(0x8001);
    EXPECT_EQ(Sent(), Join({{0x71, 0x37, 0x70}, Bits(0x8001, 16, false), {0x71, 0x32, 0x22}}));

    // VCP1 routing is both lines low; the register load has no strobe.
    backEnd->LoadVcp1Reg(0x80001);
    EXPECT_EQ(Sent(), Join({{0x27, 0x70}, Bits(0x80001, 20, false)}));
    backEnd->ConfigVcp2DriverReg(0xFFFFFFFF);
    EXPECT_EQ(Sent(), Join({{0x71, 0x2F, 0x70}, Bits(0xFFFFF, 20, false), {0x71, 0x31, 0x21}}));
    backEnd->ConfigVcp1DriverReg(0x3);
    EXPECT_EQ(Sent(), Join({{0x27, 0x70}, Bits(0x3, 20, false), {0x71, 0x30, 0x20}}));
}

TEST_F(Q3OriginTest, DriverStrobesWithTheDacDeselectedLeaveTheBoardsDacValues)
{
    sim.Q4Board().Detach();
    SimQ3Board board(sim.Instrument());
    backEnd->SetDacCs();
    backEnd->SetVcp1(5.0f);
    backEnd->ucSetVcp2(0x40);
    Sent();
    ASSERT_EQ(board.DacValue(1), 36);
    ASSERT_EQ(board.DacValue(2), 0x40);
    // Masks whose last 16 chain bits read like DAC words for VCP1 (0x21FF) and VCP2 (0x22FF).
    backEnd->ConfigVcp1DriverReg(0xFF840);
    backEnd->ConfigVcp2DriverReg(0xFF440);
    backEnd->ConfigGndDriverReg(0xFF84);
    backEnd->ConfigVcp1DriverReg(0xFF840);
    Sent();
    EXPECT_EQ(board.DacValue(1), 36);
    EXPECT_EQ(board.DacValue(2), 0x40);
    // The next DAC word is still taken.
    backEnd->SetVcp1(20.0f);
    Sent();
    EXPECT_EQ(board.DacValue(1), 179);
}

TEST_F(Q3OriginTest, SerialClockSelectWritesQ70BeforeQ71)
{
    struct Case {
        void (Q3HdwOrigin::*select)();
        bool q71, q70;
    };
    const Case cases[] = {{&Q3HdwOrigin::SelectDacclk, true, true},
                          {&Q3HdwOrigin::SelectVcp1Sclk, false, false},
                          {&Q3HdwOrigin::SelectGndSclk, true, false},
                          {&Q3HdwOrigin::SelectVcp2Sclk, false, true},
                          {&Q3HdwOrigin::SelectDacclk, true, true}};
    for (const Case& c : cases) {
        (backEnd.get()->*c.select)();
        Sent();
        EXPECT_EQ(Latch(2, 7, 1), c.q71);
        EXPECT_EQ(Latch(2, 7, 0), c.q70);
    }
    // From both set, Vcp1 routing clears Q70 (0x37) and then Q71 (0x27).
    backEnd->SelectVcp1Sclk();
    EXPECT_EQ(Sent(), (Bytes{0x37, 0x27}));
}

TEST_F(Q3OriginTest, DacOffsetFromTheComparatorStep)
{
    struct Case {
        int switchStep;
        int result;
        int16_t correction;
    };
    const Case cases[] = {{92, 1, 0}, {94, 1, 2}, {95, 1, 4}, {91, 1, -1}, {102, 0, 7}, {201, 0, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switchStep);
        // An earlier correction of 7 on VCP1; VCP2 uncorrected, so the search starts at the
        // 8 V value of VCP2, step 65.
        StaticHdwData = {7, 0};
        ComparatorAt(c.switchStep, 0);
        dac->Clear();
        EXPECT_EQ(backEnd->GetDacOffset(0x100), c.result);
        EXPECT_EQ(StaticHdwData.Vcp1DacOffset, c.correction);
        EXPECT_EQ(StaticHdwData.Vcp2DacOffset, 0);
        Sent();

        const auto vcp1 = ChannelValues(1);
        ASSERT_GE(vcp1.size(), 2u);
        EXPECT_EQ(vcp1.front(), 36);
        EXPECT_TRUE(std::find(vcp1.begin(), vcp1.end(), 65) != vcp1.end());
        const int last = std::min(c.switchStep, 199);
        EXPECT_EQ(vcp1[vcp1.size() - 2], last);
        const auto vcp2 = ChannelValues(2);
        ASSERT_FALSE(vcp2.empty());
        EXPECT_EQ(vcp2.front(), 36);
        EXPECT_EQ(*std::max_element(vcp2.begin(), vcp2.end()), 180); // 20 V on VCP2
        // Both supplies end at 5 V.
        EXPECT_EQ(dac->Value(1), backEnd->ucCalcVcp(5.0f, 0x100));
        EXPECT_EQ(dac->Value(2), backEnd->ucCalcVcp(5.0f, 0x200));
    }
}

TEST_F(Q3OriginTest, ComparatorActiveBeforeTheSearchTimesOut)
{
    sim.Port().SetAccessNs(1'000'000);
    StaticHdwData = {3, 0};
    ComparatorAt(0, 0);
    EXPECT_EQ(backEnd->GetDacOffset(0x100), 0);
    EXPECT_EQ(StaticHdwData.Vcp1DacOffset, 3);
    EXPECT_GE(sim.Clock().NowUs(), 5'000'000u);
}

TEST_F(Q3OriginTest, CalibrationMeasuresBothChannelsAndEndsAt5V)
{
    ComparatorAt(92, 94);
    EXPECT_EQ(backEnd->CalibDac(), 1);
    EXPECT_EQ(StaticHdwData.Vcp1DacOffset, 0);
    EXPECT_EQ(StaticHdwData.Vcp2DacOffset, 2);
    Sent();
    EXPECT_EQ(dac->Value(1), 36);
    EXPECT_EQ(dac->Value(2), 38);
}

TEST_F(Q3OriginTest, CalibrationStopsAfterTheFirstChannelFails)
{
    StaticHdwData = {1, -1};
    ComparatorAt(102, 94);
    EXPECT_EQ(backEnd->CalibDac(), 0);
    EXPECT_EQ(StaticHdwData.Vcp1DacOffset, 1);
    EXPECT_EQ(StaticHdwData.Vcp2DacOffset, -1);
    Sent();
    // VCP1 is never ramped to 20 V, as measuring VCP2 would.
    const auto vcp1 = ChannelValues(1);
    EXPECT_LT(*std::max_element(vcp1.begin(), vcp1.end()), 179);
    EXPECT_EQ(dac->Value(1), backEnd->ucCalcVcp(5.0f, 0x100));
    EXPECT_EQ(dac->Value(2), backEnd->ucCalcVcp(5.0f, 0x200));
}

TEST_F(Q3OriginTest, SupplyScanFindsTheRegulationLimit)
{
    backEnd->SetVcp1_OE();
    backEnd->SetVcp2_OE();
    Sent();
    StaticHdwData = {2, 0};
    sim.Instrument().SetReadbackSource(4, [this] { return dac->Value(1) >= 120; });
    const float v = backEnd->ScanVsupply();
    EXPECT_FLOAT_EQ(v, static_cast<float>((120 - 2) * 10.76523f / 256.0f * 2.5f + 1.2f));
    Sent();
    EXPECT_FALSE(Latch(2, 1, 0));
    EXPECT_FALSE(Latch(2, 2, 0));
    EXPECT_EQ(dac->Value(1), backEnd->ucCalcVcp(5.0f, 0x100));
}

TEST_F(Q3OriginTest, SupplyScanWithoutComparatorGivesZero)
{
    sim.Instrument().SetReadbackSource(4, [] { return false; });
    Delays();
    EXPECT_EQ(backEnd->ScanVsupply(), 0.0f);
    Sent();
    const auto delays = Delays();
    ASSERT_FALSE(delays.empty());
    EXPECT_EQ(delays.back(), 500000u);
    EXPECT_EQ(dac->Value(1), backEnd->ucCalcVcp(5.0f, 0x100));
}
