// Read-back and data lines held by chip models: a model that goes takes away its own lines only.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "SimAvrChip.h"
#include "SimCyPalceChip.h"
#include "SimFujitsuFlashChip.h"
#include "SimGalChip.h"
#include "SimI2cEepromChip.h"
#include "SimIsp22v10Chip.h"
#include "SimMcuXChip.h"
#include "SimMemoryChip.h"
#include "SimMicrowireChip.h"
#include "SimP87LPC762Chip.h"
#include "SimPic16Chip.h"
#include "SimPic18Chip.h"
#include "SimSerialPromChip.h"
#include "SimSocketStation.h"
#include "SimSpiEepromChip.h"
#include "SimSt62Chip.h"
#include "SimT89C51ChipLpc.h"
#include "SimTestSupport.h"

namespace {

constexpr std::array<uint32_t, 41> kNoDrivers{};

// Sources that say which of them a channel shows (-1: none).
class Shown {
public:
    std::function<bool()> Source(int id)
    {
        return [this, id] {
            mLast = id;
            return true;
        };
    }
    int On(const SimInstrument& instrument, uint8_t channel)
    {
        mLast = -1;
        if (const std::function<bool()>& source = instrument.ReadbackSource(channel))
            source();
        return mLast;
    }

private:
    int mLast = -1;
};

} // namespace

TEST(SimReadbackClaim, ALineLetGoShowsWhatIsBelowItAndNeverAnotherClaimsLoss)
{
    SimProgrammer sim;
    SimInstrument& inst = sim.Instrument();
    Shown shown;
    inst.SetReadbackSource(10, shown.Source(0));
    SimReadbackClaim older = inst.ClaimReadback(10, shown.Source(1));
    SimReadbackClaim newer = inst.ClaimReadback(10, shown.Source(2));
    EXPECT_EQ(shown.On(inst, 10), 2);
    older.Release(); // the model replaced after its successor took the line
    EXPECT_EQ(shown.On(inst, 10), 2);
    EXPECT_FALSE(older);
    older.Release();
    EXPECT_EQ(shown.On(inst, 10), 2);
    newer.Release();
    EXPECT_EQ(shown.On(inst, 10), 0) << "the source set before the claims shows again";

    // A newer claim let go first uncovers the older one.
    older = inst.ClaimReadback(10, shown.Source(3));
    newer = inst.ClaimReadback(10, shown.Source(4));
    newer = SimReadbackClaim();
    EXPECT_EQ(shown.On(inst, 10), 3);

    // Setting a source replaces every claim: letting them go later leaves it.
    inst.SetReadbackSource(10, shown.Source(5));
    older.Release();
    EXPECT_EQ(shown.On(inst, 10), 5);

    // A moved claim is let go once, by its new holder; other channels are not touched.
    inst.SetReadbackSource(12, shown.Source(6));
    auto moved = std::make_unique<SimReadbackClaim>(inst.ClaimReadback(10, shown.Source(7)));
    {
        SimReadbackClaim holder = std::move(*moved);
        moved.reset();
        EXPECT_EQ(shown.On(inst, 10), 7);
    }
    EXPECT_EQ(shown.On(inst, 10), 5);
    EXPECT_EQ(shown.On(inst, 12), 6);
}

