// Whole jobs through the plug-in, the facade, the control layer and the Q3
// wrapper with its own algorithm maker into the real EPROM algorithm driving
// a simulated 27C256 in the socket: program, verify, read, blank check, erase
// and cancel.
#include "QuarnFixture.h"

#include "AlgoWrapCore.h"
#include "GCAlgoQrn3UiControl.h"
#include "PinDefArrays.h"
#include "SimEpromChip.h"
#include "SimFlashChip.h"
#include "SimQ3Socket.h"

#include <chrono>
#include <span>
#include <thread>

namespace {

constexpr SimPackage k28Vpp1{28, 28, 1, 24};
// The device's range: its first 32 bytes.
constexpr unsigned kWords = 0x20;

class RealJobTest : public QuarnTest {
protected:
    void SetUp() override
    {
        QuarnTest::SetUp();
        Connected(1);
        sim.SetQuiet(true);
        socket = std::make_unique<SimQ3Socket>(sim.Instrument(), std::span<const uint32_t, 41>(PinVCP1DefArray),
                                               std::span<const uint32_t, 41>(PinVCP2DefArray),
                                               std::span<const uint32_t, 41>(PinGNDDefArray));
        socket->Insert(&chip);
        sim.Instrument().SetDataWidth(8);
        dev = Create("27C256 first bytes");
        ASSERT_NE(dev, nullptr);
        data = static_cast<uint8_t*>(dev->getBufferData());
    }
    void TearDown() override
    {
        if (programmer)
            programmer->doCancelAction();
        dev.reset();
        socket.reset();
        QuarnTest::TearDown();
    }

    bool PollToEnd()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (programmer->isActionInProgress()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return programmer->isFinished();
    }

    // Runs a job of the plug-in to its end.
    void Job(bool (gcQuarnHdwAccess::*init)(gcDeviceAccess*))
    {
        ASSERT_TRUE((programmer.get()->*init)(dev.get()))
            << programmer->facade()->GetLastError() << " / creation error "
            << dev->getQuarnDeviceAlgoData()->CreateError;
        ASSERT_TRUE(programmer->doStartAction());
        ASSERT_TRUE(PollToEnd());
    }

