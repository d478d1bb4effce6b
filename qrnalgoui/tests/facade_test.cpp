#include "GCAlgoQrn3UiControl.h"

#include "Algostrc.h"
#include "gcdeviceqrnxitem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A control layer stand-in that records what the facade asks of it.
class FakeControl : public AbstractAlgoControlBase {
public:
    int GetAlgoTerminationFlag() override { return 7; }
    int ContinueThread() override { return 1; }
    int ContinueThreadAfterMessageDisplay() override { return 1; }
    int ShowProgress() override { return 0x1234; }
    int GetProgressMessageId() override { return 2373; }
    int ForceToShowProgress() override { return 1; }
    int ForceToShowMessageId() override { return 1; }
    int GetKindOfMessage() override { return 4; }
    int lGetParam1OfMessage() override { return 11; }
    int lGetParam2OfMessage() override { return 12; }
    float fGetParam1OfMessage() override { return 1.5f; }
    float fGetParam2OfMessage() override { return 2.5f; }
    int Cancel() override { return ++cancels; }
    int Read() override { return ++started; }
    int Verify() override { return ++started; }
    int Program() override { return ++started; }
    int Erase() override { return ++started; }
    int Blank() override { return ++started; }
    void PostActionFkt() override { ++postActions; }
    int CreateAlgo() override
    {
        ++creates;
        return createResult;
    }
    void DeleteAlgo() override { ++deletes; }
    void SetAlgo3UIData(void* record, long* ok) override
    {
        auto* ui = static_cast<TAG_UI_ALGODATA_QRN3*>(record);
        *ok = acceptUi && ui->ArgsValid != 0 ? 1 : 0;
        if (*ok)
            copy = *ui;
    }
    void GetAlgo3UIData(void* record, long* ok) override
    {
        *ok = returnUi ? 1 : 0;
        if (*ok) {
            copy.CreateError = createError;
            *static_cast<TAG_UI_ALGODATA_QRN3*>(record) = copy;
        }
    }
    void SetDeviceParam3(void*, long* ok) override { *ok = acceptDevice ? 1 : 0; }
    void GetDeviceParam3(void*, long* ok) override { *ok = returnDevice ? 1 : 0; }

    bool acceptUi = true;
    bool returnUi = true;
    bool acceptDevice = true;
    bool returnDevice = true;
    int createResult = 1;
    int16_t createError = 0;
    int creates = 0;
    int deletes = 0;
    int cancels = 0;
    int started = 0;
    int postActions = 0;
    TAG_UI_ALGODATA_QRN3 copy{};
};

class FakeInterface : public CGDllInterface {
public:
    AbstractAlgoControlBase* GetAlgoControl() override { return &control; }
    void ReleaseAlgoControl() override { ++releases; }
    FakeControl control;
    int releases = 0;
};

std::vector<int> gMessages;
void recordMessage(int id) { gMessages.push_back(id); }

class Facade : public ::testing::Test {
protected:
    void SetUp() override
    {
        gMessages.clear();
        GCAlgoQrn3UiControl::SetMessageHook(recordMessage);
        for (TAG_BUFFER_RANGE& r : ui.Range)
            r = TAG_BUFFER_RANGE{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, -1, 0};
        facade.InitAlgoDocData(&ui, &device);
        facade.SetActiveQrnCfgDataPointer(&ui, &device);
    }
    void TearDown() override
    {
        delete[] static_cast<uint8_t*>(device.CfgStruct);
        GCAlgoQrn3UiControl::SetMessageHook(nullptr);
    }
    // A definition line with its numbers and argument text.
    static gcDeviceQRNXItem Line(int generation, int algo, int endMode, const std::string& args)
    {
        gcDeviceQRNXItem item;
        item.algoData1 = 0x12345;
        item.algoData2 = 7;
        item.programmerGeneration = generation;
        item.algoNumber = algo;
        item.bufferEndMode = endMode;
        item.deviceWord1 = 0x10009;
        item.deviceWord2 = 0x0A141E28;
        item.defLine = "QRN3DEF 1 1 : x :" + args;
        return item;
    }
    static std::string Eprom(const char* width, const char* last)
    {
        return std::string("5 5 12.75 6.25 5 -200 25 ") + last + " FF " + width;
    }

