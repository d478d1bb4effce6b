// The batch runner of AlgoBaseEp with a test family whose steps record their calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlgoBaseEp.h"
#include "AlgoSimFixture.h"

namespace {

class BatchFamily : public AlgoBaseEp {
public:
    BatchFamily(TAG_DEVICE_PARA* dp, TAG_UI_ALGODATA_QRN3* ui) : AlgoBaseEp(nullptr, dp, ui) {}
    short Step(unsigned char*, unsigned short arg)
    {
        calls.push_back(arg);
        return failOn == arg ? 1 : 0;
    }
    using AlgoBaseEp::Verify;
    short Verify(unsigned char*) override
    {
        calls.push_back(900);
        return 0;
    }
    std::vector<unsigned short> calls;
    unsigned short failOn = 0xFFFF;
    using AlgoBaseEp::ErrorInfo;
};

const BatchOperation kStep = AsBatchOperation(&BatchFamily::Step);

class BatchRunnerTest : public testing::Test {
protected:
    void SetUp() override
    {
        AlgoStrC<EP_CFG_STRUCT>(&cfg).SetIdent();
        cfg.DataWidth = 8;
        cfg.LastAddr = 0xF;
        cfg.SelectedOptions = 0x01;
        para.CfgStruct = &cfg;
        ui.BufSize = 16;
        ui.BufWidth = 8;
        ui.Range[0].BufEnd = 15;
    }
    EP_CFG_STRUCT cfg{};
    TAG_DEVICE_PARA para{};
    TAG_UI_ALGODATA_QRN3 ui{};
};

} // namespace

TEST_F(BatchRunnerTest, RunsEnabledRowsAndStopsAtTheFirstFailure)
{
    BatchFamily f(&para, &ui);
    const TagBatch table[] = {{0x01, kStep, 1}, {0x01, kStep, 2}, {0x01, kStep, 3}, {0, nullptr, 0}};
    f.failOn = 2;
    f.ErrorInfo.BatchSub = 77;
    EXPECT_EQ(f.BatchRun(table, nullptr), -1);
    EXPECT_EQ(f.calls, (std::vector<unsigned short>{1, 2}));
    EXPECT_EQ(f.ErrorInfo.BatchStep, 1u);
    EXPECT_EQ(f.ErrorInfo.BatchSub, 0u);
}

TEST_F(BatchRunnerTest, ResultsForNoOptionsNoMatchAndAnEmptyRun)
{
    const TagBatch onlyMask10[] = {{0x10, kStep, 1}, {0, nullptr, 0}};
    BatchFamily f(&para, &ui);
    EXPECT_EQ(f.BatchRun(onlyMask10, nullptr), 2);
    EXPECT_EQ(f.BatchExecute(onlyMask10, nullptr, 1), 0);

    cfg.SelectedOptions = 0;
    BatchFamily none(&para, &ui);
    EXPECT_EQ(none.BatchRun(onlyMask10, nullptr), 1);
    EXPECT_EQ(none.BatchExecute(onlyMask10, nullptr, 0), 1); // the current device number
    EXPECT_TRUE(none.calls.empty());

    cfg.SelectedOptions = 0x01;
    const TagBatch empty[] = {{0, nullptr, 0}};
    EXPECT_EQ(f.BatchRun(empty, nullptr), 2);
}

TEST_F(BatchRunnerTest, AlwaysRowsRunWhateverTheOptions)
{
    BatchFamily f(&para, &ui);
    const TagBatch table[] = {{kBatchAlways, kStep, 5}, {0x02, kStep, 6}, {0, nullptr, 0}};
    EXPECT_EQ(f.BatchRun(table, nullptr), 0);
    EXPECT_EQ(f.calls, (std::vector<unsigned short>{5}));
}

TEST_F(BatchRunnerTest, ResumedRunStartsAtTheFailedRowAndRepeatsNoStepThatSucceeded)
{
    BatchFamily f(&para, &ui);
    // A row skipped by its mask comes before the program step.
    const TagBatch table[] = {{0x10, kStep, 1}, {0x01, kStep, 2}, {0x01, kStep, 3}, {0x01, kStep, 4}, {0, nullptr, 0}};
    f.failOn = 3;
    EXPECT_EQ(f.BatchRun(table, nullptr), -1);
    f.failOn = 0xFFFF;
    f.calls.clear();
    EXPECT_EQ(f.BatchRun(table, nullptr), 0);
    EXPECT_EQ(f.calls, (std::vector<unsigned short>{3, 4}));
}

TEST_F(BatchRunnerTest, ExecuteVariantsEndTheWalkAndClearTheStep)
{
    const TagBatch table[] = {{0x01, kStep, 1}, {0, nullptr, 0}};
    BatchFamily f(&para, &ui);
    ASSERT_EQ(f.GetEpNumber(), 1);
    EXPECT_EQ(f.BatchExecute(table, nullptr, 0), 0);
    EXPECT_EQ(f.GetEpNumber(), 0); // the walk ended

    BatchFamily x(&para, &ui);
    EXPECT_EQ(x.XBatchExecute(table, nullptr), 1);
    EXPECT_EQ(x.ErrorInfo.BatchStep, 0u);
    x.failOn = 1;
    EXPECT_EQ(x.XBatchExecute(table, nullptr), -1);

    BatchFamily v(&para, &ui);
    v.ErrorInfo.BatchStep = 3;
    EXPECT_EQ(v.PostVerify(nullptr), 0);
    EXPECT_EQ(v.ErrorInfo.BatchStep, 0u);
    EXPECT_EQ(v.calls, (std::vector<unsigned short>{900}));
}

// A program-and-verify batch over the EPROM hardware: a run that failed in its verify step
// resumes at the verify step and gives no second programming pass.
TEST_F(AlgoSimTest, ResumedBatchDoesNotProgramTheDeviceAgain)
{
    cfg->LastAddr = 3;
    cfg->SelectedOptions = 0x1;
    SetBuffer(4, 8);
    Load(std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40});
    const TagBatch table[] = {{0x100, AsBatchOperation(&TestEpromAlgo::ProgramStep), 0},
                              {0x1, AsBatchOperation(&TestEpromAlgo::ProgramStep), 0},
                              {0x1, AsBatchOperation(&TestEpromAlgo::VerifyStep), 0},
                              {0, nullptr, 0}};
    auto algo = MakeAlgo();
    // Address 2 does not take its data: the program step fails.
    chip->SetPulsesNeeded([](uint32_t a) { return a == 2 ? 0u : 1u; });
    EXPECT_EQ(algo->BatchRun(table, buffer.data()), -1);
    EXPECT_EQ(algo->ErrorInfo.BatchStep, 0u); // the program step failed at address 2

    chip->SetPulsesNeeded(nullptr);
    EXPECT_EQ(algo->BatchRun(table, buffer.data()), 0);
    EXPECT_EQ(algo->ErrorInfo.BatchStep, 3u);
    EXPECT_EQ(chip->Cell(2), 0x30);

    // Fails in verify, then resumes there: no programming pulse in the second run.
    algo->ErrorInfo.BatchStep = 0;
    std::vector<uint8_t> expected = {0x10, 0x21, 0x30, 0x40};
    algo->verifySource = expected.data();
    EXPECT_EQ(algo->BatchRun(table, buffer.data()), -1);
    EXPECT_EQ(algo->ErrorInfo.BatchStep, 2u);
    expected[1] = 0x20;
    chip->ClearPulses();
    EXPECT_EQ(algo->XBatchExecute(table, buffer.data()), 0);
    EXPECT_TRUE(chip->Pulses().empty());
}
