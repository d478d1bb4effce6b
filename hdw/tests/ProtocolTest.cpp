// The interface protocol and the hardware object base, checked on the bytes the simulated
// instrument decodes.
#include <gtest/gtest.h>

#include "BasicIo.h"
#include "SimLinkFixture.h"
#include "tQuarnCmdBuffer.h"

using Bytes = std::vector<uint8_t>;

TEST_F(SimLinkTest, LatchChangeSendsOneByteAfterOneModeSwitch)
{
    LoadTestImage();
    hdw->SetL1_Q00();
    EXPECT_EQ(Sent(), (Bytes{0x71, 0x08}));
    hdw->SetL1_Q00();
    EXPECT_EQ(Sent(), Bytes{});
    hdw->ResetL3_Q71();
    EXPECT_EQ(Sent(), Bytes{});
    hdw->SetL2_Q31();
    hdw->SwitchInterfaceMode(0);
    hdw->SetL2_Q30();
    EXPECT_EQ(Sent(), (Bytes{0x33, 0x70, 0x71, 0x3B}));
    EXPECT_TRUE(sim.Instrument().LatchOutput(2, 3, 0));
    EXPECT_TRUE(sim.Instrument().LatchOutput(2, 3, 1));
}

TEST_F(SimLinkTest, EveryLatchOutputHasItsCommandByte)
{
    LoadTestImage();
    struct Op {
        void (GenericInterfaceHdw::*set)();
        void (GenericInterfaceHdw::*reset)();
        int latch, cell, output;
    };
    const Op ops[] = {
        {&GenericInterfaceHdw::SetL1_Q00, &GenericInterfaceHdw::ResetL1_Q00, 1, 0, 0},
        {&GenericInterfaceHdw::SetL1_Q71, &GenericInterfaceHdw::ResetL1_Q71, 1, 7, 1},
        {&GenericInterfaceHdw::SetL2_Q40, &GenericInterfaceHdw::ResetL2_Q40, 2, 4, 0},
        {&GenericInterfaceHdw::SetL2_Q61, &GenericInterfaceHdw::ResetL2_Q61, 2, 6, 1},
        {&GenericInterfaceHdw::SetL3_Q10, &GenericInterfaceHdw::ResetL3_Q10, 3, 1, 0},
        {&GenericInterfaceHdw::SetL3_Q71, &GenericInterfaceHdw::ResetL3_Q71, 3, 7, 1},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(testing::Message() << "L" << op.latch << "_Q" << op.cell << op.output);
        const uint8_t base = static_cast<uint8_t>(0x20 * (op.latch - 1) + op.cell);
        const uint8_t bit = op.output ? 0x10 : 0x08;
        (hdw.get()->*op.set)();
        const Bytes set = Sent();
        ASSERT_FALSE(set.empty());
        EXPECT_EQ(set.back(), base | bit);
        EXPECT_TRUE(sim.Instrument().LatchOutput(op.latch, op.cell, op.output));
        (hdw.get()->*op.reset)();
        EXPECT_EQ(Sent(), Bytes{base});
        EXPECT_FALSE(sim.Instrument().LatchOutput(op.latch, op.cell, op.output));
    }
}

TEST_F(SimLinkTest, LatchImagesAreSharedByEveryObject)
{
    LoadTestImage();
    BareHdw other(3);
    other.SetL1_Q20();
    other.SetL2_Q20();
    EXPECT_EQ(hdw->GetL1_Q20(), 8);
    EXPECT_EQ(hdw->GetL2_Q20(), 8);
    EXPECT_EQ(hdw->GetL1_Q21(), 0);
    other.SetL1_Q41();
    EXPECT_EQ(hdw->GetL1_Q41(), 16);
    EXPECT_EQ(hdw->GetInterfaceHdw(), other.GetInterfaceHdw());
}

