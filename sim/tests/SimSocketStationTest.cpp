// The simulated socket that takes a blank chip fitting each selected device.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Algostrc.h"
#include "SimChipFitters.h"
#include "SimEpromChip.h"
#include "SimFlashChip.h"
#include "SimMcu8051Chip.h"
#include "SimMcu8051Fitter.h"
#include "SimProgrammer.h"
#include "SimSocketStation.h"

namespace {

constexpr std::array<uint32_t, 41> kNoDrivers{};

struct ChipCase {
    const char* what;
    SimSocketRequest request;
    int pins;
    bool flash;
    uint16_t blank;
};

} // namespace

TEST(SimSocketChips, EachFamilyGetsABlankChipOfTheDevicesSizeWidthAndPackage)
{
    const ChipCase cases[] = {
        {"27C256", {9, 0x7FFF, 8}, 28, false, 0xFF},
        {"2716", {16, 0x7FF, 8}, 24, false, 0xFF},
        {"27C1024", {1, 0xFFFF, 16}, 40, false, 0xFFFF},
        {"PROM", {80, 0x3FF, 8}, 24, false, 0xFF},
        {"27E257", {35, 0x7FFF, 8}, 28, false, 0xFF},
        {"28F010", {50, 0x1FFFF, 8, 0xB489}, 32, true, 0xFF},
        {"28F102", {51, 0xFFFF, 16, 0x5089}, 40, true, 0xFFFF},
        {"29C256", {65, 0x7FFF, 8}, 28, true, 0xFF},
        {"29F040", {68, 0x7FFFF, 8}, 32, true, 0xFF},
        {"28C256 EEPROM", {81, 0x7FFF, 8}, 28, true, 0xFF},
        {"28F002 boot block", {323, 0x3FFFF, 8, 0, 0x897C}, 32, true, 0xFF},
    };
    for (const ChipCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto chip = MakeSocketChip(c.request);
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->Words(), c.request.lastAddr + 1);
        EXPECT_EQ(chip->Width(), c.request.width);
        EXPECT_EQ(chip->Package().pins, c.pins);
        EXPECT_EQ(dynamic_cast<SimFlashChip*>(chip.get()) != nullptr, c.flash);
        EXPECT_EQ(chip->Cell(0), c.blank);
        EXPECT_EQ(chip->Cell(c.request.lastAddr), c.blank);
    }
}

TEST(SimSocketChips, DevicesWithoutAFittingModelGetNoChip)
{
    EXPECT_EQ(MakeSocketChip({9999, 0xFF, 8}), nullptr) << "unknown number";
    EXPECT_EQ(MakeSocketChip({9, 0xFF, 12}), nullptr) << "width other than 8 or 16";
    EXPECT_EQ(MakeSocketChip({9, 0xFFFFFFFFu, 8}), nullptr) << "size beyond the socket's address lines";
    EXPECT_EQ(FindSocketRow(0), nullptr);
}

TEST(SimSocketStation, EachDeviceReplacesTheChipAndTheLogSaysWhichOne)
{
    SimProgrammer sim;
    SimSocketStation station(sim.Instrument(), kNoDrivers, kNoDrivers, kNoDrivers);
    EXPECT_EQ(station.Chip(), nullptr);

    EXPECT_EQ(station.Fit({9, 0x7FFF, 8}, "27C256"),
              "simulated socket: 27C256 inserted (blank 8-bit EPROM, 32768 words, 28 pins)");
    ASSERT_NE(station.Chip(), nullptr);
    EXPECT_NE(dynamic_cast<SimEpromChip*>(station.Chip()), nullptr);
    station.MemoryChip()->SetCell(0, 0x12);

    // The next device gets a new blank chip of its own.
    EXPECT_EQ(station.Fit({1, 0xFFFF, 16}, "27C1024"),
              "simulated socket: 27C1024 inserted (blank 16-bit EPROM, 65536 words, 40 pins)");
    ASSERT_NE(station.Chip(), nullptr);
    ASSERT_NE(station.MemoryChip(), nullptr);
    EXPECT_EQ(station.MemoryChip()->Cell(0), 0xFFFF);

    EXPECT_EQ(station.Fit({9999, 0xFF, 8}, "GAL16V8"), "simulated socket: no chip model for GAL16V8");
    EXPECT_EQ(station.Chip(), nullptr) << "the socket is empty";
}

