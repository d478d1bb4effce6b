// Selecting a further controller fits the flash model its record describes: the sectors of the
// MB90F's part code, the MB91F pins' layout, the 28F flash with the record's identifier; a record
// the model cannot take empties the socket, another family's number is not taken.
#include <gtest/gtest.h>

#include "FitterBench.h"
#include "SimControllerFlashFitter.h"
#include "SimFujitsuFlashChip.h"

namespace {

struct Case {
    const char* what;
    uint32_t number;
    void (*fill)(MB90F_CFG_STRUCT&);
    int width;      // of the model placed; 0: the socket stays empty
    uint32_t words; // of the model placed
    bool fujitsu;   // the controllers' embedded flash model
};

void Mb90f(MB90F_CFG_STRUCT& r)
{
    r.LastAddr = 0x7FFFF;
    r.SectorCount = 4;
    r.SectorMap[0] = {0x70000, 0x77FFF};
    r.SectorMap[1] = {0x78000, 0x79FFF};
    r.SectorMap[2] = {0x7A000, 0x7BFFF};
    r.SectorMap[3] = {0x7C000, 0x7FFFF};
}

// clang-format off
const Case kCases[] = {
    {"MB90F with its sector map", 40022, Mb90f, 8, 0x80000, true},
    {"MB90F without a sector map", 40022, [](MB90F_CFG_STRUCT& r) { Mb90f(r); r.SectorCount = 0; }, 0, 0, false},
    {"MB91F376 pins", 40034, [](MB90F_CFG_STRUCT& r) { r.Mcu.AdapterSelect = 1; }, 16, 0x80000, true},
    {"MB91F361 pins", 40035, [](MB90F_CFG_STRUCT& r) { r.Mcu.AdapterSelect = 2; }, 16, 0x40000, true},
    {"MB91F109 pins", 40067, [](MB90F_CFG_STRUCT& r) { r.Mcu.AdapterSelect = 3; }, 8, 0x100000, true},
    {"unknown MB91F pins", 40035, [](MB90F_CFG_STRUCT& r) { r.Mcu.AdapterSelect = 4; }, 0, 0, false},
    {"M5M28F101", 40081, [](MB90F_CFG_STRUCT& r) { r.AreaLast = 0x1FFFF; r.Mcu.ExpectedSignature = 0x1CD0; }, 8, 0x20000, false},
    {"M37753 past 128 KB", 40080, [](MB90F_CFG_STRUCT& r) { r.AreaLast = 0x20000; }, 0, 0, false},
};
// clang-format on

} // namespace

TEST(SimControllerFlashFitter, FitsTheModelTheRecordDescribes)
{
    for (const Case& c : kCases) {
        FitterBench<MB90F_CFG_STRUCT> bench(c.number);
        c.fill(*bench.cfg);
        const auto line = FitControllerFlashChip(bench.device, bench.station);
        ASSERT_TRUE(line.has_value()) << c.what;
        auto* chip = dynamic_cast<SimFlashChip*>(bench.station.Chip());
        if (c.width == 0) {
            EXPECT_EQ(chip, nullptr) << c.what;
            EXPECT_NE(line->find("the socket stays empty"), std::string::npos) << *line;
            continue;
        }
        ASSERT_NE(chip, nullptr) << c.what;
        EXPECT_EQ(chip->Width(), c.width) << c.what;
        EXPECT_EQ(chip->Words(), c.words) << c.what;
        EXPECT_EQ(dynamic_cast<SimFujitsuFlashChip*>(chip) != nullptr, c.fujitsu) << c.what;
        EXPECT_NE(line->find("inserted"), std::string::npos) << *line;
    }
}

// The MB90F model's sectors are the part's: a sector of the map is a sector of the model.
TEST(SimControllerFlashFitter, MB90FSectorsFollowThePartCode)
{
    FitterBench<MB90F_CFG_STRUCT> bench(40022);
    Mb90f(*bench.cfg);
    ASSERT_TRUE(FitControllerFlashChip(bench.device, bench.station).has_value());
    auto* chip = dynamic_cast<SimFlashChip*>(bench.station.Chip());
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->SectorOf(0x6FFFF), 0u);
    EXPECT_EQ(chip->SectorOf(0x70000), 1u);
    EXPECT_EQ(chip->SectorOf(0x79FFF), 2u);
    EXPECT_EQ(chip->SectorOf(0x7C000), 4u);
}

// The MB91F361 on the EPROM base (600) has its own record type; other families are not taken.
TEST(SimControllerFlashFitter, EpromLineAndOtherNumbers)
{
    FitterBench<XX_Q3CFG_STRUCT> f361(600);
    ASSERT_TRUE(FitControllerFlashChip(f361.device, f361.station).has_value());
    auto* chip = dynamic_cast<SimFujitsuFlashChip*>(f361.station.Chip());
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->Width(), 16);

    FitterBench<MB90F_CFG_STRUCT> other(40066);
    EXPECT_FALSE(FitControllerFlashChip(other.device, other.station).has_value());
    FitterBench<XX_Q3CFG_STRUCT> wrongRecord(40022);
    EXPECT_FALSE(FitControllerFlashChip(wrongRecord.device, wrongRecord.station).has_value());
}
