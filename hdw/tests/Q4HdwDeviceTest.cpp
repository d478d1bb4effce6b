// Programmer lines, CPD01 transfers and the pulse timer of the Q4 device,
// checked on what the simulated Q4 programmer decodes.
#include "Q4LinkFixture.h"

using Bytes = std::vector<uint8_t>;

namespace {

struct LinePair {
    const char* name;
    void (Q4HdwDevice::*set)();
    void (Q4HdwDevice::*reset)();
    int latch, cell, out;
};

const LinePair kLines[] = {
    {"LedBusyOn", &Q4HdwDevice::LedBusyOn, &Q4HdwDevice::LedReadyOn, 1, 3, 0},
    {"M0", &Q4HdwDevice::SetM0, &Q4HdwDevice::ResetM0, 1, 1, 0},
    {"M1", &Q4HdwDevice::SetM1, &Q4HdwDevice::ResetM1, 1, 1, 1},
    {"DAC_CS", &Q4HdwDevice::SetDAC_CS, &Q4HdwDevice::ResetDAC_CS, 2, 0, 0},
    {"Strobe", &Q4HdwDevice::SetStrobe, &Q4HdwDevice::ResetStrobe, 2, 0, 1},
    {"OE_VCP1", &Q4HdwDevice::EnableOeVCP1, &Q4HdwDevice::DisableOeVCP1, 2, 1, 0},
    {"CRS", &Q4HdwDevice::SetCRS, &Q4HdwDevice::ResetCRS, 2, 1, 1},
    {"OE_VCP2", &Q4HdwDevice::EnableOeVCP2, &Q4HdwDevice::DisableOeVCP2, 2, 2, 0},
    {"DIR", &Q4HdwDevice::EnableDirComp, &Q4HdwDevice::EnableDirLs, 2, 2, 1},
    {"OE_GND", &Q4HdwDevice::EnableOeGND, &Q4HdwDevice::DisableOeGND, 2, 3, 0},
    {"OE_GLOBE", &Q4HdwDevice::SetOE_GLOBE_Origin, &Q4HdwDevice::ResetOE_GLOBE_Origin, 2, 7, 0},
    {"Dacclk", &Q4HdwDevice::SelectDacclk, &Q4HdwDevice::SelectSCLK, 2, 7, 1},
    {"VCPs", &Q4HdwDevice::EnableVCPs, &Q4HdwDevice::DisableVCPs, 3, 5, 0},
    {"DISC_VCP1", &Q4HdwDevice::SetDISC_VCP1, &Q4HdwDevice::ResetDISC_VCP1, 3, 5, 1},
    {"DISC_VCP2", &Q4HdwDevice::SetDISC_VCP2, &Q4HdwDevice::ResetDISC_VCP2, 3, 6, 0},
    {"DISC_VCP3", &Q4HdwDevice::SetDISC_VCP3, &Q4HdwDevice::ResetDISC_VCP3, 3, 6, 1},
    {"DAC_CLR", &Q4HdwDevice::SetDAC_CLR, &Q4HdwDevice::ResetDAC_CLR, 3, 7, 0},
    {"OE_VCP3", &Q4HdwDevice::EnableOeVCP3, &Q4HdwDevice::DisableOeVCP3, 3, 7, 1},
};

TEST_F(Q4LinkTest, ProgrammerLinesDriveTheirLatchOutputs)
{
    Q4HdwDevice& dev = MakeQ4();
    for (const LinePair& l : kLines) {
        SCOPED_TRACE(l.name);
        (dev.*l.set)();
        EXPECT_TRUE(Line(l.latch, l.cell, l.out));
        (dev.*l.reset)();
        EXPECT_FALSE(Line(l.latch, l.cell, l.out));
    }
    EXPECT_EQ(dev.GetHdwClassType(), 4);
    EXPECT_EQ(q4->ReadQuarnHdw(), 2); // a Q4TestInHdw reads the hardware code
}

TEST_F(Q4LinkTest, BatteryLoadSwitchesAtOnceAndDischargeIsAPulse)
{
    Q4HdwDevice& dev = MakeQ4();
    dev.LoadBattOn();
    EXPECT_TRUE(sim.Instrument().LatchOutput(1, 5, 0)); // no explicit flush needed
    dev.LoadBattOff();
    EXPECT_FALSE(sim.Instrument().LatchOutput(1, 5, 0));
    Clear();

    const uint64_t before = sim.Clock().NowUs();
    dev.DisChargeVCP2();
    EXPECT_EQ(Sent(), (Bytes{0x40 + 0x08 + 6, 0x40 + 6})); // still in latch mode
    EXPECT_GE(sim.Clock().NowUs() - before, 20000u);
}

TEST_F(Q4LinkTest, CpdConfigurationsAreSentOnlyWhenNotHeld)
{
    Q4HdwDevice& dev = MakeQ4();
    // nothing active yet: continue is refused and nothing is queued
    EXPECT_EQ(dev.SetCpdPinsActive(1, 1, 5, 0x40), 0);
    EXPECT_EQ(Sent(), Bytes{});

    // first configuration: 480 bits into register set 0, then its strobe
    EXPECT_EQ(dev.SetCpdPinsActive(2, 4096, 0), 1);
    EXPECT_EQ(Count(SimEvent::ChainBit), 480);
    auto loads = BoardEvents(SimQ4Event::CpdLoad);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].channel, 0);
    auto acts = BoardEvents(SimQ4Event::CpdActivate);
    ASSERT_EQ(acts.size(), 1u);
    EXPECT_EQ(acts[0].channel, 0);
    EXPECT_EQ(dev.CpdState().GetStatus(), 0x4411);
    EXPECT_FALSE(Line(2, 0, 1)); // strobe back low
    Clear();

    // the same again costs nothing
    EXPECT_EQ(dev.SetCpdPinsActive(2, 4096, 0), 1);
    EXPECT_EQ(Sent(), Bytes{});
    EXPECT_TRUE(board().Trace().empty());

    // VCP1 on pin 19: into register set 1, CRS set for transfer and strobe
    EXPECT_EQ(dev.SetCpdPinsActive(3, 1, 19, 0x2200), 1);
    loads = BoardEvents(SimQ4Event::CpdLoad);
    acts = BoardEvents(SimQ4Event::CpdActivate);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].channel, 1);
    ASSERT_EQ(acts.size(), 1u);
    EXPECT_EQ(acts[0].channel, 1);
    auto pins = BoardEvents(SimQ4Event::PinWord);
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0].pin, 19);
    EXPECT_EQ(pins[0].value, 0x50); // VCP1 selected and connected
    EXPECT_EQ(PinWord(19), 0x50);
    EXPECT_EQ(PinWord(18), 0);
    EXPECT_TRUE(Line(2, 1, 1));
    Clear();

    // back to the first configuration: strobe only
    EXPECT_EQ(dev.SetCpdPinsActive(2, 4096, 0), 1);
    EXPECT_EQ(Count(SimEvent::ChainBit), 0);
    acts = BoardEvents(SimQ4Event::CpdActivate);
    ASSERT_EQ(acts.size(), 1u);
    EXPECT_EQ(acts[0].channel, 0);
    EXPECT_EQ(PinWord(19), 0);
    Clear();

    // a pin above 40 refuses the whole call
    EXPECT_EQ(dev.SetCpdPinsActive(3, 2, 7, 0x8400, 41, 0x8400), 0);
    EXPECT_EQ(Sent(), Bytes{});
}

