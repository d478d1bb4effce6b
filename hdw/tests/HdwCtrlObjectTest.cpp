// The programmer control object and its hardware object factory.
#include <gtest/gtest.h>

#include <string>

#include "HdwCtrlFixture.h"
#include "HdwFactoryTable.h"
#include "HdwFileData.h"
#include "PinDefArrays.h"
#include "Q3EmuQ4.h"
#include "Q3Q4HdwSwitch.h"
#include "Q4Hdw.h"

namespace {

// What the library's own start-up left, taken before any test ran.
const TAG_LPTDELAYPARAM kLptAtLoad = *cHdwCtrl.GetLptParam();
const int32_t kTypeAtLoad = cHdwCtrl.QuarnType;
const int32_t kFirstErrorAtLoad = GlobelErrorId[0];

} // namespace

TEST(HdwCtrlStartUp, InterfaceRecordIsReadyBeforeTheControlWritesIt)
{
    EXPECT_EQ(kLptAtLoad.LptDelay, 10);
    EXPECT_EQ(kLptAtLoad.BusyDelay, 2);
    EXPECT_EQ(kLptAtLoad.SafetyMargin, 1);
    EXPECT_EQ(kLptAtLoad.Valid, 0);
    EXPECT_EQ(kTypeAtLoad, kQuarnTypeUnknown);
    EXPECT_EQ(kFirstErrorAtLoad, 2000);
    EXPECT_EQ(GetHdwCtrlClass(), &cHdwCtrl);
    EXPECT_EQ(cHdwCtrl.GetInterfaceDat(), &InterfaceDat);
}

TEST(HdwCtrlStartUp, FreshControlResetsRecordListAndType)
{
    InterfaceDat.HdwDir = "x/";
    InterfaceDat.BusyTimeOutCount = 7;
    InterfaceDat.PortAdrErrorFlag = 1;
    GlobelErrorCount = 3;
    GCHdwCtrl fresh;
    EXPECT_EQ(fresh.QuarnType, -1);
    EXPECT_EQ(fresh.GetHdwErrArraySize(), 0);
    for (int32_t e : GlobelErrorId)
        EXPECT_EQ(e, 2000);
    EXPECT_EQ(InterfaceDat.HdwDir, nullptr);
    EXPECT_EQ(InterfaceDat.BusyTimeOutCount, 0u);
    EXPECT_EQ(InterfaceDat.PortAdrErrorFlag, 0);
    EXPECT_EQ(fresh.GetCurrentHdw(), nullptr);
    EXPECT_EQ(fresh.FpgaTest(0xAA, nullptr), 0);
    EXPECT_EQ(fresh.FindQrnWowDll(), 1);
    // The pin tables: VCP2 pins 14 and 26 sit below the run of bits 4 to 19.
    ASSERT_EQ(fresh.pPinVCP2DefArray, PinVCP2DefArray);
    EXPECT_EQ(fresh.pPinVCP2DefArray[14], 0x8u);
    EXPECT_EQ(fresh.pPinVCP2DefArray[26], 0x4u);
    EXPECT_EQ(fresh.pPinVCP1DefArray[11], 0x80000u);
    EXPECT_EQ(fresh.pPinGNDDefArray[10], 0x8000u);
    cHdwCtrl.ResetLptParam();
}

