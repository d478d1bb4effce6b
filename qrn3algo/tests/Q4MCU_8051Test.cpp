// The 8051 flash controller base line and its pin interface on the simulated programmer:
// latch wiring, address loading, mode strings, and the generic program, verify, read,
// blank-check and erase paths against a controller model that decodes the mode strings.
#include <memory>

#include "Q4MCU_8051.h"
#include "Q4MCU_SimFixture.h"

namespace {

constexpr uint32_t kLast = 0x7F;

class Q4Mcu8051Test : public Q4McuSimTest {
protected:
    void SetUp() override
    {
        Q4McuSimTest::SetUp();
        Record(1, kLast, 0);
        cfg->Hdw.PinsVpp = 0; // the line adds pin 31 for programming itself
        NewChip(SimGeneric8051Config(kLast + 1));
    }
    bool Latch(int latch, int cell, int output)
    {
        hdwObj->EndKrnlOperation();
        return sim.Instrument().LatchOutput(latch, cell, output);
    }
};

using PinOp = void (Q4MCU_8051HDWInterface::*)();

} // namespace

TEST_F(Q4Mcu8051Test, PinOperationsDriveTheirLatchOutputs)
{
    Q4MCU_8051HDWInterface pins(hdwObj.get());
    struct Case {
        const char* name;
        PinOp set, reset;
        int latch, cell, output;
    } cases[] = {
        {"P2.6", &Q4MCU_8051HDWInterface::SetP2_6, &Q4MCU_8051HDWInterface::ResetP2_6, 1, 2, 0},
        {"P2.7", &Q4MCU_8051HDWInterface::SetP2_7, &Q4MCU_8051HDWInterface::ResetP2_7, 1, 2, 1},
        {"OE", &Q4MCU_8051HDWInterface::Set_OE, &Q4MCU_8051HDWInterface::Reset_OE, 1, 2, 1},
        {"P3.0", &Q4MCU_8051HDWInterface::SetP3_0, &Q4MCU_8051HDWInterface::ResetP3_0, 2, 5, 0},
        {"P3.1", &Q4MCU_8051HDWInterface::SetP3_1, &Q4MCU_8051HDWInterface::ResetP3_1, 2, 6, 1},
        {"P3.3", &Q4MCU_8051HDWInterface::SetP3_3, &Q4MCU_8051HDWInterface::ResetP3_3, 1, 7, 1},
        {"CE", &Q4MCU_8051HDWInterface::Set_CE, &Q4MCU_8051HDWInterface::Reset_CE, 1, 7, 1},
        {"P3.6", &Q4MCU_8051HDWInterface::SetP3_6, &Q4MCU_8051HDWInterface::ResetP3_6, 1, 5, 1},
        {"PSEN", &Q4MCU_8051HDWInterface::SetPSEN, &Q4MCU_8051HDWInterface::ResetPSEN, 1, 5, 1},
        {"P3.7", &Q4MCU_8051HDWInterface::SetP3_7, &Q4MCU_8051HDWInterface::ResetP3_7, 1, 6, 0},
        {"LVpp", &Q4MCU_8051HDWInterface::SetLVpp, &Q4MCU_8051HDWInterface::ResetLVpp, 1, 7, 0},
        {"RST", &Q4MCU_8051HDWInterface::SetRST, &Q4MCU_8051HDWInterface::ResetRST, 1, 6, 1},
    };
    for (const Case& c : cases) {
        (pins.*c.set)();
        EXPECT_TRUE(Latch(c.latch, c.cell, c.output)) << c.name;
        (pins.*c.reset)();
        EXPECT_FALSE(Latch(c.latch, c.cell, c.output)) << c.name;
    }
    // CE and P3.3 are one line.
    pins.Reset_CE();
    pins.SetP3_3();
    EXPECT_TRUE(Latch(1, 7, 1));
}

TEST_F(Q4Mcu8051Test, CrystalKindsAndTheirReset)
{
    Q4MCU_8051HDWInterface pins(hdwObj.get());
    const int cells[][2] = {{3, 1}, {4, 0}, {4, 1}, {5, 1}, {6, 0}}; // latch 2
    auto on = [&](int i) { return Latch(2, cells[i][0], cells[i][1]); };
    pins.SetQuarz(3);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(on(i)) << i;
    pins.SetQuarz(1);
    EXPECT_TRUE(on(0));
    EXPECT_TRUE(on(3));
    pins.SetQuarz(2);
    EXPECT_TRUE(on(1));
    EXPECT_TRUE(on(4));
    hdwObj->SetL2_Q41();
    pins.ResetQuarz();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(on(i)) << i;
}

