// The simulated instrument seen from its port.
#include <gtest/gtest.h>

#include "SimTestSupport.h"

using Kind = SimEvent::Kind;

TEST(SimInstrument, ConfigurationHandshake)
{
    SimProgrammer sim;
    PortHand port(sim);
    port.Strobe(0);
    EXPECT_FALSE(port.Busy());
    port.Strobe(1);
    EXPECT_TRUE(port.Busy());
    EXPECT_EQ(sim.Instrument().GetState(), SimInstrument::State::Configuring);
    port.Configure();
    EXPECT_TRUE(sim.Instrument().Configured());
    EXPECT_EQ(sim.Instrument().ConfigBits(), kSimImageBits);
    EXPECT_EQ(sim.Instrument().ConfigCount(), 1);
    const auto& trace = sim.Instrument().Trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back().kind, Kind::ConfigDone);
    EXPECT_EQ(trace.back().value, static_cast<uint32_t>(kSimImageBits));
    // Configured: BUSY shows readback channel 0, low.
    EXPECT_FALSE(port.Busy());
    // Holding the FPGA in reset loses the configuration.
    port.Strobe(0);
    EXPECT_FALSE(sim.Instrument().Configured());
}

TEST(SimInstrument, BadImageHeaderFailsConfiguration)
{
    SimProgrammer sim;
    PortHand port(sim);
    auto image = MakeSimImage("TEST.HDW", 16);
    image[1] = 0x20;
    port.Configure(image);
    EXPECT_EQ(sim.Instrument().GetState(), SimInstrument::State::ConfigFailed);
    EXPECT_EQ(sim.Instrument().Trace().back().kind, Kind::ConfigFailed);
    EXPECT_TRUE(port.Busy());
}

TEST(SimInstrument, ShortImageLeavesItConfiguring)
{
    SimProgrammer sim;
    PortHand port(sim);
    auto image = MakeSimImage("TEST.HDW", 16);
    image.resize(100);
    port.Configure(image);
    EXPECT_EQ(sim.Instrument().GetState(), SimInstrument::State::Configuring);
    EXPECT_EQ(sim.Instrument().ConfigBits(), 100 * 8 + 8);
}

TEST(SimInstrument, DecodesEveryCommandClass)
{
    SimProgrammer sim;
    PortHand port(sim);
    port.Configure();
    sim.Instrument().ClearTrace();
    struct Case {
        uint8_t byte;
        Kind kind;
        uint8_t mode; // mode the byte is decoded in
    };
    // clang-format off
    const Case cases[] = {
        {0x71, Kind::ModeSwitch, 0},  {0x3B, Kind::Latch, 1},       {0x4F, Kind::Latch, 1},
        {0x6A, Kind::Unknown, 1},     {0x70, Kind::ModeSwitch, 1},  {0x0A, Kind::DataNibble, 0},
        {0x15, Kind::AddressNibble, 0}, {0x31, Kind::TimerBit, 0},  {0x20, Kind::PulseStart, 0},
        {0x2F, Kind::Unknown, 0},     {0x47, Kind::ModeRegNibble, 0}, {0x5E, Kind::ReadbackSelect, 0},
        {0x61, Kind::ChainBit, 0},    {0x60, Kind::ChainBit, 0},    {0x72, Kind::Unknown, 0},
    };
    // clang-format on
    for (const Case& c : cases)
        port.Send(c.byte);
    const auto& trace = sim.Instrument().Trace();
    ASSERT_EQ(trace.size(), std::size(cases));
    for (size_t i = 0; i < trace.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(cases[i].byte));
        EXPECT_EQ(trace[i].byte, cases[i].byte);
        EXPECT_EQ(trace[i].kind, cases[i].kind);
        EXPECT_EQ(trace[i].mode, cases[i].mode);
    }
    // 0x3B: latch 2, cell 3, both outputs; 0x4F: latch 3, cell 7, Q0 only.
    EXPECT_EQ(trace[1].latch, 2);
    EXPECT_EQ(trace[1].cell, 3);
    EXPECT_EQ(trace[1].q0, 1);
    EXPECT_EQ(trace[1].q1, 1);
    EXPECT_TRUE(sim.Instrument().LatchOutput(3, 7, 0));
    EXPECT_FALSE(sim.Instrument().LatchOutput(3, 7, 1));
    EXPECT_EQ(sim.Instrument().DataRegister(), 0x0Au);
    EXPECT_EQ(sim.Instrument().AddressRegister(), 0x5u);
    EXPECT_EQ(sim.Instrument().TimerValue(), 1);
    EXPECT_EQ(sim.Instrument().ModeRegister(), 7);
    EXPECT_EQ(sim.Instrument().ReadbackChannel(), 14);
    EXPECT_EQ(sim.Instrument().ChainBits(), (std::vector<uint8_t>{1, 0}));
}

