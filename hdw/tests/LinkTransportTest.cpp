// How the link chooses where its driver requests go.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "LinkTransport.h"
#include "PortIo.h"
#include "SimProgrammer.h"
#include "SimSocketStation.h"
#include "quarndrv/QuarnDriver.h"

TEST(LinkTransport, WithoutADriverNodeTheSimulatedInstrumentAnswers)
{
    if (quarndrv::DeviceNodeExists())
        GTEST_SKIP() << "this machine has a driver node";
    SetDriverTransportFactory(nullptr);
    auto t = MakeDriverTransport();
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->Name(), "simulated driver");
    EXPECT_NE(LinkTransportDescription().find("simulated instrument"), std::string::npos);
    EXPECT_EQ(GetPortBus(), &DefaultSimProgrammer().Port());
    // A session-long instrument keeps no trace.
    ASSERT_TRUE(t->Open());
    auto block = std::make_unique<quarndrv::CmdBlock>();
    std::memset(block.get(), 0, sizeof(quarndrv::CmdBlock));
    block->pairs[0] = quarndrv::CmdPair{0x71, quarndrv::kDataOut};
    block->pairs[1] = quarndrv::CmdPair{0, quarndrv::kEnd};
    EXPECT_EQ(t->Ioctl(quarndrv::kExecute, block.get()), 0);
    EXPECT_TRUE(DefaultSimProgrammer().Driver().Executions().empty());
    EXPECT_TRUE(DefaultSimProgrammer().Instrument().Trace().empty());
    // Its socket takes a chip per device while it is the link's instrument.
    ASSERT_NE(DefaultSimSocket(), nullptr);
    AttachSimProgrammer(nullptr);
    EXPECT_EQ(GetPortBus(), nullptr);
    EXPECT_EQ(DefaultSimSocket(), nullptr);
}

TEST(LinkTransport, TestsChooseTheirOwnTransport)
{
    SimProgrammer sim;
    AttachSimProgrammer(&sim);
    auto t = MakeDriverTransport();
    ASSERT_TRUE(t->Open());
    EXPECT_EQ(sim.Driver().OpenCount(), 1);
    EXPECT_EQ(GetPortBus(), &sim.Port());
    EXPECT_EQ(DefaultSimSocket(), nullptr) << "only the default simulated programmer fits chips";
    t.reset();
    AttachSimProgrammer(nullptr);

    bool made = false;
    SetDriverTransportFactory([&made] {
        made = true;
        return std::make_unique<quarndrv::DeviceNodeTransport>("/nonexistent/quarn-lpt");
    });
    auto node = MakeDriverTransport();
    EXPECT_TRUE(made);
    EXPECT_FALSE(node->Open());
    SetDriverTransportFactory(nullptr);
}
