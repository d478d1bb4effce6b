// The Q4 GAL algorithms on a GAL model in the simulated Q4 socket: fuse maps with the user
// signature and the architecture row round-trip, erase, blank check, security, the PES checks,
// the miser row, long pulses timed by the host, strobe time-outs, and the socket powered down.
#include "Q4GalFixture.h"

#include <algorithm>
#include <iterator>
#include <random>

#include "SimQ4Board.h"

namespace {

struct GalDevice {
    uint16_t Number;
    const char* Name;
    const SimGalGeometry* Geometry;
    uint8_t AlgoCode; // 21, 37 and 5: timing from the PES; 0-3 fixed
    uint8_t DeviceCode;
    uint8_t MiserCode; // a code with the miser row (0: none)
    uint8_t WrongCode; // a code of another type
    unsigned Fuses;    // the fuse map of the number
    uint16_t MiserRow;
};

// clang-format off
const GalDevice kDevices[] = {
    {40032, "16LV8",       &simgal::kGal16v8,   21, 26,   27,   28,   2194, 45},
    {40033, "20LV8",       &simgal::kGal20v8,   37, 58,   59,   60,   2706, 45},
    {40044, "18LV10",      &simgal::kGal18v10,  21, 0x50, 0x51, 0x48, 3540, 45},
    {40036, "18LV10NoUes", &simgal::kGal18v10,  37, 0x50, 0x51, 0x48, 3476, 45},
    {40038, "22LV10",      &simgal::kGal22v10,  21, 0x48, 0x49, 0x50, 5892, 45},
    {40037, "22LV10NoUes", &simgal::kGal22v10,  21, 0x48, 0x49, 0x50, 5828, 45},
    {40049, "20RA10",      &simgal::kGal20ra10,  5, 0x60, 0,    0x65, 3274, 0},
    {40048, "20RA10NoUes", &simgal::kGal20ra10,  0, 0x60, 0,    0x65, 3210, 0},
    // Device code 0x61: the architecture row from fuse 3200 up instead of 3209 down.
    {40049, "20RA10Code61", &simgal::kGal20ra10Up, 5, 0x61, 0,  0x65, 3274, 0},
    {40048, "20RA10Code61NoUes", &simgal::kGal20ra10Up, 0, 0x61, 0, 0x65, 3210, 0},
    {40053, "20XV10",      &simgal::kGal20xv10,  0, 0x65, 0,    0x60, 1671, 0},
    {40052, "26CV12",      &simgal::kGal26cv12, 21, 0x58, 0x59, 0x5C, 6432, 53},
    {40046, "26V12",       &simgal::kGal26v12,  37, 0x5C, 0x5D, 0x58, 7912, 53},
};
// clang-format on

void PrintTo(const GalDevice& d, std::ostream* os) { *os << d.Name << " (" << d.Number << ")"; }

bool PesTimed(const GalDevice& d) { return d.AlgoCode == 21 || d.AlgoCode == 37 || d.AlgoCode == 5; }
bool HasUes(const GalDevice& d) { return q4::JedecGeometryOf(d.Number).UesFuses != 0; }

std::vector<unsigned char> RandomMap(unsigned fuses, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<unsigned char> map(fuses);
    for (auto& f : map)
        f = static_cast<unsigned char>(rng() & 1);
    return map;
}

class Q4GalDevices : public Q4GalTest, public testing::WithParamInterface<GalDevice> {
protected:
    // The device's PES with the fields changed that the test sets (device code 0: the device's).
    Q4PesFields Pes() const
    {
        Q4PesFields pes;
        pes.AlgoCode = GetParam().AlgoCode;
        pes.DeviceCode = GetParam().DeviceCode;
        return pes;
    }
    SimGalChip& InsertDevice(const Q4PesFields& pes)
    {
        const size_t pesBytes = (GetParam().Geometry->PesBits + 7u) / 8u;
        return Insert(*GetParam().Geometry, Q4GalParams(pes, pesBytes));
    }
    SimGalChip& InsertDevice() { return InsertDevice(Pes()); }
    void LoadDevice() { Load(GetParam().Number, Q4GalArgs(GetParam().Fuses)); }
    // The chip's cells that the device's fuse map holds.
    std::vector<unsigned char> ChipMap() const
    {
        return std::vector<unsigned char>(chip->Fuses().begin(), chip->Fuses().begin() + GetParam().Fuses);
    }
};

// Devices with a miser row, and devices whose timing comes from the PES.
class Q4GalMiserDevices : public Q4GalDevices {};
class Q4GalPesTimedDevices : public Q4GalDevices {};

TEST_P(Q4GalDevices, FuseMapRoundTripsWithUesAndSecurity)
{
    SimGalChip& c = InsertDevice();
    LoadDevice();
    std::vector<unsigned char> map = RandomMap(GetParam().Fuses, GetParam().Number);
    ASSERT_EQ(ProgramFrom(map), 0);
    EXPECT_EQ(ChipMap(), map);
    EXPECT_EQ(c.Erases(), 1u);
    EXPECT_EQ(c.RefusedPulses(), 0u);
    EXPECT_EQ(c.OverstressedRows(), 0u);
    EXPECT_FALSE(c.Secured());

    std::vector<unsigned char> back(map.size(), 7);
    ASSERT_EQ(ReadInto(back), 0);
    EXPECT_EQ(back, map);
    EXPECT_EQ(VerifyWith(map), 0);

    // One array fuse differs: the verify fails and names the fuse.
    std::vector<unsigned char> other = map;
    other[100] ^= 1;
    EXPECT_EQ(VerifyWith(other), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 100u);
    const q4::JedecGeometryRow& jedec = q4::JedecGeometryOf(GetParam().Number);
    if (HasUes(GetParam())) {
        // One signature fuse differs.
        other = map;
        other[static_cast<size_t>(jedec.UesFirst) + 3] ^= 1;
        EXPECT_EQ(VerifyWith(other), -1);
        // The signature row's cells past the signature stay erased.
        const std::vector<uint8_t> ues = c.RowWritten(GetParam().Geometry->UesRow);
        ASSERT_EQ(ues.size(), GetParam().Geometry->RowBits);
        for (size_t k = static_cast<size_t>(jedec.UesFuses); k < ues.size(); ++k)
            EXPECT_EQ(ues[k], 1) << "signature row bit " << k;
    } else {
        EXPECT_TRUE(c.RowWritten(GetParam().Geometry->UesRow).empty());
    }

    // The security fuse alone: the array reads as erased from then on.
    ASSERT_EQ(ProgramFrom(map, 2), 0);
    EXPECT_TRUE(c.Secured());
    EXPECT_EQ(ChipMap(), map);
    ASSERT_EQ(ReadInto(back), 0);
    EXPECT_NE(back, map);
    EXPECT_EQ(VerifyWith(map), -1);
}

// The read action into the range's buffer: the fuse map as read, and the buffer bytes past
// the device's fuses set to the empty fuse.
TEST_P(Q4GalDevices, ReadActionFillsTheBufferPastTheFuses)
{
    SimGalChip& c = InsertDevice();
    const unsigned fuses = GetParam().Fuses;
    Load(GetParam().Number, Q4GalArgs(fuses), fuses + 8);
    const std::vector<unsigned char> map = RandomMap(fuses, GetParam().Number + 1);
    c.SetFuses(map);
    std::fill(buffer.begin(), buffer.end(), 7);
    ASSERT_EQ(ReadAction(), 0);
    EXPECT_TRUE(std::equal(map.begin(), map.end(), buffer.begin()));
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin() + fuses, buffer.end()), std::vector<unsigned char>(8, 1));
}