TEST_F(HdwCtrlTest, ErrorListIsEmptiedButKept)
{
    for (unsigned short code : {2003, 2009, 2019})
        ctrl.ErrFkt(code);
    int n = -1;
    const int* list = ctrl.GetHdwErrArray(&n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(list[0], 2003);
    EXPECT_EQ(list[1], 2009);
    EXPECT_EQ(list[2], 2019);
    EXPECT_EQ(ctrl.GetHdwErrArraySize(), 0);
    EXPECT_EQ(list[2], 2019);
    EXPECT_EQ(ctrl.GetHdwErrArray(nullptr), GlobelErrorId);
}

TEST_F(HdwCtrlTest, DirectoriesAreCopiesAndTooLongOnesAreRefused)
{
    std::string text = "hdw-files/";
    ctrl.SetHdwDir(text.data());
    text[0] = 'X';
    EXPECT_STREQ(InterfaceDat.HdwDir, "hdw-files/");
    ctrl.SetAppDir("app/");
    ctrl.SetKernelDir("kernel/");
    EXPECT_STREQ(InterfaceDat.AppDir, "app/");
    EXPECT_STREQ(InterfaceDat.KernelDir, "kernel/");
    const std::string tooLong(1024, 'd');
    ctrl.SetHdwDir(tooLong.c_str());
    EXPECT_STREQ(InterfaceDat.HdwDir, "hdw-files/");
    ctrl.SetHdwDir(nullptr);
    EXPECT_STREQ(InterfaceDat.HdwDir, "hdw-files/");
}

TEST_F(HdwCtrlTest, LptParametersRoundTripThroughOneRecord)
{
    const TAG_LPTDELAYPARAM fixed{5, 0, 1, 1};
    ctrl.SetLptParam(&fixed);
    EXPECT_EQ(InterfaceDat.LptDelay, 5);
    EXPECT_EQ(InterfaceDat.BusyDelay, 0);
    EXPECT_EQ(InterfaceDat.SafetyMargin, 1);
    EXPECT_EQ(InterfaceDat.LptParamValid, 1);
    TAG_LPTDELAYPARAM* first = ctrl.GetLptParam();
    EXPECT_EQ(first->LptDelay, 5);
    EXPECT_EQ(first->Valid, 1);
    // Low 16 bits, widened with their sign on the way back.
    const TAG_LPTDELAYPARAM wide{0x1FFFF, -3, 2, 0};
    ctrl.SetLptParam(&wide);
    TAG_LPTDELAYPARAM* second = ctrl.GetLptParam();
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->LptDelay, -1);
    EXPECT_EQ(second->BusyDelay, -3);
    ctrl.ResetLptParam();
    EXPECT_EQ(ctrl.GetLptParam()->LptDelay, 10);
    EXPECT_EQ(ctrl.GetLptParam()->BusyDelay, 2);
    EXPECT_EQ(ctrl.GetLptParam()->SafetyMargin, 1);
    EXPECT_EQ(ctrl.GetLptParam()->Valid, 0);
    ctrl.SetLptParam(nullptr);
    EXPECT_EQ(InterfaceDat.LptDelay, 10);
}

TEST_F(HdwCtrlTest, SimpleOperationsReachTheRecordAndTheObject)
{
    ctrl.SetLptPortAdr(0x2F8);
    EXPECT_EQ(InterfaceDat.PortAdr, 0x2F8);
    ctrl.SetHdwApi(0);
    EXPECT_EQ(InterfaceDat.GetHdwApi(), 0);
    EXPECT_EQ(ctrl.GetHdwApi(), 0);

    // Nothing to act on: no crash, nothing sent.
    ctrl.ResetQuarn();
    ctrl.CloseHdwAccess();
    EXPECT_EQ(ctrl.GetQ3HdwPointer(), nullptr);
    EXPECT_EQ(ctrl.GetQ4HdwPointer(), nullptr);

    // The port address reaches the driver with the first command block of a switch.
    ctrl.SetHdwApi(1);
    EXPECT_EQ(ctrl.ConfigFpgaFkt(kQ4TestObjectId, kTestHdwFileId), 0);
    EXPECT_EQ(sim.Driver().BasePort(), 0x2F8);
    ctrl.SetLptPortAdr(0x378);
    GlobelErrorCount = 0;
    ASSERT_EQ(ctrl.ConfigFpgaFkt(kQ4TestObjectId, kTestHdwFileId), 1);
    EXPECT_EQ(sim.Driver().BasePort(), 0x378);
    unsigned short read = 0;
    EXPECT_EQ(ctrl.FpgaTest(0x1234, &read), 1);
    EXPECT_EQ(read, 0x1234);
    ctrl.ResetQuarn();
    EXPECT_FALSE(sim.Instrument().Configured());
    ctrl.CloseHdwAccess();
    EXPECT_EQ(ctrl.GetCurrentHdw(), nullptr);
    ctrl.CloseHdwAccess();
    EXPECT_EQ(ctrl.FindQrnWowDll(), 1);
}

namespace {

struct ViewCase {
    short api;
    short objectId;
    short classType;
    bool q3, q4;
};

} // namespace

