// The PALCE16V8 and PALCE20V8 on the PALCE model: the identification picks the voltage and the
// preparation, a datasheet map lands fuse-exact and reads back, the map is verified at two
// supply levels, and a device that is not blank is not programmed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "GalFixture.h"
#include "Palce16v8.h"
#include "SimPalceChip.h"

namespace {

class PalceTest : public GalTest {
protected:
    void SetUp() override
    {
        GalTest::SetUp();
        std::fill(record.begin(), record.end(), 0);
        pcfg = reinterpret_cast<PALCE_CFG_STRUCT*>(record.data());
        AlgoStrC<PALCE_CFG_STRUCT>(pcfg).SetIdent();
        pcfg->Voltage0 = 5.0f;   // edit-mode Vcc
        pcfg->Voltage1 = 4.5f;   // first verify Vcc
        pcfg->Voltage2 = 12.0f;  // identification Vpp
        pcfg->PalceLevel = 5.5f; // second verify Vcc
        pcfg->AvailOptions = 3;
        pcfg->SelectedOptions = 1;
    }
    void TearDown() override
    {
        socket->Insert(nullptr);
        palce.reset();
        GalTest::TearDown();
    }
    SimPalceChip& InsertPalce(const SimPalceGeometry& g, uint8_t id, double vpp)
    {
        socket->Insert(nullptr);
        palce = std::make_unique<SimPalceChip>(g, SimPalceParams{id, vpp, 11.0, 8.5, 20000, 50000, 4});
        socket->Insert(palce.get());
        return *palce;
    }
    // The device: hardware object and image, number, fuses.
    void UseDevice(bool twenty)
    {
        if (twenty)
            UseHdw<Pce16v8Hdw>(50);
        else
            UseHdw<Pce16v8Hdw>(5);
        SetMap(twenty ? 212 : 200, twenty ? 2706 : 2194);
    }
    template <class Algo>
    std::unique_ptr<Algo> Make()
    {
        auto a = std::make_unique<Algo>(hdw.get(), &para, &ui);
        a->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(a->Init(), 1);
        return a;
    }
    template <class Algo>
    void RoundTrip(const SimPalceGeometry& g, uint8_t id, double vpp, const std::vector<uint8_t>& want)
    {
        SimPalceChip& c = InsertPalce(g, id, vpp);
        Load(want);
        auto algo = Make<Algo>();
        ASSERT_EQ(algo->Program(), 0);
        EXPECT_FLOAT_EQ(algo->ProgrammingVpp(), static_cast<float>(vpp));
        EXPECT_EQ(std::vector<uint8_t>(c.Fuses().begin(), c.Fuses().end()), want);
        const bool ee2 = vpp > 10;
        EXPECT_EQ(c.BulkPrograms(), ee2 ? 4u : 0u);
        EXPECT_EQ(c.Erases(), ee2 ? 4u : 1u);
        EXPECT_EQ(c.RefusedPulses(), 0u);
        EXPECT_EQ(c.BadReads(), 0u);
        std::fill(map.begin(), map.end(), 7);
        ASSERT_EQ(Make<Algo>()->Read(), 0);
        EXPECT_EQ(map, want);
        EXPECT_EQ(Make<Algo>()->Verify(), 0);
        auto blank = Make<Algo>();
        EXPECT_EQ(blank->BlankCheck(), 0);
        EXPECT_EQ(blank->GetErrorInfo()->ErrKind, 7);
        EXPECT_EQ(blank->GetErrorInfo()->ErrAddr,
                  static_cast<uint32_t>(std::find(want.begin(), want.end(), 0) - want.begin()));
        EXPECT_EQ(Make<Algo>()->Erase(), 0);
        EXPECT_EQ(Make<Algo>()->BlankCheck(), 1);
    }

