// The simulated kernel driver executing command blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "SimTestSupport.h"

using namespace quarndrv;

namespace {

struct Driver {
    SimProgrammer sim;
    std::unique_ptr<DriverTransport> transport = sim.MakeTransport();
    std::unique_ptr<CmdBlock> block = std::make_unique<CmdBlock>();

    Driver()
    {
        std::memset(block.get(), 0, sizeof(CmdBlock));
        EXPECT_TRUE(transport->Open());
    }
    // Runs the pairs (an end pair follows them); returns the request's result.
    int Run(std::initializer_list<CmdPair> pairs)
    {
        int i = 0;
        for (const CmdPair& p : pairs)
            block->pairs[i++] = p;
        for (; i < kPairCount; ++i)
            block->pairs[i] = CmdPair{0, kEnd};
        block->instructionCount = static_cast<uint32_t>(pairs.size());
        return transport->Ioctl(kExecute, block.get());
    }
    uint32_t Word(int i) const { return block->returnWords[i]; }
};

} // namespace

TEST(SimDriver, PortPrimitivesActOnTheRegisters)
{
    Driver d;
    struct Case {
        const char* what;
        std::initializer_list<CmdPair> pairs;
        uint8_t data, control;
    };
    const Case cases[] = {
        {"out", {{0x5A, kOut}}, 0x5A, 0x00},
        {"move keeps bit 7", {{0x80, kOut}, {0x15, kMove}}, 0x95, 0x00},
        {"clock toggles bit 7", {{0x15, kOut}, {0, kClock}}, 0x95, 0x00},
        {"fastout toggles bit 7 with the byte", {{0x80, kOut}, {0x15, kFastOut}}, 0x15, 0x00},
        {"strobe keeps other control bits", {{0x24, kStrobe}, {0x01, kStrobe}}, 0x15, 0x05},
        {"set INI", {{0x21, kStrobe}, {0, kSetIni}}, 0x15, 0x05},
        {"data out, delay 0", {{0x00, kOut}, {0x33, kDataOut}}, 0xB3, 0x05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(d.Run(c.pairs), 0);
        EXPECT_EQ(d.sim.Port().Data(), c.data);
        EXPECT_EQ(d.sim.Port().Control(), c.control);
        EXPECT_EQ(d.block->errorFlag, 0u);
    }
}

TEST(SimDriver, DataOutRepeatsTheByteForTheLptDelay)
{
    Driver d;
    d.block->state.lptDelay = 3;
    d.Run({{0x00, kOut}});
    const uint64_t before = d.sim.Port().AccessCount();
    d.Run({{0x33, kDataOut}});
    EXPECT_EQ(d.sim.Port().AccessCount() - before, 5u); // 4 moves, 1 clock
    EXPECT_EQ(d.sim.Port().Data(), 0xB3);
}

TEST(SimDriver, ReadsAnswerInReturnWordZero)
{
    Driver d;
    d.Run({{0x42, kOut}, {0, kIn}});
    EXPECT_EQ(d.Word(0), 0x42u);
    d.sim.Instrument().SetBusyStuck(true);
    d.Run({{0, kQuickBusy}});
    EXPECT_EQ(d.Word(0), 0x80u);
    d.sim.Instrument().SetBusyStuck(false);
    d.Run({{0, kBusy}});
    EXPECT_EQ(d.Word(0), 0u);
    // Busy delay: extra status reads before the sample.
    d.block->state.busyDelay = 4;
    const uint64_t before = d.sim.Port().AccessCount();
    d.Run({{0, kBusy}});
    EXPECT_EQ(d.sim.Port().AccessCount() - before, 5u);
}

TEST(SimDriver, RegisterReadsFollowTheLatchState)
{
    Driver d;
    PortHand port(d.sim);
    port.Configure(16);
    for (uint8_t n : {0x1, 0x2, 0x3, 0x4})
        port.Send(n);
    // The caller hands over its view of the latches: Endo set, clock mode.
    d.block->state.l1.cell[0][0] = 8;
    d.Run({{0, kReadData16}});
    EXPECT_EQ(d.Word(0), 0x1234u);
    EXPECT_EQ(d.block->state.l1.cell[1][1], 16); // M1 set
    EXPECT_EQ(d.block->state.l1.cell[0][0], 0);  // Endo reset
    EXPECT_EQ(d.block->state.interfaceMode, 0);
    EXPECT_EQ(d.sim.Instrument().ReadbackChannel(), 2);

    d.sim.Instrument().SetSocketPins([] { return uint64_t{0x54321} | (uint64_t{0xFEDCB} << 20); });
    // Capture the socket (M0 set, M1 reset), as the caller's latch images then say.
    auto capture = [&] {
        port.Send(0x71);
        port.Send(0x09);
        port.Send(0x70);
        port.Send(0x00);
        d.block->state.l1.cell[1][0] = 8;
        d.block->state.l1.cell[1][1] = 0;
        d.block->state.interfaceMode = 0;
    };
    capture();
    d.Run({{0, kReadPins1_20}});
    EXPECT_EQ(d.Word(0), 0x54321u);
    EXPECT_EQ(d.sim.Instrument().ReadbackChannel(), 10);
    capture();
    d.Run({{0, kReadPins21_40}});
    EXPECT_EQ(d.Word(0), 0xFEDCBu);
    EXPECT_EQ(d.sim.Instrument().ReadbackChannel(), 12);
}

TEST(SimDriver, EightBitReadOnAByteWideImage)
{
    Driver d;
    PortHand port(d.sim);
    port.Configure(8);
    port.Send(0x0A);
    port.Send(0x05);
    d.Run({{0, kReadData8}});
    EXPECT_EQ(d.Word(0), 0xA5u);
}

TEST(SimDriver, DelaysAdvanceVirtualTime)
{
    Driver d;
    d.Run({{1500, kDelay}});
    EXPECT_EQ(d.sim.Clock().NowUs(), 1500u);
    d.sim.Driver().SetShortDelayUnitNs(250);
    d.Run({{8, kShortDelay}, {0, kDisable}, {0, kEnable}});
    EXPECT_EQ(d.sim.Clock().NowUs(), 1502u);
}

TEST(SimDriver, PortAddressCommandMovesTheDriver)
{
    Driver d;
    d.Run({{0x2F8, kSetPortAddress}, {0x77, kOut}});
    EXPECT_EQ(d.sim.Driver().BasePort(), 0x2F8);
    EXPECT_EQ(d.sim.Port().Data(), 0x00); // nothing at 0x2F8
    int ports[3] = {};
    EXPECT_EQ(d.transport->Ioctl(kGetBasePort, ports), 0);
    EXPECT_EQ(ports[2], 0x2FA);
    ports[0] = 0x378;
    EXPECT_EQ(d.transport->Ioctl(kSetBasePort, ports), 0);
    d.Run({{0x77, kOut}});
    EXPECT_EQ(d.sim.Port().Data(), 0x77);
}

TEST(SimDriver, MeasuresBusyPollsDuringA100MicrosecondPulse)
{
    Driver d;
    PortHand port(d.sim);
    port.Configure();
    d.Run({{0, kMeasureBusySpeed}});
    EXPECT_EQ(d.Word(0), 1u);
    EXPECT_NEAR(static_cast<double>(d.Word(1)), 99.0, 2.0);
    // A line stuck high is no measurement.
    d.sim.Instrument().SetBusyStuck(true);
    d.sim.Driver().SetMeasureLimit(1000);
    d.Run({{0, kMeasureBusySpeed}});
    EXPECT_EQ(d.Word(0), 0u);
}

// A poll loop on the program pulse ends at the poll it would end at, at the same time, without
// the polls in between (one poll a millisecond is left, for a loop that checks for cancel): each
// of them would only have found the pulse still running. BUSY held by anything else costs each
// poll its port accesses only.
TEST(SimDriver, APollLoopOnTheProgramPulseSkipsThePollsThatFindItRunning)
{
    struct Case {
        const char* what;
        void (*hold)(SimInstrument&);
        bool skips;
    };
    const Case cases[] = {
        {"the pulse on channel 6", [](SimInstrument&) {}, true},
        {"a stuck BUSY pin", [](SimInstrument& i) { i.SetBusyStuck(true); }, false},
        {"a stuck channel 6", [](SimInstrument& i) { i.SetChannelStuck(6, true); }, false},
        {"a chip's line on channel 6", [](SimInstrument& i) { i.SetReadbackSource(6, [] { return true; }); }, false},
    };
    for (const Case& c : cases) {
        for (const auto& [code, accesses] : {std::pair{kBusy, 3u}, std::pair{kQuickBusy, 1u}}) {
            SCOPED_TRACE(c.what + std::string(code == kBusy ? ", sampled" : ", quick"));
            Driver d;
            PortHand port(d.sim);
            port.Configure();
            const uint16_t timer = 0x10000 - 25000; // 50 ms of 2 us counts
            for (int bit = 15; bit >= 0; --bit)
                port.Send(static_cast<uint8_t>(0x30 | ((timer >> bit) & 1)));
            port.Send(0x56);
            port.Send(0x20);
            c.hold(d.sim.Instrument());
            const uint64_t start = d.sim.Clock().NowNs();
            ASSERT_EQ(d.sim.Instrument().PulseEndNs() - start, 50'000'000u);
            const size_t sent = d.sim.Instrument().TraceBytes().size();
            d.block->state.busyDelay = 2;
            const uint64_t period = accesses * 1'000;
            int polls = 0;
            do {
                d.Run({{0, code}});
                ++polls;
            } while (d.Word(0) != 0 && polls < 1000);
            if (c.skips) {
                // The first poll sampling at or after the pulse's end.
                EXPECT_EQ(d.sim.Clock().NowNs() - start, (50'000'000 + period - 1) / period * period);
                EXPECT_LE(polls, 52);
            } else {
                EXPECT_EQ(d.sim.Clock().NowNs() - start, 1000 * period);
            }
            EXPECT_EQ(d.sim.Instrument().TraceBytes().size(), sent);
        }
    }
}

TEST(SimDriver, WaitForNotBusyIsBoundedByTheTimeOutCount)
{
    Driver d;
    d.block->state.busyTimeOutCount = 50;
    d.sim.Instrument().SetBusyStuck(true);
    const uint64_t before = d.sim.Port().AccessCount();
    d.Run({{0, kWaitForNotBusy}});
    EXPECT_EQ(d.Word(0), 0u);
    EXPECT_EQ(d.sim.Port().AccessCount() - before, 50u);
    d.sim.Instrument().SetBusyStuck(false);
    d.Run({{0, kWaitForNotBusy}});
    EXPECT_EQ(d.Word(0), 1u);
}

TEST(SimDriver, StopsAtTheFirstEndOrUnknownCode)
{
    Driver d;
    d.Run({{0x11, kOut}, {0, kEnd}, {0x22, kOut}});
    EXPECT_EQ(d.sim.Port().Data(), 0x11);
    for (uint32_t code : {0u, 22u, 23u, 25u}) {
        SCOPED_TRACE(code);
        d.Run({{0x33, kOut}, {0, code}, {0x44, kOut}});
        EXPECT_EQ(d.block->errorFlag, 1u);
        EXPECT_EQ(d.sim.Port().Data(), 0x33);
    }
}

TEST(SimDriver, InjectedFaultsAndRecord)
{
    Driver d;
    d.sim.Driver().InjectFault(SimDriver::Fault::FailExecute);
    EXPECT_EQ(d.Run({{0x11, kOut}}), -1);
    EXPECT_EQ(d.sim.Port().Data(), 0x00);
    d.sim.Driver().InjectFault(SimDriver::Fault::ErrorFlag2, 2);
    EXPECT_EQ(d.Run({{0x11, kOut}}), 0);
    EXPECT_EQ(d.block->errorFlag, 2u);
    d.Run({{0x12, kOut}});
    EXPECT_EQ(d.block->errorFlag, 2u);
    d.Run({{0x13, kOut}});
    EXPECT_EQ(d.block->errorFlag, 0u);
    d.sim.Driver().InjectFault(SimDriver::Fault::ErrorFlag1, -1);
    d.Run({{0x14, kOut}});
    d.Run({{0x15, kOut}});
    EXPECT_EQ(d.block->errorFlag, 1u);
    d.sim.Driver().ClearFaults();

    const auto& runs = d.sim.Driver().Executions();
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_FALSE(runs[0].executed);
    EXPECT_EQ(runs[1].errorFlag, 2u);
    ASSERT_EQ(runs[3].pairs.size(), 2u);
    EXPECT_EQ(runs[3].pairs[0].argument, 0x13u);
    EXPECT_EQ(runs[3].pairs[1].command, kEnd);
}

TEST(SimDriver, RefusedOpenAndClosedTransport)
{
    SimProgrammer sim;
    sim.Driver().SetRefuseOpen(true);
    auto t = sim.MakeTransport();
    EXPECT_FALSE(t->Open());
    EXPECT_FALSE(t->IsOpen());
    auto block = std::make_unique<CmdBlock>();
    EXPECT_EQ(t->Ioctl(kExecute, block.get()), -1);
    sim.Driver().SetRefuseOpen(false);
    EXPECT_TRUE(t->Open());
    EXPECT_EQ(sim.Driver().OpenCount(), 1);
    t.reset();
    EXPECT_EQ(sim.Driver().OpenCount(), 0);
}
