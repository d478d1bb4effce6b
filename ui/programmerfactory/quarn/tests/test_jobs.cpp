// Jobs: prepared, started, polled to their end and cancelled through the
// facade and the control layer, reaching the wrapper of the device's
// generation. A scripted algorithm stands in for the device algorithms.
#include "QuarnFixture.h"

#include "GCAlgoControl.h"
#include "GCAlgoQrn3UiControl.h"
#include "GCQrn3WrapAlgo.h"
#include "GCQrn4WrapAlgo.h"
#include "RecordHandle.h"
#include "gcHdwAccessInfo.h"
#include "gcQuarnPSWidget.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

using quarn_test::logLines;

namespace {

enum class Action { none, read, verify, program, erase, blank };

// What the scripted algorithm was asked and how it behaves.
struct Script {
    std::mutex lock;
    int generation = 0; // wrapper that made the algorithm
    uint32_t algoNumber = 0;
    Action action = Action::none;
    bool failCreate = false;
    bool runUntilCancel = false;
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> hold{false}; // wait after the first address until released
    uint32_t first = 0x100, last = 0x1FF;
    std::vector<uint8_t> programmed; // the bytes a program job found in its buffer range
    uint8_t readValue = 0x5A;
};

Script* gScript = nullptr;

class ScriptedAlgo : public WrappedAlgo {
public:
    explicit ScriptedAlgo(TAG_UI_ALGODATA_QRN3* ui) : mpUi(ui) {}
    void SetAlgoCtrlData(TAG_GLOBAL_ALGOCTRL_DATA* ctrl) override { mpCtrl = ctrl; }
    int Init() override { return 1; }
    int Config() override { return 1; }
    int CheckProcess() override { return 0; }
    const TAG_ALGO_ERRORINFO* GetErrorInfo() override { return nullptr; }
    int Read() override { return Walk(Action::read); }
    int Verify() override { return Walk(Action::verify); }
    int Program() override { return Walk(Action::program); }
    int Erase() override { return Walk(Action::erase); }
    int BlankCheck() override { return Walk(Action::blank); }

private:
    uint8_t* Data()
    {
        const TAG_BUFFER_RANGE& r = mpUi->Range[mpUi->ActiveRange];
        return static_cast<uint8_t*>(RecordPointer(r.Data));
    }

    int Walk(Action a)
    {
        gScript->action = a;
        uint8_t* data = Data();
        if (a == Action::program && data)
            gScript->programmed.assign(data, data + (gScript->last + 1));
        if (gScript->runUntilCancel) {
            for (uint32_t n = 0; mpCtrl->CancelFlag == 0; ++n) {
                mpCtrl->CurrentAddr = n;
                std::this_thread::yield();
            }
            gScript->sawCancel = true;
            return -1;
        }
        mpCtrl->CurrentAddr = gScript->first;
        while (gScript->hold && mpCtrl->CancelFlag == 0)
            std::this_thread::yield();
        for (uint32_t adr = gScript->first; adr <= gScript->last; ++adr) {
            if (a == Action::read && data)
                data[adr] = gScript->readValue;
            if ((adr & 0xF) == 0)
                mpCtrl->CurrentAddr = adr;
        }
        mpCtrl->CurrentAddr = gScript->last;
        return 0;
    }

    TAG_UI_ALGODATA_QRN3* mpUi;
    TAG_GLOBAL_ALGOCTRL_DATA* mpCtrl = nullptr;
};

template <int Generation>
std::unique_ptr<WrappedAlgo> makeScripted(TAG_DEVICE_PARA* device, TAG_UI_ALGODATA_QRN3* ui, int16_t* error)
{
    gScript->generation = Generation;
    gScript->algoNumber = device->AlgoNumber;
    if (gScript->failCreate) {
        *error = kWrapErrNoAlgorithm;
        return nullptr;
    }
    return std::make_unique<ScriptedAlgo>(ui);
}

class JobTest : public QuarnTest {
protected:
    void SetUp() override
    {
        QuarnTest::SetUp();
        gScript = &script;
        GCQrn3WrapAlgo::SetAlgoMaker(&makeScripted<3>);
        GCQrn4WrapAlgo::SetAlgoMaker(&makeScripted<4>);
    }
    void TearDown() override
    {
        if (programmer)
            programmer->doCancelAction();
        QuarnTest::TearDown();
        GCQrn3WrapAlgo::SetAlgoMaker(nullptr);
        GCQrn4WrapAlgo::SetAlgoMaker(nullptr);
        gScript = nullptr;
    }