TEST(SimSocketStation, HoldsAnyChipModel)
{
    SimProgrammer sim;
    SimSocketStation station(sim.Instrument(), kNoDrivers, kNoDrivers, kNoDrivers);
    station.Fit({1, 0xFFFF, 16}, "27C1024");
    ASSERT_NE(station.MemoryChip(), nullptr);
    EXPECT_EQ(sim.Instrument().DataWidth(), 16);

    // A microcontroller model takes the place of the memory chip, with its own data width.
    auto mcu = std::make_unique<SimMcu8051Chip>(SimMcu8051Config{});
    SimMcu8051Chip* placed = mcu.get();
    station.Place(std::move(mcu));
    EXPECT_EQ(station.Chip(), placed);
    EXPECT_EQ(station.MemoryChip(), nullptr) << "not a parallel memory";
    EXPECT_EQ(sim.Instrument().DataWidth(), 8);

    // A device without a model empties the socket whatever sat in it.
    station.Fit({9999, 0xFF, 8}, "GAL16V8");
    EXPECT_EQ(station.Chip(), nullptr);
    station.Place(nullptr);
    EXPECT_EQ(station.Chip(), nullptr);
}

namespace {

// A family fitter that takes algorithm number 300 and reads nothing else.
std::optional<std::string> Fit8051(const SelectedDevice& device, SimSocketStation& station)
{
    if (device.number != 300)
        return std::nullopt;
    station.Place(std::make_unique<SimMcu8051Chip>(SimMcu8051Config{}));
    return "simulated socket: " + device.name + " inserted (8051)";
}

std::optional<std::string> Decline(const SelectedDevice&, SimSocketStation&) { return std::nullopt; }

} // namespace

TEST(SimChipFitters, AFamilyFitterTakesItsDevicesAndTheMemoryTableTheRest)
{
    SimProgrammer sim;
    SimSocketStation station(sim.Instrument(), kNoDrivers, kNoDrivers, kNoDrivers);
    constexpr std::array<SimChipFitter, 2> fitters{Decline, Fit8051};

    SelectedDevice mcu;
    mcu.name = "AT89C51";
    mcu.number = 300;
    EXPECT_EQ(FitChipForDevice(mcu, station, fitters), "simulated socket: AT89C51 inserted (8051)");
    EXPECT_NE(dynamic_cast<SimMcu8051Chip*>(station.Chip()), nullptr);

    SelectedDevice eprom;
    eprom.name = "27C256";
    eprom.number = 9;
    eprom.lastAddr = 0x7FFF;
    EXPECT_EQ(FitChipForDevice(eprom, station, fitters),
              "simulated socket: 27C256 inserted (blank 8-bit EPROM, 32768 words, 28 pins)");
    EXPECT_NE(dynamic_cast<SimEpromChip*>(station.Chip()), nullptr);

    // Without the family's fitter the microcontroller gets no model.
    EXPECT_EQ(FitChipForDevice(mcu, station, std::span<const SimChipFitter>{}),
              "simulated socket: no chip model for AT89C51");
    EXPECT_EQ(station.Chip(), nullptr);
}

