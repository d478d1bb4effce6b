// An EPROM line run over a hardware object that has no EPROM lines: the operations that object leaves at
// their empty default are recorded, and the check after each test fails on them.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "AlgoSimFixture.h"
#include "UnservedCallsCheck.h"
#include "UnservedOps.h"

namespace {

bool Holds(const std::vector<unservedops::Call>& calls, const char* operation)
{
    return std::any_of(calls.begin(), calls.end(),
                       [&](const unservedops::Call& c) { return c.operation == operation; });
}

} // namespace

TEST_F(AlgoSimTest, AnEpromReadOverAnotherFamilysObjectShowsItsUnservedCalls)
{
    ASSERT_TRUE(unservedops::Recording());
    struct Case {
        const char* what;
        std::function<std::unique_ptr<Hdw>()> make; // null: the fixture's byte-wide EPROM object
        short objectId;
    };
    const Case cases[] = {
        {"the EPROM object", nullptr, 3},
        {"the plain object", [] { return std::make_unique<Hdw>(2); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Hdw> other = c.make ? c.make() : nullptr;
        Hdw* algoHdw = other ? other.get() : ep.get();
        ASSERT_EQ(algoHdw->GetHdwObjectId(), c.objectId);
        unservedops::Take();
        TestEpromAlgo algo(algoHdw, &para, &ui);
        algo.SetAlgoCtrlData(&ctrl);
        algo.Read();
        const auto calls = unservedops::Take();
        if (!other) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        EXPECT_TRUE(Holds(calls, "ReadEpromData"));
        EXPECT_TRUE(std::all_of(calls.begin(), calls.end(),
                                [&](const unservedops::Call& call) { return call.objectId == c.objectId; }));
    }
}

TEST(UnservedCallsCheck, FailsOnACallNoFamilyAllows)
{
    EXPECT_NONFATAL_FAILURE(
        {
            unservedops::Record(3, "SetMclr");
            ExpectOnlyAllowedUnservedCalls();
        },
        "hardware object 3 does not serve SetMclr");
    // A call a family makes on purpose passes, and a call is reported once.
    unservedops::Record(1, "LoadDataReg");
    ExpectOnlyAllowedUnservedCalls();
    EXPECT_TRUE(unservedops::Take().empty());
}
