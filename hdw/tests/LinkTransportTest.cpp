// How the link chooses where its driver requests go, and how the program installs the
// simulated instrument and its "device selected" hook.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "DeviceSelected.h"
#include "HdwCtrlFixture.h"
#include "LinkTransport.h"
#include "PortIo.h"
#include "SimLink.h"
#include "SimProgrammer.h"
#include "SimSocketStation.h"
#include "quarndrv/QuarnDriver.h"
#include "tStopClock.h"

TEST(LinkTransport, WithNothingInstalledTheLinkUsesTheDriverNode)
{
    SetDriverTransportFactory(nullptr);
    auto t = MakeDriverTransport();
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->Name(), quarndrv::kDeviceNode);
    EXPECT_EQ(GetPortBus(), nullptr) << "the link attaches no simulated port by itself";
    if (quarndrv::DeviceNodeExists())
        return;
    EXPECT_FALSE(t->Open()) << "a missing node must not read as an open link";
    EXPECT_EQ(LinkTransportDescription(), std::string("no driver node ") + quarndrv::kDeviceNode);
}

TEST(LinkTransport, WithoutADriverNodeTheProgramInstallsTheSimulatedInstrument)
{
    if (quarndrv::DeviceNodeExists())
        GTEST_SKIP() << "this machine has a driver node";
    ASSERT_TRUE(InstallSimulatedInstrumentIfNoDriverNode());
    auto t = MakeDriverTransport();
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->Name(), "simulated driver");
    EXPECT_EQ(LinkTransportDescription(), std::string("no driver node ") + quarndrv::kDeviceNode +
                                              ", using the simulated instrument (Quarn3, programmer type 0)");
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

    // Its socket takes a chip per selected device while it is the link's instrument.
    ASSERT_NE(DefaultSimSocket(), nullptr);
    SelectedDevice eprom;
    eprom.name = "27C256";
    eprom.number = 10;
    eprom.lastAddr = 0x7FFF;
    const std::string line = NotifyDeviceSelected(eprom);
    EXPECT_NE(line.find("27C256"), std::string::npos) << line;
    EXPECT_NE(DefaultSimSocket()->Chip(), nullptr) << line;

    t.reset();
    AttachSimProgrammer(nullptr);
    EXPECT_EQ(GetPortBus(), nullptr);
    EXPECT_EQ(DefaultSimSocket(), nullptr);
    EXPECT_EQ(NotifyDeviceSelected(eprom), "") << "a detached simulated socket fits nothing";
    SetDeviceSelectedHook(nullptr);
}

TEST(LinkTransport, TestsChooseTheirOwnTransport)
{
    SimProgrammer sim;
    AttachSimProgrammer(&sim);
    auto t = MakeDriverTransport();
    ASSERT_TRUE(t->Open());
    EXPECT_EQ(sim.Driver().OpenCount(), 1);
    EXPECT_EQ(GetPortBus(), &sim.Port());
    sim.Clock().AdvanceUs(1500);
    EXPECT_EQ(tStopClock().getTimerTicks(), sim.Clock().NowUs()) << "the stopwatch reads the virtual clock";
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

TEST(DeviceSelected, TheInstalledHookAnswersAndIsReplaced)
{
    SelectedDevice device;
    device.name = "AT29C010A";
    device.number = 7;
    EXPECT_EQ(NotifyDeviceSelected(device), "");
    SetDeviceSelectedHook([](const SelectedDevice& d) { return d.name + " #" + std::to_string(d.number); });
    EXPECT_EQ(NotifyDeviceSelected(device), "AT29C010A #7");
    DeviceSelectedHook previous = SetDeviceSelectedHook(nullptr);
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous(device), "AT29C010A #7");
    EXPECT_EQ(NotifyDeviceSelected(device), "");
}

