// Direct port access, debug output and the driver node of the platform shim.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "DebugOutput.h"
#include "PortIo.h"
#include "quarndrv/QuarnDriver.h"

namespace {

class RecordingBus : public PortBus {
public:
    uint8_t In(uint16_t port) override { return regs[port]; }
    void Out(uint16_t port, uint8_t value) override { regs[port] = value; }
    std::map<uint16_t, uint8_t> regs;
};

} // namespace

TEST(PortIo, WithoutABusReadsHighAndDropsWrites)
{
    SetPortBus(nullptr);
    EXPECT_EQ(DRVInPortB(0x378), 0xFF);
    DRVSOutPortB(0x378, 0x12);
    EXPECT_EQ(GetPortBus(), nullptr);
}

TEST(PortIo, InstalledBusGetsTheLowByte)
{
    RecordingBus bus;
    EXPECT_EQ(SetPortBus(&bus), nullptr);
    DRVSOutPortB(0x37A, 0x1C5);
    EXPECT_EQ(bus.regs[0x37A], 0xC5);
    bus.regs[0x379] = 0x78;
    EXPECT_EQ(DRVInPortB(0x379), 0x78);
    EXPECT_EQ(SetPortBus(nullptr), &bus);
}

TEST(DebugOutput, GoesToTheInstalledSink)
{
    std::string got;
    SetDebugOutputSink([&got](const char* t) { got += t; });
    OutputDebugString("\n");
    OutputDebugString("!!! ==> ReadData != WriteData\n");
    OutputDebugString(nullptr);
    SetDebugOutputSink(nullptr);
    EXPECT_EQ(got, "\n!!! ==> ReadData != WriteData\n");
}

TEST(DeviceNode, MissingNodeIsNoDevice)
{
    quarndrv::DeviceNodeTransport node("/nonexistent/quarn-lpt");
    EXPECT_FALSE(quarndrv::DeviceNodeExists("/nonexistent/quarn-lpt"));
    EXPECT_FALSE(node.Open());
    EXPECT_FALSE(node.IsOpen());
    int ports[3] = {};
    EXPECT_LT(node.Ioctl(quarndrv::kGetBasePort, ports), 0);
    node.Close();
    EXPECT_STREQ(node.Name(), "/nonexistent/quarn-lpt");
}

TEST(DeviceNode, OrdinaryFileRefusesTheRequests)
{
    // /dev/null opens but knows none of the driver's requests.
    quarndrv::DeviceNodeTransport node("/dev/null");
    ASSERT_TRUE(node.Open());
    int ports[3] = {};
    EXPECT_LT(node.Ioctl(quarndrv::kGetBasePort, ports), 0);
    node.Close();
    EXPECT_FALSE(node.IsOpen());
}
