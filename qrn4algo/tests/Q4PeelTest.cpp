// The Q4 PEEL algorithms on a PEEL model in the simulated Q4 socket: fuse maps with the
// signature, the architecture line and the security byte round-trip; erase and blank check;
// the byte layouts of term lines, architecture, signature and security byte; strobe time-outs.
#include "Q4GalFixture.h"

#include <random>

#include "GAL4_ICTPEELs.h"
#include "SimPeelChip.h"

namespace {

struct PeelDevice {
    uint16_t Number;
    const char* Name;
    const SimPeelGeometry* Geometry;
    unsigned Fuses;    // the fuse map of the number
    unsigned HeldEnd;  // array and architecture fuses: 0 to HeldEnd - 1
    uint16_t ArchByte; // device address of an architecture byte
};

// clang-format off
const PeelDevice kPeels[] = {
    {40047, "PEEL18CV8",      &simpeel::kPeel18cv8,  4166,  4102,  18 * 256 + 44},
    {40056, "PEEL18CV8NoUes", &simpeel::kPeel18cv8,  4102,  4102,  18 * 256 + 44},
    {40059, "PEEL22CV10",     &simpeel::kPeel22cv10, 5958,  5894,  18 * 256 + 44},
    {40060, "PEEL22CV10AP",   &simpeel::kPeel22cv10, 5873,  5848,  18 * 256 + 44},
    {40057, "PEEL22CV10A",    &simpeel::kPeel22cv10, 5828,  5828,  18 * 256 + 44},
    {40063, "PA7024",         &simpeel::kPa7024,     14088, 14024, 5 * 256 + 213},
};
// clang-format on

void PrintTo(const PeelDevice& d, std::ostream* os) { *os << d.Name << " (" << d.Number << ")"; }

// Argument text: Vcc, read-end Vcc, edit voltage, two unused, erase time (ms), TD (µs),
// power-up (µs), fuse count, empty fuse.
std::string PeelArgs(unsigned fuses) { return "5 5 14 0 0 100 100 10000 " + std::to_string(fuses) + " 1 \n"; }

std::vector<unsigned char> RandomMap(unsigned fuses, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<unsigned char> map(fuses);
    for (auto& f : map)
        f = static_cast<unsigned char>(rng() & 1);
    return map;
}

class Q4PeelDevices : public Q4GalTest, public testing::WithParamInterface<PeelDevice> {
protected:
    SimPeelChip& InsertPeel(SimPeelParams params = {})
    {
        return InsertModel(std::make_unique<SimPeelChip>(*GetParam().Geometry, params));
    }
    void LoadPeel() { Load(GetParam().Number, PeelArgs(GetParam().Fuses)); }
    // The fuses a read stores: array, architecture and signature.
    std::vector<unsigned char> Held(const std::vector<unsigned char>& map) const
    {
        std::vector<unsigned char> held(map.begin(), map.begin() + GetParam().HeldEnd);
        const q4::JedecGeometryRow& g = q4::JedecGeometryOf(GetParam().Number);
        if (g.UesFuses != 0)
            held.insert(held.end(), map.begin() + g.UesFirst, map.begin() + g.UesFirst + g.UesFuses);
        return held;
    }
};

TEST_P(Q4PeelDevices, FuseMapRoundTripsWithUesAndSecurity)
{
    SimPeelChip& c = InsertPeel();
    LoadPeel();
    std::vector<unsigned char> map = RandomMap(GetParam().Fuses, GetParam().Number);
    ASSERT_EQ(ProgramFrom(map), 0);
    EXPECT_EQ(c.Erases(), 1u);
    EXPECT_EQ(c.RefusedStrobes(), 0u);
    EXPECT_EQ(c.Overstressed(), 0u);
    EXPECT_FALSE(c.Secured());

    std::vector<unsigned char> back(map.size());
    for (size_t i = 0; i < map.size(); ++i)
        back[i] = static_cast<unsigned char>(map[i] ^ 1);
    ASSERT_EQ(ReadInto(back), 0);
    EXPECT_EQ(Held(back), Held(map));
    EXPECT_EQ(VerifyWith(map), 0);

    std::vector<unsigned char> other = map;
    other[77] ^= 1;
    EXPECT_EQ(VerifyWith(other), -1);

    ASSERT_EQ(ProgramFrom(map, 3), 0);
    EXPECT_TRUE(c.Secured());
    EXPECT_EQ(VerifyWith(map), -1);
}

// The read action into the range's buffer: what the device holds as read; the fuse numbers
// between the architecture and the signature that the device lacks, and the buffer bytes past
// the fuses, set to the empty fuse.
TEST_P(Q4PeelDevices, ReadActionFillsTheFusesTheDeviceLacks)
{
    InsertPeel();
    const unsigned fuses = GetParam().Fuses;
    Load(GetParam().Number, PeelArgs(fuses), fuses + 8);
    std::vector<unsigned char> map = RandomMap(fuses, 5);
    ASSERT_EQ(ProgramFrom(map), 0);
    std::fill(buffer.begin(), buffer.end(), 7);
    ASSERT_EQ(ReadAction(), 0);
    EXPECT_EQ(Held(buffer), Held(map));
    const q4::JedecGeometryRow& g = q4::JedecGeometryOf(GetParam().Number);
    const unsigned lackedEnd = g.UesFuses != 0 ? static_cast<unsigned>(g.UesFirst) : GetParam().HeldEnd;
    for (unsigned f = GetParam().HeldEnd; f < lackedEnd; ++f)
        EXPECT_EQ(buffer[f], 1) << "fuse " << f;
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin() + fuses, buffer.end()), std::vector<unsigned char>(8, 1));
}

