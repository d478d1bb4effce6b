// The ATF16V8, ATF20V8 and ATF22V10 on the GAL model (8 µs timer ticks): the programming cycle
// of two zero passes and an extra erase, the PES tables, and the datasheet maps fuse-exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Atf.h"
#include "GalFixture.h"

namespace {

// PES bytes of two 32-bit words, bit 0 of the low word shifted first.
std::vector<uint8_t> AtfPes(uint32_t low, uint32_t high)
{
    std::vector<uint8_t> p;
    for (uint32_t w : {low, high})
        for (int b = 0; b < 4; ++b)
            p.push_back(static_cast<uint8_t>(w >> (8 * b)));
    return p;
}

using AtfTest = GalTest;

TEST_F(AtfTest, Atf16v8ProgramsWithZeroPassesAndLandsTheDatasheetMap)
{
    UseHdw<Atf16v8Hdw>(41, 8000);
    SetMap(206, 2194);
    SimGalChip& c =
        Insert(simgal::kAtf16v8, {AtfPes(0x56384231, 0x31463136), 11.0, 10.0, 10000, 50000, 4, 12.5}); // type 7
    const std::vector<uint8_t> sheet = Gal16v8DatasheetMap();
    Load(sheet);
    auto algo = MakeAlgo<Atf16v8>();
    ASSERT_EQ(algo->Program(), 0);
    EXPECT_EQ(ChipFuses(), sheet);
    EXPECT_EQ(c.Erases(), 4u); // each zero pass, the extra erase, the real pass
    EXPECT_FLOAT_EQ(algo->AtfEraseBaseVolts(), 12.5f);
    EXPECT_EQ(algo->SecondPulseUs(), 1000u);
    std::fill(map.begin(), map.end(), 0);
    EXPECT_EQ(MakeAlgo<Atf16v8>()->Read(), 0);
    EXPECT_EQ(map, sheet);
    EXPECT_EQ(MakeAlgo<Atf16v8>()->BlankCheck(), -1);
    EXPECT_EQ(MakeAlgo<Atf16v8>()->Erase(), 0);
    EXPECT_EQ(MakeAlgo<Atf16v8>()->BlankCheck(), 1);
    EXPECT_EQ(c.RefusedPulses(), 0u);
}

// PES words and the algorithm number pick the type; a type outside its row is -3.
TEST_F(AtfTest, Atf16v8TypeTable)
{
    UseHdw<Atf16v8Hdw>(41, 8000);
    struct Case {
        uint32_t low, high, count;
        short result;
    } cases[] = {
        {0xFFFFFFFF, 0xFFFFFFFF, 2194, 0},               // type 1 under 206
        {0x56384330, 0x31463136, 2194, kGalUnknownAlgo}, // type 2: 209 only
        {0x56385A35, 0x31463136, 2193, kGalUnknownAlgo}, // type 4: 209 only
        {0x12345678, 0x31463136, 2194, kGalFailed},      // no type
    };
    for (const Case& k : cases) {
        SetMap(206, 2194);
        cfg->LastAddr = k.count; // 2193: no power-down fuse
        Insert(simgal::kAtf16v8, {AtfPes(k.low, k.high), 11.0, 10.0, 10000, 50000, 4, 12.5});
        auto algo = MakeAlgo<Atf16v8>();
        EXPECT_EQ(algo->Erase(), k.result) << std::hex << k.low;
        if (k.result != 0) {
            EXPECT_EQ(algo->GetErrorInfo()->ErrCode, galmsg::kPesRejected);
        }
    }
}

// A zero pass that fails ends the programming with its failure, not with the real pass's result.
TEST_F(AtfTest, FailedZeroPassFailsTheProgramming)
{
    UseHdw<Atf16v8Hdw>(41, 8000);
    SetMap(206, 2194);
    SimGalChip& c = Insert(simgal::kAtf16v8, {AtfPes(0x56384231, 0x31463136), 11.0, 10.0, 10000, 50000, 4, 12.5});
    Load(GalPattern(2194));
    TimeOutFirstPulseOf(1000); // the first row of the first zero pass
    auto algo = MakeAlgo<Atf16v8>();
    EXPECT_EQ(algo->Program(), kGalFailed);
    EXPECT_EQ(algo->GetEpNumber(), 1);
    EXPECT_EQ(c.Erases(), 1u);
}

TEST_F(AtfTest, Atf20v8RoundTrip)
{
    UseHdw<Atf16v8Hdw>(12, 8000);
    SetMap(207, 2706);
    SimGalChip& c = Insert(simgal::kGal20v8, {AtfPes(0x56384230, 0x31463230), 11.0, 10.0, 10000, 50000, 4, 12.5});
    const std::vector<uint8_t> want = GalPattern(2706);
    Load(want);
    ASSERT_EQ(MakeAlgo<Atf20v8>()->Program(), 0);
    EXPECT_EQ(ChipFuses(), want);
    EXPECT_EQ(c.Erases(), 4u);
    std::fill(map.begin(), map.end(), 0);
    EXPECT_EQ(MakeAlgo<Atf20v8>()->Read(), 0);
    EXPECT_EQ(map, want);
    Insert(simgal::kGal20v8, {AtfPes(0x56384231, 0x31463230), 11.0, 10.0, 10000, 50000, 4, 12.5});
    EXPECT_EQ(MakeAlgo<Atf20v8>()->Erase(), kGalFailed);
}

// The ATF16V8CZ: the datasheet map with the power-down fuse lands cell-exact and reads back;
// with a fuse count of 2193 the map has no power-down fuse and the cell is programmed to 0.
TEST_F(AtfTest, Atf16v8czPowerDownCell)
{
    UseHdw<Atf16v8Hdw>(41, 8000);
    struct Case {
        uint32_t count, low;
        uint8_t powerDown; // fuse 2194 of the map
    } cases[] = {{2194, 0x56384330, 0}, {2194, 0x4C384330, 1}, {2193, 0x56385A35, 0}};
    for (const Case& k : cases) {
        SetMap(209, k.count);
        map.resize(2195, 1); // the device buffer: one byte beyond the fuse count
        ui.BufSize = 2195;
        handles.push_back(RegisterRecordPointer(map.data()));
        ui.Range[0].Data = handles.back();
        SimGalChip& c = Insert(simgal::kAtf16v8cz, {AtfPes(k.low, 0x31463136), 11.0, 10.0, 20000, 200000, 4, 11.0});
        std::vector<uint8_t> want = Gal16v8DatasheetMap();
        want.push_back(k.count == 2193 ? 0 : k.powerDown);
        Load(want);
        auto algo = MakeAlgo<Atf16v8cz>();
        ASSERT_EQ(algo->Program(), 0) << k.count;
        EXPECT_EQ(algo->PowerDownVerify(), 1);
        EXPECT_EQ(ChipFuses(), want);
        EXPECT_EQ(c.Erases(), 4u);
        EXPECT_EQ(c.RefusedPulses(), 0u);
        std::fill(map.begin(), map.end(), 5);
        ASSERT_EQ(MakeAlgo<Atf16v8cz>()->Read(), 0);
        EXPECT_TRUE(std::equal(want.begin(), want.begin() + 2194, map.begin()));
        EXPECT_EQ(map[2194], k.count == 2193 ? 5 : k.powerDown); // 2193: fuse 2194 untouched
        // An erased part with the power-down cell programmed is not blank.
        EXPECT_EQ(MakeAlgo<Atf16v8cz>()->Erase(), 0);
        std::vector<uint8_t> cells(c.Fuses().begin(), c.Fuses().end());
        cells[2194] = 0;
        c.SetFuses(cells);
        EXPECT_EQ(MakeAlgo<Atf16v8cz>()->BlankCheck(), k.count == 2193 ? 1 : -1);
    }
}

// Type 4 needs the count of a part without the power-down fuse; a type of the 206 rows is
// refused under 209.
TEST_F(AtfTest, Atf16v8czTypes)
{
    UseHdw<Atf16v8Hdw>(41, 8000);
    struct Case {
        uint32_t low, high, count;
        short result;
        // clang-format off
    } cases[] = {{0x56385A35, 0x31463136, 2194, kGalUnknownAlgo}, {0xFFFFFFFF, 0xFFFFFFFF, 2194, kGalUnknownAlgo},
                 {0x56384333, 0x31463136, 2194, 0}};
    // clang-format on
    for (const Case& k : cases) {
        SetMap(209, 2195);
        cfg->LastAddr = k.count;
        Insert(simgal::kAtf16v8cz, {AtfPes(k.low, k.high), 11.0, 10.0, 40000, 400000, 4, 11.0});
        auto algo = MakeAlgo<Atf16v8cz>();
        EXPECT_EQ(algo->Erase(), k.result) << std::hex << k.low;
    }
}

class Atf22v10Test : public AtfTest {
protected:
    void SetUp() override
    {
        AtfTest::SetUp();
        UseHdw<Atf22v10Hdw>(40, 8000);
        SetMap(208, 5892);
    }
};

// The signature row: fuse 5828 + m is row bit 131 - m; the rest of the datasheet map as on
// the GAL22V10.
TEST_F(Atf22v10Test, DatasheetMapLandsFuseExact)
{
    const std::vector<uint8_t> sig = {0x30, 0x42, 0x30, 0x31, 0x56, 0x32, 0x32, 0x46, 0x31};
    SimGalChip& c = Insert(simgal::kAtf22v10, {sig, 12.0, 10.0, 10000, 50000, 4});
    const std::vector<uint8_t> sheet = Gal22v10DatasheetMap();
    Load(sheet);
    auto algo = MakeAlgo<Atf22v10>();
    ASSERT_EQ(algo->Program(), 0);
    EXPECT_EQ(algo->EraseTimeUs(), 50000u);
    EXPECT_EQ(ChipFuses(), sheet);
    EXPECT_EQ(c.Erases(), 4u);
    std::fill(map.begin(), map.end(), 0);
    EXPECT_EQ(MakeAlgo<Atf22v10>()->Read(), 0);
    EXPECT_EQ(map, sheet);
}

TEST_F(Atf22v10Test, SignatureTable)
{
    struct Case {
        std::vector<uint8_t> pes;
        short result;
        uint32_t erase;
    } cases[] = {
        {std::vector<uint8_t>(9, 0x00), 0, 350000},
        {std::vector<uint8_t>(9, 0xFF), 0, 350000},
        {{0x00, 0x8C, 0x62, 0x4C, 0x4C, 0x6A, 0x8C, 0x0C, 0x42}, 0, 350000},
        {{0x30, 0x42, 0x30, 0x31, 0x56, 0x32, 0x32, 0x46, 0x32}, kGalFailed, 0},
    };
    for (const Case& k : cases) {
        Insert(simgal::kAtf22v10, {k.pes, 12.0, 10.0, 10000, 350000, 4});
        auto algo = MakeAlgo<Atf22v10>();
        EXPECT_EQ(algo->Erase(), k.result);
        if (k.result == 0) {
            EXPECT_EQ(algo->EraseTimeUs(), k.erase);
        } else {
            EXPECT_EQ(algo->GetErrorInfo()->ErrCode, galmsg::kPesRejected);
        }
    }
}

// A zero pass leaves the fuse-map accessor closed: its map is freed right after it.
TEST_F(Atf22v10Test, ZeroPassClosesTheAccessor)
{
    const std::vector<uint8_t> sig = {0x30, 0x42, 0x30, 0x31, 0x56, 0x32, 0x32, 0x46, 0x31};
    Insert(simgal::kAtf22v10, {sig, 12.0, 10.0, 10000, 50000, 4});
    struct Probe : Atf22v10 {
        using Atf22v10::Atf22v10;
        short ZeroPass(unsigned char* m)
        {
            AtfModeFlag22 = 1;
            const short r = ProgramDat(m);
            AtfModeFlag22 = 0;
            return r;
        }
    };
    Probe p(hdw.get(), &para, &ui);
    p.SetAlgoCtrlData(&ctrl);
    p.Config();
    std::vector<uint8_t> zeros(5892, 0);
    ASSERT_EQ(p.ZeroPass(zeros.data()), 0);
    EXPECT_EQ(JD_GetFuse(0, 0, 1), nullptr);
}

} // namespace
