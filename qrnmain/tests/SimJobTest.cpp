// Jobs of a real EPROM algorithm run by the control layer on its worker thread, through the Q3
// wrapper and factory, over the programmer control's hardware object on the simulated
// programmer with a simulated EPROM in the socket.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "BufferControl.h"
#include "DebugOutput.h"
#include "EpromAlgoFixture.h"
#include "GCAlgoControl.h"
#include "GCQrn3WrapAlgo.h"
#include "QrnmainInterface.h"
#include "SimEpromChip.h"

namespace {

constexpr uint32_t kWords = 0x100;
constexpr uint32_t kM27C256B = 9;

class SimJob : public EpromAlgoTest {
protected:
    void SetUp() override
    {
        EpromAlgoTest::SetUp();
        sim.SetQuiet(true);
        SetDebugOutputSink([](const char*) {});
        GCHdwCtrl* hdwCtrl = GetHdwCtrlClass();
        ASSERT_EQ(hdwCtrl->CreateHdwClass(3, 2), 1); // the byte-wide EPROM object and image
        ASSERT_EQ(hdwCtrl->GetCurrentHdw()->LoadFPGA(), -1);
        chip = std::make_unique<SimEpromChip>(0x8000, 8, SimPackage{28, 28, 1, 24}, SimEpromOptions{});
        chip->SetPulsesNeeded(3, 3);
        InsertChip(*chip);
        auto* cfg = Record<EP_CFG_STRUCT>(8, kWords - 1);
        cfg->PulseTime = 100;
        cfg->MaxPulses = 25;
        cfg->BlankValue = 0xFF;
        para.AlgoNumber = kM27C256B;

        control = iface.GetAlgoControl();
        buffers = static_cast<GCBufferControl*>(iface.GetBufferControl());
        source = buffers->CreateBuffer(kWords);
        target = buffers->CreateBuffer(kWords);
        pattern = Pattern(kWords);
        buffers->ChooseBuffer(source);
        buffers->SetDataBuffer(pattern.data(), kWords);

        ui.ArgsValid = 1;
        ui.Generation = 3;
        ui.BufSize = kWords;
        ui.BufWidth = 8;
        ui.RangeCount = 1;
        ui.Range[0].BufEnd = kWords - 1;
        ui.Range[0].BufferId = source;
    }

    void TearDown() override
    {
        control->Cancel();
        control->DeleteAlgo();
        delete control;
        iface.ReleaseBufferControl();
        GetHdwCtrlClass()->CloseHdwAccess();
        UiAlgoDataQrn3 = TAG_UI_ALGODATA_QRN3{};
        SetDebugOutputSink(nullptr);
        EpromAlgoTest::TearDown();
    }

    // Pushes the records, creates the algorithm and starts action n (3 Program, 2 Verify,
    // 1 Read) as the facade does.
    void Start(int n)
    {
        long ok = 0;
        control->SetAlgo3UIData(&ui, &ok);
        ASSERT_EQ(ok, 1);
        control->SetDeviceParam3(&para, &ok);
        ASSERT_EQ(ok, 1);
        ASSERT_EQ(control->CreateAlgo(), 1) << UiAlgoDataQrn3.CreateError;
        const int started = n == 3 ? control->Program() : n == 2 ? control->Verify() : control->Read();
        ASSERT_EQ(started, 1);
    }

    void RunToEnd(int n)
    {
        Start(n);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (control->GetAlgoTerminationFlag() == 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job never ended";
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        control->PostActionFkt();
    }

    // What the instrument holds now, with nothing flushed on the test's behalf.
    bool SuppliesOnNow() { return sim.Instrument().LatchOutput(2, 1, 0) || sim.Instrument().LatchOutput(2, 2, 0); }

    TAG_UI_ALGODATA_QRN3 Returned()
    {
        TAG_UI_ALGODATA_QRN3 back{};
        long ok = 0;
        control->GetAlgo3UIData(&back, &ok);
        EXPECT_EQ(ok, 1);
        return back;
    }

    std::unique_ptr<SimEpromChip> chip;
    CQrnmainInterface iface;
    AbstractAlgoControlBase* control = nullptr;
    GCBufferControl* buffers = nullptr;
    int source = 0;
    int target = 0;
    std::vector<uint8_t> pattern;
};

TEST_F(SimJob, ProgramVerifyAndReadRunOnTheWorker)
{
    RunToEnd(3);
    for (uint32_t a = 0; a < kWords; ++a)
        ASSERT_EQ(chip->Cell(a), pattern[a]) << "cell " << a;
    EXPECT_EQ(control->ShowProgress(), static_cast<int>(kWords - 1));
    EXPECT_EQ(control->GetProgressMessageId(), 2373); // the verify after programming
    EXPECT_EQ(Returned().ErrorInfo.ErrCode, 0);
    EXPECT_FALSE(SuppliesOnNow());

    RunToEnd(2);
    EXPECT_EQ(Returned().ErrorInfo.ErrCode, 0);

    ui.Range[0].BufferId = target;
    RunToEnd(1);
    buffers->ChooseBuffer(target);
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), buffers->GetPointer()));
    EXPECT_FALSE(SuppliesOnNow());
}

TEST_F(SimJob, VerifyOfADifferingCellSaysWhere)
{
    RunToEnd(3);
    buffers->ChooseBuffer(source);
    buffers->SetData(static_cast<unsigned char>(pattern[0x42] ^ 0x10), 0x42);
    RunToEnd(2);
    const TAG_ALGO_ERRORINFO info = Returned().ErrorInfo;
    EXPECT_EQ(info.ErrCode, 1);
    EXPECT_EQ(info.ErrAddr, 0x42u);
    EXPECT_EQ(info.ErrRead, pattern[0x42]);
}

TEST_F(SimJob, NoAlgorithmOrNoHardwareObjectIsACreationError)
{
    long ok = 0;
    control->SetAlgo3UIData(&ui, &ok);
    para.AlgoNumber = 4; // a number that makes no object
    control->SetDeviceParam3(&para, &ok);
    EXPECT_EQ(control->CreateAlgo(), 0);
    EXPECT_EQ(UiAlgoDataQrn3.CreateError, kWrapErrNoAlgorithm);

    para.AlgoNumber = kM27C256B;
    control->SetDeviceParam3(&para, &ok);
    GetHdwCtrlClass()->CloseHdwAccess();
    EXPECT_EQ(control->CreateAlgo(), 0);
    EXPECT_EQ(UiAlgoDataQrn3.CreateError, kWrapErrNoHardware);
}

TEST_F(SimJob, CancelAtAnyPointEndsTheJobWithTheSuppliesOff)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<int> delay(0, 3000);
    for (int run = 0; run < 40; ++run) {
        Start(run % 2 == 0 ? 3 : 2);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ASSERT_EQ(control->Cancel(), 1);
        ASSERT_NE(control->GetAlgoTerminationFlag(), 0) << run;
        ASSERT_FALSE(SuppliesOnNow()) << run;
    }
}

} // namespace