TEST(SimInstrument, DataRegisterLoopsBackAsWideAsItWasLoaded)
{
    struct Case {
        uint8_t imageWidth;
        std::vector<uint8_t> nibbles;
        uint32_t expected;
    };
    const Case cases[] = {
        {16, {0xB, 0xE, 0xE, 0xF}, 0xBEEF},
        {16, {0xE, 0xF}, 0xEF},
        {8, {0xE, 0xF}, 0xEF},
        {8, {0xB, 0xE, 0xE, 0xF}, 0xBEEF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.imageWidth) << " " << c.nibbles.size());
        SimProgrammer sim;
        PortHand port(sim);
        port.Configure(c.imageWidth);
        EXPECT_EQ(sim.Instrument().DataWidth(), c.imageWidth);
        for (uint8_t n : c.nibbles)
            port.Send(n);
        port.Send(0x71);
        port.Send(0x11); // L1_Q11: M1, shift out
        port.Send(0x70);
        port.Send(0x52);
        EXPECT_EQ(port.Read(static_cast<int>(4 * c.nibbles.size())), c.expected);
    }
}

TEST(SimInstrument, CapturedDataReadsBackAtTheImagesWidth)
{
    for (const uint8_t width : {uint8_t{16}, uint8_t{8}}) {
        SCOPED_TRACE(int(width));
        SimProgrammer sim;
        sim.Instrument().SetSocketData([] { return uint16_t{0xA55A}; });
        PortHand port(sim);
        port.Configure(width);
        port.Send(0x71);
        port.Send(0x09); // M0: capture
        port.Send(0x70);
        port.Send(0x00);
        port.Send(0x71);
        port.Send(0x11); // M1: shift out
        port.Send(0x70);
        port.Send(0x52);
        EXPECT_EQ(port.Read(width), width == 16 ? 0xA55Au : 0x5Au);
    }
}

TEST(SimInstrument, ProgrammerTypeComesBackOnChannel14)
{
    SimProgrammer sim;
    sim.Instrument().SetProgrammerType(2);
    sim.Instrument().SetChargeBit(true);
    PortHand port(sim);
    port.Configure();
    port.Send(0x71);
    port.Send(0x09); // L1_Q10: M0, capture
    port.Send(0x70);
    port.Send(0x00);
    port.Send(0x71);
    port.Send(0x19); // M0 and M1
    port.Send(0x70);
    port.Send(0x5E);
    EXPECT_EQ(port.Read(4), 0b1010u);
}

TEST(SimInstrument, CaptureReadsTheSocket)
{
    SimProgrammer sim;
    sim.Instrument().SetSocketData([] { return uint16_t{0x1234}; });
    sim.Instrument().SetSocketPins([] { return uint64_t{0xABCDE} | (uint64_t{0x12345} << 20); });
    PortHand port(sim);
    port.Configure();
    port.Send(0x71);
    port.Send(0x09);
    port.Send(0x70);
    port.Send(0x00);
    EXPECT_EQ(sim.Instrument().DataRegister(), 0x1234u);
    port.Send(0x71);
    port.Send(0x19);
    port.Send(0x70);
    port.Send(0x5A);
    EXPECT_EQ(port.Read(20), 0xABCDEu);
    port.Send(0x71);
    port.Send(0x09);
    port.Send(0x70);
    port.Send(0x00);
    port.Send(0x71);
    port.Send(0x19);
    port.Send(0x70);
    port.Send(0x5C);
    EXPECT_EQ(port.Read(20), 0x12345u);
}

TEST(SimInstrument, AddressCounterCountsInCountMode)
{
    SimProgrammer sim;
    PortHand port(sim);
    port.Configure();
    for (uint8_t n : {0x11, 0x12, 0x1F, 0x1F})
        port.Send(n);
    EXPECT_EQ(sim.Instrument().AddressRegister(), 0x12FFu);
    port.Send(0x71);
    port.Send(0x10); // L1_Q01: Aco_Ld, count mode
    port.Send(0x70);
    port.Send(0x10);
    EXPECT_EQ(sim.Instrument().AddressRegister(), 0x1300u);
    EXPECT_EQ(sim.Instrument().Trace().back().kind, Kind::AddressCount);
}

TEST(SimInstrument, ProgramPulseRunsInVirtualTime)
{
    SimProgrammer sim;
    PortHand port(sim);
    port.Configure();
    for (int bit = 15; bit >= 0; --bit)
        port.Send(static_cast<uint8_t>(0x30 | ((0xFFCE >> bit) & 1))); // 50 counts of 2 us
    port.Send(0x56);
    port.Send(0x20);
    const uint64_t start = sim.Clock().NowUs();
    EXPECT_TRUE(port.Busy());
    int polls = 0;
    while (port.Busy())
        ++polls;
    EXPECT_GE(sim.Clock().NowUs() - start, 99u);
    EXPECT_LE(sim.Clock().NowUs() - start, 101u);
    EXPECT_NEAR(polls, 98, 2); // 1 us per port access
}

