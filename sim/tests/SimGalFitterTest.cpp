// Selecting a GAL or ATF device fits a blank GAL model of its geometry, or refuses a definition
// line whose fuse count does not hold the device.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Algostrc.h"
#include "SimGalChip.h"
#include "SimGalFitter.h"
#include "SimCyPalceChip.h"
#include "SimPalce22Chip.h"
#include "SimPalceChip.h"
#include "SimProgrammer.h"
#include "SimSocketStation.h"

namespace {

constexpr std::array<uint32_t, 41> kNoDrivers{};

TEST(SimGalFitter, FitsTheGeometryOrRefusesAShortFuseCount)
{
    SimProgrammer sim;
    SimSocketStation station(sim.Instrument(), kNoDrivers, kNoDrivers, kNoDrivers);
    std::vector<uint8_t> record(GetMaxCfgStructSize(), 0);
    auto* cfg = reinterpret_cast<GalBC_CFG_STRUCT*>(record.data());
    AlgoStrC<GalBC_CFG_STRUCT>(cfg).SetIdent();
    SelectedDevice device;
    device.record = cfg;
    struct Case {
        uint32_t number, fuses;
        const char* geometry; // null: refused
        // clang-format off
    } cases[] = {{201, 2194, "GAL16V8"}, {203, 5892, "GAL22V10"}, {208, 5892, "ATF22V10"},
                 {206, 2194, "ATF16V8"}, {202, 2000, nullptr},     {203, 0, nullptr},
                 {204, 8294, "GAL6001"}, {204, 8293, nullptr},     {209, 2193, "ATF16V8CZ"},
                 {217, 5892, "ATF22V10CZ"}, {218, 5827, "ATF22V10CZ"}, {217, 5000, nullptr},
                 {200, 2194, "PALCE16V8"}, {212, 2706, "PALCE20V8"}, {212, 2194, nullptr},
                 {205, 5828, "PALCE22V10"}, {205, 5827, nullptr},  {215, 7848, "PALCE26V12"},
                 {216, 3942, "PALCE24V10"}, {216, 3941, nullptr},  {213, 2194, "PALCE16V8"},
                 {214, 2706, "PALCE20V8"},  {214, 2705, nullptr}};
    // clang-format on
    for (const Case& c : cases) {
        device.number = c.number;
        device.name = "dev";
        if (c.number == 213 || c.number == 214)
            AlgoStrC<CyPalce_CFG_STRUCT>(reinterpret_cast<CyPalce_CFG_STRUCT*>(record.data())).SetIdent();
        else if (c.number == 200 || c.number == 205 || c.number == 212 || c.number == 215 || c.number == 216)
            AlgoStrC<PALCE_CFG_STRUCT>(reinterpret_cast<PALCE_CFG_STRUCT*>(record.data())).SetIdent();
        else
            AlgoStrC<GalBC_CFG_STRUCT>(cfg).SetIdent();
        cfg->LastAddr = c.fuses;
        const auto line = FitGalChip(device, station);
        ASSERT_TRUE(line.has_value());
        const char* name = nullptr;
        if (auto* chip = dynamic_cast<SimGalChip*>(station.Chip()))
            name = chip->Geometry().Name;
        else if (auto* palce = dynamic_cast<SimPalceChip*>(station.Chip()))
            name = palce->Geometry().Name;
        else if (auto* macro = dynamic_cast<SimPalce22Chip*>(station.Chip()))
            name = macro->Geometry().Name;
        else if (auto* reg = dynamic_cast<SimCyPalceChip*>(station.Chip()))
            name = reg->Geometry().Name;
        if (c.geometry != nullptr) {
            ASSERT_NE(name, nullptr) << *line;
            EXPECT_STREQ(name, c.geometry);
        } else {
            EXPECT_EQ(station.Chip(), nullptr);
            EXPECT_NE(line->find("does not hold"), std::string::npos) << *line;
        }
    }
    // The ATF's 8 µs pulse timer, and the 2 µs one back for another family's device.
    AlgoStrC<GalBC_CFG_STRUCT>(cfg).SetIdent();
    device.number = 208;
    cfg->LastAddr = 5892;
    ASSERT_TRUE(FitGalChip(device, station).has_value());
    EXPECT_EQ(sim.Instrument().TimerTickNs(), 8000u);
    device.number = 27;
    EXPECT_FALSE(FitGalChip(device, station).has_value());
    EXPECT_EQ(sim.Instrument().TimerTickNs(), 2000u);
}

} // namespace
