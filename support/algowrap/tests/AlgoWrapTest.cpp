#include <gtest/gtest.h>

#include <vector>

#include "GCQrn3WrapAlgo.h"
#include "GCQrn4WrapAlgo.h"
#include "TestAlgo.h"

namespace {

class AlgoWrap : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestAlgoMaker::Reset(log);
        ui.ArgsValid = 1;
        ui.RangeCount = 1;
        ui.BufSize = 256;
        ui.Range[0].Data = RegisterRecordPointer(buffer.data());
    }
    void TearDown() override { ReleaseRecordPointer(ui.Range[0].Data); }

    TestAlgoLog log;
    std::vector<unsigned char> buffer = std::vector<unsigned char>(256, 0xFF);
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_DEVICE_PARA device{};
};

TEST_F(AlgoWrap, CreateAlgoPreparesTheAlgorithmInOrder)
{
    GCQrnWrapAlgoBase wrapper(&ctrl, &ui, &device, &TestAlgoMaker::Make);
    ui.CreateError = 77;
    EXPECT_EQ(wrapper.CreateAlgo(), 1);
    EXPECT_EQ(ui.CreateError, 0);
    EXPECT_TRUE(wrapper.HasAlgo());
    EXPECT_EQ(log.calls, "attach init config check ");
    EXPECT_EQ(log.live, 1);
}

TEST_F(AlgoWrap, CreationFailuresReportTheirReasonAndKeepNoAlgorithm)
{
    struct Case {
        const char* what;
        AlgoMaker maker;
        int16_t refusal;
        int init;
        int checkProcess;
        int16_t expected;
    } cases[] = {
        {"no maker", nullptr, 0, 1, 0, kWrapErrNoAlgorithm},
        {"maker has no hardware", &TestAlgoMaker::Make, kWrapErrNoHardware, 1, 0, kWrapErrNoHardware},
        {"maker has no algorithm", &TestAlgoMaker::Make, kWrapErrNoAlgorithm, 1, 0, kWrapErrNoAlgorithm},
        {"algorithm cannot set itself up", &TestAlgoMaker::Make, 0, 0, 0, kWrapErrAlgoInit},
        {"range outside the buffer", &TestAlgoMaker::Make, 0, 1, 2370, 2370},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestAlgoMaker::Refusal() = c.refusal;
        TestAlgoMaker::Settings().init = c.init;
        TestAlgoMaker::Settings().checkProcess = c.checkProcess;
        GCQrnWrapAlgoBase wrapper(&ctrl, &ui, &device, c.maker);
        EXPECT_EQ(wrapper.CreateAlgo(), 0);
        EXPECT_EQ(ui.CreateError, c.expected);
        EXPECT_FALSE(wrapper.HasAlgo());
        EXPECT_EQ(log.live, 0);
    }
}

TEST_F(AlgoWrap, EachActionRunsItsOperationAndEndsWithTheTerminationFlag)
{
    struct Case {
        int (GCQrnWrapAlgoBase::*action)();
        int expected;
        // clang-format off
    } cases[] = {
        {&GCQrnWrapAlgoBase::Read, 1},    {&GCQrnWrapAlgoBase::Verify, 2}, {&GCQrnWrapAlgoBase::Program, 3},
        {&GCQrnWrapAlgoBase::Erase, 4},   {&GCQrnWrapAlgoBase::Blank, 5},
    };
    // clang-format on
    TestAlgoMaker::Settings().result = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        GCQrnWrapAlgoBase wrapper(&ctrl, &ui, &device, &TestAlgoMaker::Make);
        ASSERT_EQ(wrapper.CreateAlgo(), 1);
        ctrl.TerminationFlag = 0;
        EXPECT_EQ((wrapper.*c.action)(), 7);
        EXPECT_EQ(log.lastAction, c.expected);
        EXPECT_NE(ctrl.TerminationFlag, 0);
        // The algorithm is gone before the flag is set: the poller may reload the hardware.
        EXPECT_EQ(log.terminationSeenAtDelete, 0);
        EXPECT_EQ(log.live, 0);
        EXPECT_FALSE(wrapper.HasAlgo());
    }
    EXPECT_EQ(ctrl.CurrentAddr, 63u);
    EXPECT_EQ(ctrl.MessageId, 2373);
}

