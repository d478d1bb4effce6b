// The PALCE16V8 and PALCE20V8 on the PALCE model: the identification picks the voltage and the
// preparation, a datasheet map lands fuse-exact and reads back, the map is verified at two
// supply levels, and a device that is not blank is not programmed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <type_traits>
#include <vector>

#include "GalFixture.h"
#include "Palce16v8.h"
#include "Palce22v10.h"
#include "Palce24v10.h"
#include "SimPalce22Chip.h"
#include "SimPalceChip.h"
#include "TraceDigest.h"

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
        palce22.reset();
        GalTest::TearDown();
    }
    SimPalce22Chip& InsertPalce22(const SimPalce22Geometry& g, uint8_t idCode)
    {
        socket->Insert(nullptr);
        palce22 = std::make_unique<SimPalce22Chip>(g, SimPalce22Params{idCode, 9.25, 8.5, 20000, 50000, 4});
        socket->Insert(palce22.get());
        return *palce22;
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
    // Programs want, reads it back, verifies, blank-checks and erases; the preparation of the
    // programming is counted in bulk programs and erases.
    template <class Algo>
    void RoundTrip(const SimPalceGeometry& g, uint16_t id, double vpp, const std::vector<uint8_t>& want, unsigned bulk,
                   unsigned erases)
    {
        SimPalceChip& c = InsertPalce(g, id, vpp);
        Load(want);
        auto algo = Make<Algo>();
        ASSERT_EQ(algo->Program(), 0);
        if constexpr (!std::is_same_v<Algo, Palce24v10>) { // its Vpp is the record's
            EXPECT_FLOAT_EQ(algo->ProgrammingVpp(), static_cast<float>(vpp));
        }
        EXPECT_EQ(std::vector<uint8_t>(c.Fuses().begin(), c.Fuses().end()), want);
        EXPECT_EQ(c.BulkPrograms(), bulk);
        EXPECT_EQ(c.Erases(), erases);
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

    // Programs want, then turns one fuse of the part per product term and input given: the
    // verify must fail and name that fuse (array fuse = inputs x term + input).
    template <class Algo>
    void WrongFusesFound(const SimPalceGeometry& g, uint16_t id, double vpp, const std::vector<uint8_t>& want,
                         int inputs, std::initializer_list<std::pair<int, int>> places)
    {
        SimPalceChip& c = InsertPalce(g, id, vpp);
        Load(want);
        ASSERT_EQ(Make<Algo>()->Program(), 0);
        const std::vector<uint8_t> programmed(c.Fuses().begin(), c.Fuses().end());
        for (auto [term, input] : places) {
            const uint32_t fuse = static_cast<uint32_t>(inputs * term + input);
            SCOPED_TRACE(fuse);
            std::vector<uint8_t> wrong = programmed;
            wrong[fuse] ^= 1;
            c.SetFuses(wrong);
            auto verify = Make<Algo>();
            EXPECT_EQ(verify->Verify(), kGalFailed);
            EXPECT_EQ(verify->GetErrorInfo()->ErrAddr, fuse);
            EXPECT_EQ(verify->GetErrorInfo()->ErrExpected, programmed[fuse]);
        }
    }

    PALCE_CFG_STRUCT* pcfg = nullptr;
    std::unique_ptr<SimPalceChip> palce;
    std::unique_ptr<SimPalce22Chip> palce22;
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
    // The 13.25 V parts are bulk-programmed and erased four times first.
    struct Case {
        uint8_t id;
        double vpp;
        unsigned bulk, erases;
    } cases[] = {{0x40, 9.25, 0, 1}, {0x80, 13.25, 4, 4}, {0xC0, 9.25, 0, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        RoundTrip<Palce16v8>(simpalce::kPalce16v8, k.id, k.vpp, Gal16v8DatasheetMap(), k.bulk, k.erases);
    }
}

TEST_F(PalceTest, Palce20v8RoundTripsByIdentification)
{
    UseDevice(true);
    for (auto [id, vpp] : {std::pair<uint8_t, double>{0x40, 9.25}, {0x01, 13.25}}) {
        SCOPED_TRACE(id);
        RoundTrip<Palce20v8>(simpalce::kPalce20v8, id, vpp, Palce20v8Map(), vpp > 10 ? 4 : 0, vpp > 10 ? 4 : 1);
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

namespace {

// A PALCE24V10 map: array fuse = 48 × product term + input (terms 0-79), row 48 at 3862-3941,
// the macrocell bits 3840-3849 and 3850-3859, 3860 and 3861.
std::vector<uint8_t> Palce24v10Map()
{
    std::vector<uint8_t> f(3942, 1);
    for (int fuse : {0, 48 * 79 + 47, 48 * 40 + 20, 48 * 7 + 3, 3862, 3862 + 79, 3840, 3849, 3855, 3860, 3861})
        f[static_cast<size_t>(fuse)] = 0;
    return f;
}

TEST_F(PalceTest, Palce24v10RoundTripsAndRefusesOtherIdentifications)
{
    UseHdw<Pce24v10Hdw>(64);
    SetMap(216, 3942);
    RoundTrip<Palce24v10>(simpalce::kPalce24v10, Palce24v10::kIdentification, 12.0, Palce24v10Map(), 0, 1);
    // Only identification 7 is served, by every action.
    InsertPalce(simpalce::kPalce24v10, 5, 12.0);
    for (int action = 0; action < 3; ++action) {
        auto algo = Make<Palce24v10>();
        const short r = action == 0 ? algo->Read() : action == 1 ? algo->Verify() : algo->Erase();
        EXPECT_EQ(r, kGalFailed);
        EXPECT_EQ(algo->GetErrorInfo()->ErrCode, galmsg::kPesRejected);
        EXPECT_EQ(algo->GetErrorInfo()->ErrKind, 5);
    }
    EXPECT_EQ(palce->RowsProgrammed(), 0u);
}

TEST_F(PalceTest, Palce24v10FailuresAndTheTwoVerifyLevels)
{
    UseHdw<Pce24v10Hdw>(64);
    SetMap(216, 3942);
    // Not blank before programming: nothing is written.
    std::vector<uint8_t> used(3942, 1);
    used[3850] = 0;
    InsertPalce(simpalce::kPalce24v10, 7, 12.0).SetFuses(used);
    Load(Palce24v10Map());
    auto algo = Make<Palce24v10>();
    EXPECT_EQ(algo->Program(), kGalFailed);
    EXPECT_EQ(algo->GetErrorInfo()->ErrCode, palcemsg::kNotBlank);
    EXPECT_EQ(palce->RowsProgrammed(), 0u);
    // A row that fails only at the high verify level.
    InsertPalce(simpalce::kPalce24v10, 7, 12.0).SetWeakRow(20);
    auto weak = Make<Palce24v10>();
    EXPECT_EQ(weak->Program(), kGalFailed);
    EXPECT_EQ(weak->GetErrorInfo()->ErrKind, 0);
    // A row that does not program: the verify names its lowest wrong fuse.
    InsertPalce(simpalce::kPalce24v10, 7, 12.0).SetStuckRow(20);
    EXPECT_EQ(Make<Palce24v10>()->Program(), kGalFailed);
    auto verify = Make<Palce24v10>();
    EXPECT_EQ(verify->Verify(), kGalFailed);
    EXPECT_EQ(verify->GetErrorInfo()->ErrAddr, 48u * 40 + 20);
    EXPECT_EQ(verify->GetErrorInfo()->ErrKind, 6);
    // A pulse that never ends fails the programming instead of hanging.
    InsertPalce(simpalce::kPalce24v10, 7, 12.0);
    TimeOutFirstPulseOf(50000);
    EXPECT_EQ(Make<Palce24v10>()->Program(), kGalFailed);
    // Security: programmed last, the array then reads blank.
    SimPalceChip& sec = InsertPalce(simpalce::kPalce24v10, 7, 12.0);
    pcfg->SelectedOptions = 3;
    ASSERT_EQ(Make<Palce24v10>()->Program(), 0);
    EXPECT_TRUE(sec.Secured());
    EXPECT_EQ(Make<Palce24v10>()->Verify(), kGalFailed);
}

// Every byte of product terms in a row is compared, the row's last one too.
TEST_F(PalceTest, VerifyFindsAWrongFuseInEveryByteOfARow)
{
    UseDevice(false);
    WrongFusesFound<Palce16v8>(simpalce::kPalce16v8, 0x40, 9.25, Gal16v8DatasheetMap(), 32,
                               {{0, 3}, {7, 0}, {8, 31}, {55, 2}, {56, 5}, {63, 0}, {63, 31}});
    UseHdw<Pce24v10Hdw>(64);
    SetMap(216, 3942);
    WrongFusesFound<Palce24v10>(simpalce::kPalce24v10, Palce24v10::kIdentification, 12.0, Palce24v10Map(), 48,
                                {{0, 1}, {71, 9}, {72, 0}, {79, 1}, {79, 46}});
}

// The PALCE22V10 map: the GAL22V10's array and macrocell bits (fuses 0-5827). The array holds a
// programmed fuse on input 43, the row programmed just before the macrocell rows.
std::vector<uint8_t> Palce22v10Map()
{
    std::vector<uint8_t> f = Gal22v10DatasheetMap();
    f.resize(5828);
    return f;
}

// A PALCE26V12 map: array fuse = 52 × product term + input (terms 0-149), macrocell rows of
// twelve bits from 7800, 7812, 7824 and 7836.
std::vector<uint8_t> Palce26v12Map()
{
    std::vector<uint8_t> f(7848, 1);
    for (int fuse : {0, 52 * 1 + 51, 52 * 149 + 25, 52 * 75 + 30, 52 * 10 + 51, 7800, 7811, 7829, 7847})
        f[static_cast<size_t>(fuse)] = 0;
    return f;
}

struct Palce22Case {
    const char* name;
    bool twentySix;
    uint8_t idCode;
};

class Palce22Test : public PalceTest {
protected:
    void Use(bool twentySix)
    {
        if (twentySix)
            UseHdw<Pce26v12Hdw>(63, 8000);
        else
            UseHdw<Pce22v10Hdw>(36);
        SetMap(twentySix ? 215 : 205, twentySix ? 7848 : 5828);
    }
    std::unique_ptr<Palce22v10> MakeFor(bool twentySix)
    {
        if (twentySix)
            return Make<Palce26v12>();
        return Make<Palce22v10>();
    }
    std::vector<uint8_t> ChipMap() const { return {palce22->Fuses().begin(), palce22->Fuses().end()}; }

    // The five PALCE classes by index: 0 PALCE16V8, 1 PALCE20V8, 2 PALCE24V10, 3 PALCE22V10,
    // 4 PALCE26V12. Their hardware object and map size, a model with identification id, an object.
    std::size_t UseClass(int device)
    {
        if (device < 2) {
            UseDevice(device == 1);
            return device == 1 ? 2706 : 2194;
        }
        if (device == 2) {
            UseHdw<Pce24v10Hdw>(64);
            SetMap(216, 3942);
            return 3942;
        }
        Use(device == 4);
        return device == 4 ? 7848 : 5828;
    }
    void InsertClass(int device, uint8_t id)
    {
        if (device < 2)
            InsertPalce(device == 1 ? simpalce::kPalce20v8 : simpalce::kPalce16v8, id, 9.25);
        else if (device == 2)
            InsertPalce(simpalce::kPalce24v10, id, 12.0);
        else
            InsertPalce22(device == 4 ? simpalce::kPalce26v12 : simpalce::kPalce22v10, id);
    }
    std::unique_ptr<AlgoBasePld> MakeClass(int device)
    {
        switch (device) {
        case 0:
            return Make<Palce16v8>();
        case 1:
            return Make<Palce20v8>();
        case 2:
            return Make<Palce24v10>();
        default:
            return MakeFor(device == 4);
        }
    }
};

TEST_F(Palce22Test, RoundTripsByIdentification)
{
    const Palce22Case cases[] = {{"22V10 code 2", false, 2}, {"22V10 code 8", false, 8}, {"26V12", true, 12}};
    for (const Palce22Case& k : cases) {
        SCOPED_TRACE(k.name);
        Use(k.twentySix);
        const std::vector<uint8_t> want = k.twentySix ? Palce26v12Map() : Palce22v10Map();
        SimPalce22Chip& c = InsertPalce22(k.twentySix ? simpalce::kPalce26v12 : simpalce::kPalce22v10, k.idCode);
        Load(want);
        auto algo = MakeFor(k.twentySix);
        ASSERT_EQ(algo->Program(), 0);
        EXPECT_FLOAT_EQ(algo->ProgrammingVpp(), 9.25f);
        EXPECT_EQ(ChipMap(), want);
        EXPECT_EQ(c.SpareCellsProgrammed(), 0u);
        EXPECT_EQ(c.RefusedPulses(), 0u);
        EXPECT_EQ(c.BadReads(), 0u);
        EXPECT_EQ(c.BulkPrograms(), k.twentySix ? 0u : 1u);
        EXPECT_EQ(c.Erases(), 1u);
        // Only identification 8 has the extra row: each product term's OR of its fuses.
        const std::vector<uint8_t> extra = c.ExtraRowWritten();
        if (k.idCode == 8) {
            ASSERT_EQ(extra.size(), 132u);
            for (int term = 0; term < 132; ++term) {
                const bool programmed = std::all_of(want.begin() + 44 * term, want.begin() + 44 * term + 44,
                                                    [](uint8_t v) { return v == 0; });
                EXPECT_EQ(extra[static_cast<size_t>(term)], programmed ? 0 : 1) << term;
            }
        } else {
            EXPECT_TRUE(extra.empty());
        }
        std::fill(map.begin(), map.end(), 7);
        ASSERT_EQ(MakeFor(k.twentySix)->Read(), 0);
        EXPECT_EQ(map, want);
        EXPECT_EQ(MakeFor(k.twentySix)->Verify(), 0);
        auto blank = MakeFor(k.twentySix);
        EXPECT_EQ(blank->BlankCheck(), 0);
        EXPECT_EQ(blank->GetErrorInfo()->ErrKind, 7);
        EXPECT_EQ(want[blank->GetErrorInfo()->ErrAddr], 0);
        // The fuse is named with how it differs from blank.
        EXPECT_EQ(blank->GetErrorInfo()->ErrExpected, 1u);
        EXPECT_EQ(blank->GetErrorInfo()->ErrRead, 0u);
        EXPECT_EQ(MakeFor(k.twentySix)->Erase(), 0);
        EXPECT_EQ(MakeFor(k.twentySix)->BlankCheck(), 1);
        EXPECT_EQ(ChipMap(), std::vector<uint8_t>(want.size(), 1));
    }
}

TEST_F(Palce22Test, FailuresNameTheFuse)
{
    for (bool twentySix : {false, true}) {
        SCOPED_TRACE(twentySix ? "26V12" : "22V10");
        Use(twentySix);
        const SimPalce22Geometry& g = twentySix ? simpalce::kPalce26v12 : simpalce::kPalce22v10;
        const uint8_t id = twentySix ? 12 : 2;
        const std::vector<uint8_t> want = twentySix ? Palce26v12Map() : Palce22v10Map();
        // A programmed macrocell bit: the blank check names its fuse; programming stops before
        // anything is written.
        const int macro = twentySix ? 7830 : 5815;
        std::vector<uint8_t> used(want.size(), 1);
        used[static_cast<size_t>(macro)] = 0;
        InsertPalce22(g, id).SetFuses(used);
        auto blank = MakeFor(twentySix);
        EXPECT_EQ(blank->BlankCheck(), 0);
        EXPECT_EQ(blank->GetErrorInfo()->ErrAddr, static_cast<uint32_t>(macro));
        EXPECT_EQ(blank->GetErrorInfo()->ErrExpected, 1u);
        EXPECT_EQ(blank->GetErrorInfo()->ErrRead, 0u);
        Load(want);
        auto busy = MakeFor(twentySix);
        EXPECT_EQ(busy->Program(), kGalFailed);
        EXPECT_EQ(busy->GetErrorInfo()->ErrCode, palcemsg::kNotBlank);
        EXPECT_EQ(busy->GetErrorInfo()->ErrKind, 5);
        EXPECT_EQ(busy->GetErrorInfo()->ErrAddr, static_cast<uint32_t>(macro));
        EXPECT_EQ(busy->GetErrorInfo()->ErrExpected, 1u);
        EXPECT_EQ(busy->GetErrorInfo()->ErrRead, 0u);
        EXPECT_EQ(palce22->RowsProgrammed(), 0u);
        // A cell the erase does not clear: the failed erase names it.
        palce22->SetStuckFuse(macro);
        auto erase = MakeFor(twentySix);
        EXPECT_EQ(erase->Erase(), kGalFailed);
        EXPECT_EQ(palce22->Erases(), 1u);
        EXPECT_EQ(erase->GetErrorInfo()->ErrAddr, static_cast<uint32_t>(macro));
        EXPECT_EQ(erase->GetErrorInfo()->ErrExpected, 1u);
        EXPECT_EQ(erase->GetErrorInfo()->ErrRead, 0u);
        // An identification the device type does not have.
        InsertPalce22(g, 5);
        auto refused = MakeFor(twentySix);
        EXPECT_EQ(refused->Erase(), kGalFailed);
        EXPECT_EQ(refused->GetErrorInfo()->ErrCode, galmsg::kPesRejected);
        EXPECT_EQ(palce22->Erases(), 0u);
        // Security: programmed after the map; the array then reads blank.
        SimPalce22Chip& sec = InsertPalce22(g, id);
        pcfg->SelectedOptions = 3;
        ASSERT_EQ(MakeFor(twentySix)->Program(), 0);
        pcfg->SelectedOptions = 1;
        EXPECT_TRUE(sec.Secured());
        EXPECT_EQ(MakeFor(twentySix)->Verify(), kGalFailed);
    }
    // The verify levels and the pulse wait are one code for both devices: the PALCE22V10 shows them.
    Use(false);
    Load(Palce22v10Map());
    // A row that fails only at the high verify level.
    InsertPalce22(simpalce::kPalce22v10, 2).SetWeakRow(0);
    auto weak = Make<Palce22v10>();
    EXPECT_EQ(weak->Program(), kGalFailed);
    EXPECT_EQ(weak->GetErrorInfo()->ErrKind, 0);
    // A row that does not program: the verify names the fuse, expected and read state.
    InsertPalce22(simpalce::kPalce22v10, 2).SetStuckRow(0);
    EXPECT_EQ(Make<Palce22v10>()->Program(), kGalFailed);
    auto verify = Make<Palce22v10>();
    EXPECT_EQ(verify->Verify(), kGalFailed);
    EXPECT_EQ(verify->GetErrorInfo()->ErrAddr, 0u);
    EXPECT_EQ(verify->GetErrorInfo()->ErrExpected, 0u);
    EXPECT_EQ(verify->GetErrorInfo()->ErrRead, 1u);
    EXPECT_EQ(verify->GetErrorInfo()->ErrKind, 6);
    // A pulse that never ends fails the programming instead of hanging.
    InsertPalce22(simpalce::kPalce22v10, 2);
    TimeOutFirstPulseOf(50000);
    EXPECT_EQ(Make<Palce22v10>()->Program(), kGalFailed);
    Unstick();
}

// Every PALCE class refuses a definition whose fuse count or buffer does not hold its map, and
// with a fuse count beyond the buffer its verify and blank check stay inside the buffer.
TEST_F(Palce22Test, MapBounds)
{
    struct Case {
        const char* name;
        uint32_t number, fuses;
        std::unique_ptr<AlgoBasePld> (*make)(Hdw*, TAG_DEVICE_PARA*, TAG_UI_ALGODATA_QRN3*);
    };
    auto make = [](auto* tag) {
        using A = std::remove_pointer_t<decltype(tag)>;
        return +[](Hdw* h, TAG_DEVICE_PARA* p, TAG_UI_ALGODATA_QRN3* u) -> std::unique_ptr<AlgoBasePld> {
            return std::make_unique<A>(h, p, u);
        };
    };
    const Case cases[] = {{"16V8", 200, 2194, make(static_cast<Palce16v8*>(nullptr))},
                          {"20V8", 212, 2706, make(static_cast<Palce20v8*>(nullptr))},
                          {"22V10", 205, 5828, make(static_cast<Palce22v10*>(nullptr))},
                          {"24V10", 216, 3942, make(static_cast<Palce24v10*>(nullptr))},
                          {"26V12", 215, 7848, make(static_cast<Palce26v12*>(nullptr))}};
    UseHdw<Pce22v10Hdw>(36);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetMap(k.number, k.fuses - 1);
        EXPECT_EQ(k.make(hdw.get(), &para, &ui)->Init(), 0);
        SetMap(k.number, k.fuses);
        ui.BufSize = static_cast<int32_t>(k.fuses - 1);
        EXPECT_EQ(k.make(hdw.get(), &para, &ui)->Init(), 0);
        SetMap(k.number, k.fuses);
        EXPECT_EQ(k.make(hdw.get(), &para, &ui)->Init(), 1);
    }
    // A fuse count beyond the buffer: the verify and blank check of a PALCE22V10 read no byte
    // past it (the sanitizer watches) and still name the fuse.
    Use(false);
    InsertPalce22(simpalce::kPalce22v10, 2);
    SetMap(205, 5828);
    pcfg->LastAddr = 6000;
    map[17] = 0;
    auto verify = Make<Palce22v10>();
    EXPECT_EQ(verify->Verify(), kGalFailed);
    EXPECT_EQ(verify->GetErrorInfo()->ErrAddr, 17u);
    EXPECT_EQ(Make<Palce22v10>()->BlankCheck(), 1);
}

// Cancel before programming: the first pulse wait ends the action as a failure, nothing is
// erased or programmed after it, and the socket is powered down.
TEST_F(Palce22Test, CancelEndsTheProgramming)
{
    struct Case {
        const char* name;
        int device; // 0 PALCE24V10, 1 PALCE22V10, 2 PALCE26V12
        int vccPin;
    } cases[] = {{"24V10", 0, 13}, {"22V10", 1, 32}, {"26V12", 2, 13}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ctrl.CancelFlag = 0;
        std::unique_ptr<AlgoBasePld> algo;
        unsigned rows = 0, erases = 0;
        if (k.device == 0) {
            UseHdw<Pce24v10Hdw>(64);
            SetMap(216, 3942);
            Load(Palce24v10Map());
            InsertPalce(simpalce::kPalce24v10, 7, 12.0);
            algo = Make<Palce24v10>();
        } else {
            Use(k.device == 2);
            Load(k.device == 2 ? Palce26v12Map() : Palce22v10Map());
            InsertPalce22(k.device == 2 ? simpalce::kPalce26v12 : simpalce::kPalce22v10, k.device == 2 ? 12 : 2);
            algo = MakeFor(k.device == 2);
        }
        ctrl.CancelFlag = 1;
        EXPECT_EQ(algo->Program(), kGalFailed);
        hdw->EndKrnlOperation();
        rows = k.device == 0 ? palce->RowsProgrammed() : palce22->RowsProgrammed();
        erases = k.device == 0 ? palce->Erases() : palce22->Erases();
        EXPECT_EQ(rows, 0u);
        EXPECT_LE(erases, 1u); // the erase pulse runs; nothing follows it
        EXPECT_LT(socket->PinVolts(k.vccPin), 1.0);
    }
    ctrl.CancelFlag = 0;
}

// What each PALCE class sends to the instrument for each action: edit-mode entry and exit, the
// supplies, the verify levels. A change of order, a dropped line or a changed delay shows here.
TEST_F(Palce22Test, CallSequencesStayPinned)
{
    struct Case {
        const char* name;
        int device;                         // 0 PALCE16V8, 1 PALCE20V8, 2 PALCE24V10, 3 PALCE22V10, 4 PALCE26V12
        std::array<TraceDigest, 5> digests; // Program with security, Read, Verify, BlankCheck, Erase
    };
    // clang-format off
    const Case cases[] = {
        {"16V8", 0,
            {{{42596, 0xf4efb746cf0c7dc0ull}, {11964, 0x8a4bacf9eb02a21eull},
              {11964, 0x8a4bacf9eb02a21eull}, {11964, 0x8a4bacf9eb02a21eull},
              {11985, 0x7edb2911ca9747f8ull}}}},
        {"20V8", 1,
            {{{51366, 0x21a7beaa067c8edaull}, {14440, 0x90dbd31070dcf9afull},
              {14440, 0x90dbd31070dcf9afull}, {14440, 0x90dbd31070dcf9afull},
              {14461, 0x280d1cd8f74d4e49ull}}}},
        {"24V10", 2,
            {{{79383, 0x80512f52ab019db5ull}, {22600, 0x3ed725423c93e3ffull},
              {22600, 0x3ed725423c93e3ffull}, {22600, 0x3ed725423c93e3ffull},
              {22789, 0xe48525f9de657502ull}}}},
        {"22V10", 3,
            {{{274218, 0x7bead998032277e0ull}, {85666, 0x5854589905bd599dull},
              {85666, 0x5854589905bd599dull}, {85666, 0x5854589905bd599dull},
              {85958, 0x681697a74d8d0cdcull}}}},
        {"26V12", 4,
            {{{399716, 0x897ef5e5a8a46072ull}, {125800, 0xe874214450055453ull},
              {125800, 0xe874214450055453ull}, {125800, 0xe874214450055453ull},
              {126044, 0xbba9e1320de5c98aull}}}},
    };
    // clang-format on
    constexpr uint8_t kIds[] = {0x40, 0x40, 7, 8, 12};
    std::vector<uint8_t> (*const kMaps[])() = {Gal16v8DatasheetMap, Palce20v8Map, Palce24v10Map, Palce22v10Map,
                                               Palce26v12Map};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        UseClass(k.device);
        InsertClass(k.device, kIds[k.device]);
        Load(kMaps[k.device]());
        for (std::size_t action = 0; action < k.digests.size(); ++action) {
            SCOPED_TRACE(action);
            pcfg->SelectedOptions = action == 0 ? 3 : 1;
            auto algo = MakeClass(k.device);
            sim.Instrument().ClearTrace();
            switch (action) {
            case 0:
                algo->Program();
                break;
            case 1:
                algo->Read();
                break;
            case 2:
                algo->Verify();
                break;
            case 3:
                algo->BlankCheck();
                break;
            default:
                algo->Erase();
                break;
            }
            hdw->EndKrnlOperation();
            EXPECT_EQ(DigestOf(sim.Instrument()), k.digests[action]);
        }
    }
    pcfg->SelectedOptions = 1;
}

// The failure paths: an identification the device type does not have (Read), and a device that
// is not blank before programming (Program).
TEST_F(Palce22Test, FailureSequencesStayPinned)
{
    struct Case {
        const char* name;
        int device; // as above
        uint8_t refusedId;
        std::array<TraceDigest, 2> digests; // Read refused, Program of a used device
    };
    // clang-format off
    const Case cases[] = {
        {"16V8", 0, 0x33, {{{333, 0x8a7e7c3fce7698efull}, {11964, 0xa39519f20bef6267ull}}}},
        {"20V8", 1, 0x33, {{{220, 0xa3406c34cd325877ull}, {14439, 0x392c99da119ca8b3ull}}}},
        {"24V10", 2, 5, {{{404, 0x1953fcdb195bfa6cull}, {22600, 0xbb237f77436cf693ull}}}},
        {"22V10", 3, 5, {{{528, 0x278f5371ba07f9f6ull}, {83792, 0xe1cde5e580dbe081ull}}}},
        {"26V12", 4, 5, {{{518, 0x82735d97ab55c9a5ull}, {125800, 0xd5bd8c0433a0e2e9ull}}}},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::size_t fuses = UseClass(k.device);
        std::vector<uint8_t> used(fuses, 1);
        used[3] = 0;
        Load(used);
        const uint8_t good = k.device < 2 ? 0x40 : k.device == 2 ? 7 : k.device == 4 ? 12 : 2;
        for (std::size_t action = 0; action < k.digests.size(); ++action) {
            SCOPED_TRACE(action);
            InsertClass(k.device, action == 0 ? k.refusedId : good);
            if (action == 1) {
                if (k.device < 3)
                    palce->SetFuses(used);
                else
                    palce22->SetFuses(used);
            }
            auto algo = MakeClass(k.device);
            sim.Instrument().ClearTrace();
            EXPECT_EQ(action == 0 ? algo->Read() : algo->Program(), kGalFailed);
            hdw->EndKrnlOperation();
            EXPECT_EQ(DigestOf(sim.Instrument()), k.digests[action]);
        }
    }
}

} // namespace
