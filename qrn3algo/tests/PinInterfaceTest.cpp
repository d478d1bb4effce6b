// Pin layers: supply routing and driver masks, write-pulse pins, pin-list parsing and the
// named-pin API, on the simulated programmer.
#include <memory>
#include <type_traits>

#include "AlgoSimFixture.h"
#include "Bclass.h"
#include "HDWAPI.h"
#include "HDWInterface.h"
#include "Iutils.h"
#include "PinDefArrays.h"
#include "WriteImpulsePin.h"

namespace {

// The three pin-driver registers as the original Q3 board takes them off the serial chain:
// the bits shifted while a driver's clock is selected, latched when its strobe rises.
class PinDriverModel {
public:
    explicit PinDriverModel(SimInstrument& inst) : mInst(inst)
    {
        inst.AddListener([this](const SimEvent& e) { OnEvent(e); });
    }
    uint32_t Vcp1() const { return value[0]; }
    uint32_t Vcp2() const { return value[1]; }
    uint32_t Gnd() const { return value[2]; }
    int Writes(int target) const { return writes[target]; }

private:
    void OnEvent(const SimEvent& e)
    {
        if (e.kind == SimEvent::ChainBit) {
            const bool q70 = mInst.LatchOutput(2, 7, 0), q71 = mInst.LatchOutput(2, 7, 1);
            const int target = !q70 && !q71 ? 0 : q70 && !q71 ? 1 : !q70 && q71 ? 2 : -1;
            if (target >= 0)
                bits[target].push_back(static_cast<uint8_t>(e.value & 1));
        } else if (e.kind == SimEvent::Latch && e.latch == 2) {
            const int target = e.cell == 0 ? 0 : e.cell == 1 ? 1 : e.cell == 2 ? 2 : -1;
            const bool strobe = target == 0 ? e.q1 : target >= 1 ? e.q1 : false;
            if (target >= 0 && strobe) {
                const int width = target == 2 ? 16 : 20;
                uint32_t v = 0;
                const auto& b = bits[target];
                for (int i = 0; i < width && i < static_cast<int>(b.size()); ++i)
                    v |= uint32_t{b[b.size() - width + i]} << i;
                value[target] = v;
                ++writes[target];
                bits[target].clear();
            }
        }
    }
    SimInstrument& mInst;
    std::vector<uint8_t> bits[3];
    uint32_t value[3] = {};
    int writes[3] = {};
};

uint32_t Packed(std::initializer_list<unsigned> pins)
{
    uint32_t v = 0, k = 0;
    for (unsigned p : pins)
        v |= p << (6 * k++);
    return v;
}

class PinTest : public AlgoSimTest {
protected:
    void SetUp() override
    {
        AlgoSimTest::SetUp();
        drivers = std::make_unique<PinDriverModel>(sim.Instrument());
    }
    void Flush() { ep->EndKrnlOperation(); }
    std::unique_ptr<PinDriverModel> drivers;
};

} // namespace

TEST_F(PinTest, PowerPinsFollowDriverSelect)
{
    HDW_CFG_STRUCT block{};
    block.PinsVcc = Packed({40});
    block.PinsVpp = Packed({1, 5});
    block.PinsGnd = Packed({20, 41}); // 41 is no socket pin
    HDWInterface pins(ep.get());
    pins.Initialize(&block);
    pins.ConfigPowerPins();
    Flush();
    EXPECT_EQ(drivers->Vcp1(), PinVCP1DefArray[40]);
    EXPECT_EQ(drivers->Vcp2(), PinVCP2DefArray[1] | PinVCP2DefArray[5]);
    EXPECT_EQ(drivers->Gnd(), PinGNDDefArray[20]);
    pins.SetVcc_OE();
    Flush();
    EXPECT_TRUE(Latch(2, 1, 0));

    block.DriverSelect = 1;
    HDWInterface swapped(ep.get());
    swapped.Initialize(&block);
    swapped.ConfigPowerPins();
    Flush();
    EXPECT_EQ(drivers->Vcp2(), 0u); // VCP2 cannot reach pin 40
    EXPECT_EQ(drivers->Vcp1(), PinVCP1DefArray[1] | PinVCP1DefArray[5]);
    swapped.SetVpp_OE();
    swapped.ResetVcc_OE();
    Flush();
    EXPECT_FALSE(Latch(2, 2, 0));
}