    PALCE_CFG_STRUCT* pcfg = nullptr;
    std::unique_ptr<SimPalceChip> palce;
};

// A PALCE20V8 map in its JEDEC numbering: array fuse = 40 × product term + input, XOR 2560-2567,
// signature 2568-2631, AC1 2632-2639, PTD 2640-2703, SYN 2704, AC0 2705.
std::vector<uint8_t> Palce20v8Map()
{
    std::vector<uint8_t> f(2706, 1);
    for (int fuse : {0, 39, 40 * 63 + 17, 40 * 31 + 5, 2560 + 1, 2632 + 6, 2640 + 0, 2640 + 63, 2704, 2705})
        f[static_cast<size_t>(fuse)] = 0;
    for (int b = 0; b < 8; ++b)
        f[static_cast<size_t>(2568 + b)] = ('P' >> b) & 1;
    return f;
}

TEST_F(PalceTest, Palce16v8RoundTripsByIdentification)
{
    UseDevice(false);
    struct Case {
        uint8_t id;
        double vpp;
    } cases[] = {{0x40, 9.25}, {0x80, 13.25}, {0xC0, 9.25}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        RoundTrip<Palce16v8>(simpalce::kPalce16v8, k.id, k.vpp, Gal16v8DatasheetMap());
    }
}

TEST_F(PalceTest, Palce20v8RoundTripsByIdentification)
{
    UseDevice(true);
    for (auto [id, vpp] : {std::pair<uint8_t, double>{0x40, 9.25}, {0x01, 13.25}}) {
        SCOPED_TRACE(id);
        RoundTrip<Palce20v8>(simpalce::kPalce20v8, id, vpp, Palce20v8Map());
    }
}

// Row 57 of the 0xE0/0xC0 parts: each product term's bit is the OR of its 32 fuses.
TEST_F(PalceTest, ExtraRowOnlyForItsIdentifications)
{
    UseDevice(false);
    std::vector<uint8_t> f(2194, 1);
    std::fill(f.begin() + 32 * 5, f.begin() + 32 * 6, 0); // term 5 fully programmed
    for (uint8_t id : {uint8_t{0xE0}, uint8_t{0x40}}) {
        SimPalceChip& c = InsertPalce(simpalce::kPalce16v8, id, 9.25);
        Load(f);
        ASSERT_EQ(Make<Palce16v8>()->Program(), 0);
        const std::vector<uint8_t> extra = c.ExtraRowWritten();
        if (id == 0x40) {
            EXPECT_TRUE(extra.empty());
            continue;
        }
        ASSERT_EQ(extra.size(), 64u);
        for (int term = 0; term < 64; ++term)
            EXPECT_EQ(extra[static_cast<size_t>(term)], term == 5 ? 0 : 1) << term;
    }
}

TEST_F(PalceTest, FailuresAndTheTwoVerifyLevels)
{
    UseDevice(false);
    // Not blank before programming: nothing is written.
    SimPalceChip& c = InsertPalce(simpalce::kPalce16v8, 0x40, 9.25);
    std::vector<uint8_t> used(2194, 1);
    used[100] = 0;
    c.SetFuses(used);
    Load(Gal16v8DatasheetMap());
    auto algo = Make<Palce16v8>();
    EXPECT_EQ(algo->Program(), kGalFailed);
    EXPECT_EQ(algo->GetErrorInfo()->ErrCode, palcemsg::kNotBlank);
    EXPECT_EQ(algo->GetErrorInfo()->ErrKind, 5);
    EXPECT_EQ(c.RowsProgrammed(), 0u);
    // A row that holds at 5 V and at the low verify level but not at the high one.
    InsertPalce(simpalce::kPalce16v8, 0x40, 9.25).SetWeakRow(5);
    auto weak = Make<Palce16v8>();
    EXPECT_EQ(weak->Program(), kGalFailed);
    EXPECT_EQ(weak->GetErrorInfo()->ErrKind, 0);
    // A mismatch names the lowest differing fuse with its expected and read state.
    SimPalceChip& stuck = InsertPalce(simpalce::kPalce16v8, 0x40, 9.25);
    stuck.SetStuckRow(31);
    EXPECT_EQ(Make<Palce16v8>()->Program(), kGalFailed);
    auto verify = Make<Palce16v8>();
    EXPECT_EQ(verify->Verify(), kGalFailed);
    EXPECT_EQ(verify->GetErrorInfo()->ErrKind, 6);
    EXPECT_EQ(verify->GetErrorInfo()->ErrCode, 1);
    EXPECT_EQ(verify->GetErrorInfo()->ErrAddr, 32u * 9 + 31); // term 9, input 31
    EXPECT_EQ(verify->GetErrorInfo()->ErrExpected, 0u);
    EXPECT_EQ(verify->GetErrorInfo()->ErrRead, 1u);
    // An identification no table knows.
    InsertPalce(simpalce::kPalce16v8, 0x33, 9.25);
    auto refused = Make<Palce16v8>();
    EXPECT_EQ(refused->Read(), kGalFailed);
    EXPECT_EQ(refused->GetErrorInfo()->ErrCode, galmsg::kPesRejected);
    // Security: the array then reads blank.
    SimPalceChip& sec = InsertPalce(simpalce::kPalce16v8, 0x40, 9.25);
    pcfg->SelectedOptions = 3;
    ASSERT_EQ(Make<Palce16v8>()->Program(), 0);
    EXPECT_TRUE(sec.Secured());
    EXPECT_EQ(Make<Palce16v8>()->Verify(), kGalFailed);
}

} // namespace
