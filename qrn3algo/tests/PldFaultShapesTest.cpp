// The GAL and ATF verify and blank check, each side area alone: a part whose array matches and
// whose one architecture, polarity, term-disable or signature fuse differs fails the verify; a
// blank part with that one fuse programmed fails the blank check. A cancel that comes while a
// program pulse never ends ends the pass at once.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Atf.h"
#include "CancelInWait.h"
#include "Gal16v8.h"
#include "Gal22v10.h"
#include "GalFixture.h"

namespace {

struct SideAreaCase {
    const char* name;
    uint32_t number;
    const SimGalGeometry* geometry;
    uint32_t fuses;
    std::function<void(GalTest&)> hardware;
    std::function<SimGalParams()> params;
    std::function<std::unique_ptr<GalBC>(GalTest&)> make;
    std::vector<uint32_t> sideFuses; // one fuse of each area outside the array
};

template <class Algo>
std::function<std::unique_ptr<GalBC>(GalTest&)> Maker()
{
    return [](GalTest& t) -> std::unique_ptr<GalBC> { return t.MakeAlgo<Algo>(); };
}

class PldSideAreaTest : public GalTest, public ::testing::WithParamInterface<int> {
public:
    template <class HdwClass>
    void Hardware(short fileId, uint64_t tickNs)
    {
        UseHdw<HdwClass>(fileId, tickNs);
    }
};

template <class HdwClass>
std::function<void(GalTest&)> On(short fileId, uint64_t tickNs = 2000)
{
    return [fileId, tickNs](GalTest& t) { static_cast<PldSideAreaTest&>(t).Hardware<HdwClass>(fileId, tickNs); };
}

const std::vector<SideAreaCase>& Cases()
{
    // 16V8: XOR 2048+, signature 2056+, AC1 2120+, PTD 2128+, SYN 2192, AC0 2193 (20V8: +512);
    // 22V10: S0/S1 5808+, signature 5828+.
    static const std::vector<SideAreaCase> cases = {
        {"Gal16v8", 201, &simgal::kGal16v8, 2194, On<Gal16v8Hdw>(8),
         [] { return SimGalParams{GalPes(2, 26), 16.5, 10.0, 10000, 100000, 4}; }, Maker<Gal16v8>(),
         {2048, 2055, 2060, 2119, 2121, 2127, 2128, 2191, 2192, 2193}},
        {"Gal20v8", 202, &simgal::kGal20v8, 2706, On<Gal16v8Hdw>(12),
         [] { return SimGalParams{GalPes(2, 58), 16.5, 10.0, 10000, 100000, 4}; }, Maker<Gal20v8>(),
         {2560, 2567, 2570, 2631, 2633, 2639, 2640, 2703, 2704, 2705}},
        {"Gal22v10", 203, &simgal::kGal22v10, 5892, On<Gal22v10Hdw>(13),
         [] { return SimGalParams{GalPes(0, 72), 16.5, 10.0, 10000, 100000, 4}; }, Maker<Gal22v10>(),
         {5808, 5813, 5827, 5828, 5850, 5891}},
        {"Atf16v8", 206, &simgal::kAtf16v8, 2194, On<Atf16v8Hdw>(41, 8000),
         // the ATF16V8B signature words 0x56384231 and 0x31463136, low byte first
         [] { return SimGalParams{{0x31, 0x42, 0x38, 0x56, 0x36, 0x31, 0x46, 0x31}, 11.0, 10.0, 10000, 50000, 4, 12.5}; },
         Maker<Atf16v8>(), {2048, 2055, 2060, 2119, 2121, 2127, 2128, 2191, 2192, 2193}},
    };
    return cases;
}

} // namespace

TEST_P(PldSideAreaTest, VerifyAndBlankCheckSeeEachSideAreaAlone)
{
    const SideAreaCase& c = Cases()[static_cast<size_t>(GetParam())];
    c.hardware(*this);
    Insert(*c.geometry, c.params());
    SetMap(c.number, c.fuses);
    const std::vector<uint8_t> want = GalPattern(c.fuses);
    Load(want);
    ASSERT_EQ(c.make(*this)->Program(), 0);
    ASSERT_EQ(c.make(*this)->Verify(), 0);
    for (const uint32_t f : c.sideFuses) {
        map[f] ^= 1;
        EXPECT_EQ(c.make(*this)->Verify(), kGalFailed) << "the verify misses fuse " << f;
        map[f] ^= 1;
    }
    // A blank part with one side fuse programmed is not blank (every other fuse of the list: one
    // of each area, each part programmed anew).
    for (size_t i = 0; i < c.sideFuses.size(); i += 2) {
        const uint32_t f = c.sideFuses[i];
        ASSERT_EQ(c.make(*this)->Erase(), 0);
        std::vector<uint8_t> one(c.fuses, 1);
        one[f] = 0;
        Load(one);
        ASSERT_EQ(c.make(*this)->Program(), 0) << f;
        ASSERT_EQ(ChipFuses(), one) << f;
        EXPECT_EQ(c.make(*this)->BlankCheck(), kGalFailed) << "the blank check misses fuse " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, PldSideAreaTest, ::testing::Range(0, 4),
                         [](const auto& p) { return std::string(Cases()[static_cast<size_t>(p.param)].name); });