TEST_F(Q4Mcu8051Test, SetAddrLoadsCountsOrSendsNothing)
{
    Q4MCU_8051HDWInterface pins(hdwObj.get());
    auto& inst = sim.Instrument();
    struct Step {
        uint32_t address;
        int loads, counts; // address events the step causes
    } steps[] = {{0, 1, 0}, {0, 0, 0}, {1, 0, 1}, {2, 0, 1}, {0x1234, 1, 0}, {0x11234, 1, 0}, {0x11235, 0, 1}};
    for (const Step& s : steps) {
        hdwObj->EndKrnlOperation();
        inst.ClearTrace();
        pins.SetAddr(s.address);
        hdwObj->EndKrnlOperation();
        int loads = 0, counts = 0;
        for (const SimEvent& e : inst.Trace()) {
            loads += e.kind == SimEvent::AddressNibble ? 1 : 0;
            counts += e.kind == SimEvent::AddressCount ? 1 : 0;
        }
        EXPECT_EQ(loads > 0 ? 1 : 0, s.loads) << std::hex << s.address;
        EXPECT_EQ(counts, s.counts) << std::hex << s.address;
        EXPECT_EQ(inst.AddressRegister() & 0xFFFF, s.address & 0xFFFF);
        EXPECT_EQ(pins.GetLastAddr(), s.address);
    }
}

TEST_F(Q4Mcu8051Test, ModeStringsDriveTheirPinsAndLeaveXAsTheyWere)
{
    auto mcu = Make<Q4MCU_8051>();
    // P2.6, P2.7, P3.0, P3.1, P3.3, P3.6, P3.7
    const int lines[7][3] = {{1, 2, 0}, {1, 2, 1}, {2, 5, 0}, {2, 6, 1}, {1, 7, 1}, {1, 5, 1}, {1, 6, 0}};
    // clang-format off
    auto state = [&] {
        std::string s;
        for (const auto &l : lines)
            s += Latch(l[0], l[1], l[2]) ? '1' : '0';
        return s;
    };
    // clang-format on
    mcu->SetDeviceMode("1111111");
    EXPECT_EQ(state(), "1111111");
    struct Case {
        const char *mode, *after;
        // clang-format off
    } cases[] = {
        {"0x00xx0", "0100110"}, {"0x11xx0", "0111110"}, {"0x10xx1", "0110111"},
        {"", "0110111"},        {"0x1", "0110111"},    {"0000000", "0000000"},
        {"1x1xx1x1", "1010010"},  // the first seven characters count
    };
    // clang-format on
    for (const Case& c : cases) {
        mcu->SetDeviceMode(c.mode);
        EXPECT_EQ(state(), c.after) << c.mode;
    }
}

TEST_F(Q4Mcu8051Test, InitNeedsARecordHardwareAndAKnownPinVariant)
{
    struct Case {
        uint16_t variant;
        int result;
        bool rx2;
    } cases[] = {{1, 1, false}, {2, 1, true}, {0, 0, false}, {3, 0, false}};
    for (const Case& c : cases) {
        cfg->PinClassSelect = c.variant;
        Q4MCU_8051 mcu(hdwObj.get(), &para, &ui);
        mcu.SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(mcu.Init(), c.result) << c.variant;
        EXPECT_EQ(dynamic_cast<Q4MCU_8051Rx2HDWInterface*>(mcu.GetPins()) != nullptr, c.rx2);
        if (c.result == 0) {
            EXPECT_EQ(mcu.Read(buffer.data()), -1); // no pin object: no action
        }
    }
    Q4MCU_8051 bare(hdwObj.get(), nullptr, &ui);
    EXPECT_EQ(bare.Init(), 0);
    EXPECT_EQ(bare.BlankCheck(), -1);
    cfg->PinClassSelect = 1;
    cfg->DataWidth = 12; // not a width the walk takes
    EXPECT_EQ(Q4MCU_8051(hdwObj.get(), &para, &ui).Init(), 0);
}

TEST_F(Q4Mcu8051Test, ProgramVerifyReadRoundTripOverTheModeStrings)
{
    const std::vector<uint8_t> data = Pattern(kLast + 1);
    std::copy(data.begin(), data.end(), buffer.begin());
    chip->SetWritePulsesNeeded(0x21, 5);
    ASSERT_EQ(Make<Q4MCU_8051>()->Program(buffer.data()), 0);
    for (uint32_t a = 0; a <= kLast; ++a)
        ASSERT_EQ(chip->Code(a), data[a]) << a;
    size_t at21 = 0;
    for (const auto& p : chip->PulsesOf(SimMcuRole::WriteCode)) {
        at21 += p.address == 0x21 ? 1 : 0;
        ASSERT_EQ(p.lengthNs, 20000u);
    }
    EXPECT_EQ(at21, 5u);
    EXPECT_FALSE(DeviceLive());

    EXPECT_EQ(Make<Q4MCU_8051>()->Verify(buffer.data()), 0);
    chip->SetCode(0x50, 0x00);
    EXPECT_EQ(Make<Q4MCU_8051>()->Verify(buffer.data()), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x50u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, data[0x50]);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0u);
    EXPECT_EQ(ui.ErrorInfo.ErrKind, 0);

    // Read stops at the end of the walk: bytes beyond it stay.
    SetBuffer(0x100, 8, 0xEE);
    EXPECT_EQ(Make<Q4MCU_8051>()->Read(buffer.data()), 0);
    EXPECT_EQ(buffer[0x21], data[0x21]);
    EXPECT_EQ(buffer[0x50], 0x00);
    EXPECT_EQ(buffer[kLast + 1], 0xEE);
    EXPECT_EQ(buffer[0xFF], 0xEE);
}