    // Verify or blank check, which the facade runs on the device's records;
    // returns the error code the algorithm left.
    int FacadeJob(int (GCAlgoQrn3UiControl::*pre)(), int (GCAlgoQrn3UiControl::*start)())
    {
        EXPECT_TRUE(programmer->internalASetupDeviceDataBeforeAction(dev.get()));
        GCAlgoQrn3UiControl* f = programmer->facade();
        f->CancelAlgoExecution();
        EXPECT_NE((f->*pre)(), 0);
        EXPECT_NE((f->*start)(), 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (f->GetAlgoTerminationFlag() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_NE(f->GetAlgoTerminationFlag(), 0);
        f->CancelAlgoExecution();
        EXPECT_NE(f->GetAlgo3UIData(), 0);
        f->DeleteAlgo();
        return dev->getQuarnDeviceAlgoData()->ErrorInfo.ErrCode;
    }

    SimEpromChip chip{0x8000, 8, k28Vpp1, SimEpromOptions{}};
    std::unique_ptr<SimQ3Socket> socket;
    std::unique_ptr<gcQuarnDeviceAccess> dev;
    uint8_t* data = nullptr;
};

} // namespace

TEST_F(RealJobTest, ProgramVerifyReadBlankCheckAndEraseAnEprom)
{
    EXPECT_EQ(FacadeJob(&GCAlgoQrn3UiControl::PreStartBlank, &GCAlgoQrn3UiControl::StartBlank), 0)
        << "a new part is blank";
    for (unsigned a = 0; a < kWords; ++a)
        data[a] = static_cast<uint8_t>(a * 7 + 3);
    Job(&gcQuarnHdwAccess::doInitWriteDevice);
    for (unsigned a = 0; a < kWords; ++a)
        ASSERT_EQ(chip.Cell(a), static_cast<uint8_t>(a * 7 + 3)) << a;
    EXPECT_EQ(chip.Cell(kWords), 0xFF) << "beyond the device's range";

    EXPECT_EQ(FacadeJob(&GCAlgoQrn3UiControl::PreStartVerify, &GCAlgoQrn3UiControl::StartVerify), 0);
    std::fill(data, data + kWords, 0);
    Job(&gcQuarnHdwAccess::doInitReadDevice);
    for (unsigned a = 0; a < kWords; ++a)
        ASSERT_EQ(data[a], static_cast<uint8_t>(a * 7 + 3)) << a;
    // A changed byte no longer verifies; the error block says where.
    data[0x12] ^= 0x10;
    EXPECT_EQ(FacadeJob(&GCAlgoQrn3UiControl::PreStartVerify, &GCAlgoQrn3UiControl::StartVerify), 1);
    EXPECT_EQ(dev->getQuarnDeviceAlgoData()->ErrorInfo.ErrAddr, 0x12u);
    EXPECT_EQ(FacadeJob(&GCAlgoQrn3UiControl::PreStartBlank, &GCAlgoQrn3UiControl::StartBlank), 1);

    // A UV EPROM has no electrical erase: the job ends and the cells stay.
    Job(&gcQuarnHdwAccess::doInitEraseDevice);
    EXPECT_EQ(chip.Cell(0), 3);
}

TEST_F(RealJobTest, ProgrammingTheUntouchedMemoryBufferClearsEveryCell)
{
    // "Memory" starts as 00 bytes, not as an erased part reads (FF).
    Job(&gcQuarnHdwAccess::doInitWriteDevice);
    for (unsigned a = 0; a < kWords; ++a)
        ASSERT_EQ(chip.Cell(a), 0x00) << a;
}

TEST_F(RealJobTest, CancelStopsAProgramJob)
{
    std::fill(data, data + kWords, 0x00);
    ASSERT_TRUE(programmer->doInitWriteDevice(dev.get()));
    ASSERT_TRUE(programmer->doStartAction());
    programmer->doCancelAction();
    EXPECT_TRUE(programmer->isFinished());
    EXPECT_FALSE(programmer->isActionPending());
    // Not every cell got programmed, or the job had already ended.
    EXPECT_EQ(programmer->getActionProgress(), 0);
}

TEST_F(RealJobTest, AJobRunsOnTheHardwareObjectAndImageOfItsLine)
{
    // Current after bring-up: the Q3 test object on its image.
    ASSERT_NE(cHdwCtrl.GetCurrentHdw(), nullptr);
    EXPECT_EQ(cHdwCtrl.GetCurrentHdw()->GetHdwObjectId(), 11);
    // The line says 3 2: the 8-bit EPROM object on EP8.HDW.
    EXPECT_EQ(FacadeJob(&GCAlgoQrn3UiControl::PreStartBlank, &GCAlgoQrn3UiControl::StartBlank), 0);
    ASSERT_NE(cHdwCtrl.GetCurrentHdw(), nullptr);
    EXPECT_EQ(cHdwCtrl.GetCurrentHdw()->GetHdwObjectId(), 3);
    EXPECT_EQ(cHdwCtrl.GetCurrentHdw()->GetHdwFileId(), 2);
    // A job of the plug-in ends on the test object again.
    for (unsigned a = 0; a < kWords; ++a)
        data[a] = static_cast<uint8_t>(a ^ 0x5A);
    Job(&gcQuarnHdwAccess::doInitWriteDevice);
    EXPECT_EQ(chip.Cell(1), 0x5B);
    ASSERT_NE(cHdwCtrl.GetCurrentHdw(), nullptr);
    EXPECT_EQ(cHdwCtrl.GetCurrentHdw()->GetHdwObjectId(), 11);
}

TEST_F(RealJobTest, AHardwareObjectThatCannotBeMadeCurrentFailsTheJobsCreation)
{
    auto unknown = Create("27C256 unknown hardware");
    ASSERT_NE(unknown, nullptr);
    EXPECT_FALSE(programmer->doInitWriteDevice(unknown.get()));
    EXPECT_EQ(unknown->getQuarnDeviceAlgoData()->CreateError, kWrapErrNoHardware);
    EXPECT_FALSE(programmer->isActionPending());
    EXPECT_EQ(chip.Cell(0), 0xFF) << "nothing reached the chip";
    // The next device's job switches to its own object and runs.
    std::fill(data, data + kWords, 0x11);
    Job(&gcQuarnHdwAccess::doInitWriteDevice);
    EXPECT_EQ(chip.Cell(0), 0x11);
}

TEST_F(RealJobTest, WithdrawingAPreparedJobKeepsTheProgrammerAndTheBuffer)
{
    // Prepare and withdraw; prepare the same job twice and withdraw; each kind of job.
    struct Case {
        const char* what;
        bool (gcQuarnHdwAccess::*init)(gcDeviceAccess*);
        int preparations;
    };
    const Case cases[] = {{"program", &gcQuarnHdwAccess::doInitWriteDevice, 1},
                          {"program twice", &gcQuarnHdwAccess::doInitWriteDevice, 2},
                          {"read", &gcQuarnHdwAccess::doInitReadDevice, 1},
                          {"erase twice", &gcQuarnHdwAccess::doInitEraseDevice, 2}};
    for (unsigned a = 0; a < kWords; ++a)
        data[a] = static_cast<uint8_t>(0xA0 + a);
    for (const Case& c : cases) {
        for (int i = 0; i < c.preparations; ++i)
            ASSERT_TRUE((programmer.get()->*c.init)(dev.get())) << c.what;
        programmer->doClearAction();
        EXPECT_FALSE(programmer->isActionPending()) << c.what;
        ASSERT_NE(cHdwCtrl.GetCurrentHdw(), nullptr) << c.what;
        EXPECT_EQ(cHdwCtrl.GetCurrentHdw()->GetHdwObjectId(), 11) << c.what;
        for (unsigned a = 0; a < kWords; ++a)
            ASSERT_EQ(data[a], static_cast<uint8_t>(0xA0 + a)) << c.what << " " << a;
        EXPECT_EQ(chip.Cell(0), 0xFF) << c.what;
    }
    // The programmer still runs the next job, with the edits of the buffer.
    Job(&gcQuarnHdwAccess::doInitWriteDevice);
    EXPECT_EQ(chip.Cell(5), 0xA5);
}

TEST_F(RealJobTest, AFailedProgramSaysWhereWhatWasExpectedAndWhatWasRead)
{
    // The part already holds other data: a UV EPROM cell only goes from 1 to 0.
    std::fill(data, data + kWords, 0xF0);
    Job(&gcQuarnHdwAccess::doInitWriteDevice);
    EXPECT_EQ(programmer->pendingJobResult(), QString("Program OK"));
    std::fill(data, data + kWords, 0x0F);
    Job(&gcQuarnHdwAccess::doInitWriteDevice);
    EXPECT_EQ(programmer->pendingJobResult(), QString("Program failed at 0x00000000: expected 0x0F, read 0x00"));
    EXPECT_EQ(dev->getQuarnDeviceAlgoData()->ErrorInfo.ErrAddr, 0u);
    // The edits of the buffer stay.
    EXPECT_EQ(data[0], 0x0F);
}

TEST_F(RealJobTest, AReadOverAFailingLinkFailsAndLeavesTheBuffer)
{
    for (SimDriver::Fault fault :
         {SimDriver::Fault::FailExecute, SimDriver::Fault::ErrorFlag1, SimDriver::Fault::ErrorFlag2}) {
        SCOPED_TRACE(static_cast<int>(fault));
        for (unsigned a = 0; a < kWords; ++a)
            data[a] = static_cast<uint8_t>(0x30 + a);
        ASSERT_TRUE(programmer->doInitReadDevice(dev.get()));
        sim.Driver().InjectFault(fault, -1);
        ASSERT_TRUE(programmer->doStartAction());
        ASSERT_TRUE(PollToEnd());
        sim.Driver().ClearFaults();
        EXPECT_EQ(programmer->pendingJobResult(), QString("Read failed: error while buffer execution"));
        EXPECT_EQ(dev->getQuarnDeviceAlgoData()->ErrorInfo.ErrCode, 2022);
        for (unsigned a = 0; a < kWords; ++a)
            ASSERT_EQ(data[a], static_cast<uint8_t>(0x30 + a)) << a;
    }
    // A program over the failing link is no success either.
    ASSERT_TRUE(programmer->doInitWriteDevice(dev.get()));
    sim.Driver().InjectFault(SimDriver::Fault::FailExecute, -1);
    ASSERT_TRUE(programmer->doStartAction());
    ASSERT_TRUE(PollToEnd());
    sim.Driver().ClearFaults();
    EXPECT_EQ(programmer->pendingJobResult(), QString("Program failed: error while buffer execution"));
    // With the link back the read works.
    Job(&gcQuarnHdwAccess::doInitReadDevice);
    EXPECT_EQ(programmer->pendingJobResult(), QString("Read OK"));
}

TEST_F(RealJobTest, AFlashThatNeverBecomesReadyFailsItsProgram)
{
    socket->Insert(nullptr);
    SimFlashOptions options;
    options.pageSize = 0;
    SimFlashChip flash(0x20000, 8, SimPackage{32, 32, 0, 0}, options);
    flash.SetStuckBusy(true);
    socket->Insert(&flash);
    struct Removal {
        SimQ3Socket& socket;
        ~Removal() { socket.Insert(nullptr); }
    } removal{*socket};
    auto device = Create("29F010 first bytes");
    ASSERT_NE(device, nullptr) << programmer->facade()->GetLastError();
    auto* bytes = static_cast<uint8_t*>(device->getBufferData());
    std::fill(bytes, bytes + kWords, 0x00);
    ASSERT_TRUE(programmer->doInitWriteDevice(device.get())) << programmer->facade()->GetLastError();
    ASSERT_TRUE(programmer->doStartAction());
    ASSERT_TRUE(PollToEnd());
    // Data polling reads the inverted bit 7 of the word for as long as the part is busy.
    EXPECT_EQ(programmer->pendingJobResult(), QString("Program failed at 0x00000000: expected 0x00, read 0x80"));
}
