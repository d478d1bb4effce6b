#include "GCAlgoControl.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../../support/algowrap/tests/TestAlgo.h"
#include "Algostrc.h"
#include "BufferControl.h"
#include "DebugOutput.h"
#include "InterfaceDat.h"
#include "GCQrn3WrapAlgo.h"
#include "GCQrn4WrapAlgo.h"
#include "QrnmainInterface.h"
#include "QuarnControl.h"

namespace {

// Starts action n (1 Read, 2 Verify, 3 Program, 4 Erase, 5 Blank).
int StartAction(AbstractAlgoControlBase& control, int n)
{
    switch (n) {
    case 1:
        return control.Read();
    case 2:
        return control.Verify();
    case 3:
        return control.Program();
    case 4:
        return control.Erase();
    default:
        return control.Blank();
    }
}

bool WaitForTermination(AbstractAlgoControlBase& control)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (control.GetAlgoTerminationFlag() == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}

class AlgoControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestAlgoMaker::Reset(log);
        SetDebugOutputSink([](const char*) {}); // the read worker's diagnostics
        GCQrn3WrapAlgo::SetAlgoMaker(&TestAlgoMaker::Make);
        control = iface.GetAlgoControl();
        buffers = static_cast<GCBufferControl*>(iface.GetBufferControl());
        bufferId = buffers->CreateBuffer(256);
        ui.ArgsValid = 1;
        ui.Generation = 3;
        ui.RangeCount = 1;
        ui.BufSize = 256;
        ui.Range[0].BufferId = bufferId;
        device.AlgoNumber = 13;
        device.CfgStruct = cfg.data();
    }

    void TearDown() override
    {
        control->Cancel();
        control->DeleteAlgo();
        delete control;
        iface.ReleaseBufferControl();
        GCQrn3WrapAlgo::SetAlgoMaker(nullptr);
        tThread::SetThreadCreator(nullptr);
        SetDebugOutputSink(nullptr);
        UiAlgoDataQrn3 = TAG_UI_ALGODATA_QRN3{};
        EXPECT_EQ(log.live, 0);
    }

    void Prepare()
    {
        long ok = -1;
        control->SetAlgo3UIData(&ui, &ok);
        ASSERT_EQ(ok, 1);
        control->SetDeviceParam3(&device, &ok);
        ASSERT_EQ(ok, 1);
        ASSERT_EQ(control->CreateAlgo(), 1);
    }

    const unsigned char* BufferBytes()
    {
        buffers->ChooseBuffer(bufferId);
        return buffers->GetPointer();
    }

    TestAlgoLog log;
    CQrnmainInterface iface;
    AbstractAlgoControlBase* control = nullptr;
    GCBufferControl* buffers = nullptr;
    int bufferId = 0;
    TAG_UI_ALGODATA_QRN3 ui{};
    std::vector<unsigned char> cfg = std::vector<unsigned char>(GetMaxCfgStructSize(), 0);
    TAG_DEVICE_PARA device{};
};

TEST_F(AlgoControl, EachActionRunsOnItsWorkerPostsProgressAndMessagesAndEnds)
{
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i + 1);
        Prepare();
        EXPECT_EQ(StartAction(*control, i + 1), 1);
        ASSERT_TRUE(WaitForTermination(*control));
        EXPECT_EQ(log.lastAction, i + 1);
        EXPECT_NE(log.actionThread.load(), std::this_thread::get_id());
        EXPECT_EQ(control->ShowProgress(), 63);
        EXPECT_EQ(control->ForceToShowProgress(), 1);
        EXPECT_EQ(control->GetProgressMessageId(), 2373);
        EXPECT_EQ(control->ForceToShowMessageId(), 1);
        EXPECT_EQ(control->GetKindOfMessage(), 3);
        EXPECT_EQ(control->lGetParam1OfMessage(), i + 1);
        EXPECT_EQ(control->lGetParam2OfMessage(), 64);
        EXPECT_EQ(control->ContinueThread(), 0); // handle 0: no event to set
        EXPECT_EQ(control->ForceToShowProgress(), 0);
        EXPECT_EQ(control->ContinueThreadAfterMessageDisplay(), 0);
        EXPECT_EQ(control->ForceToShowMessageId(), 0);
        control->PostActionFkt();
        EXPECT_EQ(log.live, 0);
    }
    EXPECT_EQ(log.actions, 5);
    // The read went through the buffer id to the buffer control's bytes.
    const unsigned char* bytes = BufferBytes();
    EXPECT_EQ(bytes[0], 0xA0);
    EXPECT_EQ(bytes[63], 0xAF);
    EXPECT_EQ(bytes[64], 0x00);
}

