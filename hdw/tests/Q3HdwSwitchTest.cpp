// The Q3 hardware object interface and the Q3/Q4 voltage switch: the plain object, its
// non-virtual helpers, the back-end chosen by the hardware API and the casts to the Q4 object.
#include <gtest/gtest.h>

#include "EpHdw.h"
#include "Q3EmuQ4.h"
#include "Q3HdwFixture.h"
#include "Q3VoltageOrigin.h"

namespace {

// Records which address operation LoadAddrReg reached.
class AddressRecorder : public Hdw {
public:
    using Hdw::Hdw;
    void LoadAdressReg(unsigned short a) override { calls.push_back("16:" + std::to_string(a)); }
    void LoadAdress20Reg(unsigned long a) override { calls.push_back("20:" + std::to_string(a)); }
    void CountAdressReg() override { calls.push_back("count"); }
    std::vector<std::string> calls;
};

} // namespace

TEST_F(Q3HdwTest, PlainHdwDoesNothingAndReadsZero)
{
    Start(0);
    Hdw h(9);
    EXPECT_EQ(h.GetHdwObjectId(), 1);
    EXPECT_EQ(h.GetHdwFileId(), 9);
    EXPECT_EQ(h.GetHdwClassType(), 3);

    h.Init();
    h.SetEndo();
    h.SetA19();
    h.LoadDataReg(0x1234);
    h.LoadAdressReg(0x55);
    h.LoadAdress20Reg(0x12345);
    h.CountAdressReg();
    h.SetAdress(7);
    h.LoadTimerSerReg(0xFFCE);
    h.StartPgmImpuls();
    h.SelectPgmImpPin(1);
    h.SetPgmImpLOW_Activ();
    h.SetMclr();
    h.SetRAG3();
    h.SetDeviceMode("1111111");
    h.SetQuarz(1);
    h.LoadModeReg(0xABCD);
    h.LoadNibble(3);
    h.LoadDataRegPin1_20(0xFFFFF);
    h.SetPAGEL();
    EXPECT_EQ(Sent(), Bytes{});

    EXPECT_EQ(h.ReadDatenReg(), 0);
    EXPECT_EQ(h.DataIsEqual(), 0);
    EXPECT_EQ(h.ReadEpromData(), 0);
    EXPECT_EQ(h.CalcTimerWert(100), 0);
    EXPECT_EQ(h.CalcTimerWert_ns(1000), 0);
    EXPECT_EQ(h.CalcTimerWertMin8(100), 0);
    EXPECT_EQ(h.CalcBattTimerWert(1.0f), 0);
    EXPECT_EQ(h.ReadRb7(), 0);
    EXPECT_EQ(h.ReadPceData(), 0);
    EXPECT_EQ(h.ReadPinData1_20(), 0u);
    EXPECT_EQ(h.ReadDataRegPin21_40(), 0u);
    EXPECT_EQ(h.ReadPinData(), 0u);
    EXPECT_EQ(h.ReadEPD7(), 0);
    EXPECT_EQ(h.ReadSclk(), 0);
    EXPECT_EQ(h.FpgaTest(0xAA, nullptr), 0);
    EXPECT_EQ(h.MeasureBusySpeed(), 0);
    EXPECT_EQ(h.ReadQuarnHdw(), 0);
    EXPECT_EQ(h.GetDataWidth(), 0);
    EXPECT_EQ(Sent(), Bytes{});
}

TEST_F(Q3HdwTest, LoadAddrRegDispatchesByKind)
{
    Start(0);
    AddressRecorder h(9);
    h.LoadAddrReg(0x12345, 0);
    h.LoadAddrReg(0x12345, 1);
    h.LoadAddrReg(0x99999, 3);
    h.LoadAddrReg(0x12345, 2);
    h.LoadAddrReg(0x12345, -1);
    EXPECT_EQ(h.calls,
              (std::vector<std::string>{"16:" + std::to_string(0x2345), "20:" + std::to_string(0x12345), "count"}));
    EXPECT_EQ(Sent(), Bytes{});
}

TEST_F(Q3HdwTest, LedsAndBatteryLoad)
{
    Start(0);
    Hdw h(9);
    h.LedBusyOn();
    EXPECT_EQ(Sent(), (Bytes{0x71, LatchByte(1, 3, 0)}));
    h.LedReadyOn();
    EXPECT_EQ(Sent(), (Bytes{0x03}));

    // LoadBattOn hands everything queued to the programmer at once.
    h.SetL1_Q20();
    h.LoadBattOn();
    EXPECT_TRUE(Latch(1, 2, 0));
    EXPECT_TRUE(Latch(1, 5, 0));
    h.LoadBattOff();
    EXPECT_FALSE(Latch(1, 5, 0));
}

TEST_F(Q3HdwTest, SlopeRampsFromStep41WithLongerStepsAbove170)
{
    Start(0);
    Q3DacModel dac(sim.Instrument());
    Hdw h(9);
    sim.Driver().ClearExecutions();

    // 19.18 V is DAC step 171 on VCP1.
    ASSERT_EQ(h.ucCalcVcp(19.18f, 0x100), 171);
    h.SetVcp1Slope(19.18f);
    Sent();
    ASSERT_EQ(dac.Words().size(), 131u);
    EXPECT_EQ(dac.Words().front(), 0x2100 | 41);
    EXPECT_EQ(dac.Words().back(), 0x2100 | 171);
    std::vector<uint32_t> expected(130, 1000);
    expected.push_back(10000);
    EXPECT_EQ(Delays(), expected);

    // A target of 40 or less writes nothing.
    dac.Clear();
    h.SetVcp2Slope(4.0f);
    Sent();
    EXPECT_TRUE(dac.Words().empty());
    EXPECT_TRUE(Delays().empty());
}