TEST_P(Q4GalDevices, EraseAndBlankCheck)
{
    SimGalChip& c = InsertDevice();
    LoadDevice();
    std::vector<unsigned char> map = RandomMap(GetParam().Fuses, 3);
    c.SetFuses(map);
    EXPECT_EQ(Run([](q4::Gal4_GALAlgo& a) { return a.BlankCheck(); }), -1);
    ASSERT_EQ(Run([](q4::Gal4_GALAlgo& a) { return a.Erase(); }), 0);
    EXPECT_EQ(c.Erases(), 1u);
    EXPECT_EQ(ChipMap(), std::vector<unsigned char>(GetParam().Fuses, 1));
    EXPECT_EQ(Run([](q4::Gal4_GALAlgo& a) { return a.BlankCheck(); }), 0);

    // A single programmed cell of the signature or of the architecture row makes the device not
    // blank, whether or not the number's fuse map holds the signature.
    const SimGalGeometry& g = *GetParam().Geometry;
    for (size_t cell : {static_cast<size_t>(g.UesFuse), static_cast<size_t>(g.Inputs) * g.Terms + 1}) {
        std::vector<unsigned char> one(g.Fuses, 1);
        one[cell] = 0;
        c.SetFuses(one);
        EXPECT_EQ(Run([](q4::Gal4_GALAlgo& a) { return a.BlankCheck(); }), -1) << cell;
    }
}