TEST_F(SimLinkTest, ReadbackChannelIsAlwaysSentInClockMode)
{
    LoadTestImage();
    hdw->SetL1_Q00();
    Sent();
    hdw->SetReadbackChannel(14);
    EXPECT_EQ(Sent(), (Bytes{0x70, 0x5E}));
    hdw->SetReadbackChannel(14);
    EXPECT_EQ(Sent(), Bytes{0x5E});
    EXPECT_EQ(hdw->GetReadbackChannel(), 14);
    EXPECT_EQ(sim.Instrument().ReadbackChannel(), 14);
}

TEST_F(SimLinkTest, SoftwareResetSendsNothingAndForgetsTheMode)
{
    LoadTestImage();
    hdw->SetL1_Q10();
    Sent();
    hdw->SoftwareReset();
    EXPECT_EQ(Sent(), Bytes{});
    EXPECT_EQ(hdw->GetL1_Q20(), 0);
    hdw->SetL1_Q20();
    EXPECT_EQ(Sent(), (Bytes{0x71, 0x0A}));
}

TEST_F(SimLinkTest, QuarnOnQueuesWithoutExecuting)
{
    hdw = std::make_unique<BareHdw>();
    hdw->QuarnOn();
    EXPECT_TRUE(sim.Driver().Executions().empty());
    hdw->EndKrnlOperation();
    const auto pairs = Executed();
    ASSERT_GE(pairs.size(), 4u);
    EXPECT_EQ(pairs[0].command, quarndrv::kOut);
    EXPECT_EQ(pairs[0].argument, 0x00u);
    EXPECT_EQ(pairs[1].argument, 0x80u);
    EXPECT_EQ(pairs[2].argument, 0x00u);
    EXPECT_EQ(pairs[3].command, quarndrv::kDelay);
    EXPECT_EQ(pairs[3].argument, 40000u);
}

TEST_F(SimLinkTest, DataOutHonoursTheLptDelay)
{
    // Kernel mode: the driver applies the state-area delay; direct mode: the back-end does.
    for (const bool kernel : {true, false}) {
        SCOPED_TRACE(kernel ? "kernel" : "direct");
        Wire(kernel);
        auto obj = std::make_unique<BareHdw>();
        for (const int delay : {0, 2}) {
            InterfaceDat.LptDelay = static_cast<int16_t>(delay);
            obj->SetLptDelay(delay);
            obj->Out(0x00);
            obj->EndKrnlOperation();
            const uint64_t before = sim.Port().AccessCount();
            obj->DataOut(0x15);
            obj->EndKrnlOperation();
            EXPECT_EQ(sim.Port().Data(), 0x95);
            const uint64_t accesses = sim.Port().AccessCount() - before;
            // Direct mode reads the data register back before each write.
            const uint64_t writes = delay == 0 ? 1 : delay + 2;
            EXPECT_EQ(accesses, kernel ? writes : 2 * writes);
        }
    }
}

TEST_F(SimLinkTest, BusyReportsTheInvertedStatusBit)
{
    for (const bool kernel : {true, false}) {
        SCOPED_TRACE(kernel ? "kernel" : "direct");
        Wire(kernel);
        auto obj = std::make_unique<BareHdw>();
        sim.Instrument().SetBusyStuck(true);
        EXPECT_EQ(obj->Busy(), 0x80);
        EXPECT_EQ(obj->QuickBusy(), 0x80);
        sim.Instrument().SetBusyStuck(false);
        EXPECT_EQ(obj->Busy(), 0);
        sim.Instrument().SetBusyStuck(std::nullopt);
    }
}

TEST_F(SimLinkTest, DisableAndEnableBracketASectionInAFreshBuffer)
{
    hdw = std::make_unique<BareHdw>();
    hdw->Out(0x01);
    Disable();
    ASSERT_EQ(sim.Driver().Executions().size(), 1u);
    hdw->Out(0x02);
    Enable();
    ASSERT_NE(KH.aIO, nullptr);
    const auto& b = *KH.aIO->getRealBuffer();
    EXPECT_EQ(b.instructionCount, 3u);
    EXPECT_EQ(b.pairs[0].command, quarndrv::kDisable);
    EXPECT_EQ(b.pairs[1].command, quarndrv::kOut);
    EXPECT_EQ(b.pairs[2].command, quarndrv::kEnable);
    EXPECT_EQ(sim.Driver().Executions().size(), 1u);
}

