// The Q4 pin interface base on the simulated Q4 programmer: supply routing by the wiring flag,
// power pins through the CPD01 drivers, added Vpp pins and their release, pulse selection,
// timer values and the power-down of the destructor.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Q4HDWInterface.h"
#include "Q4LinkFixture.h"
#include "SimQ4Socket.h"

namespace {

constexpr unsigned long Pins(unsigned a, unsigned b = 0, unsigned c = 0, unsigned d = 0, unsigned e = 0)
{
    return a | (b << 6) | (c << 12) | (d << 18) | (e << 24);
}

class Q4PinInterfaceTest : public Q4LinkTest {
protected:
    void SetUp() override
    {
        Q4LinkTest::SetUp();
        MakeQ4();
        // A configuration in use, which the pin commands continue from.
        ASSERT_EQ(q4->SetCpdPinsActive(2, 4096, 0), 1);
        Clear();
    }

    // The supply a pin is switched onto now: 0 ground, 1-3 VCP1-3, nullopt when off.
    std::optional<int> Supply(int pin) { return SimQ4Socket::ConnectedSupply(PinWord(pin)); }
    bool DriversOn()
    {
        q4->EndKrnlOperation();
        return board().PinDriversEnabled();
    }

    std::unique_ptr<q4::HDWInterface> Initialized(uint16_t wiring)
    {
        cfg.DriverSelect = wiring;
        auto pins = std::make_unique<q4::HDWInterface>(q4.get());
        pins->Initialize(&cfg);
        return pins;
    }

    HDW_CFG_STRUCT cfg{};
};

} // namespace

TEST_F(Q4PinInterfaceTest, TheWiringFlagChoosesWhichSupplyIsVccAndWhichVpp)
{
    struct Case {
        uint16_t wiring;
        int vccSupply, vppSupply;
    } cases[] = {{0, 1, 2}, {1, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wiring);
        ASSERT_EQ(q4->SetCpdPinsActive(2, 4096, 0), 1);
        cfg.PinsVcc = Pins(40);
        cfg.PinsVpp = Pins(1, 22);
        cfg.PinsGnd = Pins(20, 0, 21);
        cfg.Vcomp = 2.5f;
        cfg.Vls = 5.0f;
        auto pins = Initialized(c.wiring);
        pins->ConfigPowerPins();
        EXPECT_EQ(Supply(40), c.vccSupply);
        EXPECT_EQ(Supply(1), c.vppSupply);
        EXPECT_EQ(Supply(22), c.vppSupply);
        EXPECT_EQ(Supply(20), 0);
        EXPECT_EQ(Supply(21), 0);
        EXPECT_EQ(Supply(2), std::nullopt);
        EXPECT_TRUE(DriversOn());
        EXPECT_FLOAT_EQ(q4->GetVcp3Request(), 20.0f);
        EXPECT_FLOAT_EQ(q4->GetVcompRequest(), 2.5f);
        EXPECT_FLOAT_EQ(q4->GetVlsRequest(), 5.0f);

        pins->SetVcc(6.25f);
        pins->SetVpp(12.75f);
        EXPECT_FLOAT_EQ(c.vccSupply == 1 ? q4->GetVcp1Request() : q4->GetVcp2Request(), 6.25f);
        EXPECT_FLOAT_EQ(c.vppSupply == 1 ? q4->GetVcp1Request() : q4->GetVcp2Request(), 12.75f);
        pins->SetVcc_OE();
        EXPECT_TRUE(Line(2, c.vccSupply == 1 ? 1 : 2, 0));
        EXPECT_FALSE(Line(2, c.vppSupply == 1 ? 1 : 2, 0));
        pins->SetVpp_OE();
        pins->ResetVcc_OE();
        EXPECT_FALSE(Line(2, c.vccSupply == 1 ? 1 : 2, 0));
        EXPECT_TRUE(Line(2, c.vppSupply == 1 ? 1 : 2, 0));
        pins->ResetVpp_OE();
    }
}