TEST_F(AlgoWrap, ErrorBlockIsCopiedBackAfterACancelledAction)
{
    GCQrnWrapAlgoBase wrapper(&ctrl, &ui, &device, &TestAlgoMaker::Make);
    ASSERT_EQ(wrapper.CreateAlgo(), 1);
    ctrl.CancelFlag = 1;
    EXPECT_EQ(wrapper.Program(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0u);
    EXPECT_NE(ctrl.TerminationFlag, 0);

    // An algorithm without an error block leaves the record's copy alone.
    TestAlgoMaker::Settings().keepsErrorBlock = false;
    ui.ErrorInfo.ErrCode = 9;
    EXPECT_EQ(wrapper.Program(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 9);
}

TEST_F(AlgoWrap, ActionWithoutCreateAlgoMakesItsOwnAlgorithm)
{
    GCQrnWrapAlgoBase wrapper(&ctrl, &ui, &device, &TestAlgoMaker::Make);
    EXPECT_EQ(wrapper.Read(), 0);
    EXPECT_EQ(wrapper.Read(), 0);
    EXPECT_EQ(log.made, 2);
    EXPECT_EQ(log.live, 0);
    EXPECT_EQ(buffer[0], 0xA0);
    EXPECT_EQ(buffer[63], 0xAF);
    EXPECT_EQ(buffer[64], 0xFF);
}

TEST_F(AlgoWrap, ActionWhoseAlgorithmCannotBeMadeFailsAndStillEnds)
{
    TestAlgoMaker::Settings().checkProcess = 2371;
    GCQrnWrapAlgoBase wrapper(&ctrl, &ui, &device, &TestAlgoMaker::Make);
    EXPECT_EQ(wrapper.Erase(), -1);
    EXPECT_EQ(ui.ErrFlagA, 1u);
    EXPECT_EQ(ui.ErrIdA, 2371u);
    EXPECT_NE(ctrl.TerminationFlag, 0);
    EXPECT_EQ(log.actions, 0);
    EXPECT_EQ(log.live, 0);
}

TEST_F(AlgoWrap, GenerationWrappersUseTheirMakers)
{
    GCQrn4WrapAlgo q4(&ctrl, &ui, &device);
    EXPECT_EQ(q4.CreateAlgo(), 0);
    EXPECT_EQ(ui.CreateError, kWrapErrNoAlgorithm);
    EXPECT_EQ(q4.Blank(), -1);
    EXPECT_NE(ctrl.TerminationFlag, 0);

    GCQrn4WrapAlgo::SetAlgoMaker(&TestAlgoMaker::Make);
    GCQrn3WrapAlgo::SetAlgoMaker(&TestAlgoMaker::Make);
    GCQrn4WrapAlgo q4b(&ctrl, &ui, &device);
    GCQrn3WrapAlgo q3(&ctrl, &ui, &device);
    GCQrn4WrapAlgo::SetAlgoMaker(nullptr);
    GCQrn3WrapAlgo::SetAlgoMaker(nullptr);
    EXPECT_EQ(q4b.CreateAlgo(), 1);
    EXPECT_EQ(q3.CreateAlgo(), 1);
    EXPECT_EQ(log.made, 2);
}

TEST_F(AlgoWrap, EachActionLeavesItsOutcomeAndResultInTheRecord)
{
    TAG_ALGO_ERRORINFO mismatch{};
    mismatch.ErrAddr = 0x12;
    mismatch.ErrExpected = 0x55;
    mismatch.ErrRead = 0x15;
    mismatch.ErrCode = 1;
    struct Case {
        const char* what;
        int result;
        TAG_ALGO_ERRORINFO error;
        bool cancel;
        ActionOutcome outcome;
        uint16_t code;
        uint32_t address;
    } cases[] = {
        {"done", 5, {}, false, ActionOutcome::Done, 0, 0},
        {"failed without a reason", -1, {}, false, ActionOutcome::Failed, kWrapErrActionFailed, 0},
        {"a compare failed though the result looks good", 0, mismatch, false, ActionOutcome::Failed, 1, 0x12},
        {"failed with a compare", -1, mismatch, false, ActionOutcome::Failed, 1, 0x12},
        {"cancelled", -1, {}, true, ActionOutcome::Cancelled, kWrapErrCancelled, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestAlgoMaker::Settings().result = c.result;
        TestAlgoMaker::Settings().error = c.error;
        ui.ErrWordC = 99;
        ui.ErrorInfo = TAG_ALGO_ERRORINFO{};
        ctrl.CancelFlag = c.cancel ? 1 : 0;
        ctrl.CurrentAddr = 0;
        GCQrnWrapAlgoBase wrapper(&ctrl, &ui, &device, &TestAlgoMaker::Make);
        ASSERT_EQ(wrapper.CreateAlgo(), 1);
        wrapper.Program();
        EXPECT_EQ(static_cast<ActionOutcome>(ui.ErrWordC), c.outcome);
        EXPECT_EQ(static_cast<int32_t>(ui.ErrWordD), c.cancel ? -1 : c.result);
        EXPECT_EQ(ui.ErrorInfo.ErrCode, c.cancel ? 1 : c.code) << "the algorithm's own code stays";
        EXPECT_EQ(ui.ErrorInfo.ErrAddr, c.address);
    }
    // An algorithm that leaves no code of its own on a cancel gets the cancel code, at the
    // address it posted last.
    TestAlgoMaker::Settings().keepsErrorBlock = false;
    ui.ErrorInfo = TAG_ALGO_ERRORINFO{};
    ctrl.CancelFlag = 1;
    ctrl.CurrentAddr = 0x40;
    GCQrnWrapAlgoBase wrapper(&ctrl, &ui, &device, &TestAlgoMaker::Make);
    wrapper.Read();
    EXPECT_EQ(static_cast<ActionOutcome>(ui.ErrWordC), ActionOutcome::Cancelled);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, kWrapErrCancelled);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x40u);
}

TEST_F(AlgoWrap, AnAlgorithmThatCannotBeMadeFailsTheActionWithItsReason)
{
    TestAlgoMaker::Refusal() = kWrapErrNoHardware;
    GCQrnWrapAlgoBase wrapper(&ctrl, &ui, &device, &TestAlgoMaker::Make);
    EXPECT_EQ(wrapper.Verify(), -1);
    EXPECT_EQ(static_cast<ActionOutcome>(ui.ErrWordC), ActionOutcome::Failed);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, static_cast<uint16_t>(kWrapErrNoHardware));
}

} // namespace
