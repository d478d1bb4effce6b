// Selecting a GAL or ATF device fits a blank GAL model of its geometry, or refuses a definition
// line whose fuse count does not hold the device.
#include <gtest/gtest.h>

#include <tuple>
#include <array>
#include <vector>

#include "FitterBench.h"
#include "SimGalChip.h"
#include "SimGalFitter.h"
#include "SimCyPalceChip.h"
#include "SimPalce22Chip.h"
#include "SimPalceChip.h"

namespace {

TEST(SimGalFitter, FitsTheGeometryOrRefusesAShortFuseCount)
{
    FitterBench<GalBC_CFG_STRUCT> bench;
    auto [station, cfg, device] = std::tie(bench.station, bench.cfg, bench.device);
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
        if (c.number == 213 || c.number == 214)
            bench.Reset<CyPalce_CFG_STRUCT>();
        else if (c.number == 200 || c.number == 205 || c.number == 212 || c.number == 215 || c.number == 216)
            bench.Reset<PALCE_CFG_STRUCT>();
        else
            bench.Reset<GalBC_CFG_STRUCT>();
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
    bench.Reset<GalBC_CFG_STRUCT>();
    device.number = 208;
    cfg->LastAddr = 5892;
    ASSERT_TRUE(FitGalChip(device, station).has_value());
    EXPECT_EQ(bench.sim.Instrument().TimerTickNs(), 8000u);
    device.number = 27;
    EXPECT_FALSE(FitGalChip(device, station).has_value());
    EXPECT_EQ(bench.sim.Instrument().TimerTickNs(), 2000u);
}

} // namespace