TEST_P(Q4PeelDevices, EraseAndBlankCheck)
{
    SimPeelChip& c = InsertPeel();
    LoadPeel();
    std::vector<unsigned char> map = RandomMap(GetParam().Fuses, 3);
    ASSERT_EQ(ProgramFrom(map), 0);
    EXPECT_EQ(Run<q4::GAL4_ICTPEELs>([](q4::GAL4_ICTPEELs& a) { return a.BlankCheck(); }), -1);
    ASSERT_EQ(Run<q4::GAL4_ICTPEELs>([](q4::GAL4_ICTPEELs& a) { return a.Erase(); }), 0);
    EXPECT_EQ(c.Erases(), 2u);
    EXPECT_EQ(Run<q4::GAL4_ICTPEELs>([](q4::GAL4_ICTPEELs& a) { return a.BlankCheck(); }), 0);
    // One programmed bit of an architecture byte makes it not blank.
    c.SetByte(GetParam().ArchByte, 0xFB);
    EXPECT_EQ(Run<q4::GAL4_ICTPEELs>([](q4::GAL4_ICTPEELs& a) { return a.BlankCheck(); }), -1);
}

// A strobe whose busy line never drops fails the action.
TEST_P(Q4PeelDevices, StrobeTimeOutFailsTheAction)
{
    SimPeelChip& c = InsertPeel();
    LoadPeel();
    std::vector<unsigned char> map = RandomMap(GetParam().Fuses, 13);
    sim.Instrument().SetTimerTickNs(1'000'000'000);
    EXPECT_EQ(ProgramFrom(map), -1);
    EXPECT_EQ(Run<q4::GAL4_ICTPEELs>([](q4::GAL4_ICTPEELs& a) { return a.Erase(); }), -1);
    EXPECT_EQ(c.BytesProgrammed(), 0u); // the pass ends at the erase
}

INSTANTIATE_TEST_SUITE_P(Devices, Q4PeelDevices, testing::ValuesIn(kPeels),
                         [](const testing::TestParamInfo<PeelDevice>& i) { return std::string(i.param.Name); });

// The byte layouts: an all-1 term line of the 18CV8 (term 16 at low byte 20, group 14 at high
// byte 16), its security byte with the two architecture fuses, the 22CV10's architecture
// nibbles, the 22CV10AP's reversed signature bytes.
TEST_F(Q4GalTest, PeelByteLayouts)
{
    SimPeelChip& c18 = InsertModel(std::make_unique<SimPeelChip>(simpeel::kPeel18cv8, SimPeelParams{}));
    Load(40047, PeelArgs(4166));
    std::vector<unsigned char> map(4166, 0);
    std::fill_n(map.begin(), 4068, 0);
    for (int i = 0; i < 113; ++i)
        map[static_cast<size_t>(16 + 36 * i)] = 1; // device row 16: every fuse 1
    map[4100] = 1;
    map[4101] = 0;
    ASSERT_EQ(ProgramFrom(map), 0);
    for (int g = 0; g <= 12; ++g)
        EXPECT_EQ(c18.Byte(static_cast<uint16_t>(g * 256 + 20)), 0xFF) << g;
    EXPECT_EQ(c18.Byte(13 * 256 + 20), 0x7F);
    EXPECT_EQ(c18.Byte(16 * 256 + 20), 0x18);
    EXPECT_EQ(c18.Byte(27 * 256 + 44), 0x05);
    ASSERT_EQ(ProgramFrom(map, 3), 0);
    EXPECT_EQ(c18.Byte(27 * 256 + 44), 0x04);

    SimPeelChip& c22 = InsertModel(std::make_unique<SimPeelChip>(simpeel::kPeel22cv10, SimPeelParams{}));
    Load(40059, PeelArgs(5958));
    std::vector<unsigned char> m22(5958, 1);
    for (int b = 0; b < 8; ++b)
        m22[static_cast<size_t>(5852 + b)] = (0x5A >> b) & 1;
    ASSERT_EQ(ProgramFrom(m22), 0);
    EXPECT_EQ(c22.Byte(17 * 256 + 44), 0x44);
    EXPECT_EQ(c22.Byte(18 * 256 + 44), 0x11);

    SimPeelChip& ap = InsertModel(std::make_unique<SimPeelChip>(simpeel::kPeel22cv10, SimPeelParams{}));
    Load(40060, PeelArgs(5873));
    std::vector<unsigned char> map_ap(5873, 1);
    std::fill_n(map_ap.begin() + 5849, 8, 0);
    map_ap[5849] = 1;
    ASSERT_EQ(ProgramFrom(map_ap), 0);
    EXPECT_EQ(ap.Byte(29 * 256 + 63), 0x80);
    std::vector<unsigned char> back(5873, 0);
    ASSERT_EQ(ReadInto(back), 0);
    EXPECT_TRUE(std::equal(back.begin() + 5849, back.end(), map_ap.begin() + 5849));
}

// The PA7024's layouts: an erased AND line writes only its last group (the four fuses beyond 80
// inputs), an erased OR line only its group 16; AND line 5 takes fuses 5 + 168 i and 13445 on;
// architecture bytes of group 6 hold their nibbles rotated.
TEST_F(Q4GalTest, Pa7024ByteLayouts)
{
    SimPeelChip& c = InsertModel(std::make_unique<SimPeelChip>(simpeel::kPa7024, SimPeelParams{}));
    Load(40063, PeelArgs(14088));
    std::vector<unsigned char> map(14088, 1);
    map[5 + 168 * 79] = 0;               // AND line 5, input 79: group 9, bit 7
    map[13445 + 84] = 0;                 // AND line 5, input 81: group 10, bit 1
    const unsigned arch = 13776 + 8 + 8; // term 213, group 6
    for (int b = 0; b < 8; ++b)
        map[arch + static_cast<unsigned>(b)] = (0x24 >> b) & 1;
    ASSERT_EQ(ProgramFrom(map), 0);
    EXPECT_EQ(c.Byte(9 * 256 + 5), 0x7F);  // group 9 is high byte 9
    EXPECT_EQ(c.Byte(10 * 256 + 5), 0x0D); // group 10: fuses 80-83 in bits 0-3
    EXPECT_EQ(c.Byte(6 * 256 + 213), 0x12);
    const std::vector<uint16_t>& w = c.Written();
    auto wrote = [&w](uint16_t a) { return std::find(w.begin(), w.end(), a) != w.end(); };
    EXPECT_TRUE(wrote(10 * 256 + 7)); // an erased AND line: its last group
    EXPECT_FALSE(wrote(0 * 256 + 7));
    EXPECT_TRUE(wrote(5 * 256 + 0x80));  // OR line 0: group 16 (high 5) at term 128
    EXPECT_FALSE(wrote(6 * 256 + 0x80)); // its group 11 (high 6) holds 0xFF
    EXPECT_EQ(c.Byte(5 * 256 + 0x80), 0x0F);

    std::vector<unsigned char> back(14088, 0);
    ASSERT_EQ(ReadInto(back), 0);
    EXPECT_EQ(back, map);
}

// The PEEL18LV8 keeps its signature in byte groups the address table does not reach: the
// device is refused at Init instead of a bulk erase and a write to addresses nobody knows.
TEST_F(Q4GalTest, Peel18lv8SignatureGroupsAreRefused)
{
    SimPeelChip& c = InsertModel(std::make_unique<SimPeelChip>(simpeel::kPeel18cv8, SimPeelParams{}));
    Load(40062, PeelArgs(4166));
    auto& a = Make<q4::GAL4_ICTPEELs>(0);
    std::vector<unsigned char> map(4166, 1);
    EXPECT_EQ(a.Program(map.data()), -1);
    EXPECT_EQ(c.Erases(), 0u);
    EXPECT_EQ(c.BytesProgrammed(), 0u);
}

// A definition whose fuse count or buffer does not hold the device's map is refused at Init.
TEST_F(Q4GalTest, PeelInitRefusesAMapTooSmall)
{
    for (const auto& [number, fuses, bytes] :
         {std::tuple{40047, 4102u, size_t{4166}}, std::tuple{40059, 5958u, size_t{5900}},
          std::tuple{40060, 5848u, size_t{5873}}}) {
        SCOPED_TRACE(number);
        Load(static_cast<unsigned short>(number), PeelArgs(fuses), bytes);
        auto& a = Make<q4::GAL4_ICTPEELs>(0);
        std::vector<unsigned char> map(6000, 1);
        EXPECT_EQ(a.Read(map.data()), -1);
        EXPECT_EQ(a.Erase(), -1);
    }
}

} // namespace