TEST_F(Q4LinkTest, DisabledPinDriversNeedANewConfiguration)
{
    Q4HdwDevice& dev = MakeQ4();
    ASSERT_EQ(dev.SetCpdPinsActive(2, 4096, 0x8100), 1); // GND on every pin
    dev.EnableCPD01();
    EXPECT_TRUE(Line(2, 7, 0));
    EXPECT_TRUE(board().PinDriversEnabled());
    dev.DisableCPD01();
    EXPECT_FALSE(Line(2, 7, 0));
    Clear();

    EXPECT_EQ(dev.SetCpdPinsActive(1, 1, 3, 0x8400), 0);
    EXPECT_EQ(dev.SetCpdPinsActive(3, 1, 3, 0x8400), 0);
    EXPECT_EQ(Sent(), Bytes{});

    // equal to register set 0: a strobe, no transfer
    EXPECT_EQ(dev.SetCpdPinsActive(2, 4096, 0x8100), 1);
    EXPECT_EQ(Count(SimEvent::ChainBit), 0);
    EXPECT_EQ(BoardEvents(SimQ4Event::CpdActivate).size(), 1u);
    EXPECT_EQ(dev.SetCpdPinsActive(1, 1, 3, 0x8400), 1); // continue works again
    EXPECT_EQ(PinWord(3), 0xE0);
    EXPECT_EQ(PinWord(4), 0xC0);
}