namespace {

// A chip model kind that answers on read-back lines, with the channels it holds once it has
// seen an event.
struct LineHoldingKind {
    const char* name;
    std::vector<uint8_t> channels;
    std::function<std::unique_ptr<SimChip>(SimProgrammer&)> make;
};

std::vector<LineHoldingKind> LineHoldingKinds()
{
    const auto avr = [](SimProgrammer& sim) {
        return std::make_unique<SimAvrChip>(sim.Instrument(), SimAt90sVariant(0x1E9101, 0x400, 0x40),
                                            SimAvrHvWiring(8, 1));
    };
    const auto t89Lpc = [](SimProgrammer& sim) {
        auto chip = std::make_unique<SimT89C51ChipLpc>(SimT89C51Options{}, true);
        chip->Connect(sim.Instrument());
        return chip;
    };
    SimI2cOptions i2c;
    i2c.ResetOption = true;
    return {
        {"GAL",
         {10},
         [](SimProgrammer& s) {
             return std::make_unique<SimGalChip>(s.Instrument(), simgal::kGal16v8, SimGalParams{});
         }},
        {"PALCE",
         {10},
         [](SimProgrammer& s) {
             return std::make_unique<SimCyPalceChip>(s.Instrument(), simcypalce::kPalce16v8, SimCyPalceParams{});
         }},
        {"ISP 22V10",
         {10},
         [](SimProgrammer& s) {
             return std::make_unique<SimIsp22v10Chip>(s.Instrument(), s.Q4Board(), SimIspParams{});
         }},
        {"ST62",
         {10},
         [](SimProgrammer& s) { return std::make_unique<SimSt62Chip>(s.Instrument(), SimSt62Variant{}, 5, 6); }},
        {"AVR high-voltage serial", {14, 10, 12}, avr},
        {"PIC16",
         {8},
         [](SimProgrammer& s) { return std::make_unique<SimPic16Chip>(s.Instrument(), SimPic16Variant{}, 14, 4); }},
        {"PIC18",
         {8},
         [](SimProgrammer& s) { return std::make_unique<SimPic18Chip>(s.Instrument(), SimPic18Variant{}, 11, 1); }},
        {"P87LPC762",
         {10},
         [](SimProgrammer& s) { return std::make_unique<SimP87LPC762Chip>(s.Instrument(), SimP87LPC762Config{}); }},
        {"8051 counted address",
         {14},
         [](SimProgrammer& s) {
             return std::make_unique<SimMcuXChip>(s.Instrument(), SimAt89C51RcConfig(0x1000, {0x1E, 0x51, 0xFF}));
         }},
        {"controller flash",
         {10},
         [](SimProgrammer& s) {
             return std::make_unique<SimFujitsuFlashChip>(s.Instrument(), 0x1000, 8, SimFujitsuFlashChip::Package(),
                                                          SimFlashOptions{});
         }},
        {"T89C51 low pin count", {12, 14}, t89Lpc},
        {"SPI EEPROM",
         {10},
         [](SimProgrammer& s) { return std::make_unique<SimSpiEepromChip>(s.Instrument(), SimSpiOptions{}); }},
        {"Microwire EEPROM",
         {10},
         [](SimProgrammer& s) { return std::make_unique<SimMicrowireChip>(s.Instrument(), SimMicrowireOptions{}); }},
        {"I2C configuration EEPROM",
         {10, 14},
         [i2c](SimProgrammer& s) { return std::make_unique<SimI2cEepromChip>(s.Instrument(), i2c); }},
        {"serial PROM",
         {10},
         [](SimProgrammer& s) { return std::make_unique<SimSerialPromChip>(s.Instrument(), SimSerialPromOptions{}); }},
    };
}

// A programmer whose board shows nothing on the read-back channels, so what a channel shows
// is a chip model's.
struct BareProgrammer {
    BareProgrammer() { sim.Q4Board().Detach(); }
    SimProgrammer sim;
};

} // namespace

// A model placed over another one (without emptying the socket first) keeps its lines: the
// one it replaced goes after it was made.
TEST(SimReadbackClaim, APlacedModelKeepsItsLinesWhenTheOneItReplacedGoes)
{
    for (const LineHoldingKind& kind : LineHoldingKinds()) {
        SCOPED_TRACE(kind.name);
        BareProgrammer bare;
        SimProgrammer& sim = bare.sim;
        PortHand port(sim);
        port.Configure();
        SimSocketStation station(sim.Instrument(), kNoDrivers, kNoDrivers, kNoDrivers);
        for (int placed = 1; placed <= 2; ++placed) {
            station.Place(kind.make(sim));
            port.Send(0x71); // a latch write: the model sees an event
            port.Send(0x01);
        }
        for (uint8_t channel : kind.channels)
            EXPECT_TRUE(static_cast<bool>(sim.Instrument().ReadbackSource(channel))) << "channel " << int{channel};
        station.Place(nullptr);
        for (uint8_t channel : kind.channels)
            EXPECT_FALSE(static_cast<bool>(sim.Instrument().ReadbackSource(channel))) << "channel " << int{channel};
    }
}