TEST_F(Q4Mcu8051Test, ByteThatNeverTakesFailsAfterTwentyPulses)
{
    chip->SetWritePulsesNeeded(3, 0);
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    EXPECT_EQ(Make<Q4MCU_8051>()->Program(buffer.data()), -1);
    EXPECT_EQ(chip->PulsesOf(SimMcuRole::WriteCode).size(), 3u + 20);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 0);
    EXPECT_FALSE(DeviceLive());
}

TEST_F(Q4Mcu8051Test, WithoutTheCodeOptionNothingIsWritten)
{
    cfg->OptSelected = 0;
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make<Q4MCU_8051>()->Program(buffer.data()), 0);
    EXPECT_FALSE(DeviceLive());
    EXPECT_TRUE(chip->Pulses().empty());
    EXPECT_EQ(chip->Code(0), 0xFF);
}

TEST_F(Q4Mcu8051Test, EraseGivesLongPulsesUntilEveryByteComparesBlank)
{
    struct Case {
        int pulses; // erase pulses the part needs
        short result;
    } cases[] = {{1, 0}, {3, 0}, {101, -1}};
    for (const Case& c : cases) {
        NewChip(SimGeneric8051Config(kLast + 1));
        for (uint32_t a = 0; a <= kLast; ++a)
            chip->SetCode(a, 0);
        chip->SetErasePulsesNeeded(1, c.pulses, 1);
        EXPECT_EQ(Make<Q4MCU_8051>()->Erase(), c.result) << c.pulses;
        EXPECT_FALSE(DeviceLive());
        const auto pulses = chip->PulsesOf(SimMcuRole::ErasePulse);
        EXPECT_EQ(pulses.size(), static_cast<size_t>(std::min(c.pulses, 100))) << c.pulses;
        EXPECT_TRUE(pulses.front().longPulse);
        EXPECT_GE(pulses.front().lengthNs, 500000000u);
        EXPECT_EQ(chip->Code(kLast), c.result == 0 ? 0xFF : 0x00);
    }
}

TEST_F(Q4Mcu8051Test, EraseComparesAFailingByteAgainAfterTheNextPulse)
{
    for (uint32_t a = 0; a <= kLast; ++a)
        chip->SetCode(a, 0);
    chip->SetEraseStuck(0x40, 0x7F);
    EXPECT_EQ(Make<Q4MCU_8051>()->Erase(), -1);
    EXPECT_FALSE(DeviceLive());
    EXPECT_EQ(chip->PulsesOf(SimMcuRole::ErasePulse).size(), 100u);
}

TEST_F(Q4Mcu8051Test, BlankCheckLoadsTheBlankValueOnceAndReportsTheFirstByte)
{
    auto mcu = Make<Q4MCU_8051>();
    hdwObj->EndKrnlOperation();
    sim.Instrument().ClearTrace();
    EXPECT_EQ(mcu->BlankCheck(), 0);
    hdwObj->EndKrnlOperation();
    std::vector<uint16_t> loaded; // data register after each load
    for (const SimEvent& e : sim.Instrument().Trace())
        if (e.kind == SimEvent::DataNibble)
            loaded.push_back(static_cast<uint16_t>(e.value));
    // The walk compares 128 bytes against one load of the blank value.
    EXPECT_LT(loaded.size(), 8u);
    ASSERT_FALSE(loaded.empty());
    EXPECT_EQ(loaded.back() & 0xFF, 0xFF);
    chip->SetCode(0x10, 0xF7);
    EXPECT_EQ(Make<Q4MCU_8051>()->BlankCheck(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x10u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0xFFu);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0xF7u);
    EXPECT_EQ(ctrl.MessageId.load(), 2608);
}

TEST_F(Q4Mcu8051Test, CancelledReadKeepsWhatWasReadAndPowersDown)
{
    ctrl.CancelFlag = 1;
    std::fill(buffer.begin(), buffer.end(), 0x11);
    EXPECT_EQ(Make<Q4MCU_8051>()->Read(buffer.data()), -1);
    EXPECT_EQ(buffer[0], 0x11);
    EXPECT_FALSE(DeviceLive());
}