// The verify of a device whose array and signature match and whose one architecture cell
// differs fails.
TEST_P(Q4GalDevices, VerifySeesOneArchitectureCellAlone)
{
    SimGalChip& c = InsertDevice();
    LoadDevice();
    std::vector<unsigned char> map = RandomMap(GetParam().Fuses, GetParam().Number + 1);
    ASSERT_EQ(ProgramFrom(map), 0);
    ASSERT_EQ(VerifyWith(map), 0);
    const SimGalGeometry& g = *GetParam().Geometry;
    std::vector<uint8_t> cells(c.Fuses().begin(), c.Fuses().end());
    const size_t cell = static_cast<size_t>(g.Inputs) * g.Terms + 1;
    cells[cell] ^= 1;
    c.SetFuses(cells);
    EXPECT_EQ(VerifyWith(map), -1) << "the verify misses architecture cell " << cell;
}

// A PES the algorithm does not accept fails every action before the device is touched.
TEST_P(Q4GalDevices, RefusesAPesOfAnotherDevice)
{
    struct Case {
        const char* what;
        Q4PesFields pes;
    };
    Q4PesFields wrongType = Pes();
    wrongType.DeviceCode = GetParam().WrongCode;
    Q4PesFields wrongMaker = Pes();
    wrongMaker.Maker = 0xA2;
    Q4PesFields wrongAlgo = Pes();
    wrongAlgo.AlgoCode = 22;
    Q4PesFields eraseIndex = Pes();
    eraseIndex.ErasePulse = 7;
    Q4PesFields pulseIndex = Pes();
    pulseIndex.ProgramPulse = 14;
    // A 40-bit PES holds only three bits of the program-pulse index.
    const bool wholeIndex = GetParam().Geometry->PesBits > 40;
    for (const Case& k : {Case{"device code", wrongType}, Case{"maker", wrongMaker}, Case{"algorithm code", wrongAlgo},
                          Case{"erase-pulse index", eraseIndex}, Case{"program-pulse index", pulseIndex}}) {
        SCOPED_TRACE(k.what);
        if (k.pes.ProgramPulse == 14 && !wholeIndex)
            continue;
        SimGalChip& c = InsertDevice(k.pes);
        LoadDevice();
        std::vector<unsigned char> map = RandomMap(GetParam().Fuses, 5);
        EXPECT_EQ(ProgramFrom(map), -1);
        EXPECT_EQ(ReadInto(map), -1);
        EXPECT_EQ(Run([](q4::Gal4_GALAlgo& a) { return a.Erase(); }), -1);
        EXPECT_EQ(c.Erases(), 0u);
        EXPECT_EQ(c.RowsProgrammed(), 0u);
    }
}

