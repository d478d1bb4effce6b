// Selecting a Q4 GAL device fits a blank GAL model of its geometry with a PES of its codes, or
// refuses a definition line whose fuse count does not hold the device's fuse map.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

#include "FitterBench.h"
#include "SimGalChip.h"
#include "SimPeelChip.h"
#include "SimQ4PldFitter.h"

namespace {

TEST(SimQ4PldFitter, FitsTheGeometryOrRefusesAShortFuseCount)
{
    FitterBench<Gal4_GAL_CFG_STRUCT> bench;
    auto [station, cfg, device] = std::tie(bench.station, bench.cfg, bench.device);
    struct Case {
        uint32_t number, fuses;
        const char* geometry; // null: refused
        // clang-format off
    } cases[] = {{40032, 2194, "GAL16V8"},     {40033, 2706, "GAL20V8"},    {40033, 2194, nullptr},
                 {40044, 3540, "GAL18V10"},  {40036, 3476, "GAL18V10"}, {40044, 3476, nullptr},
                 {40038, 5892, "GAL22V10"},  {40049, 3274, "GAL20RA10"}, {40053, 1671, "GAL20XV10"},
                 {40052, 6432, "GAL26CV12"}, {40046, 7912, "GAL26V12"}, {40046, 7911, nullptr}};
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        device.number = c.number;
        cfg->LastAddr = c.fuses;
        const auto line = FitQ4PldChip(device, station);
        ASSERT_TRUE(line.has_value());
        auto* chip = dynamic_cast<SimGalChip*>(station.Chip());
        if (c.geometry == nullptr) {
            EXPECT_EQ(station.Chip(), nullptr);
            EXPECT_NE(line->find("does not hold"), std::string::npos) << *line;
            continue;
        }
        ASSERT_NE(chip, nullptr) << *line;
        EXPECT_STREQ(chip->Geometry().Name, c.geometry);
        EXPECT_TRUE(std::all_of(chip->Fuses().begin(), chip->Fuses().end(), [](uint8_t f) { return f == 1; }));
    }
    // The PEEL devices get the PEEL model.
    for (const auto& [number, fuses, name] :
         {std::tuple{40047u, 4166u, "PEEL18CV8"}, std::tuple{40057u, 5828u, "PEEL22CV10"},
          std::tuple{40063u, 14088u, "PA7024"}}) {
        device.number = number;
        cfg->LastAddr = fuses;
        ASSERT_TRUE(FitQ4PldChip(device, station).has_value());
        auto* peel = dynamic_cast<SimPeelChip*>(station.Chip());
        ASSERT_NE(peel, nullptr) << number;
        EXPECT_STREQ(peel->Geometry().Name, name);
        cfg->LastAddr = fuses - 1;
        EXPECT_NE(FitQ4PldChip(device, station)->find("does not hold"), std::string::npos);
        EXPECT_EQ(station.Chip(), nullptr);
    }
    // Another family's number is not this fitter's.
    device.number = 201;
    EXPECT_FALSE(FitQ4PldChip(device, station).has_value());
}

TEST(SimQ4PldFitter, PesPacksCodesAndTimingIndices)
{
    SimQ4GalPes pes;
    pes.AlgoCode = 37;
    pes.DeviceCode = 0x59;
    pes.ReadPulse = 2;
    pes.ErasePulse = 5;
    pes.ProgramPulse = 13;
    pes.ProgramVolts = 23;
    pes.ReadVolts = 14;
    const std::vector<uint8_t> row = PackQ4GalPes(pes, 8);
    ASSERT_EQ(row.size(), 8u);
    EXPECT_EQ(row[1], 37);
    EXPECT_EQ(row[2], 0x59);
    EXPECT_EQ(row[3], 0xA1);
    // Bits 32-33 read pulse, 34-36 erase, 37-40 program pulse, 41-45 and 46-50 the voltages.
    const uint64_t timing = row[4] | uint64_t{row[5]} << 8 | uint64_t{row[6]} << 16;
    EXPECT_EQ(timing & 3, 2u);
    EXPECT_EQ((timing >> 2) & 7, 5u);
    EXPECT_EQ((timing >> 5) & 15, 13u);
    EXPECT_EQ((timing >> 9) & 31, 23u);
    EXPECT_EQ((timing >> 14) & 31, 14u);
    // A 40-bit row keeps what fits.
    EXPECT_EQ(PackQ4GalPes(pes, 5), std::vector<uint8_t>(row.begin(), row.begin() + 5));
}

} // namespace