TEST_F(PinTest, AddPinVppExtendsOnceAFieldAndRepairRestores)
{
    HDW_CFG_STRUCT block{};
    HDWInterface pins(ep.get());
    pins.Initialize(&block);
    pins.ConfigPowerPins();
    Flush();
    const int before = drivers->Writes(1);
    pins.AddPinVpp(0);
    Flush();
    EXPECT_EQ(drivers->Writes(1), before);
    pins.AddPinVpp(Packed({1, 7}));
    Flush();
    EXPECT_EQ(drivers->Vcp2(), PinVCP2DefArray[1] | PinVCP2DefArray[7]);
    EXPECT_EQ(pins.GetVppMask(), 0u);
    pins.RepairVpp();
    Flush();
    EXPECT_EQ(drivers->Vcp2(), 0u);
    // Without Initialize the supply operations touch nothing.
    HDWInterface unbound(ep.get());
    unbound.SetVcc_OE();
    unbound.AddPinVpp(Packed({1}));
    Flush();
    EXPECT_EQ(drivers->Vcp2(), 0u);
}

TEST(PinTimerValues, TwoMicrosecondAnd250NanosecondTicks)
{
    // clang-format off
    const std::pair<unsigned long, unsigned short> us[] = {{0, 0},       {1, 0},       {2, 0xFFFF}, {100, 0xFFCE},
                                                           {1000, 0xFE0C}, {131070, 1}, {131072, 0}};
    // clang-format on
    for (auto [in, out] : us) {
        EXPECT_EQ(HDWInterface::CalcTimerWert(in), out) << in;
        EXPECT_EQ(WriteImpulsePin2mcs::CalcTimerWert(in), out) << in;
    }
    const std::pair<unsigned long, unsigned short> ns[] = {
        {0, 0}, {1, 0xFFFF}, {250, 0xFFFF}, {251, 0xFFFE}, {1000, 0xFFFC}};
    for (auto [in, out] : ns)
        EXPECT_EQ(WriteImpulsePin250ns::CalcTimerWert(in), out) << in;
}

TEST_F(PinTest, WritePinsFireThroughTheNewestInterfaceAndNeverThroughNone)
{
    auto first = std::make_unique<MCUxHDWInterface>(ep.get());
    WriteImpulsePin& pin = first->GetWritePin();
    pin.SetImpulseLength(100);
    Flush();
    EXPECT_EQ(sim.Instrument().TimerValue(), 0xFFCE);
    chip->ClearPulses();
    pin.Pulse();
    Flush();
    EXPECT_EQ(chip->Pulses().size(), 1u);

    // A second interface serves every pin, the first one's included.
    MCUxHDWInterface second(ep.get());
    EXPECT_EQ(xWriteImpulsePin::GetHDW(), &second);
    // A newly built pin leaves no interface until SetHDW: its operations do nothing.
    WriteImpulsePin250ns fast;
    EXPECT_EQ(xWriteImpulsePin::GetHDW(), nullptr);
    fast.SetImpulseLength(1000);
    fast.Select(1, 1);
    fast.Pulse();
    pin.PulseLong();
    Flush();
    EXPECT_EQ(chip->Pulses().size(), 1u);
    xWriteImpulsePin::SetHDW(first.get());
    // A destroyed interface is not left serving the pins.
    first.reset();
    EXPECT_EQ(xWriteImpulsePin::GetHDW(), nullptr);

    WriteImpulsePin zero;
    xWriteImpulsePin::SetHDW(&second);
    zero.SetImpulseLength(0);
    zero.Pulse();
    Flush();
    EXPECT_EQ(chip->Pulses().size(), 1u);
    EXPECT_EQ(sim.Instrument().TimerValue(), 0);
}

