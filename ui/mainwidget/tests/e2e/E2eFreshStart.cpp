// Every case meets the program as a user who starts it anew meets it, whichever cases ran
// before it in this process: the simulated instrument is a Q3 unless the case asks for a Q4,
// and its socket is empty. The simulated programmer lives as long as the process, so a case
// would otherwise find the chip, the programmer type or the setting the one before it left.

#include "SimLink.h"
#include "SimSocketStation.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class FreshStart : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        unsetenv(kSimProgrammerSetting);
        SetDefaultSimProgrammerType(0);
        if (SimSocketStation* socket = DefaultSimSocket())
            socket->Place(nullptr);
    }
};

const bool kInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshStart);
    return true;
}();

} // namespace