TEST_F(AlgoControl, StartWhileAWorkerExistsFailsAndRunsNothing)
{
    Prepare();
    ASSERT_EQ(control->Read(), 1);
    ASSERT_TRUE(WaitForTermination(*control));
    EXPECT_EQ(control->Program(), 0); // the finished read's worker is not reaped yet
    control->PostActionFkt();
    EXPECT_EQ(log.actions, 1);
    EXPECT_EQ(log.lastAction, 1);
    Prepare();
    EXPECT_EQ(control->Program(), 1);
    ASSERT_TRUE(WaitForTermination(*control));
    EXPECT_EQ(log.lastAction, 3);
}

TEST_F(AlgoControl, AThreadThatCannotStartIsAFailedStart)
{
    Prepare();
    tThread::SetThreadCreator([](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; });
    EXPECT_EQ(control->Read(), 0);
    tThread::SetThreadCreator(nullptr);
    EXPECT_EQ(control->GetAlgoTerminationFlag(), 0);
    EXPECT_EQ(log.actions, 0);
    // Nothing was left behind: the next start works.
    EXPECT_EQ(control->Read(), 1);
    ASSERT_TRUE(WaitForTermination(*control));
}

TEST_F(AlgoControl, AWorkerWithoutAWrapperStillEndsTheJob)
{
    std::string said;
    SetDebugOutputSink([&said](const char* text) { said += text; });
    control->DeleteAlgo();
    ASSERT_EQ(pAlgoWrapFktInterface, nullptr);
    EXPECT_EQ(control->Read(), 1);
    EXPECT_TRUE(WaitForTermination(*control));
    control->PostActionFkt();
    EXPECT_EQ(said, "ReadFunc:  pAlgoWrapFktInterface ist NULL !!!\nReadFunc Thread...");

    said.clear();
    Prepare();
    EXPECT_EQ(control->Read(), 1);
    EXPECT_TRUE(WaitForTermination(*control));
    control->PostActionFkt();
    EXPECT_EQ(said, "ReadFunc Thread...ReadFunc Thread (immernoch)");
}

TEST_F(AlgoControl, AnActionStartsWithoutTheResultsOfTheJobBefore)
{
    // A program that fails: its message, address and error block stay after it.
    TestAlgoMaker::Settings().result = -1;
    Prepare();
    ASSERT_EQ(control->Program(), 1);
    ASSERT_TRUE(WaitForTermination(*control));
    control->PostActionFkt();
    ASSERT_EQ(control->GetProgressMessageId(), 2373);
    ASSERT_EQ(static_cast<ActionOutcome>(UiAlgoDataQrn3.ErrWordC), ActionOutcome::Failed);
    ASSERT_NE(UiAlgoDataQrn3.ErrorInfo.ErrCode, 0);

    // The next action finds no wrapper and posts nothing: nothing of the program remains.
    control->DeleteAlgo();
    ASSERT_EQ(control->Read(), 1);
    ASSERT_TRUE(WaitForTermination(*control));
    control->PostActionFkt();
    EXPECT_EQ(control->GetProgressMessageId(), 0);
    EXPECT_EQ(control->ShowProgress(), 0);
    EXPECT_EQ(static_cast<ActionOutcome>(UiAlgoDataQrn3.ErrWordC), ActionOutcome::Failed);
    EXPECT_EQ(UiAlgoDataQrn3.ErrorInfo.ErrCode, static_cast<uint16_t>(kWrapErrNoAlgorithm));
    EXPECT_EQ(UiAlgoDataQrn3.ErrWordD, 0u) << "not the program's result";
}

TEST_F(AlgoControl, ReplacingTheHardwareObjectFirstReleasesTheAlgorithmThatHoldsIt)
{
    AbstractQuarnControlBase* q = iface.GetQuarnControl();
    InterfaceDat.HdwDir = nullptr; // no image to load: every switch fails at once
    // A prepared job, and an ended one whose worker was not reaped yet.
    for (bool run : {false, true}) {
        SCOPED_TRACE(run);
        Prepare();
        if (run) {
            ASSERT_EQ(control->Read(), 1);
            ASSERT_TRUE(WaitForTermination(*control));
        }
        ASSERT_EQ(log.live, run ? 0 : 1);
        q->ConfigFpgaFkt(11, 9); // no programmer here: the switch itself fails
        EXPECT_EQ(log.live, 0);
        EXPECT_EQ(pAlgoWrapFktInterface, nullptr) << "no wrapper outlives the hardware object";
        control->PostActionFkt();
    }
    // Dropping the programmer control drops the hardware object too.
    Prepare();
    iface.ReleaseQuarnControl();
    EXPECT_EQ(log.live, 0);
    EXPECT_EQ(pAlgoWrapFktInterface, nullptr);
    GlobelErrorCount = 0; // the failed switches' hardware errors
}