// A device code with the miser row: the row holds one bit per product term, 1 when any fuse of
// the term is 1, and is verified after programming.
TEST_P(Q4GalMiserDevices, MiserRowFollowsTheProductTerms)
{
    Q4PesFields pes = Pes();
    pes.DeviceCode = GetParam().MiserCode;
    SimGalChip& c = InsertDevice(pes);
    LoadDevice();
    const unsigned lineSize = static_cast<unsigned>(q4::JedecGeometryOf(GetParam().Number).LineSize);
    const unsigned terms = GetParam().Geometry->Terms;
    std::vector<unsigned char> map(GetParam().Fuses, 1);
    for (unsigned term = 0; term < terms; term += 3)
        std::fill_n(map.begin() + term * lineSize, lineSize, 0); // every third product term all 0
    map[5 * lineSize + 7] = 3;                                   // bit 0 set, yet not exactly 1
    ASSERT_EQ(ProgramFrom(map), 0);
    const std::vector<uint8_t> miser = c.RowWritten(GetParam().MiserRow);
    ASSERT_EQ(miser.size(), terms);
    for (unsigned term = 0; term < terms; ++term)
        EXPECT_EQ(miser[term], term % 3 == 0 ? 0 : 1) << term;

    // With a device code without the miser row it is not written.
    SimGalChip& p = InsertDevice();
    ASSERT_EQ(ProgramFrom(map), 0);
    EXPECT_TRUE(p.RowWritten(GetParam().MiserRow).empty());
}

// Pulses longer than the 16-bit timer holds (a 200 ms program pulse, a 400 ms erase) are timed
// by the host in full.
TEST_P(Q4GalPesTimedDevices, LongPulsesRunTheirFullWidth)
{
    Q4PesFields pes = Pes();
    pes.ProgramPulse = 13; // 200 ms
    pes.ErasePulse = 5;    // 400 ms
    SimGalChip& c = InsertDevice(pes);
    LoadDevice();
    c.SetFuses(RandomMap(GetParam().Fuses, 9));
    std::vector<unsigned char> map = RandomMap(GetParam().Fuses, 11);
    ASSERT_EQ(ProgramFrom(map), 0);
    EXPECT_EQ(c.Erases(), 1u);
    EXPECT_EQ(ChipMap(), map);
    EXPECT_EQ(c.OverstressedRows(), 0u);
}