// Two models that have both answered: the older one going leaves the newer one's lines.
TEST(SimReadbackClaim, AModelGoingAfterAnotherTookItsLinesLeavesThem)
{
    const SimEvent latch{SimEvent::Latch};
    for (const LineHoldingKind& kind : LineHoldingKinds()) {
        SCOPED_TRACE(kind.name);
        BareProgrammer bare;
        SimProgrammer& sim = bare.sim;
        SimQ3Socket view(sim.Instrument(), kNoDrivers, kNoDrivers, kNoDrivers);
        std::unique_ptr<SimChip> older = kind.make(sim);
        older->OnEvent(latch, view);
        std::unique_ptr<SimChip> newer = kind.make(sim);
        newer->OnEvent(latch, view);
        older.reset();
        for (uint8_t channel : kind.channels)
            EXPECT_TRUE(static_cast<bool>(sim.Instrument().ReadbackSource(channel))) << "channel " << int{channel};
        newer.reset();
        for (uint8_t channel : kind.channels)
            EXPECT_FALSE(static_cast<bool>(sim.Instrument().ReadbackSource(channel))) << "channel " << int{channel};
    }
}

namespace {

// A model whose outputs always drive one word.
class DrivingChip : public SimChip {
public:
    explicit DrivingChip(uint16_t word) : mWord(word) {}
    void OnEvent(const SimEvent&, const SimSocket&) override {}
    std::optional<uint16_t> Output(const SimSocket&) override { return mWord; }
    int Width() const override { return 8; }

private:
    uint16_t mWord;
};

// The data lines as a capture reads them into the data register.
uint32_t Captured(PortHand& port, const SimInstrument& instrument)
{
    port.Send(0x71);
    port.Send(0x09); // M0: capture
    port.Send(0x70);
    port.Send(0x00);
    return instrument.DataRegister() & 0xFF;
}

} // namespace

// The data lines have owners too: a bench model that drives them itself going after a model was
// placed, or the socket emptied while a newer bench model drives them, leaves the other's lines.
TEST(SimReadbackClaim, DataLinesStayWithTheModelThatStillHoldsThem)
{
    BareProgrammer bare;
    SimInstrument& inst = bare.sim.Instrument();
    PortHand port(bare.sim);
    port.Configure();
    SimSocketStation station(inst, kNoDrivers, kNoDrivers, kNoDrivers);
    auto bench = std::make_unique<SimMemoryChip>(inst, 0x100);
    bench->SetCell(0, 0x3C);
    EXPECT_EQ(Captured(port, inst), 0x3Cu);
    for (const uint16_t word : {uint16_t{0x5A}, uint16_t{0xA5}}) {
        SCOPED_TRACE(word);
        station.Place(std::make_unique<DrivingChip>(word));
        bench.reset(); // placed over: the older bench model goes after the first placement
        EXPECT_EQ(Captured(port, inst), word);
    }
    {
        SimMemoryChip newer(inst, 0x100);
        newer.SetCell(0, 0x66);
        EXPECT_EQ(Captured(port, inst), 0x66u) << "the newest model drives the lines";
    }
    EXPECT_EQ(Captured(port, inst), 0xA5u) << "the placed model drives them again";
    SimMemoryChip last(inst, 0x100);
    last.SetCell(0, 0x24);
    station.Place(nullptr);
    EXPECT_EQ(Captured(port, inst), 0x24u) << "emptying the socket leaves the newer model's lines";
}
