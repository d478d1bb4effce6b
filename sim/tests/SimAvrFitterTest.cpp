// Selecting an AVR device fits a blank AVR model in the wiring of its number, or refuses a
// definition line with an unknown signature or sizes no AVR has.
#include <gtest/gtest.h>

#include <tuple>
#include <array>
#include <vector>

#include "FitterBench.h"
#include "SimAvrChip.h"
#include "SimAvrFitter.h"

namespace {

TEST(SimAvrFitter, FitsTheDeviceOrRefusesItsDefinitionLine)
{
    FitterBench<AVR_CFG_STRUCT> bench;
    auto [station, cfg, device] = std::tie(bench.station, bench.cfg, bench.device);
    struct Case {
        uint32_t number, signature, flashEnd;
        uint16_t page;
        bool fits;
        // clang-format off
    } cases[] = {{376, 0x1E9307, 0x1FFF, 64, true},   {40076, 0x1E9403, 0x3FFF, 128, true},
                 {376, 0x1E9999, 0x1FFF, 64, false},  {376, 0x1E9307, 0x1FFE, 64, false},
                 {376, 0x1E9307, 0x1FFF, 48, false},  {376, 0x1E9307, 0x1FFF, 0, true}};
    // clang-format on
    for (const Case& c : cases) {
        device.number = c.number;
        cfg->DeviceCode = c.signature;
        cfg->FlashLastAddr = c.flashEnd;
        cfg->FlashPageSize = c.page;
        cfg->Hdw.PinsVcc = 40;
        cfg->Hdw.PinsVpp = 9;
        const auto line = FitAvrChip(device, station);
        ASSERT_TRUE(line.has_value());
        auto* chip = dynamic_cast<SimAvrChip*>(station.Chip());
        EXPECT_EQ(chip != nullptr, c.fits) << *line;
        if (chip != nullptr)
            EXPECT_EQ(chip->Flash(c.flashEnd), 0xFF);
        else
            EXPECT_NE(line->find("stays empty"), std::string::npos) << *line;
    }
    device.number = 301;
    EXPECT_FALSE(FitAvrChip(device, station).has_value());
}

} // namespace

namespace {

TEST(SimAvrFitter, FitsAnAt90sForTheSerialAlgorithmOrRefusesItsLine)
{
    FitterBench<St93_CFG_STRUCT> bench(316);
    auto [station, cfg, device] = std::tie(bench.station, bench.cfg, bench.device);
    struct Case {
        uint32_t identity, lastAddr, eeprom;
        const char* pins;
        bool fits;
    } cases[] = {{0x01931E, 0x1FFF, 0x200, "40", true}, {0x01911E, 0x7FF, 0x80, "4020", true},
                 {0x01991E, 0x7FF, 0x80, "40", false},  {0x01931E, 0x7FF, 0x200, "40", false},
                 {0x01931E, 0x1FFF, 0x200, "", false},  {0x01931E, 0x1FFF, 0x200, "45", false}};
    for (const Case& c : cases) {
        cfg->SerDeviceId = c.identity;
        cfg->LastAddr = c.lastAddr;
        cfg->ExtraMemWord = c.eeprom;
        std::snprintf(cfg->PinListText, sizeof cfg->PinListText, "%s", c.pins);
        const auto line = FitAt90sSerialChip(device, station);
        ASSERT_TRUE(line.has_value());
        auto* chip = dynamic_cast<SimAvrChip*>(station.Chip());
        EXPECT_EQ(chip != nullptr, c.fits) << *line;
        if (chip != nullptr)
            EXPECT_EQ(chip->Eeprom(c.eeprom - 1), 0xFF);
        else
            EXPECT_NE(line->find("stays empty"), std::string::npos) << *line;
    }
    device.number = 376;
    EXPECT_FALSE(FitAt90sSerialChip(device, station).has_value());
}

} // namespace

namespace {

TEST(SimAvrFitter, FitsAnOlderLineAvrOrRefusesItsLine)
{
    FitterBench<AVR_CFG_STRUCT> bench;
    auto [station, cfg, device] = std::tie(bench.station, bench.cfg, bench.device);
    struct Case {
        uint32_t number, signature, lastAddr, eeprom;
        const char* vccPins;
        bool fits;
        // clang-format off
    } cases[] = {{317, 0x1E9001, 0x43F, 0x40, "30", true},   {317, 0x1E9101, 0x87F, 0x80, "30", true},
                 {328, 0x1E9105, 0x87F, 0x80, "30", true},   {317, 0x1E9105, 0x87F, 0x80, "30", false},
                 {317, 0x1E9001, 0x3FF, 0x40, "30", false},  {317, 0x1E9001, 0x43F, 0x40, "", false},
                 {354, 0x1E9402, 0x41FF, 0x200, "10", true},
                 // the serial numbers
                 {330, 0x1E9005, 0x43F, 0x40, "40", true},   {329, 0x1E9004, 0x3FF, 0, "40", true},
                 {352, 0x1E9005, 0x43F, 0x40, "40", false},  {331, 0x1E9106, 0x43F, 0x40, "40", false},
                 {335, 0, 0x27FF, 0x800, "40", true},        {335, 0x1E9301, 0x27FF, 0x800, "40", false},
                 {353, 0x1E9402, 0x41FF, 0x200, "", false},  {349, 0x1E9701, 0x20FFF, 0x1000, "40", true}};
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        device.number = c.number;
        cfg->DeviceCode = c.signature;
        cfg->LastAddr = c.lastAddr;
        cfg->EepromLastAddr = c.eeprom;
        std::snprintf(cfg->VccPins, sizeof cfg->VccPins, "%s", c.vccPins);
        std::snprintf(cfg->VppPins, sizeof cfg->VppPins, "11");
        auto line = FitOldAvrParallelChip(device, station);
        EXPECT_NE(line.has_value(), FitOldAvrSerialChip(device, station).has_value()) << "one fitter per number";
        if (!line)
            line = FitOldAvrSerialChip(device, station);
        ASSERT_TRUE(line.has_value());
        auto* chip = dynamic_cast<SimAvrChip*>(station.Chip());
        EXPECT_EQ(chip != nullptr, c.fits) << *line;
        if (chip == nullptr) {
            EXPECT_NE(line->find("stays empty"), std::string::npos) << *line;
        }
    }
    device.number = 316;
    EXPECT_FALSE(FitOldAvrParallelChip(device, station).has_value());
    EXPECT_FALSE(FitOldAvrSerialChip(device, station).has_value());
}

} // namespace