// A strobe whose busy line never drops fails the action instead of passing for success.
TEST_P(Q4GalDevices, StrobeTimeOutFailsTheAction)
{
    SimGalChip& c = InsertDevice();
    LoadDevice();
    std::vector<unsigned char> map = RandomMap(GetParam().Fuses, 13);
    sim.Instrument().SetTimerTickNs(1'000'000'000); // every pulse lasts seconds
    EXPECT_EQ(ProgramFrom(map), -1);
    EXPECT_EQ(ReadInto(map), -1);
    EXPECT_EQ(Run([](q4::Gal4_GALAlgo& a) { return a.Erase(); }), -1);
    EXPECT_EQ(Run([](q4::Gal4_GALAlgo& a) { return a.BlankCheck(); }), -1);
    EXPECT_EQ(c.RowsProgrammed(), 0u);
}

std::string DeviceName(const testing::TestParamInfo<GalDevice>& i) { return std::string("GAL") + i.param.Name; }
std::vector<GalDevice> DevicesWhere(bool (*keep)(const GalDevice&))
{
    std::vector<GalDevice> out;
    std::copy_if(std::begin(kDevices), std::end(kDevices), std::back_inserter(out), keep);
    return out;
}
INSTANTIATE_TEST_SUITE_P(Devices, Q4GalDevices, testing::ValuesIn(kDevices), DeviceName);
INSTANTIATE_TEST_SUITE_P(Devices, Q4GalMiserDevices,
                         testing::ValuesIn(DevicesWhere([](const GalDevice& d) { return d.MiserCode != 0; })),
                         DeviceName);
INSTANTIATE_TEST_SUITE_P(Devices, Q4GalPesTimedDevices, testing::ValuesIn(DevicesWhere(&PesTimed)), DeviceName);

// The algorithm owns its pin interface: deleting it switches the supplies and the pin drivers
// off, and a second Init replaces the first interface.
TEST_F(Q4GalTest, DeletingTheAlgorithmPowersTheSocketDown)
{
    Insert(simgal::kGal16v8, Q4GalParams({}));
    Load(40032, Q4GalArgs(2194));
    q4::Gal4_GALAlgo& a = Make();
    EXPECT_EQ(a.Init(), 1);
    q4->EndKrnlOperation();
    EXPECT_TRUE(board().PinDriversEnabled());
    EXPECT_TRUE(board().VcpsOn());
    algo.reset();
    q4->EndKrnlOperation();
    EXPECT_FALSE(board().PinDriversEnabled());
    EXPECT_FALSE(board().VcpsOn());
}

// Each discharge operation pulses the discharge line of the supply it names: Vccp is VCP2
// (L3 Q60), the edit voltage VCP1 (L3 Q51).
TEST_F(Q4GalTest, DischargeLinesFollowTheSupplies)
{
    Load(40032, Q4GalArgs(2194));
    q4::Gal4_GALAlgo& a = Make();
    Clear();
    auto pulsed = [this]() {
        q4->EndKrnlOperation();
        std::vector<std::pair<int, int>> set;
        for (const SimEvent& e : sim.Instrument().Trace())
            if (e.kind == SimEvent::Latch && e.latch == 3 && (e.cell == 5 || e.cell == 6))
                set.emplace_back(e.cell, e.cell == 5 ? e.q1 : e.q0);
        sim.Instrument().ClearTrace();
        return set;
    };
    a.Pins()->DisChargeVCCP();
    EXPECT_EQ(pulsed(), (std::vector<std::pair<int, int>>{{6, 1}, {6, 0}}));
    a.Pins()->DisChargeVedit();
    EXPECT_EQ(pulsed(), (std::vector<std::pair<int, int>>{{5, 1}, {5, 0}}));
}

// A definition whose fuse count or buffer does not hold the device's map, or a record of
// another type, is refused at Init; an action without a pin interface fails.
TEST_F(Q4GalTest, InitRefusesAMapTooSmall)
{
    struct Case {
        const char* what;
        uint16_t number;
        unsigned fuses;
        size_t buffer;
    };
    const Case cases[] = {
        {"16LV8 fuse count below the map", 40032, 2100, 2194},
        {"16LV8 buffer below the map", 40032, 2194, 2120},
        {"20LV8 with a 16LV8's count", 40033, 2194, 2706},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.number, Q4GalArgs(c.fuses), c.buffer);
        q4::Gal4_GALAlgo& a = Make(0);
        std::vector<unsigned char> map(4000, 1);
        EXPECT_EQ(a.Read(map.data()), -1);
        EXPECT_EQ(a.Program(map.data()), -1);
        EXPECT_EQ(a.Erase(), -1);
        EXPECT_EQ(a.BlankCheck(), -1);
    }
}

// Cancel during an action ends it with a failure and the supplies off.
TEST_F(Q4GalTest, CancelFailsTheActionWithTheSuppliesOff)
{
    SimGalChip& c = Insert(simgal::kGal16v8, Q4GalParams({}));
    Load(40032, Q4GalArgs(2194));
    std::vector<unsigned char> map = RandomMap(2194, 17);
    ctrl.CancelFlag.store(1);
    EXPECT_EQ(ProgramFrom(map), -1);
    EXPECT_EQ(ReadInto(map), -1);
    EXPECT_EQ(c.RowsProgrammed(), 0u);
    EXPECT_FALSE(Line(2, 1, 0)); // VCP1 output
    EXPECT_FALSE(Line(2, 2, 0)); // VCP2 output
    ctrl.CancelFlag.store(0);
}

} // namespace
