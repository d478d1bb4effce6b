// Fitting the 8051 chip models on device selection: each number places its model, shaped by
// the record; a record of another type or a size the models cannot hold places none.
#include <gtest/gtest.h>

#include <cstring>

#include "EpHdw.h"
#include "Mcu8051DirectFixture.h"
#include "SimAt89C1051Chip.h"
#include "SimMcu8051DirectChip.h"
#include "SimMcu8051DirectFitter.h"
#include "SimMcu87C748Chip.h"
#include "SimP87LPC762Chip.h"
#include "SimPh89C51RxChip.h"
#include "SimPh89CxxPChip.h"
#include "SimSocketStation.h"
#include "SimW78C51Chip.h"
#include "SimW78ExxxChip.h"

namespace {

template <class Rec>
std::vector<uint8_t> RecordOf(void (*fill)(Rec&))
{
    std::vector<uint8_t> bytes(GetMaxCfgStructSize(), 0);
    auto* r = reinterpret_cast<Rec*>(bytes.data());
    AlgoStrC<Rec>(r).SetIdent();
    fill(*r);
    return bytes;
}

void Mic(MicCntrl_CFG_STRUCT& r)
{
    r.LastAddr = 0xFFF;
    r.Voltage2 = 12.0f;
}
void Ph(PH89CxxP_CFG_STRUCT& r) { r.LastAddr = 0x1FFF; }
void Rx(PH89C51RX_CFG_STRUCT& r) { r.LastAddr = 0xFFFF; }
void Lpc(PHILIPS_CFG_STRUCT& r)
{
    r.CodeLast = 0x7FF;
    std::strcpy(r.Dc.GndPins, "20");
    std::strcpy(r.Dc.VccPins, "40");
    std::strcpy(r.Dc.VppPins, "31");
}
void W78E(W78Exxx_CFG_STRUCT& r)
{
    r.MainSpan = 0x1FFF;
    r.ExtraSize = 0x7FF;
    std::strcpy(r.Dc.GndPins, "20");
    std::strcpy(r.Dc.VccPins, "40");
}

class Mcu8051FitterTest : public Mcu8051DirectTest<Ep8Hdw, MicCntrl_CFG_STRUCT> {
public:
    void SetUp() override
    {
        StartProgrammer(2, "EP8.HDW");
        station = std::make_unique<SimSocketStation>(sim.Instrument(), std::span<const uint32_t, 41>(PinVCP1DefArray),
                                                     std::span<const uint32_t, 41>(PinVCP2DefArray),
                                                     std::span<const uint32_t, 41>(PinGNDDefArray));
    }
    void TearDown() override
    {
        station.reset();
        Mcu8051DirectTest::TearDown();
    }
    std::optional<std::string> Fit(uint32_t number, std::vector<uint8_t>& rec)
    {
        SelectedDevice d;
        d.name = "part";
        d.number = number;
        d.record = rec.data();
        return FitMcu8051Direct(d, *station);
    }
    std::unique_ptr<SimSocketStation> station;
};

TEST_F(Mcu8051FitterTest, EachNumberPlacesItsModel)
{
    struct Case {
        uint32_t number;
        std::vector<uint8_t> record;
        bool (*is)(SimChip*);
    };
    auto mic = RecordOf<MicCntrl_CFG_STRUCT>(Mic);
    // clang-format off
    const Case cases[] = {
        {302, mic, [](SimChip *c) { return dynamic_cast<SimMcu8051DirectChip *>(c) != nullptr; }},
        {301, mic, [](SimChip *c) { return dynamic_cast<SimMcu8051DirectChip *>(c) != nullptr; }},
        {303, mic, [](SimChip *c) { return dynamic_cast<SimAt89C1051Chip *>(c) != nullptr; }},
        {306, mic, [](SimChip *c) { return dynamic_cast<SimMcu87C748Chip *>(c) != nullptr; }},
        {312, mic, [](SimChip *c) { return dynamic_cast<SimW78C51Chip *>(c) != nullptr; }},
        {320, RecordOf<PH89CxxP_CFG_STRUCT>(Ph), [](SimChip *c) { return dynamic_cast<SimPh89CxxPChip *>(c) != nullptr; }},
        {327, RecordOf<PH89C51RX_CFG_STRUCT>(Rx), [](SimChip *c) { return dynamic_cast<SimPh89C51RxChip *>(c) != nullptr; }},
        {334, RecordOf<PHILIPS_CFG_STRUCT>(Lpc), [](SimChip *c) { return dynamic_cast<SimP87LPC762Chip *>(c) != nullptr; }},
        {347, RecordOf<W78Exxx_CFG_STRUCT>(W78E), [](SimChip *c) { return dynamic_cast<SimW78ExxxChip *>(c) != nullptr; }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        std::vector<uint8_t> rec = c.record;
        const auto line = Fit(c.number, rec);
        ASSERT_TRUE(line.has_value());
        EXPECT_NE(line->find("part inserted"), std::string::npos) << *line;
        EXPECT_TRUE(c.is(station->Chip()));
    }
}

TEST_F(Mcu8051FitterTest, OtherNumbersAreLeftAndUnfitRecordsEmptyTheSocket)
{
    auto mic = RecordOf<MicCntrl_CFG_STRUCT>(Mic);
    EXPECT_FALSE(Fit(27, mic).has_value());
    auto ph = RecordOf<PH89CxxP_CFG_STRUCT>(Ph);
    const auto wrongType = Fit(302, ph);
    ASSERT_TRUE(wrongType.has_value());
    EXPECT_NE(wrongType->find("no chip model"), std::string::npos);
    EXPECT_EQ(station->Chip(), nullptr);
    auto huge = RecordOf<MicCntrl_CFG_STRUCT>([](MicCntrl_CFG_STRUCT& r) { r.LastAddr = 0x7FFFF; });
    EXPECT_NE(Fit(302, huge)->find("no chip model"), std::string::npos);
}

} // namespace
