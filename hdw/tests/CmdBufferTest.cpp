// The command block and the driver access object against the simulated driver.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <memory>

#include "BasicIo.h"
#include "SimLinkFixture.h"
#include "tQuarnCmdBuffer.h"

using namespace quarndrv;

namespace {

std::unique_ptr<tQRNBasicIO_LPT> OpenDriver(SimProgrammer& sim)
{
    auto io = std::make_unique<tQRNBasicIO_LPT>(sim.MakeTransport());
    EXPECT_TRUE(io->init());
    return io;
}

} // namespace

TEST(CmdBlockLayout, FieldsSitAtTheirWireOffsets)
{
    tQuarnCmdBuffer buf;
    const auto* base = reinterpret_cast<const std::byte*>(buf.getRealBuffer());
    EXPECT_EQ(sizeof(tQuarnCmdBuffer), 40256u);
    EXPECT_EQ(reinterpret_cast<const std::byte*>(buf.getReturnBuffer()) - base, 4);
    EXPECT_EQ(reinterpret_cast<const std::byte*>(buf.getStateBuffer()) - base, 40204);
}

TEST(CmdBlock, FreshBufferHoldsEndPairsOnly)
{
    auto buf = std::make_unique<tQuarnCmdBuffer>();
    const CmdBlock& b = *buf->getRealBuffer();
    EXPECT_EQ(b.errorFlag, 0u);
    EXPECT_EQ(b.instructionCount, 0u);
    for (const CmdPair& p : b.pairs) {
        ASSERT_EQ(p.command, kEnd);
        ASSERT_EQ(p.argument, 0u);
    }
    for (uint32_t w : b.returnWords)
        ASSERT_EQ(w, 0u);
}

TEST(CmdBlock, BaseBufferRefusesThePairAfterTheLast)
{
    auto buf = std::make_unique<tQuarnCmdBuffer>();
    for (int i = 0; i < kPairCount; ++i)
        ASSERT_EQ(buf->addInstruction(kOut, i & 0x7F), 1);
    EXPECT_EQ(buf->addInstruction(kOut, 0), 0);
    EXPECT_EQ(buf->getAddressCounter(), 5000u);
    buf->clearCmdSet();
    EXPECT_EQ(buf->getAddressCounter(), 0u);
    EXPECT_EQ(buf->getRealBuffer()->pairs[4999].command, kEnd);
}

TEST(CmdBlock, ClearKeepsStateAreaAndClearCmdSetKeepsResults)
{
    auto buf = std::make_unique<tQuarnCmdBuffer>();
    buf->getStateBuffer()->lptDelay = 7;
    buf->getReturnBuffer()[3] = 99;
    buf->getRealBuffer()->errorFlag = 2;
    buf->addInstruction(kDataOut, 0x55);
    buf->clearCmdSet();
    EXPECT_EQ(buf->getReturnBuffer()[3], 99u);
    EXPECT_EQ(buf->getRealBuffer()->errorFlag, 2u);
    buf->clear();
    EXPECT_EQ(buf->getReturnBuffer()[3], 0u);
    EXPECT_EQ(buf->getRealBuffer()->errorFlag, 0u);
    EXPECT_EQ(buf->getStateBuffer()->lptDelay, 7u);
}

TEST(CmdBlock, ErrorFlagIsReadOnce)
{
    auto buf = std::make_unique<tQuarnCmdBuffer>();
    buf->getRealBuffer()->errorFlag = 1;
    EXPECT_EQ(buf->getErrorFlag(), 1u);
    EXPECT_EQ(buf->getErrorFlag(), 0u);
}

TEST(DriverAccess, RunsAutomaticallyAtThe4998thPair)
{
    SimProgrammer sim;
    auto io = OpenDriver(sim);
    for (int i = 0; i < 4997; ++i)
        io->delay(1);
    EXPECT_TRUE(sim.Driver().Executions().empty());
    EXPECT_EQ(io->getAddressCounter(), 4997u);
    io->delay(1);
    ASSERT_EQ(sim.Driver().Executions().size(), 1u);
    EXPECT_EQ(io->getAddressCounter(), 0u);
    // 4,998 delays and the end pair that follows them.
    EXPECT_EQ(sim.Driver().Executions()[0].pairs.size(), 4999u);
    EXPECT_EQ(sim.Clock().NowUs(), 4998u);
}

TEST(DriverAccess, ExecutionKeepsReturnWordsAndStateButDropsPairs)
{
    SimProgrammer sim;
    auto io = OpenDriver(sim);
    io->configureLPTDelay(3);
    io->configureLPTBusyTimeOutCount(77);
    io->getReturnBuffer()[5] = 1234;
    io->out(0x12);
    io->lastCmd();
    ASSERT_TRUE(io->executeBuffer());
    EXPECT_EQ(io->getReturnBuffer()[5], 1234u);
    EXPECT_EQ(io->getLPTDelay(), 3u);
    EXPECT_EQ(io->getLPTBusyTimeOutCount(), 77u);
    EXPECT_EQ(io->getAddressCounter(), 0u);
    EXPECT_EQ(sim.Port().Data(), 0x12);
}