    // Polls like the main window's job loop until the job ends; false on time-out.
    bool PollToEnd(gcQuarnHdwAccess& p, std::vector<int>* addresses = nullptr)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (p.isActionInProgress()) {
            if (addresses)
                addresses->push_back(p.getActionProgress());
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return p.isFinished();
    }

    // A new surface of p, kept until the test ends (or mSurface is reset).
    gcQuarnPSWidget* Surface(gcQuarnHdwAccess& p)
    {
        mSurface.reset(p.getProgrammerSurface(nullptr));
        return static_cast<gcQuarnPSWidget*>(mSurface.get());
    }

    Script script;
    std::unique_ptr<QWidget> mSurface;
};

} // namespace

struct WrapperCase {
    int type;
    const char* device;
    int generation;
};

class JobWrapperTest : public JobTest, public ::testing::WithParamInterface<WrapperCase> {};

TEST_P(JobWrapperTest, AJobReachesTheWrapperOfItsDefinitionLine)
{
    gcQuarnHdwAccess& p = Connected(GetParam().type);
    auto d = Create(GetParam().device);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(p.doInitReadDevice(d.get()));
    EXPECT_EQ(script.generation, GetParam().generation);
    EXPECT_EQ(script.algoNumber, 9u);
    ASSERT_TRUE(p.doStartAction());
    ASSERT_TRUE(PollToEnd(p));
    EXPECT_EQ(script.action, Action::read);
}

INSTANTIATE_TEST_SUITE_P(Generations, JobWrapperTest,
                         ::testing::Values(WrapperCase{1, "27C256", 3}, WrapperCase{0, "27C256", 3},
                                           WrapperCase{2, "27C256", 4}, WrapperCase{2, "Q3 algorithm on Q4", 3}),
                         [](const auto& p) {
                             return "Type" + std::to_string(p.param.type) + "Wrapper" +
                                    std::to_string(p.param.generation);
                         });

TEST(QuarnGeneration, TheLinesAlgorithmGenerationWinsOverItsKeyword)
{
    struct Case {
        int keyword;   // 1 QRN3DEF, 2 QRN4DEF, 3 QRN5DEF
        int algorithm; // third number of the line
        unsigned wrapper;
    } cases[] = {{1, 0, 3}, {2, 0, 4}, {1, 3, 3}, {2, 4, 4}, {2, 3, 3}, {1, 4, 4}, {3, 0, 5}, {1, 7, 3}};
    for (const Case& c : cases) {
        gcDeviceQRNXItem item;
        item.generation = c.keyword;
        item.programmerGeneration = c.algorithm;
        EXPECT_EQ(gcQuarnHdwAccess::wrapperGeneration(item), c.wrapper) << c.keyword << " " << c.algorithm;
    }
}

