// Selecting a GAL or ATF device fits a blank GAL model of its geometry, or refuses a definition
// line whose fuse count does not hold the device.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Algostrc.h"
#include "SimGalChip.h"
#include "SimGalFitter.h"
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
                 {200, 2194, "PALCE16V8"}, {212, 2706, "PALCE20V8"}, {212, 2194, nullptr}};
    // clang-format on
    for (const Case& c : cases) {
        device.number = c.number;
        device.name = "dev";
        if (c.number == 200 || c.number == 212)
            AlgoStrC<PALCE_CFG_STRUCT>(reinterpret_cast<PALCE_CFG_STRUCT*>(record.data())).SetIdent();
        else
            AlgoStrC<GalBC_CFG_STRUCT>(cfg).SetIdent();
        cfg->LastAddr = c.fuses;
        const auto line = FitGalChip(device, station);
        ASSERT_TRUE(line.has_value());
        auto* chip = dynamic_cast<SimGalChip*>(station.Chip());
        auto* palce = dynamic_cast<SimPalceChip*>(station.Chip());
        if (c.geometry != nullptr) {
            ASSERT_TRUE(chip != nullptr || palce != nullptr) << *line;
            EXPECT_STREQ(chip != nullptr ? chip->Geometry().Name : palce->Geometry().Name, c.geometry);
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