TEST_F(Q4LinkTest, StaticDataDrivesPinLevelsInAscendingPinOrder)
{
    Q4HdwDevice& dev = MakeQ4();
    ASSERT_EQ(dev.SetCpdPinsActive(2, 4096, 0), 1);
    EXPECT_EQ(dev.SetStaticData_01_20(0x80001), 1);
    EXPECT_EQ(PinWord(1), 0x8);
    EXPECT_EQ(PinWord(2), 0x2);
    EXPECT_EQ(PinWord(20), 0x8);
    EXPECT_EQ(PinWord(21), 0);

    EXPECT_EQ(dev.SetStaticData_21_40(0x2), 1);
    EXPECT_EQ(PinWord(21), 0x2);
    EXPECT_EQ(PinWord(22), 0x8);
    EXPECT_EQ(PinWord(40), 0x2);
    EXPECT_EQ(PinWord(1), 0x8); // mode 1 keeps the others

    EXPECT_EQ(dev.SetStaticData(0xFFFF), 1);
    EXPECT_EQ(PinWord(16), 0x8);
    EXPECT_EQ(PinWord(17), 0x2);

    EXPECT_EQ(dev.SetStaticDataFLASH8LV(0xFF), 1);
    for (int pin : {17, 18, 19, 21, 22, 23, 24, 25})
        EXPECT_EQ(PinWord(pin), 0x8) << pin;
    EXPECT_EQ(PinWord(20), 0x8); // skipped: still from the first call
    EXPECT_EQ(PinWord(26), 0x2);

    dev.DisableCPD01();
    EXPECT_EQ(dev.SetStaticData(0), 0); // nothing active to continue
}

TEST_F(Q4LinkTest, PulseTimer)
{
    Q4Hdw& dev = MakeQ4<Q4DataReg16Hdw>();
    const struct {
        unsigned long us;
        unsigned short t;
    } cases[] = {{100, 0xFFCE}, {0, 0}, {1, 0}, {3, 0xFFFF}, {131072, 0}, {2000, 0xFC18}};
    for (const auto& c : cases)
        EXPECT_EQ(dev.CalcTimerWert(c.us), c.t) << c.us;

    dev.LoadTimerSerReg(0x8001);
    Bytes expected(16, 0x30);
    expected.front() = 0x31;
    expected.back() = 0x31;
    EXPECT_EQ(Sent(), expected);
    EXPECT_EQ(sim.Instrument().TimerValue(), 0x8001);

    dev.SetM0(); // latch mode first: the pulse switches back
    Sent();
    dev.StartPgmImpuls();
    EXPECT_EQ(Sent(), (Bytes{0x70, 0x20}));
    EXPECT_EQ(dev.ReadQuarnHdw(), 255);
    EXPECT_EQ(dev.GetHdwObjectId(), 55);
}

} // namespace