TEST(SimInstrument, LoadsBelowTheMinimumLptDelayLatchThePreviousLines)
{
    SimProgrammer sim;
    sim.Instrument().SetMinLptDelay(2);
    PortHand port(sim);
    port.Configure();
    port.Send(0x03);
    port.Send(0x05); // lines changed with the clock: the previous lines (3) are taken
    EXPECT_EQ(sim.Instrument().DataRegister() & 0xFF, 0x03u);
    port.SendHeld(0x06, 1); // held one extra write: still too short
    EXPECT_EQ(sim.Instrument().DataRegister() & 0xFF, 0x35u);
    port.SendHeld(0x09, 2);
    EXPECT_EQ(sim.Instrument().DataRegister() & 0xFF, 0x59u);
}

TEST(SimInstrument, SamplesBelowTheMinimumBusyDelayShowTheOldLevel)
{
    SimProgrammer sim;
    sim.Instrument().SetMinBusyDelay(2);
    PortHand port(sim);
    port.Configure();
    sim.Instrument().SetReadbackSource(3, [] { return true; });
    port.Send(0x53); // BUSY was low (channel 0)
    EXPECT_FALSE(port.Busy());
    EXPECT_FALSE(port.Busy());
    EXPECT_TRUE(port.Busy());
}

TEST(SimInstrument, ListenersSeeEveryDecodedEvent)
{
    SimProgrammer sim;
    std::vector<Kind> seen;
    sim.Instrument().AddListener([&seen](const SimEvent& e) { seen.push_back(e.kind); });
    sim.Instrument().SetTraceEnabled(false);
    PortHand port(sim);
    port.Configure();
    port.Send(0x71);
    port.Send(0x01);
    EXPECT_TRUE(sim.Instrument().Trace().empty());
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[seen.size() - 3], Kind::ConfigDone);
    EXPECT_EQ(seen.back(), Kind::Latch);
}

TEST(SimInstrument, StuckBusyOverridesEverything)
{
    SimProgrammer sim;
    PortHand port(sim);
    sim.Instrument().SetBusyStuck(true);
    port.Strobe(0);
    EXPECT_TRUE(port.Busy());
    sim.Instrument().SetBusyStuck(std::nullopt);
    EXPECT_FALSE(port.Busy());
}

TEST(SimInstrument, AStuckChannelLeavesTheOtherChannelsAlone)
{
    SimProgrammer sim;
    PortHand port(sim);
    port.Configure();
    sim.Instrument().SetReadbackSource(0, [] { return false; }); // the comparator: unequal
    sim.Instrument().SetChannelStuck(6, true);                   // the pulse line never ends
    port.Send(0x56);
    EXPECT_TRUE(port.Busy());
    port.Send(0x50);
    EXPECT_FALSE(port.Busy()) << "the comparator is not the stuck line";
    sim.Instrument().SetChannelStuck(6, std::nullopt);
    port.Send(0x56);
    EXPECT_FALSE(port.Busy()) << "no pulse runs";
    sim.Instrument().SetChannelStuck(0, true);
    port.Send(0x50);
    EXPECT_TRUE(port.Busy());
}

TEST(SimPort, OtherAddressesReadHighAndCostTime)
{
    SimProgrammer sim;
    EXPECT_EQ(sim.Port().In(0x2F8), 0xFF);
    sim.Port().Out(0x2F8, 0x12);
    EXPECT_EQ(sim.Port().Data(), 0);
    EXPECT_EQ(sim.Clock().NowUs(), 2u);
    EXPECT_EQ(sim.Port().AccessCount(), 2u);
}

TEST(SimImages, HaveTheHeaderAndAStableBody)
{
    const auto a = MakeSimImage("EP16.HDW", 16);
    ASSERT_EQ(a.size(), 3854u);
    EXPECT_EQ(std::vector<uint8_t>(a.begin(), a.begin() + 5), (std::vector<uint8_t>{0xFF, 0x04, 0xE0, 0x61, 0xF3}));
    EXPECT_EQ(a, MakeSimImage("EP16.HDW", 16));
    EXPECT_NE(a, MakeSimImage("EP8.HDW", 16));
    EXPECT_EQ(MakeSimImage("X", 8, true)[4], 0xF9);
    EXPECT_EQ(SimImageDataWidth("4EP8.HDW"), 8);
    EXPECT_EQ(SimImageDataWidth("BATTIME.HDW"), 8);
    EXPECT_EQ(SimImageDataWidth("AVR40P1.HDW"), 8);
    EXPECT_EQ(SimImageDataWidth("4AT90SXX.HDW"), 8);
    EXPECT_EQ(SimImageDataWidth("4TEST1.HDW"), 16);
    // The MB90F controllers' flash is byte wide, the MB91F361's 16 bits.
    EXPECT_EQ(SimImageDataWidth("3MB90FP1.HDW"), 8);
    EXPECT_EQ(SimImageDataWidth("4MB90F2.HDW"), 8);
    EXPECT_EQ(SimImageDataWidth("4MB91F.HDW"), 16);
}
