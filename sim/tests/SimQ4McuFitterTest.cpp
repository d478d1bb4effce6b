// Selecting a Q4 controller fits its blank model shaped by the device's record, or empties the
// socket for a record the model cannot take.
#include <gtest/gtest.h>

#include <cstring>

#include "FitterBench.h"
#include "SimQ4McuFitter.h"
#include "SimT87C5101Chip.h"
#include "SimZ86eChip.h"
#include "SimZ8Chip.h"

namespace {

// Each test makes the record of its own type first.
class SimQ4McuFitterTest : public testing::Test {
protected:
    template <class Cfg>
    Cfg* Record()
    {
        return bench.Reset<Cfg>();
    }

    FitterBench<XX_Q4CFG_STRUCT> bench;
    SimSocketStation& station = bench.station;
    SelectedDevice& device = bench.device;
};

} // namespace

TEST_F(SimQ4McuFitterTest, T87C5101TakesSizeSignatureKeyAndPinsFromTheRecord)
{
    auto* cfg = Record<T87C5101_CFG_STRUCT>();
    device.number = 40020;
    cfg->Area.AreaLast = 0xFFF;
    cfg->Mcu.ExpectedSignature = 0x5857BB;
    cfg->McuWord1 = 32;
    cfg->Mcu.Hdw.PinsVcc = 32;
    cfg->Mcu.Hdw.PinsVpp = 10;
    cfg->Mcu.Hdw.PinsGnd = 20;
    ASSERT_TRUE(FitQ4McuChip(device, station).has_value());
    auto* chip = dynamic_cast<SimT87C5101Chip*>(station.Chip());
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->Array().size(), 0x1000u);
    EXPECT_EQ(chip->Key().size(), 32u);
    EXPECT_EQ(chip->Options().signature[2], 0xBB);
    EXPECT_EQ(chip->Options().vccPin, 32);
    EXPECT_EQ(chip->Options().vppPin, 10);

    cfg->Area.AreaLast = 0x10000;
    const auto line = FitQ4McuChip(device, station);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(station.Chip(), nullptr) << *line;
}

// The Z8 (40002) and the Z86E (40068): 18-pin parts, device pin n on socket pin n + 11.
TEST_F(SimQ4McuFitterTest, EighteenPinPartsSitAtTheBottomOfTheSocketOrAreRefused)
{
    auto* cfg = Record<XX_Q4CFG_STRUCT>();
    struct Case {
        uint32_t last;
        const char* vcc;
        bool fitted;
    } const cases[] = {{0x3FF, "16", true}, {0x400, "16", false}, {0x3FF, "5", false}, {0x3FF, "2x", false}};
    for (uint32_t number : {40002u, 40068u}) {
        device.number = number;
        for (const Case& c : cases) {
            cfg->LastAddr = c.last;
            std::strcpy(cfg->Hdw.GndPins, "25");
            std::strcpy(cfg->Hdw.VccPins, c.vcc);
            std::strcpy(cfg->Hdw.VppPins, "15");
            ASSERT_TRUE(FitQ4McuChip(device, station).has_value());
            auto* z8 = dynamic_cast<SimZ8Chip*>(station.Chip());
            auto* z86e = dynamic_cast<SimZ86eChip*>(station.Chip());
            EXPECT_EQ(z8 != nullptr, c.fitted && number == 40002) << number << " " << c.vcc << " " << c.last;
            EXPECT_EQ(z86e != nullptr, c.fitted && number == 40068) << number << " " << c.vcc << " " << c.last;
            if (z8 != nullptr) {
                EXPECT_EQ(z8->Array().size(), c.last + 1);
                EXPECT_EQ(z8->Package().vccPin, 5);
                EXPECT_EQ(z8->Package().gndPin, 14);
            }
            if (z86e != nullptr) {
                EXPECT_EQ(z86e->Array().size(), c.last + 1);
                EXPECT_EQ(z86e->Options().vccPin, 5);
                EXPECT_EQ(z86e->Options().gndPin, 14);
            }
        }
    }
    device.number = 40003;
    EXPECT_FALSE(FitQ4McuChip(device, station).has_value()) << "another family's number";
}