// The setting that chooses the default simulated programmer, and the socket its chips go into.
TEST(SimulatedProgrammerSetting, ChoosesTheTypeAndTheSocket)
{
    struct Case {
        const char* value;
        int type;
        bool q4Socket;
        const char* description;
    } const cases[] = {
        {"", 0, false, "Quarn3, programmer type 0"},
        {"q4", 2, true, "Quarn4, programmer type 2"},
        {"Q3", 0, false, "Quarn3, programmer type 0"},
        {"2", 2, true, "Quarn4, programmer type 2"},
        {"4", 4, false, "Quarn3, programmer type 4"},
        {"1", 1, false, "Quarn3, programmer type 1"},
        {"3", 0, false, "Quarn3, programmer type 0; QUARN_SIM_PROGRAMMER=\"3\" not understood, use q3 or q4"},
        {"quarn4", 0, false, "Quarn3, programmer type 0; QUARN_SIM_PROGRAMMER=\"quarn4\" not understood, use q3 or q4"},
    };
    AttachSimProgrammer(&DefaultSimProgrammer());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SetDefaultSimProgrammerType(c.type == 0 ? 2 : 0); // the value changes the type
        EXPECT_EQ(ApplySimProgrammerSetting(c.value), c.description);
        EXPECT_EQ(DefaultSimProgrammerType(), c.type);
        ASSERT_NE(DefaultSimSocket(), nullptr);
        EXPECT_EQ(DefaultSimSocket()->InQ4Socket(), c.q4Socket);
        EXPECT_EQ(DefaultSimProgrammer().Q4Board().Attached(), c.q4Socket);
    }
    EXPECT_FALSE(SetDefaultSimProgrammerType(7));
    EXPECT_EQ(DefaultSimProgrammerType(), 0);
    AttachSimProgrammer(nullptr);
}

// The program's connection steps on the default simulated programmer set to a Q4: the bring-up
// reads type 2, the EEPROM answers on the test image, and a chip fitted into the Q4 socket
// takes the data comparator without taking the EEPROM line away from the next connection.
class DefaultSimQ4Test : public HdwCtrlTest {
protected:
    void SetUp() override
    {
        HdwCtrlTest::SetUp();
        ASSERT_TRUE(SetDefaultSimProgrammerType(2));
        AttachSimProgrammer(&DefaultSimProgrammer());
        SetDeviceSelectedHook([](const SelectedDevice& d) {
            SimSocketRequest request;
            request.number = d.number;
            request.lastAddr = d.lastAddr;
            request.width = d.width;
            return DefaultSimSocket()->Fit(request, d.name);
        });
    }
    void TearDown() override
    {
        SetDeviceSelectedHook(nullptr);
        DefaultSimSocket()->Place(nullptr);
        SetDefaultSimProgrammerType(0);
        HdwCtrlTest::TearDown();
    }
    void Connect()
    {
        ResetControl();
        ASSERT_EQ(ctrl.FirstFpgaInit(), 1) << ::testing::PrintToString(Errors());
        EXPECT_EQ(ctrl.QuarnType, 2);
        EXPECT_EQ(ctrl.ReadEeprom(), 0) << "the EEPROM answers on the test image";
        EXPECT_EQ(ctrl.EepromCalibFlag, 1);
    }
};

TEST_F(DefaultSimQ4Test, ConnectsAsAQ4AndFitsChipsIntoTheQ4Socket)
{
    Connect();
    SelectedDevice eprom;
    eprom.name = "27C256";
    eprom.number = 10;
    eprom.lastAddr = 0x7FFF;
    const std::string line = NotifyDeviceSelected(eprom);
    EXPECT_NE(line.find("27C256 inserted"), std::string::npos) << line;
    ASSERT_NE(DefaultSimSocket()->Chip(), nullptr);
    EXPECT_TRUE(DefaultSimSocket()->InQ4Socket());
    Connect();
    // An empty socket leaves the EEPROM line too.
    eprom.number = 0xFFFF;
    NotifyDeviceSelected(eprom);
    EXPECT_EQ(DefaultSimSocket()->Chip(), nullptr);
    Connect();
}