class ViewTest : public HdwCtrlTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ViewTest, Q3AndQ4ViewsFollowTheClassType)
{
    const ViewCase& c = GetParam();
    ctrl.SetHdwApi(c.api);
    ASSERT_EQ(ctrl.CreateHdwClass(c.objectId, kTestHdwFileId), 1);
    AbstractHdwBase* obj = ctrl.GetCurrentHdw();
    EXPECT_EQ(obj->GetHdwClassType(), c.classType);
    Q3_Q4_HdwSwitch* q3 = ctrl.GetQ3HdwPointer();
    Q4Hdw* q4 = ctrl.GetQ4HdwPointer();
    EXPECT_EQ(q3 != nullptr, c.q3);
    EXPECT_EQ(q4 != nullptr, c.q4);
    if (q3) {
        EXPECT_EQ(static_cast<AbstractHdwBase*>(q3), obj);
    }
    if (q4 && c.classType == 4) {
        EXPECT_EQ(static_cast<AbstractHdwBase*>(q4), obj);
    }
    if (q4 && c.classType == 2) {
        EXPECT_EQ(q4, Q4HdwOfBackEnd(q3->GetEmuPointer()));
    }
}

INSTANTIATE_TEST_SUITE_P(Views, ViewTest,
                         ::testing::Values(ViewCase{0, 11, 3, true, false}, ViewCase{1, 11, 2, true, true},
                                           ViewCase{-1, 3, 3, true, false}, ViewCase{1, 10, 4, false, true},
                                           ViewCase{0, 55, 4, false, true}));

// ---- factory ----

namespace {

struct ClassRow {
    short id;
    short width;
    bool q4;
};

// Every object id with the data width and generation of its class.
constexpr ClassRow kClasses[] = {
    {1, 0, false},   {2, 16, false},  {3, 8, false},   {4, 16, false},  {5, 16, false},  {6, 8, false},
    {7, 8, false},   {8, 8, false},   {9, 8, false},   {10, 16, true},  {11, 16, false}, {12, 16, false},
    {13, 8, false},  {14, 8, false},  {15, 8, false},  {16, 8, false},  {17, 8, false},  {18, 8, false},
    {19, 8, false},  {20, 8, false},  {21, 16, false}, {22, 8, false},  {23, 16, false}, {24, 8, false},
    {25, 8, false},  {26, 16, false}, {27, 16, false}, {28, 8, false},  {29, 8, false},  {30, 8, false},
    {31, 8, false},  {32, 8, false},  {33, 8, false},  {34, 8, false},  {35, 16, false}, {36, 16, false},
    {37, 16, false}, {38, 16, false}, {39, 8, false},  {40, 8, false},  {41, 16, false}, {42, 8, false},
    {43, 8, false},  {44, 8, false},  {45, 8, false},  {46, 16, false}, {47, 8, false},  {48, 8, false},
    {49, 16, false}, {50, 16, true},  {52, 0, false},  {54, 8, true},   {55, 16, true},
};

} // namespace

TEST_F(HdwCtrlTest, FactoryMakesEveryObjectIdOnBothHardwareApis)
{
    for (short api : {0, 1}) {
        ctrl.SetHdwApi(api);
        for (const ClassRow& row : kClasses) {
            SCOPED_TRACE("api " + std::to_string(api) + " id " + std::to_string(row.id));
            std::unique_ptr<AbstractHdwBase> obj(ctrl.CreateHdwPointer(row.id, 42));
            ASSERT_NE(obj, nullptr);
            EXPECT_EQ(obj->GetHdwObjectId(), row.id);
            EXPECT_EQ(obj->GetHdwFileId(), 42);
            EXPECT_EQ(obj->GetDataWidth(), row.width);
            EXPECT_EQ(obj->GetHdwClassType(), row.q4 ? 4 : (api == 0 ? 3 : 2));
            EXPECT_TRUE(HdwClassExists(row.id));
        }
    }
    EXPECT_EQ(ctrl.GetHdwErrArraySize(), 0);
    EXPECT_EQ(ctrl.GetCurrentHdw(), nullptr);
}

TEST_F(HdwCtrlTest, IdsWithoutAClassMakeNothingAndRecordNothing)
{
    ASSERT_EQ(ctrl.CreateHdwClass(11, 9), 1);
    for (short id : {0, 51, 53, 56, -1, 200}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ctrl.CreateHdw_xPointer(id, 9), nullptr);
        EXPECT_EQ(ctrl.CreateHdwPointer(id, 9), nullptr);
        EXPECT_FALSE(HdwClassExists(id));
    }
    // Replacing drops the old object first, so a failed replacement leaves none.
    EXPECT_EQ(ctrl.CreateHdwClass(51, 9), 0);
    EXPECT_EQ(ctrl.GetCurrentHdw(), nullptr);
    EXPECT_EQ(ctrl.CreateHdwClass(53, 9), 0);
    EXPECT_EQ(ctrl.GetHdwErrArraySize(), 0);
}

