// Selecting a CY7C63 device fits a blank model of its EPROM size and supply pins, or empties the
// socket for a record the model cannot take; other numbers are left to the other fitters.
#include <gtest/gtest.h>

#include "FitterBench.h"
#include "SimCy7c63Chip.h"
#include "SimCy7c63Fitter.h"

TEST(SimCy7c63Fitter, FitsTheRecordsEpromAndPinsOrEmptiesTheSocket)
{
    struct Case {
        const char* name;
        uint32_t number;
        uint32_t start;
        uint32_t last;
        uint32_t vccPin;
        bool fitted;
    };
    // clang-format off
    const Case cases[] = {
        {"Q3 number",          373,   0,     0xFFF,   40, true},
        {"Q4 number",          40021, 0,     0x7FF,   40, true},
        {"end past 16 bits",   373,   0,     0x10000, 40, false},
        {"start after end",    373,   0x800, 0x7FF,   40, false},
        {"no Vcc pin",         40021, 0,     0xFFF,   0,  false},
        {"Vcc pin past 40",    373,   0,     0xFFF,   41, false},
    };
    // clang-format on
    FitterBench<CY7C63xxx_CFG_STRUCT> bench;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench.device.number = c.number;
        bench.cfg->Area.AreaStart = c.start;
        bench.cfg->Area.AreaLast = c.last;
        bench.cfg->Mcu.Hdw.PinsVcc = c.vccPin;
        bench.cfg->Mcu.Hdw.PinsVpp = 31;
        bench.cfg->Mcu.Hdw.PinsGnd = 10;
        const auto line = FitCy7c63Chip(bench.device, bench.station);
        ASSERT_TRUE(line.has_value());
        auto* chip = dynamic_cast<SimCy7c63Chip*>(bench.station.Chip());
        ASSERT_EQ(chip != nullptr, c.fitted) << *line;
        if (chip == nullptr)
            continue;
        EXPECT_EQ(chip->Cells().size(), c.last + 1);
        EXPECT_EQ(chip->Config().vccPin, 40);
        EXPECT_EQ(chip->Config().vppPin, 31);
        EXPECT_EQ(chip->Config().gndPin, 10);
    }

    bench.device.number = 40020;
    EXPECT_FALSE(FitCy7c63Chip(bench.device, bench.station).has_value()) << "another family's number";
    bench.device.number = 373;
    bench.Reset<T87C5101_CFG_STRUCT>();
    ASSERT_TRUE(FitCy7c63Chip(bench.device, bench.station).has_value());
    EXPECT_EQ(bench.station.Chip(), nullptr) << "another family's record";
}