TEST_F(SimLinkTest, DirectModeQueuesNoDelays)
{
    Wire(false);
    hdw = std::make_unique<BareHdw>();
    EXPECT_EQ(KH.aIO, nullptr);
    Disable();
    Enable();
    CBH.SetFktNrAndArg(quarndrv::kDelay, 100);
    EXPECT_TRUE(sim.Driver().Executions().empty());
    EXPECT_EQ(sim.Clock().NowUs(), 0u);
}

TEST_F(SimLinkTest, KernelExecutionCarriesTheDelaysBothWays)
{
    hdw = std::make_unique<BareHdw>();
    InterfaceDat.LptDelay = 4;
    InterfaceDat.BusyDelay = 3;
    hdw->Busy();
    EXPECT_EQ(KH.aIO->getLPTDelay(), 4u);
    EXPECT_EQ(KH.aIO->getLPTBusyDelay(), 3u);
    EXPECT_EQ(InterfaceDat.LptDelay, 4);
    EXPECT_EQ(InterfaceDat.BusyDelay, 3);
    // A negative delay from bad settings runs as 0 instead of a near-endless repetition.
    InterfaceDat.LptDelay = -1;
    hdw->DataOut(1);
    hdw->Busy();
    EXPECT_EQ(KH.aIO->getLPTDelay(), 0u);
    EXPECT_EQ(InterfaceDat.LptDelay, 0);
}

TEST_F(SimLinkTest, EveryFailedExecutionRecords2022AndReadsFail)
{
    hdw = std::make_unique<BareHdw>();
    for (const auto fault :
         {SimDriver::Fault::ErrorFlag1, SimDriver::Fault::ErrorFlag2, SimDriver::Fault::FailExecute}) {
        GlobelErrorCount = 0;
        sim.Instrument().SetBusyStuck(true);
        sim.Driver().InjectFault(fault);
        EXPECT_EQ(hdw->Busy(), 0);
        EXPECT_EQ(Errors(), std::vector<int>{2022});
        EXPECT_FALSE(CBH.LastExecutionOk());
        EXPECT_EQ(hdw->Busy(), 0x80);
        EXPECT_TRUE(CBH.LastExecutionOk());
    }
}

TEST_F(SimLinkTest, WaitsFailOnTimeOutAndOnAFailedExecution)
{
    hdw = std::make_unique<BareHdw>();
    hdw->SetBusyTimeOutCount(5);
    sim.Instrument().SetBusyStuck(true);
    EXPECT_EQ(hdw->WaitForNotBusy(), 0);
    EXPECT_EQ(hdw->WaitForNotBusyKernel(), 0);
    EXPECT_EQ(KH.aIO->getLPTBusyTimeOutCount(), 5u);
    sim.Instrument().SetBusyStuck(false);
    EXPECT_EQ(hdw->WaitForNotBusyClassic(), 1);
    EXPECT_NE(hdw->WaitForNotBusyKernel(), 0);
    // A read that never reached the programmer is not a free line.
    sim.Driver().InjectFault(SimDriver::Fault::FailExecute, -1);
    EXPECT_EQ(hdw->WaitForNotBusy(), 0);
    EXPECT_EQ(hdw->WaitForNotBusyKernel(), 0);
    sim.Driver().ClearFaults();
}

TEST_F(SimLinkTest, NoDeviceRecordsEveryFailedRead)
{
    sim.Driver().SetRefuseOpen(true);
    hdw = std::make_unique<BareHdw>();
    EXPECT_EQ(hdw->Busy(), 0);
    EXPECT_EQ(hdw->in(), 0);
    EXPECT_EQ(Errors(), (std::vector<int>{2022, 2022}));
    EXPECT_EQ(hdw->WaitForNotBusy(), 0);
}

