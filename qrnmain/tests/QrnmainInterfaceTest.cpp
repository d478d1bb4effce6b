#include "QrnmainInterface.h"

#include <gtest/gtest.h>

#include "BufferControl.h"
#include "GCAlgoControl.h"
#include "QuarnControl.h"

namespace {

TEST(QrnmainInterface, AnswersTheInterfaceTest)
{
    CQrnmainInterface iface;
    CGDllInterface bare;
    EXPECT_EQ(iface.TestInterface(), 42);
    EXPECT_EQ(bare.TestInterface(), 0);
    EXPECT_EQ(bare.GetAlgoControl(), nullptr);
    EXPECT_EQ(bare.GetBufferControl(), nullptr);
    EXPECT_EQ(bare.GetQuarnControl(), nullptr);
}

TEST(QrnmainInterface, ReleaseDeletesOnlyTheControlHandedOutLast)
{
    CQrnmainInterface iface;
    AbstractAlgoControlBase* first = iface.GetAlgoControl();
    AbstractAlgoControlBase* second = iface.GetAlgoControl();
    EXPECT_NE(first, second);
    EXPECT_EQ(pcAC, second);
    iface.ReleaseAlgoControl();
    EXPECT_EQ(pcAC, nullptr);
    EXPECT_EQ(first->Cancel(), 1); // still alive
    iface.ReleaseAlgoControl();    // nothing left to release
    delete first;

    AbstractBufferControlBase* buffers = iface.GetBufferControl();
    EXPECT_EQ(pcBC, buffers);
    iface.ReleaseBufferControl();
    EXPECT_EQ(pcBC, nullptr);
    iface.ReleaseBufferControl(); // with none, nothing happens
}

TEST(QrnmainInterface, AControlDeletedByItsHolderIsForgotten)
{
    CQrnmainInterface iface;
    delete iface.GetBufferControl();
    EXPECT_EQ(pcBC, nullptr);
    iface.ReleaseBufferControl();
    delete iface.GetAlgoControl();
    EXPECT_EQ(pcAC, nullptr);
    iface.ReleaseAlgoControl();
    delete iface.GetQuarnControl();
    EXPECT_EQ(pcGC, nullptr);
    iface.ReleaseQuarnControl();
}

TEST(QrnmainInterface, ProcessWideObjectIsCounted)
{
    CQrnmainInterface* a = GetInterfaceClassPointer();
    CQrnmainInterface* b = GetInterfaceClassPointer();
    EXPECT_EQ(a, b);
    EXPECT_EQ(MainDllRefCounter, 2);
    ReleaseInterfaceClassPointer();
    EXPECT_EQ(pQrnmainInterface, a);
    ReleaseInterfaceClassPointer();
    EXPECT_EQ(pQrnmainInterface, nullptr);
    EXPECT_EQ(MainDllRefCounter, 0);
    ReleaseInterfaceClassPointer(); // unmatched: ignored
    EXPECT_EQ(MainDllRefCounter, 0);
    CQrnmainInterface* c = GetInterfaceClassPointer();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->TestInterface(), 42);
    ReleaseInterfaceClassPointer();
}

TEST(QrnmainInterface, ProgrammerControlForwardsToTheHardwareLayer)
{
    CQrnmainInterface iface;
    AbstractQuarnControlBase* q = iface.GetQuarnControl();
    GCHdwCtrl* hdw = GetHdwCtrlClass();
    const int32_t savedType = hdw->QuarnType;
    for (int32_t type : {0, 1, 2, 4}) {
        hdw->QuarnType = type;
        EXPECT_EQ(q->GetQuarnType(), type);
    }
    hdw->QuarnType = savedType;
    EXPECT_EQ(q->FindQrnWowDll(), 1);
    EXPECT_EQ(q->GetLptParam(), hdw->GetLptParam());
    // No hardware object: the measurements answer -1 and the test writes nothing.
    hdw->CloseHdwAccess();
    EXPECT_FLOAT_EQ(q->ScanVsupply(), -1.0f);
    EXPECT_FLOAT_EQ(q->ScanVBatt(), -1.0f);
    unsigned short back = 0x1234;
    EXPECT_EQ(q->FpgaTest(0x55, &back), 0);
    int count = -1;
    q->GetHdwErrArray(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(q->GetHdwErrArraySize(), 0);
    iface.ReleaseQuarnControl();
}

} // namespace