TEST(DriverAccess, ReadersQueueTheirCodeAndAnEnd)
{
    SimProgrammer sim;
    auto io = OpenDriver(sim);
    io->out(0x5A);
    EXPECT_EQ(io->in(), 0x5A);
    const auto& pairs = sim.Driver().Executions().back().pairs;
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].command, kOut);
    EXPECT_EQ(pairs[1].command, kIn);
    EXPECT_EQ(pairs[2].command, kEnd);
    // The instrument sits in reset: BUSY low.
    EXPECT_EQ(io->quickBusy(), 0);
    EXPECT_EQ(io->busy(), 0);
    sim.Instrument().SetBusyStuck(true);
    EXPECT_EQ(io->busy(), 0x80);
    io->configureLPTBusyTimeOutCount(3);
    EXPECT_FALSE(io->waitForNotBusy());
    sim.Instrument().SetBusyStuck(std::nullopt);
    EXPECT_TRUE(io->waitForNotBusy());
}

TEST(DriverAccess, BasePortRequestsReachTheDriver)
{
    SimProgrammer sim;
    auto io = OpenDriver(sim);
    EXPECT_TRUE(io->setBasePortAdr(0x2F8));
    EXPECT_EQ(io->getBasePortAdr(), 0x2F8);
    EXPECT_EQ(sim.Driver().BasePort(), 0x2F8);
}

TEST(DriverAccess, NoDeviceMeansFailedCallsAndNoStaleResults)
{
    SimProgrammer sim;
    sim.Driver().SetRefuseOpen(true);
    tQRNBasicIO_LPT io(sim.MakeTransport());
    EXPECT_FALSE(io.init());
    EXPECT_FALSE(io.isOpen());
    io.getReturnBuffer()[0] = 0x80; // left from an earlier run
    EXPECT_EQ(io.busy(), 0);
    EXPECT_EQ(io.getReturnBuffer()[0], 0u);
    EXPECT_FALSE(io.setBasePortAdr(0x378));
    EXPECT_EQ(io.getBasePortAdr(), 0);
    // Pairs queued without a device are dropped, never piled up.
    io.out(1);
    EXPECT_FALSE(io.executeBuffer());
    EXPECT_EQ(io.getAddressCounter(), 0u);
}

TEST(DriverAccess, RealNodeAbsentIsNoDeviceWithDescriptorMinusOne)
{
    auto node = std::make_unique<DeviceNodeTransport>("/nonexistent/quarn-lpt");
    tQRNBasicIO_LPT io(std::move(node));
    EXPECT_FALSE(io.init());
    EXPECT_FALSE(io.isOpen());
    EXPECT_FALSE(io.executeBuffer());
}

TEST(DriverAccess, ANodeOpenedAsDescriptorZeroIsADevice)
{
    // With standard input closed the node opens as descriptor 0, which is a valid one.
    const int saved = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
    ::close(0);
    {
        tQRNBasicIO_LPT io(std::make_unique<DeviceNodeTransport>("/dev/null"));
        EXPECT_TRUE(io.init());
        EXPECT_TRUE(io.isOpen());
        EXPECT_EQ(::fcntl(0, F_GETFD), 0) << "descriptor 0 is the node";
        // The request reaches the node, which does not know it: a failed execution, not "no device".
        io.out(1);
        errno = 0;
        EXPECT_FALSE(io.executeBuffer());
        EXPECT_EQ(errno, ENOTTY);
    }
    EXPECT_EQ(::fcntl(0, F_GETFD), -1) << "closed with the driver object";
    if (saved >= 0) {
        ::dup2(saved, 0);
        ::close(saved);
    }
}

TEST(DriverAccess, FailedRequestAndErrorFlagAreFailures)
{
    SimProgrammer sim;
    auto io = OpenDriver(sim);
    sim.Driver().InjectFault(SimDriver::Fault::FailExecute);
    io->out(1);
    EXPECT_FALSE(io->executeBuffer());
    EXPECT_EQ(io->getAddressCounter(), 0u);

    sim.Driver().InjectFault(SimDriver::Fault::ErrorFlag2);
    io->out(2);
    EXPECT_FALSE(io->executeBuffer());
    EXPECT_EQ(io->getErrorFlag(), 2u);
    io->out(3);
    EXPECT_TRUE(io->executeBuffer());
}

TEST(DriverAccess, UnknownCodeStopsTheBlockWithAnError)
{
    SimProgrammer sim;
    auto io = OpenDriver(sim);
    constexpr unsigned long kUnknownCode = 22; // between kWaitForNotBusy and kEnd
    io->addInstruction(kUnknownCode, 0);
    io->out(0x33);
    io->lastCmd();
    EXPECT_FALSE(io->executeBuffer());
    EXPECT_EQ(io->getErrorFlag(), 1u);
    EXPECT_NE(sim.Port().Data(), 0x33);
}

TEST_F(SimLinkTest, DriverLevelLoaderConfiguresTheInstrument)
{
    MakeHdwDir({"4TEST1.HDW"});
    tQuarnDevice device;
    ASSERT_TRUE(device.setDriver(new tQRNBasicIO_LPT(sim.MakeTransport())));
    EXPECT_EQ(device._loadFPGA((dirText + "4TEST1.HDW").c_str()), 1);
    EXPECT_TRUE(sim.Instrument().Configured());
    EXPECT_EQ(sim.Instrument().ConfigBits(), 3854 * 8);
    EXPECT_EQ(device._loadFPGA((dirText + "MISSING.HDW").c_str()), 0);
}

TEST(DriverLevelLoader, WithoutDriverLoadsNothing)
{
    tQuarnDevice device;
    EXPECT_FALSE(device.setDriver(nullptr));
    EXPECT_EQ(device._loadFPGA("whatever"), 0);
}