TEST_F(SimLinkTest, RegisterReadsCarryTheLatchStateThroughTheDriver)
{
    LoadTestImage();
    // Load 0xA5C3 into the data register, then read it with code 12.
    hdw->SetL1_Q00(); // Endo, which the driver's read resets
    hdw->SwitchInterfaceMode(0);
    for (uint8_t n : {0xA, 0x5, 0xC, 0x3})
        hdw->DataOut(n);
    CBH.SetFktNrAndArg(quarndrv::kReadData16, 0);
    CBH.SetLastCmd();
    CBH.SetInterfaceStatusToCmdBuf(hdw.get());
    ASSERT_TRUE(CBH.GoToKernelMode());
    CBH.ReadInterfaceStatusFromCmdBuf(hdw.get());
    EXPECT_EQ(CBH.GetRetVal(0) & 0xFFFF, 0xA5C3u);
    EXPECT_EQ(hdw->GetInterfaceHdw()->GetLatch(1, 1, 1), 16); // M1 set by the driver
    EXPECT_EQ(hdw->GetInterfaceHdw()->GetLatch(1, 0, 0), 0);  // Endo reset by the driver
    EXPECT_EQ(hdw->GetInterfaceHdw()->GetInterfaceMode(), 0);
    // The images now match the instrument: no byte for an output already set.
    sim.Instrument().ClearTrace();
    hdw->SetL1_Q11();
    EXPECT_EQ(Sent(), Bytes{});
}

TEST_F(SimLinkTest, ObjectLifetimeSharesOneProtocolObject)
{
    EXPECT_EQ(GenericInterfaceHdw::lpinterfacehdw, nullptr);
    auto a = std::make_unique<BareHdw>(1);
    InterfaceHdw* shared = GenericInterfaceHdw::lpinterfacehdw;
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(sim.Driver().OpenCount(), 1);
    a->SetL1_Q30();
    auto b = std::make_unique<BareHdw>(2);
    EXPECT_EQ(GenericInterfaceHdw::lpinterfacehdw, shared);
    a.reset();
    EXPECT_EQ(GenericInterfaceHdw::lpinterfacehdw, shared);
    EXPECT_EQ(b->GetInterfaceHdw()->GetLatch(1, 3, 0), 8);
    EXPECT_EQ(sim.Driver().OpenCount(), 1);
    EXPECT_EQ(b->GetHdwObjectId(), 0);
    EXPECT_EQ(b->GetHdwFileId(), 2);
    b.reset();
    EXPECT_EQ(GenericInterfaceHdw::lpinterfacehdw, nullptr);
    EXPECT_EQ(sim.Driver().OpenCount(), 0);
    EXPECT_EQ(KH.aIO, nullptr);
    // A fresh object starts from empty images.
    BareHdw c(3);
    EXPECT_EQ(c.GetInterfaceHdw()->GetLatch(1, 3, 0), 0);
}

TEST_F(SimLinkTest, MoreDestructionsThanConstructionsRecord2007)
{
    auto a = std::make_unique<BareHdw>();
    GenericInterfaceHdw::InterfaceHdwObjectCount = 0;
    a.reset();
    EXPECT_EQ(Errors(), std::vector<int>{2007});
    EXPECT_NE(GenericInterfaceHdw::lpinterfacehdw, nullptr);
    GenericInterfaceHdw::InterfaceHdwObjectCount = 0;
    {
        BareHdw last;
    }
    EXPECT_EQ(GenericInterfaceHdw::lpinterfacehdw, nullptr);
}

TEST_F(SimLinkTest, ProgramStateLivesInTheSharedObject)
{
    hdw = std::make_unique<BareHdw>();
    BareHdw other;
    hdw->SetPgmState(5);
    EXPECT_EQ(other.GetPgmState(), 5);
    other.SoftwareReset();
    EXPECT_EQ(hdw->GetPgmState(), 0);
}
