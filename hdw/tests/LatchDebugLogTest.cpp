// The latch debug log, written in a scratch working directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "LatchDebugLog.h"
#include "SimLinkFixture.h"

namespace {

class LatchLogTest : public SimLinkTest {
protected:
    void SetUp() override
    {
        SimLinkTest::SetUp();
        oldCwd = std::filesystem::current_path();
        scratch = std::filesystem::temp_directory_path() / ("qrnlatch-" + std::to_string(::getpid()));
        std::filesystem::create_directories(scratch);
        std::filesystem::current_path(scratch);
    }
    void TearDown() override
    {
        reg_dbg_stop();
        std::filesystem::current_path(oldCwd);
        std::filesystem::remove_all(scratch);
        SimLinkTest::TearDown();
    }
    std::string Log()
    {
        reg_dbg_stop();
        std::ifstream in(scratch / "C:\\latch-dbg");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path oldCwd, scratch;
};

const std::string kHeader =
    "------|   1Q00 1Q01 1Q10 1Q11 1Q20 1Q21 1Q30 1Q31 1Q40 1Q41 1Q50 1Q51 1Q60 1Q61 1Q70 1Q71 | "
    "2Q00 2Q01 2Q10 2Q11 2Q20 2Q21 2Q30 2Q31 2Q40 2Q41 2Q50 2Q51 2Q60 2Q61 2Q70 2Q71   InterfaceMode\n";
const std::string kEnd = "\n\n --- last log for this session ---\n\n\n";

std::string Entries(const std::string& one, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += one;
    return s;
}

} // namespace

TEST_F(LatchLogTest, ClosedLogWritesNothing)
{
    reg_dbg_log("x");
    reg_dbg_dump(nullptr);
    EXPECT_FALSE(std::filesystem::exists(scratch / "C:\\latch-dbg"));
}

TEST_F(LatchLogTest, DumpsLatchImagesAndMode)
{
    hdw = std::make_unique<BareHdw>();
    reg_dbg_start();
    reg_dbg_dump(hdw->GetInterfaceHdw());
    hdw->SetL1_Q00();
    hdw->SetL2_Q71();
    reg_dbg_log("after");
    reg_dbg_dump(hdw->GetInterfaceHdw());
    reg_dbg_dump(nullptr);
    const std::string expected = kHeader + "     0:   " + Entries("---- ", 16) + "| " + Entries("---- ", 16) +
                                 "  CLOCKMODE\n" + "     1: after\n" + "     2:   TRUE " + Entries("---- ", 15) + "| " +
                                 Entries("---- ", 15) + "TRUE   LATCHMODE\n" + "     3:   \n" + kEnd;
    EXPECT_EQ(Log(), expected);
}

TEST_F(LatchLogTest, MessagesRepeatTheHeader)
{
    reg_dbg_start();
    reg_dbg_message("phase 1");
    reg_dbg_message(nullptr);
    EXPECT_EQ(Log(), kHeader + "\n     0: phase 1\n" + kHeader + "\n" + kEnd);
}

TEST_F(LatchLogTest, StartOnAnOpenLogBeginsAfresh)
{
    reg_dbg_start();
    reg_dbg_log("old");
    reg_dbg_init(); // already open: end marker only
    reg_dbg_start();
    reg_dbg_log("new");
    EXPECT_EQ(Log(), kHeader + "     0: new\n" + kEnd);
}