TEST_F(Q4PinInterfaceTest, EveryAddedVppPinIsReleasedByRepair)
{
    auto pins = Initialized(0);
    pins->AddPinVpp(Pins(1, 3));
    pins->AddPinVpp(Pins(24));
    EXPECT_EQ(Supply(1), 2);
    EXPECT_EQ(Supply(3), 2);
    EXPECT_EQ(Supply(24), 2);
    pins->AddPinVpp2(Pins(30));
    EXPECT_EQ(Supply(30), 3);
    pins->RepairVpp();
    EXPECT_EQ(Supply(1), std::nullopt);
    EXPECT_EQ(Supply(3), std::nullopt);
    EXPECT_EQ(Supply(24), std::nullopt);
    EXPECT_EQ(Supply(30), 3) << "VCP3 pins are released by SubPinVpp2 only";
    pins->SubPinVpp2(Pins(30));
    EXPECT_EQ(Supply(30), std::nullopt);

    // Released pins are forgotten: a second repair sends nothing.
    Clear();
    pins->RepairVpp();
    EXPECT_TRUE(BoardEvents(SimQ4Event::CpdLoad).empty());
}

// Mended: destroying an interface switches the drivers off and leaves no configuration in use,
// so every pin command of the next interface was refused (an added Vpp pin never got Vpp).
TEST_F(Q4PinInterfaceTest, TheNextInterfaceSwitchesItsPinsAfterOneWasDestroyed)
{
    cfg.PinsVcc = Pins(40);
    cfg.PinsGnd = Pins(20);
    Initialized(0).reset();
    auto pins = Initialized(0);
    pins->ConfigPowerPins();
    pins->AddPinVpp(Pins(25));
    EXPECT_EQ(Supply(40), 1);
    EXPECT_EQ(Supply(20), 0);
    EXPECT_EQ(Supply(25), 2);
    pins->RepairVpp();
    EXPECT_EQ(Supply(25), std::nullopt);
}

TEST_F(Q4PinInterfaceTest, RepairWithNoPinsAddedAndPinsAbove40SendNothing)
{
    auto pins = Initialized(1);
    Clear();
    pins->RepairVpp();
    pins->AddPinVpp(Pins(41, 63));
    EXPECT_TRUE(BoardEvents(SimQ4Event::CpdLoad).empty());
    pins->AddPinVpp(Pins(5));
    EXPECT_EQ(Supply(5), 1);
    pins->SubPinVpp(Pins(5));
    EXPECT_EQ(Supply(5), std::nullopt);
}

TEST_F(Q4PinInterfaceTest, PulseOutputSelectionAndPolarity)
{
    q4::HDWInterface pins(q4.get());
    const struct {
        unsigned short n;
        bool q40, q41;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const auto& c : cases) {
        pins.SelectPgmImpPin(c.n);
        EXPECT_EQ(Line(1, 4, 0), c.q40) << c.n;
        EXPECT_EQ(Line(1, 4, 1), c.q41) << c.n;
    }
    pins.SelectPgmImpPin(4);
    EXPECT_TRUE(Line(1, 4, 0));
    EXPECT_TRUE(Line(1, 4, 1));
    pins.SetPgmImpLOW_Activ();
    EXPECT_TRUE(Line(1, 3, 1));
    pins.SetPgmImpHIGH_Activ();
    EXPECT_FALSE(Line(1, 3, 1));
}

TEST(Q4PinInterfaceTimer, TimerValuesCountTwoMicrosecondAndQuarterMicrosecondSteps)
{
    const struct {
        unsigned long t;
        unsigned short us, ns;
        // clang-format off
    } cases[] = {
        {0, 0, 0}, {1, 0, 0xFFFF}, {3, 0xFFFF, 0xFFFF}, {200, 0xFF9C, 0xFFFF}, {250, 0xFF83, 0xFFFF},
        {251, 0xFF83, 0xFFFE}, {500, 0xFF06, 0xFFFE}, {501, 0xFF06, 0xFFFD}, {131070, 0x0001, 0xFDF3},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(q4::HDWInterface::CalcTimerWert(c.t), c.us) << c.t;
        EXPECT_EQ(q4::HDWInterface::CalcTimerWert_ns(c.t), c.ns) << c.t;
    }
}

TEST_F(Q4PinInterfaceTest, OnlyAnInitializedInterfacePowersDownWhenDestroyed)
{
    {
        q4::HDWInterface pins(q4.get());
    }
    EXPECT_TRUE(Sent().empty());

    auto pins = Initialized(0);
    pins->SetVcc(6.0f);
    pins->SetVpp(12.0f);
    EXPECT_TRUE(Line(3, 5, 0));
    pins.reset();
    EXPECT_FLOAT_EQ(q4->GetVcp1Request(), 5.0f);
    EXPECT_FLOAT_EQ(q4->GetVcp2Request(), 5.0f);
    EXPECT_FLOAT_EQ(q4->GetVcp3Request(), 10.0f);
    EXPECT_FALSE(DriversOn());
    EXPECT_FALSE(Line(3, 5, 0));
}