TEST_F(JobTest, AReadJobIsPreparedStartedAndPolledToItsEnd)
{
    gcQuarnHdwAccess& p = Connected(1);
    auto* surface = Surface(p);
    auto d = Create("27C256");
    ASSERT_NE(d, nullptr);
    gcHdwAccessInfo* info = p.getInfo();

    EXPECT_TRUE(p.isFinished());
    EXPECT_FALSE(p.isActionPending());
    ASSERT_TRUE(p.doInitReadDevice(d.get()));
    EXPECT_TRUE(p.isActionPending());
    EXPECT_TRUE(p.isReading());
    EXPECT_EQ(info->getCurrentDeviceActionText(), QString("Please insert the device and press the start button."));
    EXPECT_EQ(p.currentDevice(), d.get());

    script.hold = true;
    ASSERT_TRUE(p.doStartAction());
    EXPECT_FALSE(p.isActionPending());
    EXPECT_FALSE(p.doStartAction()) << "a running job is not started twice";
    EXPECT_EQ(p.getInfo()->getCurrentDeviceActionText(), QString("Reading..."));
    // The first address reaches the surface once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (p.getActionProgress() != 0x100 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(p.getActionProgress(), 0x100);
    EXPECT_EQ(surface->txtCurrentAddr->text(), QString("0x100"));
    EXPECT_EQ(surface->mpProgress->value(), 0x100);
    script.hold = false;
    EXPECT_TRUE(surface->txtCurrentAddr->isEnabled());
    EXPECT_TRUE(surface->mpProgress->isEnabled());
    EXPECT_EQ(surface->mpProgress->maximum(), 0x7FFF);

    std::vector<int> seen;
    ASSERT_TRUE(PollToEnd(p, &seen));
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end() - 1));
    EXPECT_EQ(p.getActionProgress(), 0);
    EXPECT_FALSE(p.isReading());
    EXPECT_EQ(p.currentDevice(), nullptr);
    EXPECT_EQ(info->getCurrentDeviceActionText(), QString("Quarn 3 & 4"));
    // The read landed in the device's buffer.
    const auto* data = static_cast<const uint8_t*>(d->getBufferData());
    EXPECT_EQ(data[0xFF], 0x00);
    EXPECT_EQ(data[0x100], 0x5A);
    EXPECT_EQ(data[0x1FF], 0x5A);
    // The surface keeps the last addresses in disabled fields.
    EXPECT_FALSE(surface->txtCurrentAddr->isEnabled());
    EXPECT_FALSE(surface->mpProgress->isEnabled());
    EXPECT_EQ(surface->txtStartAddr->text(), QString("0x0"));
    EXPECT_EQ(surface->txtEndAddr->text(), QString("0x7fff"));
    // It shows the last address the job reached, not the last one polled.
    EXPECT_EQ(surface->txtCurrentAddr->text(), QString("0x1ff"));
    // After a job the Q3 programmer is back on hardware object 11.
    ASSERT_NE(cHdwCtrl.GetCurrentHdw(), nullptr);
    EXPECT_EQ(cHdwCtrl.GetCurrentHdw()->GetHdwObjectId(), 11);

    // Another device: the last job's addresses belong to the one before, and go.
    auto next = Create("27C256");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(surface->txtStartAddr->text(), QString());
    EXPECT_EQ(surface->txtEndAddr->text(), QString());
    EXPECT_EQ(surface->txtCurrentAddr->text(), QString());
}

TEST_F(JobTest, ProgramAndEraseJobsRunTheirActions)
{
    struct Case {
        bool (gcQuarnHdwAccess::*init)(gcDeviceAccess*);
        Action action;
        const char* text;
    } cases[] = {
        {&gcQuarnHdwAccess::doInitWriteDevice, Action::program, "Writing..."},
        {&gcQuarnHdwAccess::doInitEraseDevice, Action::erase, "Erasing..."},
    };
    gcQuarnHdwAccess& p = Connected(1);
    auto d = Create("27C256");
    ASSERT_NE(d, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        script.action = Action::none;
        script.runUntilCancel = true;
        script.sawCancel = false;
        ASSERT_TRUE((p.*c.init)(d.get()));
        ASSERT_TRUE(p.doStartAction());
        EXPECT_EQ(p.getInfo()->getCurrentDeviceActionText(), QString(c.text));
        p.doCancelAction();
        EXPECT_TRUE(p.isFinished());
        EXPECT_TRUE(script.sawCancel);
        EXPECT_EQ(script.action, c.action);
    }
}