    FakeInterface dll;
    GCAlgoQrn3UiControl facade;
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_DEVICE_PARA device{};
};

TEST_F(Facade, InitAlgoDocDataResetsTheRecords)
{
    EXPECT_EQ(ui.ArgsValid, 0u);
    EXPECT_EQ(ui.Range[0].BufferId, -1);
    EXPECT_EQ(ui.PrepState, 1u);
    EXPECT_EQ(ui.ShortTestEnable, 1u);
    ASSERT_NE(device.CfgStruct, nullptr);
    const auto* bytes = static_cast<const uint8_t*>(device.CfgStruct);
    EXPECT_TRUE(std::all_of(bytes, bytes + GetMaxCfgStructSize(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(facade.GetDeviceCfgBufferSize(), 5620u);
}

TEST_F(Facade, DeviceSelectCopiesLineValuesAndLoads)
{
    gcDeviceQRNXItem item = Line(3, 2, 1, Eprom("8", "7FFF"));
    ASSERT_EQ(facade.CfgAlgoDataOnDeviceSelect(0, &item), 1) << facade.GetLastError();
    EXPECT_EQ(ui.DefWord1, 0x2345u);
    EXPECT_EQ(ui.DefWord2, 7u);
    EXPECT_EQ(ui.Generation, 3u);
    EXPECT_EQ(device.AlgoNumber, 2u);
    EXPECT_EQ(device.DeviceInfo, 9u);
    EXPECT_EQ(device.ShortTestPins, 0x0A141E28u);
    EXPECT_EQ(ui.ArgsValid, 1u);
    EXPECT_EQ(ui.BufWidth, 8u);
    EXPECT_EQ(ui.DataWidthCopy, 8u);
    EXPECT_EQ(ui.Range[0].DevEnd, 0x7FFFu);
    EXPECT_EQ(ui.Range[0].DevStart, 0u);
    EXPECT_EQ(ui.Range[0].BufEnd, 0x7FFFu);
    EXPECT_EQ(ui.Range[0].ViewDevEnd, 0x7FFFu);
    EXPECT_EQ(static_cast<BASE_PARAM_STRUCT*>(device.CfgStruct)->Ident, 3u);
}

TEST_F(Facade, BufferEndModes)
{
    struct Case {
        int mode;
        const char* width;
        const char* last;
        uint32_t bufEnd;
        uint32_t viewEnd;
        // clang-format off
    } cases[] = {
        {1, "8", "7FFF", 0x7FFF, 0x7FFF},
        {2, "16", "FFFF", 0x1FFFF, 0xFFFF},
        {3, "32", "FFFF", 0xFFFFFFFF, 0xFFFFFFFF},
        {4, "16", "FFFF", 0xFFFF, 0xFFFFFFFF},
        {0, "8", "7FFF", 0xFFFFFFFF, 0xFFFFFFFF},
        {5, "8", "7FFF", 0xFFFFFFFF, 0xFFFFFFFF},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ui.Range[0].BufEnd = 0xFFFFFFFFu;
        ui.Range[0].ViewDevEnd = 0xFFFFFFFFu;
        gcDeviceQRNXItem item = Line(3, 2, c.mode, Eprom(c.width, c.last));
        ASSERT_EQ(facade.CfgAlgoDataOnDeviceSelect(0, &item), 1) << facade.GetLastError();
        EXPECT_EQ(ui.Range[0].BufEnd, c.bufEnd);
        EXPECT_EQ(ui.Range[0].ViewDevEnd, c.viewEnd);
    }
}

TEST_F(Facade, FourthGenerationLineNeedsAQ4Programmer)
{
    gcDeviceQRNXItem item = Line(4, 2, 1, Eprom("8", "7FFF"));
    const TAG_UI_ALGODATA_QRN3 before = ui;
    EXPECT_EQ(facade.CfgAlgoDataOnDeviceSelect(0, &item), 0);
    EXPECT_EQ(gMessages, std::vector<int>{kMsgNeedsQ4Programmer});
    EXPECT_EQ(std::memcmp(&ui, &before, sizeof ui), 0);
    EXPECT_EQ(device.AlgoNumber, 0u);
    EXPECT_EQ(facade.CfgAlgoDataOnDeviceSelect(2, &item), 1) << facade.GetLastError();
    EXPECT_EQ(ui.Generation, 4u);
}

TEST_F(Facade, FailedLoadMarksTheRecordAndSaysWhy)
{
    gcDeviceQRNXItem item = Line(3, 2, 1, "5 5 12");
    EXPECT_EQ(facade.CfgAlgoDataOnDeviceSelect(0, &item), 0);
    EXPECT_EQ(ui.ArgsValid, 0u);
    EXPECT_EQ(ui.ErrFlagB, 1u);
    EXPECT_NE(facade.GetLastError().find("algorithm 2"), std::string::npos) << facade.GetLastError();
    gcDeviceQRNXItem noArgs = Line(3, 2, 1, "");
    noArgs.defLine = "QRN3DEF no arguments";
    EXPECT_EQ(facade.CfgAlgoDataOnDeviceSelect(0, &noArgs), 0);
    EXPECT_EQ(facade.CfgAlgoDataOnDeviceSelect(0, nullptr), 0);
}

TEST_F(Facade, NoActiveRecordsIsAFailureNotACrash)
{
    GCAlgoQrn3UiControl bare;
    gcDeviceQRNXItem good = Line(3, 2, 1, Eprom("8", "7FFF"));
    gcDeviceQRNXItem bad = Line(3, 2, 1, "x");
    EXPECT_EQ(bare.CfgAlgoDataOnDeviceSelect(0, &good), 0);
    EXPECT_EQ(bare.GetDeviceBufEnableFlag(0, &bad), 0);
    EXPECT_EQ(bare.GetDeviceBufEnableFlag(0, &good), 1);
    // Without a control every action gives 0.
    EXPECT_EQ(bare.PreStartRead(), 0);
    EXPECT_EQ(bare.StartRead(), 0);
    EXPECT_EQ(bare.PostActionFkt(), 0);
    EXPECT_EQ(bare.ShowProgress(), 0);
    EXPECT_EQ(bare.CancelAlgoExecution(), 0);
}

TEST_F(Facade, BufEnableFlagQueryUsesPrivateRecords)
{
    struct Case {
        int algo;
        std::string args;
        int expected;
        // clang-format off
    } cases[] = {
        {2, Eprom("8", "7FFF"), 1},
        {201, "5 5 16.5 5 5 -500 1500 5892 5891 1", 0},  // PLD loaders leave the flags 0
        {406, "1234 5 6.5 5 1FFFF 0 8 40 3 4 1", 0},
        {404, "1234 5 5 7F FF 16 3 16 5", 1},
        {2, "broken", 0},
    };
    // clang-format on
    const TAG_UI_ALGODATA_QRN3 activeBefore = ui;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.algo);
        gcDeviceQRNXItem item = Line(3, c.algo, 1, c.args);
        EXPECT_EQ(facade.GetDeviceBufEnableFlag(0, &item), c.expected);
    }
    EXPECT_EQ(ui.ArgsValid, activeBefore.ArgsValid);
    EXPECT_EQ(ui.Range[0].DevEnd, activeBefore.Range[0].DevEnd);
    EXPECT_EQ(ui.ErrFlagB, 1u); // the failed query marks the active record
}

class FacadeWithControl : public Facade {
protected:
    void SetUp() override
    {
        Facade::SetUp();
        ASSERT_EQ(facade.UseAlgoDLLCtrl(&dll), &dll.control);
        gcDeviceQRNXItem item = Line(3, 2, 1, Eprom("8", "7FFF"));
        ASSERT_EQ(facade.CfgAlgoDataOnDeviceSelect(0, &item), 1);
    }
};

TEST_F(FacadeWithControl, PreStartAndStart)
{
    ui.ErrorInfo.ErrAddr = 0x55;
    EXPECT_EQ(facade.PreStartProgram(), 1);
    EXPECT_EQ(dll.control.creates, 1);
    EXPECT_EQ(dll.control.deletes, 0);
    EXPECT_EQ(dll.control.copy.ErrorInfo.ErrAddr, 0u); // cleared before the hand-over
    EXPECT_EQ(facade.StartProgram(), 1);
    EXPECT_EQ(facade.ShowProgress(), 0x1234);
    EXPECT_EQ(facade.GetAlgoTerminationFlag(), 7);
    EXPECT_FLOAT_EQ(facade.fGetParam2OfMessage(), 2.5f);
    EXPECT_EQ(facade.CancelAlgoExecution(), 1);
    facade.DeleteAlgo();
    EXPECT_EQ(dll.control.deletes, 1);
}

TEST_F(FacadeWithControl, PreStartFailures)
{
    struct Case {
        const char* what;
        bool acceptUi, acceptDevice, returnUi;
        int createResult;
        int16_t createError;
        int deletes;
        // clang-format off
    } cases[] = {
        {"creation error", true, true, true, 1, 2370, 1},
        {"creation refused", true, true, true, 0, 0, 1},
        {"ui refused", false, true, true, 1, 0, 0},
        {"device refused", true, false, true, 1, 0, 0},
        {"ui not returned", true, true, false, 1, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dll.control.acceptUi = c.acceptUi;
        dll.control.acceptDevice = c.acceptDevice;
        dll.control.returnUi = c.returnUi;
        dll.control.createResult = c.createResult;
        dll.control.createError = c.createError;
        dll.control.deletes = 0;
        ui.ErrFlagB = 0;
        EXPECT_EQ(facade.PreStartRead(), 0);
        EXPECT_EQ(ui.ErrFlagB, 1u);
        EXPECT_EQ(dll.control.deletes, c.deletes);
        EXPECT_FALSE(facade.GetLastError().empty());
    }
}

TEST_F(FacadeWithControl, PostActionReportsARefusedFetch)
{
    EXPECT_EQ(facade.PostActionFkt(), 1);
    dll.control.returnDevice = false;
    EXPECT_EQ(facade.PostActionFkt(), 0);
    EXPECT_EQ(ui.ErrFlagB, 1u);
    dll.control.returnDevice = true;
    dll.control.returnUi = false;
    EXPECT_EQ(facade.PostActionFkt(), 0);
    EXPECT_EQ(dll.control.postActions, 3);
}

TEST_F(Facade, NullControlRefusesTheRecords)
{
    facade.UseAlgoAtlCtrl();
    gcDeviceQRNXItem item = Line(3, 2, 1, Eprom("8", "7FFF"));
    ASSERT_EQ(facade.CfgAlgoDataOnDeviceSelect(0, &item), 1);
    EXPECT_EQ(facade.PreStartRead(), 0);
    EXPECT_EQ(facade.StartRead(), 0);
    EXPECT_EQ(facade.GetAlgoTerminationFlag(), 0);
    EXPECT_EQ(facade.fGetParam1OfMessage(), 0.0f);
}

TEST(FacadeLifetime, HandsItsControlBack)
{
    FakeInterface dll;
    {
        GCAlgoQrn3UiControl facade;
        facade.UseAlgoDLLCtrl(&dll);
    }
    EXPECT_EQ(dll.releases, 1);
    {
        GCAlgoQrn3UiControl facade;
        facade.UseAlgoDLLCtrl(nullptr);
        facade.UseAlgoAtlCtrl();
    }
    EXPECT_EQ(dll.releases, 1);
}

} // namespace