TEST_F(PinTest, SelectRoutesThePulseAndLongPulseTogglesPolarity)
{
    MCUxHDWInterface pins(ep.get());
    WriteImpulsePin& pin = pins.GetWritePin();
    pin.Select(2, 0);
    Flush();
    EXPECT_FALSE(Latch(1, 4, 0));
    EXPECT_TRUE(Latch(1, 4, 1));
    EXPECT_TRUE(Latch(1, 3, 1)) << "active low";
    pins.SelectPgmImpPin(4);
    Flush();
    EXPECT_TRUE(Latch(1, 4, 1));
    pin.SetImpulseLength(999);
    sim.Driver().ClearExecutions();
    pin.PulseLong();
    Flush();
    EXPECT_TRUE(Latch(1, 3, 1)) << "back to active low";
    EXPECT_EQ(Delays(), (std::vector<uint32_t>{0}));
}

TEST(PinLists, ParseFromTheEndTwoDigitsAtATime)
{
    struct Case {
        const char *gnd, *vcc, *vpp;
        unsigned short select;
        bool ok;
        uint32_t gndMask, vccMask, vppMask;
    } cases[] = {
        {"", "", "", 0, true, 0, 0, 0},
        {"", "40", "", 0, true, 0, PinVCP1DefArray[40], 0},
        {"", "40", "", 1, true, 0, PinVCP2DefArray[40], 0},
        {"", "0540", "", 0, true, 0, PinVCP1DefArray[5] | PinVCP1DefArray[40], 0},
        {"", "540", "", 0, true, 0, PinVCP1DefArray[5] | PinVCP1DefArray[40], 0},
        {"", "4199", "01", 0, true, 0, 0, PinVCP2DefArray[1]},
        {"2010", "05a0", "01", 0, false, PinGNDDefArray[20] | PinGNDDefArray[10], 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.gnd) + "/" + c.vcc + "/" + c.vpp);
        uint32_t g = 1, v = 1, p = 1;
        EXPECT_EQ(PowerPinLists().Parse(c.gnd, c.vcc, c.vpp, c.select, true, g, v, p), c.ok);
        EXPECT_EQ(g, c.gndMask);
        EXPECT_EQ(v, c.vccMask);
        EXPECT_EQ(p, c.vppMask);
    }
}

TEST(PinLists, AListFillingItsFieldEndsAtTheField)
{
    DC_CFG_STRUCT block{};
    std::memset(block.VccPins, '0', sizeof block.VccPins); // no zero in the field
    std::strcpy(block.VppPins, "40");
    DCInterface dc;
    EXPECT_EQ(dc.Init(nullptr, &block), 1);
    EXPECT_EQ(block.VccPinMask, 0u); // the Vpp list is not read as part of it
    EXPECT_EQ(block.VppPinMask, PinVCP2DefArray[40]);
}