TEST_F(JobTest, ProgrammingAnUntouchedMemoryBufferWritesZeros)
{
    // "Memory" starts zero-filled while an erased device reads FF: a program
    // job on a buffer nobody loaded programs every cell to 00.
    gcQuarnHdwAccess& p = Connected(1);
    auto d = Create("27C256");
    ASSERT_NE(d, nullptr);
    script.first = 0;
    script.last = 0x7FFF;
    ASSERT_TRUE(p.doInitWriteDevice(d.get()));
    ASSERT_TRUE(p.doStartAction());
    ASSERT_TRUE(PollToEnd(p));
    ASSERT_EQ(script.programmed.size(), 0x8000u);
    EXPECT_TRUE(std::all_of(script.programmed.begin(), script.programmed.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(JobTest, CancelEndsARunningJobAndStopsTheSurface)
{
    gcQuarnHdwAccess& p = Connected(1);
    auto* surface = Surface(p);
    auto d = Create("27C256");
    ASSERT_NE(d, nullptr);
    script.runUntilCancel = true;
    ASSERT_TRUE(p.doInitReadDevice(d.get()));
    ASSERT_TRUE(p.doStartAction());
    EXPECT_TRUE(p.isActionInProgress());
    p.doCancelAction();
    EXPECT_TRUE(script.sawCancel);
    EXPECT_TRUE(p.isFinished());
    EXPECT_FALSE(p.isActionPending());
    EXPECT_FALSE(p.isActionInProgress());
    EXPECT_EQ(p.getActionProgress(), 0);
    EXPECT_FALSE(surface->mpProgress->isEnabled());
    // A new job runs after the cancel.
    script.runUntilCancel = false;
    ASSERT_TRUE(p.doInitReadDevice(d.get()));
    ASSERT_TRUE(p.doStartAction());
    EXPECT_TRUE(PollToEnd(p));
}

TEST_F(JobTest, FailedPreparationsLeaveNoPendingJob)
{
    gcQuarnHdwAccess& p = Make();
    Programmer(1);
    p.setupConnection();
    auto d = Create("27C256");
    ASSERT_NE(d, nullptr);

    script.failCreate = true;
    EXPECT_FALSE(p.doInitWriteDevice(d.get()));
    EXPECT_FALSE(p.isActionPending());
    EXPECT_EQ(p.currentDevice(), nullptr);
    EXPECT_FALSE(p.doStartAction());

    script.failCreate = false;
    p.stopConnection();
    for (auto init : {&gcQuarnHdwAccess::doInitReadDevice, &gcQuarnHdwAccess::doInitWriteDevice,
                      &gcQuarnHdwAccess::doInitEraseDevice}) {
        EXPECT_FALSE((p.*init)(d.get()));
        EXPECT_FALSE(p.isActionPending());
        EXPECT_FALSE(p.isWriting());
    }
    EXPECT_FALSE(p.doStartAction());
    EXPECT_EQ(p.getActionProgress(), 0);
}

TEST_F(JobTest, ForeignDevicesAreNotAccepted)
{
    gcQuarnHdwAccess& p = Connected(1);
    gcDeviceAccess foreign(&p, nullptr, 0);
    EXPECT_FALSE(p.canReadDevice(&foreign));
    EXPECT_FALSE(p.canWriteDevice(&foreign));
    EXPECT_FALSE(p.canEraseDevice(&foreign));
    EXPECT_FALSE(p.canEraseDevice(nullptr));
    EXPECT_FALSE(p.doInitEraseDevice(&foreign));
    EXPECT_FALSE(p.isActionPending());
}

TEST_F(JobTest, SurfaceShowsAddressesRelativeToTheRange)
{
    gcQuarnHdwAccess& p = Connected(1);
    auto* surface = Surface(p);
    auto d = Create("27C256");
    ASSERT_NE(d, nullptr);
    TAG_BUFFER_RANGE& r = d->getQuarnDeviceAlgoData()->Range[0];
    r.DevStart = 0x100;
    r.ViewDevEnd = 0x1FF;
    script.runUntilCancel = true;
    ASSERT_TRUE(p.doInitReadDevice(d.get()));
    ASSERT_TRUE(p.doStartAction());
    EXPECT_EQ(surface->mpProgress->maximum(), 0xFF);
    p.doUpdateUIOnTheFly(0x180);
    EXPECT_EQ(surface->txtCurrentAddr->text(), QString("0x180"));
    EXPECT_EQ(surface->txtStartAddr->text(), QString("0x100"));
    EXPECT_EQ(surface->txtEndAddr->text(), QString("0x1ff"));
    EXPECT_EQ(surface->mpProgress->value(), 0x80);
    p.doUpdateUIOnTheFly(0x80);
    EXPECT_EQ(surface->mpProgress->value(), 0);
    p.doCancelAction();

    // A surface that is gone is no longer written to.
    mSurface.reset();
    ASSERT_TRUE(p.doInitReadDevice(d.get()));
    ASSERT_TRUE(p.doStartAction());
    p.doUpdateUIOnTheFly(0x120);
    p.doCancelAction();
    EXPECT_EQ(p.surface(), nullptr);
}

TEST_F(JobTest, VerifyAndBlankCheckRunThroughTheFacadeOnTheDeviceRecords)
{
    gcQuarnHdwAccess& p = Connected(1);
    auto d = Create("27C256");
    ASSERT_NE(d, nullptr);
    struct Case {
        int (GCAlgoQrn3UiControl::*pre)();
        int (GCAlgoQrn3UiControl::*start)();
        Action action;
    } cases[] = {
        {&GCAlgoQrn3UiControl::PreStartVerify, &GCAlgoQrn3UiControl::StartVerify, Action::verify},
        {&GCAlgoQrn3UiControl::PreStartBlank, &GCAlgoQrn3UiControl::StartBlank, Action::blank},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(p.internalASetupDeviceDataBeforeAction(d.get()));
        GCAlgoQrn3UiControl* f = p.facade();
        f->CancelAlgoExecution();
        ASSERT_NE((f->*c.pre)(), 0);
        ASSERT_NE((f->*c.start)(), 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (f->GetAlgoTerminationFlag() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_NE(f->GetAlgoTerminationFlag(), 0);
        EXPECT_EQ(script.action, c.action);
        f->CancelAlgoExecution();
        f->DeleteAlgo();
    }
}

TEST_F(JobTest, TheSameAddressUpdatesTheSurfaceOnce)
{
    struct CountingProgrammer : gcQuarnHdwAccess {
        std::vector<int> updates;
        void doUpdateUIOnTheFly(int address) override
        {
            updates.push_back(address);
            gcQuarnHdwAccess::doUpdateUIOnTheFly(address);
        }
    };
    Programmer(1);
    auto* counting = new CountingProgrammer;
    programmer.reset(counting);
    counting->getConfig()->hardwareDirectory = QString::fromStdString(hdwDir);
    counting->setupConnection();
    ASSERT_TRUE(counting->isConnected());
    auto d = Create("27C256");
    ASSERT_NE(d, nullptr);
    script.hold = true;
    ASSERT_TRUE(counting->doInitReadDevice(d.get()));
    ASSERT_TRUE(counting->doStartAction());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (counting->getActionProgress() != 0x100 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(counting->getActionProgress(), 0x100);
    EXPECT_EQ(counting->getActionProgress(), 0x100);
    EXPECT_EQ(std::count(counting->updates.begin(), counting->updates.end(), 0x100), 1);
    script.hold = false;
    ASSERT_TRUE(PollToEnd(*counting));
}

TEST_F(JobTest, AnEndedOrCancelledJobLeavesOneResultLine)
{
    gcQuarnHdwAccess& p = Connected(1);
    auto* surface = Surface(p);
    auto d = Create("27C256");
    ASSERT_NE(d, nullptr);

    ASSERT_TRUE(p.doInitReadDevice(d.get()));
    ASSERT_TRUE(p.doStartAction());
    ASSERT_TRUE(PollToEnd(p));
    EXPECT_EQ(p.pendingJobResult(), QString("Read OK"));
    EXPECT_FALSE(surface->txtCurrentAddr->text().isEmpty());
    const size_t before = logLines().size();
    p.reportJobResult();
    p.reportJobResult();
    ASSERT_EQ(logLines().size(), before + 1) << "reported once";
    EXPECT_EQ(logLines().back().text, QString("Read OK"));
    EXPECT_EQ(logLines().back().level, 0);

    // The next job shows no address of the one before; cancelled, it says where it stopped.
    script.runUntilCancel = true;
    ASSERT_TRUE(p.doInitWriteDevice(d.get()));
    ASSERT_TRUE(p.doStartAction());
    EXPECT_TRUE(surface->txtCurrentAddr->text().isEmpty());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (p.getActionProgress() < 0x40 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    p.doCancelAction();
    EXPECT_TRUE(script.sawCancel);
    EXPECT_TRUE(QRegularExpression("^Program cancelled at 0x[0-9A-F]{8}$").match(p.pendingJobResult()).hasMatch())
        << p.pendingJobResult().toStdString();
    EXPECT_NE(p.pendingJobResult(), QString("Program cancelled at 0x00000000"));
    p.reportJobResult();
    EXPECT_EQ(logLines().back().level, 1);

    // A job withdrawn before its start has no result.
    script.runUntilCancel = false;
    ASSERT_TRUE(p.doInitEraseDevice(d.get()));
    p.doCancelAction();
    EXPECT_TRUE(p.pendingJobResult().isEmpty());
}
