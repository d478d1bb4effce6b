// One job as the plug-in drives it: through the algorithm control facade into the control
// layer, the wrapper and a test algorithm, and back.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "../../support/algowrap/tests/TestAlgo.h"
#include "Algostrc.h"
#include "BufferControl.h"
#include "DebugOutput.h"
#include "GCAlgoControl.h"
#include "GCAlgoQrn3UiControl.h"
#include "GCQrn3WrapAlgo.h"
#include "QrnmainInterface.h"

namespace {

class FacadeJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestAlgoMaker::Reset(log);
        SetDebugOutputSink([](const char*) {});
        GCQrn3WrapAlgo::SetAlgoMaker(&TestAlgoMaker::Make);
        facade = std::make_unique<GCAlgoQrn3UiControl>();
        ASSERT_NE(facade->UseAlgoDLLCtrl(&iface), nullptr);
        buffers = iface.GetBufferControl();
        bufferId = buffers->CreateBuffer();
        ui.ArgsValid = 1;
        ui.Generation = 3;
        ui.BufSize = 0x400000;
        ui.RangeCount = 1;
        ui.Range[0].BufferId = bufferId;
        device.AlgoNumber = 13;
        device.CfgStruct = cfg.data();
        facade->SetActiveQrnCfgDataPointer(&ui, &device);
    }
    void TearDown() override
    {
        facade->CancelAlgoExecution();
        facade->DeleteAlgo();
        facade.reset(); // hands its control back
        iface.ReleaseBufferControl();
        GCQrn3WrapAlgo::SetAlgoMaker(nullptr);
        SetDebugOutputSink(nullptr);
        UiAlgoDataQrn3 = TAG_UI_ALGODATA_QRN3{};
        EXPECT_EQ(pcAC, nullptr);
        EXPECT_EQ(log.live, 0);
    }

    bool WaitForEnd()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (facade->GetAlgoTerminationFlag() == 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }

    TestAlgoLog log;
    CQrnmainInterface iface;
    std::unique_ptr<GCAlgoQrn3UiControl> facade;
    AbstractBufferControlBase* buffers = nullptr;
    int bufferId = 0;
    TAG_UI_ALGODATA_QRN3 ui{};
    std::vector<unsigned char> cfg = std::vector<unsigned char>(GetMaxCfgStructSize(), 0);
    TAG_DEVICE_PARA device{};
};

TEST_F(FacadeJob, ReadRunsToItsEndAndEveryJobAfterItToo)
{
    for (int job = 0; job < 3; ++job) {
        SCOPED_TRACE(job);
        facade->CancelAlgoExecution(); // the plug-in reaps the earlier worker first
        ASSERT_EQ(facade->PreStartRead(), 1);
        ASSERT_EQ(facade->StartRead(), 1);
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(facade->ShowProgress(), 63);
        facade->DeleteAlgo(); // as the plug-in does when it sees the end
        EXPECT_EQ(pAlgoWrapFktInterface, nullptr);
    }
    EXPECT_EQ(log.actions, 3);
    buffers->ChooseBuffer(bufferId);
    EXPECT_EQ(buffers->GetData(5), 0xA5);
}

TEST_F(FacadeJob, CancelledJobEndsAndLeavesNothingRunning)
{
    TestAlgoMaker::Settings().untilCancel = true;
    ASSERT_EQ(facade->PreStartProgram(), 1);
    ASSERT_EQ(facade->StartProgram(), 1);
    while (log.actions == 0)
        std::this_thread::yield();
    EXPECT_EQ(facade->CancelAlgoExecution(), 1);
    EXPECT_EQ(log.returned, 1);
    EXPECT_NE(facade->GetAlgoTerminationFlag(), 0);
}

TEST_F(FacadeJob, CreationErrorsFailThePreStart)
{
    struct Case {
        const char* what;
        uint32_t generation;
        int checkProcess;
        int16_t expected;
    } cases[] = {
        {"range outside the buffer", 3, 2370, 2370},
        {"no Q4 algorithms", 4, 0, kWrapErrNoAlgorithm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.Generation = c.generation;
        ui.ErrFlagB = 0;
        TestAlgoMaker::Settings().checkProcess = c.checkProcess;
        EXPECT_EQ(facade->PreStartErase(), 0);
        EXPECT_EQ(ui.CreateError, c.expected);
        EXPECT_EQ(ui.ErrFlagB, 1u);
        EXPECT_EQ(pAlgoWrapFktInterface, nullptr);
    }
    // A buffer id that names no buffer is refused before anything is created.
    ui.Generation = 3;
    TestAlgoMaker::Settings().checkProcess = 0;
    ui.Range[0].BufferId = bufferId + 100;
    EXPECT_EQ(facade->PreStartRead(), 0);
    EXPECT_EQ(log.made, 1);
}

} // namespace
