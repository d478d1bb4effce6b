// Address, data and pin data registers and the EEPROM lines of the Q4 objects,
// checked on the bytes and registers of the simulated programmer.
#include "BasicIo.h"
#include "DebugOutput.h"
#include "Q4LinkFixture.h"

#include <string>

using Bytes = std::vector<uint8_t>;

namespace {

Bytes Tail(const Bytes& b, size_t n) { return n > b.size() ? b : Bytes(b.end() - static_cast<long>(n), b.end()); }

TEST_F(Q4LinkTest, AddressRegisterLoadsAndSteps)
{
    Q4Hdw& dev = MakeQ4<Q4DataReg16Hdw>();
    dev.LoadAddrReg(0, 3); // count mode first, so the load has to reset it
    Sent();
    dev.LoadAddrReg(0x1234, 0);
    EXPECT_EQ(Sent(), (Bytes{0x71, 0x00, 0x70, 0x11, 0x12, 0x13, 0x14}));
    EXPECT_EQ(sim.Instrument().AddressRegister() & 0xFFFF, 0x1234u);

    const struct {
        unsigned long value;
        int kind;
        Bytes tail;
        bool countMode;
    } cases[] = {
        {0x12345, 1, {0x11, 0x12, 0x13, 0x14, 0x15}, false},
        {0xABCDEF, 2, {0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F}, false},
        {0xFF1234, 0, {0x11, 0x12, 0x13, 0x14}, false}, // bits above 16 ignored
        {7, 3, {0x10}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        dev.LoadAddrReg(c.value, c.kind);
        EXPECT_EQ(Tail(Sent(), c.tail.size()), c.tail);
        EXPECT_EQ(Line(1, 0, 1), c.countMode);
    }
    EXPECT_EQ(sim.Instrument().AddressRegister() & 0xFFFF, 0x1235u); // stepped once
    dev.LoadAddrReg(7, 4);
    EXPECT_EQ(Sent(), Bytes{});
}

TEST_F(Q4LinkTest, DataRegisterLoadsByWidthAndKind)
{
    const struct {
        short width;
        unsigned long value;
        int kind;
        Bytes tail;
    } cases[] = {
        {8, 0x1A5, 0, {0x0A, 0x05}},
        {16, 0x1A5, 0, {0x00, 0x01, 0x0A, 0x05}},
        {16, 0xABCDE, 2, {0x1A, 0x1B, 0x1C, 0x1D, 0x1E}},
        {8, 0xABCDE, 1, {0x0A, 0x0B, 0x0C, 0x0D, 0x0E}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.kind);
        Q4Hdw& dev = c.width == 8 ? static_cast<Q4Hdw&>(MakeQ4<Q4DataReg8Hdw>()) : MakeQ4<Q4DataReg16Hdw>();
        dev.SetM0();
        dev.SetM1();
        Sent();
        dev.LoadDataReg(c.value, c.kind);
        const Bytes sent = Sent();
        EXPECT_EQ(Tail(sent, c.tail.size()), c.tail);
        // M0 reset, M1 reset (one cell, in latch mode), then clock mode
        EXPECT_EQ(Bytes(sent.begin(), sent.end() - static_cast<long>(c.tail.size())), (Bytes{0x11, 0x01, 0x70}));
        EXPECT_FALSE(Line(1, 1, 0));
        EXPECT_FALSE(Line(1, 1, 1));
    }
    q4->LoadDataReg(0x1234, 3);
    EXPECT_EQ(Sent(), Bytes{});
    EXPECT_EQ(q4->ReadDataReg(5), 0u);
    EXPECT_EQ(q4->ReadPinData(3), 0u);
    EXPECT_EQ(Sent(), Bytes{});
}

class Q4ReadTest : public Q4LinkTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override { Wire(GetParam()); }
};

TEST_P(Q4ReadTest, TransferTestReadsTheDataRegisterBack)
{
    Q4DataReg16Hdw& d16 = MakeQ4<Q4DataReg16Hdw>();
    unsigned short r = 0;
    EXPECT_EQ(d16.FpgaTest(0x1234, &r), 1);
    EXPECT_EQ(r, 0x1234);
    EXPECT_EQ(d16.FpgaTest(0xA5C3, nullptr), 1);

    std::vector<std::string> debug;
    SetDebugOutputSink([&debug](const char* t) { debug.emplace_back(t); });
    Q4DataReg8Hdw& d8 = MakeQ4<Q4DataReg8Hdw>();
    EXPECT_EQ(d8.FpgaTest(0x5A, &r), 1);
    EXPECT_TRUE(debug.empty());
    EXPECT_EQ(d8.FpgaTest(0x1234, &r), 0); // only the low byte comes back
    SetDebugOutputSink(nullptr);
    EXPECT_EQ(r, 0x34);
    ASSERT_EQ(debug.size(), 3u);
    EXPECT_EQ(debug[0], "\n");
    EXPECT_NE(debug[1].find("FpgaTest"), std::string::npos);
    EXPECT_EQ(debug[2], "!!! ==> ReadData != WriteData\n");
    EXPECT_EQ(d8.GetHdwObjectId(), 54);
}

TEST_P(Q4ReadTest, PinDataIsCapturedThenShiftedOut)
{
    sim.Instrument().SetSocketPins([] { return uint64_t{0xABCDE} | (uint64_t{0x12345} << 20); });
    Q4Hdw& dev = MakeQ4<Q4DataReg16Hdw>();
    EXPECT_EQ(dev.ReadPinData(1), 0xABCDEu);
    EXPECT_EQ(dev.ReadPinData(2), 0x12345u);
    EXPECT_TRUE(Line(1, 1, 1)); // M1 left set by the read
    if (GetParam()) {
        std::vector<uint32_t> codes;
        for (const auto& p : Executed())
            codes.push_back(p.command);
        EXPECT_NE(std::find(codes.begin(), codes.end(), quarndrv::kReadPins1_20), codes.end());
        EXPECT_NE(std::find(codes.begin(), codes.end(), quarndrv::kReadPins21_40), codes.end());
    } else {
        EXPECT_EQ(sim.Instrument().ReadbackChannel(), 12);
    }
}

INSTANTIATE_TEST_SUITE_P(KernelAndClassic, Q4ReadTest, testing::Bool());

TEST_F(Q4LinkTest, PinDataCaptureByteAndModeLines)
{
    Q4Hdw& dev = MakeQ4<Q4DataReg16Hdw>();
    dev.ReadPinData(2);
    const auto& trace = sim.Instrument().Trace();
    auto capture =
        std::find_if(trace.begin(), trace.end(), [](const SimEvent& e) { return e.kind == SimEvent::Capture; });
    ASSERT_NE(capture, trace.end());
    EXPECT_EQ(capture->byte, 0x10);
    // M0 high and M1 low when it was taken: the last latch events before it
    bool m0 = false, m1 = true;
    for (auto it = trace.begin(); it != capture; ++it)
        if (it->kind == SimEvent::Latch && it->latch == 1 && it->cell == 1) {
            m0 = it->q0;
            m1 = it->q1;
        }
    EXPECT_TRUE(m0);
    EXPECT_FALSE(m1);
}

TEST_F(Q4LinkTest, EepromDataLineChannelFollowsTheImage)
{
    const struct {
        short fileId;
        int channel;
    } cases[] = {{9, 0}, {97, 6}, {2, 13}};
    for (const auto& c : cases) {
        Q4TestInHdw& dev = MakeQ4(c.fileId);
        dev.SetReadbackChannel(13);
        GCQ4InternEeprom* lines = dev.GetInternEeprom();
        ASSERT_NE(lines, nullptr);
        lines->ReadSda();
        EXPECT_EQ(dev.GetReadbackChannel(), c.channel) << c.fileId;
    }
    // the lines of the EEPROM
    Q4TestInHdw& dev = MakeQ4();
    GCQ4InternEeprom* lines = dev.GetInternEeprom();
    lines->SetSclk_EEP();
    lines->DisableSdaOut();
    lines->SetSdaOut();
    EXPECT_TRUE(Line(1, 2, 0));
    EXPECT_TRUE(Line(1, 7, 1));
    EXPECT_TRUE(Line(1, 7, 0));
    lines->ResetSclk_EEP();
    lines->EnableSdaOut();
    lines->ResetSdaOut();
    EXPECT_FALSE(Line(1, 2, 0));
    EXPECT_FALSE(Line(1, 7, 1));
    EXPECT_FALSE(Line(1, 7, 0));
    EXPECT_EQ(lines->ReadSda(), 0); // driven low by the programmer
    lines->DisableSdaOut();
    EXPECT_EQ(lines->ReadSda(), 1); // released: pulled high
}

} // namespace