TEST_F(HdwCtrlTest, PrivateObjectsLeaveTheCurrentOneAlone)
{
    ASSERT_EQ(ctrl.CreateHdwClass(10, 9), 1);
    AbstractHdwBase* current = ctrl.GetCurrentHdw();
    std::unique_ptr<AbstractHdwBase> own(ctrl.CreateHdwPointer(11, 9));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetHdwObjectId(), 11);
    EXPECT_EQ(own->GetHdwFileId(), 9);
    EXPECT_EQ(ctrl.GetCurrentHdw(), current);
    EXPECT_EQ(ctrl.PostPointerCreationInit(own.get()), 1);
}

TEST_F(HdwCtrlTest, ObjectKeepsTheBackEndOfItsHardwareApi)
{
    ctrl.SetHdwApi(0);
    std::unique_ptr<AbstractHdwBase> origin(ctrl.CreateHdwPointer(3, 2));
    ctrl.SetHdwApi(1);
    std::unique_ptr<AbstractHdwBase> emulated(ctrl.CreateHdwPointer(3, 2));
    EXPECT_EQ(origin->GetHdwClassType(), 3);
    EXPECT_EQ(emulated->GetHdwClassType(), 2);
}

TEST_F(HdwCtrlTest, IdCheckTakesTheListAndTheImageTable)
{
    struct {
        unsigned short object, file;
        int ok;
    } const cases[] = {
        {51, 9, 1}, {53, 9, 0}, {0, 9, 0}, {11, 159, 0}, {11, 158, 1}, {55, 0, 1}, {56, 9, 0}, {1, 9, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.object) + "/" + std::to_string(c.file));
        GlobelErrorCount = 0;
        EXPECT_EQ(ctrl.TestHdwIds(c.object, c.file), c.ok);
        EXPECT_EQ(Errors(), c.ok ? std::vector<int>{} : std::vector<int>{2036});
    }
    // The accepted list: 1 to 52, 54 and 55; every class's id is on it.
    EXPECT_EQ(hdwObjectData[0], 0);
    EXPECT_EQ(hdwObjectData[kHdwObjectDataWords - 1], -1);
    for (short id = 1; id <= 60; ++id) {
        GlobelErrorCount = 0;
        const bool listed = (id <= 52) || id == 54 || id == 55;
        EXPECT_EQ(ctrl.TestHdwIds(static_cast<unsigned short>(id), 9), listed ? 1 : 0) << id;
        if (HdwClassExists(id)) {
            EXPECT_TRUE(listed) << id;
        }
    }
    EXPECT_EQ(kHdwFileCount, 159);
}

TEST_F(HdwCtrlTest, CreateHdwSwitchesOrReportsTheFailure)
{
    sim.Instrument().SetProgrammerType(2);
    ASSERT_EQ(ctrl.CreateHdw(10, 9), 1);
    EXPECT_EQ(CurrentId(), 10);
    EXPECT_TRUE(ImageLoaded("4TEST1.HDW"));

    // A bad id changes nothing.
    AbstractHdwBase* current = ctrl.GetCurrentHdw();
    EXPECT_EQ(ctrl.CreateHdw(53, 9), 0);
    EXPECT_EQ(Errors(), std::vector<int>{2036});
    EXPECT_EQ(ctrl.GetCurrentHdw(), current);

    // The switch failed although its object stays current: that is a failure.
    GlobelErrorCount = 0;
    InterfaceDat.PortAdrErrorFlag = 1;
    EXPECT_EQ(ctrl.CreateHdw(11, 9), 0);
    EXPECT_EQ(Errors(), std::vector<int>{2008});
    EXPECT_EQ(CurrentId(), 11);
    RemoveImage("BATTIME.HDW");
    GlobelErrorCount = 0;
    EXPECT_EQ(ctrl.CreateHdw(8, 7), 0);
    EXPECT_EQ(ctrl.GetCurrentHdw(), nullptr);
}