TEST_F(Q3HdwTest, SlopeOnTheEmulationWritesTheQ4Dac)
{
    Start(1);
    Hdw h(9);
    const unsigned target = h.ucCalcVcp(12.0f, 0x200);
    ASSERT_GT(target, 41u);
    h.SetVcp2Slope(12.0f);
    Sent();
    EXPECT_EQ(sim.Q4Board().DacValue(SimQ4Board::Vcp2), target * 4);
}

TEST_F(Q3HdwTest, HardwareApiChoosesTheBackEnd)
{
    struct Case {
        short api;
        short classType;
        bool emulation;
        bool origin;
    };
    // clang-format off
    const Case cases[] = {{-1, 3, false, true}, {0, 3, false, true}, {1, 2, true, false}, {2, 0, false, false},
                          {-2, 0, false, false}};
    // clang-format on
    Start(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.api);
        InterfaceDat.SetHdwApi(c.api);
        Hdw h(27);
        EXPECT_EQ(h.GetHdwClassType(), c.classType);
        AbstractQ3EmuTemplate* backEnd = h.GetEmuPointer();
        EXPECT_EQ(backEnd != nullptr, c.emulation || c.origin);
        EXPECT_EQ(dynamic_cast<Q3HdwOrigin*>(backEnd) != nullptr, c.origin);

        // The Q4 object behind the back-end, reached with proper casts.
        Q4Hdw* q4 = Q4HdwOfBackEnd(backEnd);
        EXPECT_EQ(q4 != nullptr, c.emulation);
        EXPECT_EQ(q4, dynamic_cast<Q4Hdw*>(backEnd));
        if (q4 != nullptr) {
            EXPECT_EQ(static_cast<void*>(q4), static_cast<void*>(static_cast<Q3HdwEmulation*>(backEnd)));
            EXPECT_EQ(q4->GetQ4Pointer(), q4);
            EXPECT_EQ(q4->GetHdwClassType(), 2);
            EXPECT_EQ(q4->GetHdwFileId(), 27);
            EXPECT_EQ(q4->GetHdwObjectId(), 51);
            EXPECT_EQ(q4->GetInterfaceHdw(), h.GetInterfaceHdw());
        }
    }
    // A later change of the API leaves an existing object alone.
    InterfaceDat.SetHdwApi(0);
    Hdw made(9);
    InterfaceDat.SetHdwApi(1);
    EXPECT_EQ(made.GetHdwClassType(), 3);
}

TEST_F(Q3HdwTest, BackEndIsASecondUserOfTheInterfaceObject)
{
    for (short api : {0, 1}) {
        SCOPED_TRACE(api);
        Start(api);
        const auto before = GenericInterfaceHdw::InterfaceHdwObjectCount;
        auto h = std::make_unique<Hdw>(9);
        EXPECT_EQ(GenericInterfaceHdw::InterfaceHdwObjectCount, before + 2);
        h.reset();
        EXPECT_EQ(GenericInterfaceHdw::InterfaceHdwObjectCount, before);
        TearDown();
    }
}

TEST_F(Q3HdwTest, WithoutBackEndEveryForwarderIsHarmless)
{
    Start(0);
    InterfaceDat.SetHdwApi(3);
    Ep8Hdw h(2);
    ASSERT_EQ(h.GetEmuPointer(), nullptr);
    EXPECT_EQ(h.Switcher(3, 2), 0);

    h.SetVcp1(5.0f);
    h.SetVcp2(12.0f);
    h.CfgCPD01AfterFpgaLoadIfNecessary();
    h.SetDac(0x100, 36);
    h.ucSetVcp1(36);
    h.ucSetVcp2(36);
    h.SelectDacclk();
    h.SelectVcp1Sclk();
    h.SelectVcp2Sclk();
    h.SelectGndSclk();
    h.SetDacCs();
    h.ResetDacCs();
    h.SetVcp1_ST();
    h.ResetVcp1_ST();
    h.SetVcp1_OE();
    h.ResetVcp1_OE();
    h.SetVcp2_ST();
    h.ResetVcp2_ST();
    h.SetVcp2_OE();
    h.ResetVcp2_OE();
    h.SetGnd_ST();
    h.ResetGnd_ST();
    h.SetGnd_OE();
    h.ResetGnd_OE();
    h.ConfigVcp1DriverReg(0xFFFFF);
    h.LoadVcp1Reg(0xFFFFF);
    h.ConfigVcp2DriverReg(0xFFFFF);
    h.LoadVcp2Reg(0xFFFFF);
    h.ConfigGndDriverReg(0xFFFF);
    h.Ep8Hdw_FloatPin36();
    h.Ep8Hdw_ResetPin36();
    h.Ep16And8Hdw_SetOetri();
    h.Ep16And8Hdw_ResetOetri();
    h.SetOetri();
    h.FloatPin36();
    h.SetVcp1Slope(20.0f);
    EXPECT_EQ(Sent(), Bytes{});

    EXPECT_EQ(h.GetHdwClassType(), 0);
    EXPECT_EQ(h.ucCalcVcp(5.0f, 0x100), 0);
    EXPECT_EQ(h.GetDacOffset(0x100), 0);
    EXPECT_EQ(h.CalibDac(), 0);
    EXPECT_EQ(h.ScanVsupply(), -1.0f);
    EXPECT_EQ(h.ScanVBatt(), -1.0f);

    // A back-end made afterwards is used from then on.
    EXPECT_EQ(h.Switcher(0, 2), 1);
    EXPECT_EQ(h.GetHdwClassType(), 3);
    h.SetVcp1_OE();
    EXPECT_EQ(Sent(), (Bytes{0x71, LatchByte(2, 1, 0)}));
}