TEST_F(AlgoControl, CancelWithoutAWorkerReturnsOneAndClearsTheFlag)
{
    EXPECT_EQ(control->Cancel(), 1);
    EXPECT_EQ(gACd.CancelFlag, 0);
    control->PostActionFkt();
}

TEST_F(AlgoControl, CancelReturnsOnlyAfterTheActionHasReturned)
{
    TestAlgoMaker::Settings().untilCancel = true;
    Prepare();
    ASSERT_EQ(control->Program(), 1);
    while (log.actions == 0)
        std::this_thread::yield();
    EXPECT_EQ(control->Cancel(), 1);
    EXPECT_EQ(log.returned, 1);
    EXPECT_EQ(log.live, 0);
    EXPECT_EQ(gACd.CancelFlag, 0);
    EXPECT_NE(control->GetAlgoTerminationFlag(), 0);
    EXPECT_EQ(UiAlgoDataQrn3.ErrorInfo.ErrCode, 1);
}

TEST_F(AlgoControl, DestroyingAControlStopsItsRunningWorker)
{
    TestAlgoMaker::Settings().untilCancel = true;
    Prepare();
    ASSERT_EQ(control->Erase(), 1);
    while (log.actions == 0)
        std::this_thread::yield();
    iface.ReleaseAlgoControl();
    EXPECT_EQ(log.returned, 1);
    EXPECT_EQ(pcAC, nullptr);
    control = iface.GetAlgoControl();
}

// A wrapper whose action goes on for a while after it has set the termination flag, as a
// worker returning from the wrapper does.
class LingeringWrapper : public GCAlgoWrapFktInterface {
public:
    explicit LingeringWrapper(std::atomic<int>& leftAtDelete) : mLeftAtDelete(leftAtDelete) {}
    ~LingeringWrapper() override { mLeftAtDelete = mLeft.load(); }
    int CreateAlgo() override { return 1; }
    int Read() override { return Linger(); }
    int Verify() override { return Linger(); }
    int Program() override { return Linger(); }
    int Erase() override { return Linger(); }
    int Blank() override { return Linger(); }

private:
    int Linger()
    {
        gACd.TerminationFlag = 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        mLeft = 1;
        return 0;
    }
    std::atomic<int> mLeft{0};
    std::atomic<int>& mLeftAtDelete;
};

TEST_F(AlgoControl, WrapperIsDeletedOnlyAfterTheWorkerHasLeftIt)
{
    std::atomic<int> leftAtDelete{-1};
    pAlgoWrapFktInterface = new LingeringWrapper(leftAtDelete);
    ASSERT_EQ(control->Verify(), 1);
    ASSERT_TRUE(WaitForTermination(*control));
    // As the plug-in does on seeing the flag, and from another control.
    AbstractAlgoControlBase* other = iface.GetAlgoControl();
    other->DeleteAlgo();
    EXPECT_EQ(leftAtDelete, 1);
    delete other;
}

TEST_F(AlgoControl, NoSecondWorkerWhileAnotherControlsActionRuns)
{
    TestAlgoMaker::Settings().untilCancel = true;
    Prepare();
    ASSERT_EQ(control->Read(), 1);
    AbstractAlgoControlBase* other = iface.GetAlgoControl();
    EXPECT_EQ(other->Program(), 0);
    long ok = -1;
    other->SetAlgo3UIData(&ui, &ok); // the running action's records are not replaced
    EXPECT_EQ(ok, 0);
    other->SetDeviceParam3(&device, &ok);
    EXPECT_EQ(ok, 0);
    control->Cancel();
    other->SetDeviceParam3(&device, &ok);
    EXPECT_EQ(ok, 1);
    delete other;
}

// A wrapper standing in for the one that exists before CreateAlgo.
class SentinelWrapper : public GCAlgoWrapFktInterface {
public:
    SentinelWrapper(int& created, bool& deleted) : mCreated(created), mDeleted(deleted) {}
    ~SentinelWrapper() override { mDeleted = true; }
    int CreateAlgo() override { return ++mCreated; }
    int Read() override { return 0; }
    int Verify() override { return 0; }
    int Program() override { return 0; }
    int Erase() override { return 0; }
    int Blank() override { return 0; }

private:
    int& mCreated;
    bool& mDeleted;
};