TEST_F(PinTest, DCInterfaceAndPinListBasesConfigureTheDrivers)
{
    DC_CFG_STRUCT block{};
    std::strcpy(block.GndPins, "20");
    std::strcpy(block.VccPins, "40");
    std::strcpy(block.VppPins, "01");
    DCInterface dc;
    dc.SetVcc_OE(); // unbound: nothing
    ASSERT_EQ(dc.Init(ep.get(), &block), 1);
    dc.ConfigVxx();
    dc.SetVpp_OE();
    Flush();
    EXPECT_EQ(drivers->Gnd(), PinGNDDefArray[20]);
    EXPECT_EQ(drivers->Vcp1(), PinVCP1DefArray[40]);
    EXPECT_EQ(drivers->Vcp2(), PinVCP2DefArray[1]);
    EXPECT_TRUE(Latch(2, 2, 0));

    std::vector<uint8_t> recordBytes(GetMaxCfgStructSize(), 0);
    auto* rec = reinterpret_cast<I_BaseClass2_CFG_STRUCT*>(recordBytes.data());
    AlgoStrC<I_BaseClass2_CFG_STRUCT>(rec).SetIdent();
    rec->DataWidth = 8;
    rec->VoltagePair[0] = {5.0f, 0.0f};
    rec->VoltagePair[1] = {5.0f, 12.0f};
    rec->VoltagePair[3] = {6.0f, 12.5f};
    std::strcpy(rec->VccPins, "40");
    TAG_DEVICE_PARA para2{};
    para2.CfgStruct = rec;
    I_BaseClass2 base(ep.get(), &para2, &ui);
    EXPECT_EQ(base.Init(), 1);
    EXPECT_EQ(rec->Voltage0, 5.0f);
    EXPECT_EQ(rec->Voltage2, 0.0f); // no Vpp pins: only Vcc copied
    std::strcpy(rec->VppPins, "0105");
    EXPECT_EQ(base.Init(), 1);
    EXPECT_EQ(rec->Voltage3, 6.0f);
    EXPECT_EQ(rec->Voltage2, 12.5f);
    EXPECT_EQ(rec->Voltage4, 12.0f);
    Flush();
    EXPECT_EQ(drivers->Vcp2(), PinVCP2DefArray[1] | PinVCP2DefArray[5]);
    EXPECT_EQ(base.GetLogPinVpp(1, 40), PinVCP1DefArray[40]);
    EXPECT_EQ(base.GetLogPinGnd(41), 0u);
}

// The algorithm that made a socket's pin API deletes it through the base.
static_assert(std::has_virtual_destructor_v<HDWAPI>);

TEST_F(PinTest, CountedAddressOfTheNamedPinApi)
{
    std::unique_ptr<HDWAPI> api = std::make_unique<HDWAPI_P89C5xB>(ep.get());
    struct Step {
        unsigned long address;
        uint32_t reg;
    } steps[] = {{0, 0}, {0xFFFF, 0xFFFF}, {0x10000, 0x10000}, {0x10001, 0x10001}, {0x10001, 0x10001}, {7, 7}};
    for (const Step& s : steps) {
        sim.Instrument().ClearTrace();
        api->SetAdress(s.address);
        Flush();
        EXPECT_EQ(sim.Instrument().AddressRegister() & 0xFFFF, s.reg & 0xFFFF) << s.address;
    }
    // 0x10000 after 0xFFFF counts: the register wrapped to 0 without a reload.
    sim.Instrument().ClearTrace();
    api->SetAdress(0x10002);
    api->SetAdress(0x10002);
    Flush();
    size_t counts = 0, loads = 0;
    for (const auto& e : sim.Instrument().Trace()) {
        counts += e.kind == SimEvent::AddressCount;
        loads += e.kind == SimEvent::AddressNibble;
    }
    EXPECT_EQ(loads, 4u); // 7 -> 0x10002 reloads
    EXPECT_EQ(counts, 0u);
}

TEST_F(PinTest, P89C5xBSocketRoutesItsPinsAndCrystal)
{
    HDWAPI_P89C5xB api(ep.get());
    api.SetQuarz(1);
    Flush();
    EXPECT_TRUE(Latch(2, 5, 1)) << "Slx1";
    EXPECT_TRUE(Latch(2, 3, 1)) << "Enx1";
    sim.Instrument().ClearTrace();
    api.SetQuarz(3);
    api.SetA16();
    Flush();
    EXPECT_TRUE(sim.Instrument().Trace().empty());
    api.SetQuarz(2);
    api.SetXtal();
    api.ResetQuarz();
    Flush();
    for (auto [l, c, o] : {std::tuple{2, 3, 1}, {2, 4, 0}, {2, 4, 1}, {2, 5, 1}, {2, 6, 0}})
        EXPECT_FALSE(Latch(l, c, o)) << l << c << o;
    api.Set_Oel();
    api.SetRst();
    api.SetPsen();
    Flush();
    EXPECT_TRUE(Latch(1, 2, 1));
    EXPECT_TRUE(Latch(1, 6, 1));
    EXPECT_TRUE(Latch(1, 5, 1));
}
