// Selecting an SPI or AT59Cxx device fits a blank model of its geometry, or refuses a record
// whose sizes or page the model cannot take.
#include <gtest/gtest.h>

#include <tuple>

#include "FitterBench.h"
#include "SimI2cEepromChip.h"
#include "SimMicrowireChip.h"
#include "SimSerialFitter.h"
#include "SimSpiEepromChip.h"

namespace {

TEST(SimSerialFitter, FitsSpiAndAt59DevicesOrRefusesTheirRecords)
{
    FitterBench<St93_CFG_STRUCT> bench;
    auto [station, cfg, device] = std::tie(bench.station, bench.cfg, bench.device);
    struct Case {
        uint32_t number, lastAddr;
        uint16_t commandSet, page;
        uint32_t pageSize;
        bool fits;
        // clang-format off
    } cases[] = {
        {411, 0x7FF, 1, 16, 0, true},     {411, 0xFFF, 0, 32, 0, true},   {411, 0x1FFF, 2, 0, 64, true},
        {411, 0x1FFF, 2, 0, 48, false},   {411, 0x1FFF, 3, 0, 0, false},  {411, 0x17FF, 0, 0, 0, false},
        {407, 0x1FF, 0, 8, 0, true},      {407, 0x1FF, 0, 0, 0, false},   {407, 0xFFF, 0, 8, 0, false},
        {408, 0x7F, 0, 0, 0, true},       {408, 0x1FF, 2, 0, 0, true},    {408, 0xFF, 0, 0, 0, false},
        {408, 0x3FF, 3, 0, 0, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " last " << c.lastAddr << " set " << c.commandSet);
        device.number = c.number;
        cfg->DataWidth = 8;
        cfg->LastAddr = c.lastAddr;
        cfg->SeqLimit = c.commandSet;
        cfg->ProgramBlock = c.page;
        cfg->SeqWord = c.pageSize;
        const auto line = FitSerialChip(device, station);
        ASSERT_TRUE(line.has_value());
        SimChip* chip = station.Chip();
        EXPECT_EQ(chip != nullptr, c.fits) << *line;
        if (auto* spi = dynamic_cast<SimSpiEepromChip*>(chip)) {
            EXPECT_NE(c.number, 408u);
            EXPECT_EQ(spi->Byte(c.lastAddr), 0xFF);
        } else if (auto* mw = dynamic_cast<SimMicrowireChip*>(chip)) {
            EXPECT_EQ(c.number, 408u);
            EXPECT_EQ(mw->Word(c.lastAddr / 2), 0xFFFF);
        }
    }
}

// The command-table I2C number: sets 0 and 5 on two address bytes, 7 on block bits, the
// others refused.
TEST(SimSerialFitter, FitsTheCommandTableI2cSetsItModels)
{
    FitterBench<St24_25_CFG_STRUCT> bench(410);
    auto [station, cfg, device] = std::tie(bench.station, bench.cfg, bench.device);
    cfg->DataWidth = 8;
    struct Case {
        uint32_t lastAddr;
        uint16_t commandSet;
        bool fits;
    } cases[] = {{0x1FFF, 0, true}, {0xFFF, 5, true}, {0x7FF, 7, true}, {0xFFF, 7, false}, {0x7FF, 1, false}};
    for (const Case& c : cases) {
        cfg->LastAddr = c.lastAddr;
        cfg->SeqLimit = c.commandSet;
        const auto line = FitSerialChip(device, station);
        ASSERT_TRUE(line.has_value());
        auto* chip = dynamic_cast<SimI2cEepromChip*>(station.Chip());
        EXPECT_EQ(chip != nullptr, c.fits) << *line;
        if (chip != nullptr) {
            EXPECT_EQ(chip->Byte(c.lastAddr), 0xFF);
        }
    }
}

TEST(SimSerialFitter, Fits24C65FromItsMemoryEndAndPageMask)
{
    FitterBench<Ser24C65_CFG_STRUCT> bench(414);
    auto [station, cfg, device] = std::tie(bench.station, bench.cfg, bench.device);
    cfg->DataWidth = 8;
    cfg->C65Area0 = 0x1FFF;
    cfg->ProgramBlock = 0x3F;
    ASSERT_TRUE(FitSerialChip(device, station).has_value());
    ASSERT_NE(dynamic_cast<SimI2cEepromChip*>(station.Chip()), nullptr);
    cfg->ProgramBlock = 0x2F;
    ASSERT_TRUE(FitSerialChip(device, station).has_value());
    EXPECT_EQ(station.Chip(), nullptr);
}

} // namespace