TEST_F(AlgoControl, CreateAlgoFollowsTheGenerationWord)
{
    enum Kind { Sentinel, Q3, Q4 };
    struct Case {
        uint32_t generation;
        bool sentinelDeleted;
        Kind kind;
        int result;
        // clang-format off
    } cases[] = {
        {3, true, Q3, 1},         // a new Q3 wrapper, whose algorithm is made
        {4, true, Q4, 0},         // the Q4 wrapper: no Q4 algorithms in the program
        {2, false, Sentinel, 1},  // other words keep the wrapper and ask it again
        {0, false, Sentinel, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generation);
        int created = 0;
        bool deleted = false;
        pAlgoWrapFktInterface = new SentinelWrapper(created, deleted);
        UiAlgoDataQrn3.Generation = c.generation;
        UiAlgoDataQrn3.CreateError = 0;
        EXPECT_EQ(control->CreateAlgo(), c.result);
        EXPECT_EQ(deleted, c.sentinelDeleted);
        EXPECT_EQ(created, c.kind == Sentinel ? 1 : 0);
        EXPECT_EQ(dynamic_cast<GCQrn3WrapAlgo*>(pAlgoWrapFktInterface) != nullptr, c.kind == Q3);
        EXPECT_EQ(dynamic_cast<GCQrn4WrapAlgo*>(pAlgoWrapFktInterface) != nullptr, c.kind == Q4);
        if (c.kind == Q4) {
            EXPECT_EQ(UiAlgoDataQrn3.CreateError, kWrapErrNoAlgorithm);
        }
        control->DeleteAlgo();
        EXPECT_TRUE(deleted);
    }
    EXPECT_EQ(log.made, 1);
    EXPECT_EQ(pAlgoWrapFktInterface, nullptr);
    UiAlgoDataQrn3.Generation = 5;
    EXPECT_EQ(control->CreateAlgo(), 0);
}