// The 8051 flash controllers' fitter: a model of the record's code size in the socket in use, and
// nothing for a size the model cannot hold.
TEST(SimMcu8051Fitter, FitsTheRecordsCodeSizeAndRefusesOtherSizes)
{
    SimProgrammer sim;
    SimSocketStation station(sim.Instrument(), kNoDrivers, kNoDrivers, kNoDrivers);
    std::vector<uint8_t> buffer(GetMaxCfgStructSize(), 0);
    auto* record = reinterpret_cast<XX_Q4CFG_STRUCT*>(buffer.data());
    AlgoStrC<XX_Q4CFG_STRUCT>(record).SetIdent();
    record->DeviceId = 0x15C2F8;
    struct Case {
        uint32_t number;
        uint32_t lastAddr;
        bool q4;
        const char* line; // null: not this fitter's device
        // clang-format off
    } const cases[] = {
        {40040, 0x1FFF, false, "Simulated socket: a blank P89C51RA2 for dev"},
        {40043, 0xFFFF, true, "Simulated socket: a blank P89C51RD2 for dev (Q4 socket)"},
        {40003, 0x7FF, false, "Simulated socket: a blank 8051 flash controller for dev"},
        {40004, 0x3FFF, true, "Simulated socket: a blank P89C51B for dev (Q4 socket)"},
        {40041, 0x2FFF, false, "Simulated socket: dev: the code size 12288 is no power of two up to 64 KB; the "
                               "socket stays empty"},
        {40042, 0x1FFFF, false, "Simulated socket: dev: the code size 131072 is no power of two up to 64 KB; the "
                                "socket stays empty"},
        {40026, 0x1FFF, false, nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        station.UseQ4Socket(c.q4 ? &sim.Q4Board() : nullptr);
        station.Place(std::make_unique<SimMcu8051Chip>(SimMcu8051Config{}));
        record->LastAddr = c.lastAddr;
        SelectedDevice device;
        device.name = "dev";
        device.number = c.number;
        device.record = record;
        const std::optional<std::string> line = FitMcu8051Chip(device, station);
        ASSERT_EQ(line.has_value(), c.line != nullptr);
        if (!line)
            continue;
        EXPECT_EQ(*line, c.line);
        EXPECT_EQ(station.Chip() != nullptr, line->find("stays empty") == std::string::npos);
    }
    // A record of another type is refused too.
    SelectedDevice other;
    other.name = "dev";
    other.number = 40040;
    EXPECT_EQ(FitMcu8051Chip(other, station), "Simulated socket: dev: the code size 0 is no power of two up to 64 "
                                              "KB; the socket stays empty");
}

namespace {

// A model that answers on read-back channel 10 while it exists, as the device models do: it
// takes the channel when it is made and lets it go when it goes.
class ChannelTakingChip : public SimChip {
public:
    explicit ChannelTakingChip(SimInstrument& instrument) : mLine(instrument.ClaimReadback(10, [] { return false; })) {}
    void OnEvent(const SimEvent&, const SimSocket&) override {}
    std::optional<uint16_t> Output(const SimSocket&) override { return std::nullopt; }
    int Width() const override { return 8; }

private:
    SimReadbackClaim mLine;
};

std::optional<std::string> FitChannelTaker(const SelectedDevice& device, SimSocketStation& station)
{
    station.Place(std::make_unique<ChannelTakingChip>(station.Instrument()));
    return "simulated socket: " + device.name;
}

} // namespace

// Selecting a device again gives a new blank model whose read-back line works: the model that
// was there goes before the new one takes the line.
TEST(SimChipFitters, SelectingTheSameDeviceAgainKeepsTheNewModelsReadbackLine)
{
    SimProgrammer sim;
    SimSocketStation station(sim.Instrument(), kNoDrivers, kNoDrivers, kNoDrivers);
    constexpr std::array<SimChipFitter, 1> fitters{FitChannelTaker};
    SelectedDevice device;
    device.name = "dev";
    for (int selection = 1; selection <= 3; ++selection) {
        SCOPED_TRACE(selection);
        EXPECT_EQ(FitChipForDevice(device, station, fitters), "simulated socket: dev");
        EXPECT_NE(dynamic_cast<ChannelTakingChip*>(station.Chip()), nullptr);
        EXPECT_TRUE(static_cast<bool>(sim.Instrument().ReadbackSource(10)));
    }
    station.Place(nullptr);
    EXPECT_FALSE(static_cast<bool>(sim.Instrument().ReadbackSource(10)));
}