TEST_F(AlgoControl, RecordsAreRefusedWithoutLoadedArguments)
{
    long ok = -1;
    control->GetAlgo3UIData(&ui, &ok);
    EXPECT_EQ(ok, 0);
    ui.ArgsValid = 0;
    ui.BufSize = 5;
    control->SetAlgo3UIData(&ui, &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(UiAlgoDataQrn3.BufSize, 0);
    control->SetAlgo3UIData(nullptr, &ok);
    EXPECT_EQ(ok, 0);
}

TEST_F(AlgoControl, BufferRangesAreBoundByIdAndUnknownIdsAreRefused)
{
    const int second = buffers->CreateBuffer(16);
    ui.RangeCount = 2;
    ui.Range[1].BufferId = second;
    long ok = -1;
    control->SetAlgo3UIData(&ui, &ok);
    ASSERT_EQ(ok, 1);
    buffers->ChooseBuffer(second);
    EXPECT_EQ(RecordPointer(UiAlgoDataQrn3.Range[1].Data), buffers->GetPointer());
    buffers->ChooseBuffer(bufferId);
    EXPECT_EQ(RecordPointer(UiAlgoDataQrn3.Range[0].Data), buffers->GetPointer());

    // The MDI-active buffer is current again afterwards.
    buffers->SetMdiActiveBufferId(bufferId);
    control->SetAlgo3UIData(&ui, &ok);
    EXPECT_EQ(buffers->GetSize(), 256);

    struct Case {
        const char* what;
        uint32_t count;
        int32_t id1;
    } refused[] = {
        {"id that names no buffer", 2, 99},
        {"id -1", 2, -1},
        {"more ranges than the record holds", 5, second},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        TAG_UI_ALGODATA_QRN3 bad = ui;
        bad.RangeCount = c.count;
        bad.Range[1].BufferId = c.id1;
        bad.BufSize = 1234;
        ok = -1;
        control->SetAlgo3UIData(&bad, &ok);
        EXPECT_EQ(ok, 0);
        EXPECT_NE(UiAlgoDataQrn3.BufSize, 1234);
    }

    // No ranges: copied, nothing bound.
    TAG_UI_ALGODATA_QRN3 none = ui;
    none.RangeCount = 0;
    none.Range[0].Data = 0;
    control->SetAlgo3UIData(&none, &ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(UiAlgoDataQrn3.Range[0].Data, 0u);
    TAG_UI_ALGODATA_QRN3 back{};
    control->GetAlgo3UIData(&back, &ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(back.RangeCount, 0u);
}

TEST_F(AlgoControl, DeviceParametersCopyTheRecordContentsNotThePointer)
{
    for (size_t i = 0; i < cfg.size(); ++i)
        cfg[i] = static_cast<unsigned char>(i * 7);
    device.AlgoNumber = 0x12345;
    device.DeviceInfo = 0xBEEF;
    device.ShortTestPins = 0x01020304;
    long ok = -1;
    control->SetDeviceParam3(&device, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_NE(DeviceParam3.CfgStruct, static_cast<void*>(cfg.data()));

    std::vector<unsigned char> out(cfg.size(), 0);
    TAG_DEVICE_PARA copy{};
    copy.CfgStruct = out.data();
    control->GetDeviceParam3(&copy, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(copy.AlgoNumber, 0x12345u);
    EXPECT_EQ(copy.DeviceInfo, 0xBEEF);
    EXPECT_EQ(copy.ShortTestPins, 0x01020304u);
    EXPECT_EQ(copy.CfgStruct, static_cast<void*>(out.data()));
    EXPECT_EQ(out, cfg);

    TAG_DEVICE_PARA noBuffer{};
    control->SetDeviceParam3(&noBuffer, &ok);
    EXPECT_EQ(ok, 0);
    control->GetDeviceParam3(&noBuffer, &ok);
    EXPECT_EQ(ok, 0);
}

TEST_F(AlgoControl, TheRecordBufferOutlivesEitherOfTwoControls)
{
    AbstractAlgoControlBase* other = iface.GetAlgoControl();
    delete other;
    // The facade's control still has its record buffer.
    long ok = -1;
    cfg[100] = 0x5A;
    control->SetDeviceParam3(&device, &ok);
    ASSERT_EQ(ok, 1);
    ASSERT_NE(DeviceParam3.CfgStruct, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(DeviceParam3.CfgStruct)[100], 0x5A);
}

TEST_F(AlgoControl, MessageParametersReadAsIntegersOrFloatBits)
{
    gACd.MessageKind = 2;
    gACd.MessageParam1 = 0x40490FDBu;
    gACd.MessageParam2 = static_cast<uint32_t>(-5);
    EXPECT_EQ(control->lGetParam1OfMessage(), 0x40490FDB);
    EXPECT_FLOAT_EQ(control->fGetParam1OfMessage(), std::bit_cast<float>(0x40490FDBu));
    EXPECT_EQ(control->lGetParam2OfMessage(), -5);
    EXPECT_TRUE(std::isnan(control->fGetParam2OfMessage()));
}

TEST_F(AlgoControl, ContinueSetsTheEventThatAWaitingPostUses)
{
    const QrnHandle addr = CreateEvent(false, false);
    const QrnHandle msg = CreateEvent(false, false);
    gACd.AddrEvent = static_cast<int32_t>(addr);
    gACd.MessageEvent = static_cast<int32_t>(msg);
    gACd.AddrWaiting = 1;
    EXPECT_EQ(control->ContinueThread(), 1);
    EXPECT_EQ(gACd.AddrWaiting, 0);
    EXPECT_EQ(WaitForSingleObject(addr, 0), WAIT_OBJECT_0);
    EXPECT_EQ(control->ContinueThreadAfterMessageDisplay(), 1);
    EXPECT_EQ(WaitForSingleObject(msg, 0), WAIT_OBJECT_0);
    // Cancel signals both and resets them again.
    control->Cancel();
    EXPECT_EQ(WaitForSingleObject(addr, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(msg, 0), WAIT_TIMEOUT);
    gACd.AddrEvent = 0;
    gACd.MessageEvent = 0;
    CloseHandle(addr);
    CloseHandle(msg);
}

TEST_F(AlgoControl, CancelAtRandomPointsEndsEveryJob)
{
    TestAlgoMaker::Settings().steps = 400;
    std::mt19937 random(12);
    std::uniform_int_distribution<int> pick(1, 5);
    std::uniform_int_distribution<int> delay(0, 300);
    for (int run = 0; run < 1000; ++run) {
        ASSERT_EQ(control->Cancel(), 1); // the plug-in reaps the last job first
        Prepare();
        ASSERT_EQ(StartAction(*control, pick(random)), 1) << run;
        const int wait = delay(random);
        if (wait > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(wait));
        ASSERT_EQ(control->Cancel(), 1);
        // Whether cancelled or finished, the action has ended and said so.
        ASSERT_NE(control->GetAlgoTerminationFlag(), 0) << run;
        ASSERT_EQ(log.live, 0) << run;
        ASSERT_EQ(gACd.CancelFlag, 0);
        if (run % 3 == 0)
            control->DeleteAlgo();
    }
    EXPECT_EQ(log.returned, log.actions.load());
    EXPECT_EQ(log.actions, 1000);
}

} // namespace
