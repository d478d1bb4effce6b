// The Q4 Z86E algorithm (40068) on the Z86E chip model in the simulated Q4 socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "HdwTiming.h"
#include "Q4McuRecordFixture.h"
#include "SimZ86eChip.h"
#include "Z86Exxx.h"

namespace {

constexpr uint32_t kLast = 0x3F;

class Z86ExxxTest : public Q4McuRecordTest<XX_Q4CFG_STRUCT> {
protected:
    void SetUp() override
    {
        StartRecord(98, 40068);
        socket->Insert(&chip);
        // The 18-pin part sits at the bottom of the socket: Vcc 16, ground 25, EPM 20.
        SetZ8ShapedRecord(*cfg, kLast, 1, "25", "16", "20");
        SetBuffer(kLast + 1, kLast);
    }

    std::unique_ptr<q4::Z86Exxx> Make(int expectInit = 1) { return MakeAlgo<q4::Z86Exxx>(expectInit); }

    static std::vector<uint8_t> Pattern(size_t n)
    {
        std::vector<uint8_t> p(n);
        for (size_t i = 0; i < n; ++i)
            p[i] = static_cast<uint8_t>(i * 37 + 11);
        return p;
    }

    bool ArrayBlank()
    {
        return std::all_of(chip.Array().begin(), chip.Array().end(), [](uint8_t b) { return b == 0xFF; });
    }

    SimZ86eChip chip{SimZ86eOptions{.size = kLast + 1}};
};

} // namespace

// Each byte goes onto the device's data pins and takes 1 ms pulses under Vpp at the programming
// Vcc until the comparator confirms it; read, verify and blank check compare what took.
TEST_F(Z86ExxxTest, ProgramReadVerifyAndBlankCheckRoundTrip)
{
    EXPECT_EQ(Make()->BlankCheck(), 0);
    const auto data = Pattern(buffer.size());
    std::copy(data.begin(), data.end(), buffer.begin());
    ASSERT_EQ(Make()->Program(), 0);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), chip.Array().begin()));
    EXPECT_EQ(chip.ProgramOps().size(), data.size()) << "one pulse a byte on a device that takes them at once";
    for (const auto& op : chip.ProgramOps()) {
        EXPECT_NEAR(op.vcc, 6.0, 0.2) << "bytes are programmed at the programming Vcc";
        EXPECT_NEAR(op.vpp, 12.75, 0.3);
        EXPECT_EQ(op.widthNs, 1'000'000u);
    }
    EXPECT_EQ(chip.Refused(), 0);
    EXPECT_EQ(chip.Contentions(), 0) << "the device's outputs never fight the data drivers";
    EXPECT_FALSE(SupplyOutputsOn());

    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make()->Read(), 0);
    EXPECT_EQ(buffer, data);
    EXPECT_EQ(Make()->Verify(), 0);

    // A changed byte: address, expected and read value in the error block.
    chip.Array()[0x10] = static_cast<uint8_t>(data[0x10] & 0x0F);
    EXPECT_EQ(Make()->Verify(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x10u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, data[0x10]);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, static_cast<uint32_t>(data[0x10] & 0x0F));
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 1);
    EXPECT_EQ(Make()->BlankCheck(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0xFFu);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, data[0]);
    EXPECT_FALSE(SupplyOutputsOn());
}

// Pulses until the comparator confirms the byte; a byte that never takes fails after 25 pulses
// and ends the walk there.
TEST_F(Z86ExxxTest, PulsesUntilConfirmedAtMostTwentyFive)
{
    buffer.assign(buffer.size(), 0xFF);
    buffer[2] = 0x12;
    buffer[3] = 0x34;
    chip.SetPulsesNeeded(2, 3);
    ASSERT_EQ(Make()->Program(), 0);
    size_t from = 0;
    const auto pulsesAt = [&](uint32_t a) {
        return std::count_if(chip.ProgramOps().begin() + static_cast<std::ptrdiff_t>(from), chip.ProgramOps().end(),
                             [a](const SimZ86eChip::ProgramOp& op) { return op.address == a; });
    };
    EXPECT_EQ(pulsesAt(2), 3) << "the data goes back into the register after each compare";
    EXPECT_EQ(chip.Array()[2], 0x12);
    EXPECT_EQ(chip.Array()[3], 0x34);

    chip.Array().assign(chip.Array().size(), 0xFF);
    from = chip.ProgramOps().size();
    chip.SetPulsesNeeded(5, 1000);
    buffer[5] = 0x00;
    EXPECT_EQ(Make()->Program(), -1);
    EXPECT_EQ(pulsesAt(5), 25);
    EXPECT_EQ(chip.Array()[5], 0xFF);
    EXPECT_EQ(chip.ProgramOps().back().address, 5u) << "the walk ends at the failing byte";
    EXPECT_FALSE(SupplyOutputsOn());
}

// Without the high voltage the device stays out of its EPROM mode: a record whose Vpp is Vcc
// programs nothing, and the algorithm reports the failure.
TEST_F(Z86ExxxTest, NoVppProgramsNothingAndFails)
{
    cfg->Voltage2 = 5.0f;
    std::fill(buffer.begin(), buffer.end(), 0x00);
    EXPECT_EQ(Make()->Program(), -1);
    EXPECT_TRUE(ArrayBlank());
    EXPECT_TRUE(chip.ProgramOps().empty());
    EXPECT_FALSE(chip.InEpromMode());
}

// The interface's copy of the counter: the first address after Setup clears and counts up, the
// same address again sends nothing, a lower one clears and counts again.
TEST_F(Z86ExxxTest, CounterIsClearedOnlyToGoBack)
{
    auto algo = Make();
    algo->Setup();
    struct Step {
        unsigned long address;
        int clears;
        int clocks;
    } const steps[] = {{5, 1, 5}, {5, 1, 5}, {3, 2, 8}, {9, 2, 14}};
    for (const Step& s : steps) {
        algo->Pins()->SetAddr(s.address);
        hdwObj->EndKrnlOperation();
        EXPECT_EQ(chip.Clears(), s.clears) << s.address;
        EXPECT_EQ(chip.Clocks(), s.clocks) << s.address;
        EXPECT_EQ(chip.Counter(), s.address);
    }
    algo->ShutDown();
    // A whole read clears once and counts once per further address.
    const int clears = chip.Clears(), clocks = chip.Clocks();
    ASSERT_EQ(algo->Read(), 0);
    EXPECT_EQ(chip.Clears() - clears, 1);
    EXPECT_EQ(chip.Clocks() - clocks, static_cast<int>(kLast));
}

// Cancel stops the walk, fails the action and powers the socket down.
TEST_F(Z86ExxxTest, CancelFailsEveryActionAndPowersDown)
{
    std::fill(buffer.begin(), buffer.end(), 0x00);
    ctrl.CancelFlag = 1;
    auto algo = Make();
    EXPECT_EQ(algo->Program(), -1);
    EXPECT_TRUE(ArrayBlank());
    EXPECT_EQ(algo->Read(), -1);
    EXPECT_EQ(algo->Verify(), -1);
    EXPECT_EQ(algo->BlankCheck(), -1);
    EXPECT_FALSE(SupplyOutputsOn());
}

// An empty range: nothing to read, verify or check is no failure; nothing to program is.
TEST_F(Z86ExxxTest, EmptyRange)
{
    ui.Range[0].DevStart = kLast + 1;
    auto algo = Make();
    ctrl.MessageId = 0;
    EXPECT_EQ(algo->Read(), 0);
    EXPECT_EQ(algo->Verify(), 0);
    EXPECT_EQ(algo->BlankCheck(), 0);
    EXPECT_EQ(ctrl.MessageId.load(), 0) << "no walk message without a walk";
    EXPECT_EQ(algo->Program(), -1);
    EXPECT_TRUE(chip.ProgramOps().empty());
}

// Records Init refuses; their actions then touch nothing.
TEST_F(Z86ExxxTest, InitRefusesWhatTheDeviceCannotTake)
{
    ExpectZ8ShapedRefusals<q4::Z86Exxx>(kLast, 1, "16", [&] { return chip.Clears() + chip.Clocks() == 0; });
}

// The pin interface goes with the algorithm: the supplies are released.
TEST_F(Z86ExxxTest, ThePinInterfaceGoesWithTheAlgorithm)
{
    auto algo = Make();
    ASSERT_EQ(algo->Read(), 0);
    ExpectSuppliesGoWith(std::move(algo));
}

// The device takes a program pulse only with the data driven onto it, its outputs off, Vpp on
// its VPP pin and a width inside its window.
TEST_F(Z86ExxxTest, DeviceTakesOnlyASoundPulse)
{
    struct Case {
        const char* what;
        unsigned long us;
        bool drive;
        bool outputsOn;
        bool vpp;
        bool takes;
    } const cases[] = {
        {"sound", 1000, true, false, true, true},      {"data not driven", 1000, false, false, true, false},
        {"outputs on", 1000, true, true, true, false}, {"no Vpp on VPP", 1000, true, false, false, false},
        {"too short", 500, true, false, true, false},  {"too long", 2000, true, false, true, false},
    };
    for (const Case& c : cases) {
        chip.Array()[0] = 0xFF;
        auto algo = Make();
        q4::Z86Exxx_HDWInterface* pins = algo->Pins();
        algo->Setup();
        pins->SetVcc(6.0f);
        if (c.vpp)
            pins->AddPinVpp2(q4::Z86Exxx::kVppPin);
        pins->GetWritePin().SetImpulseLength(c.us);
        pins->ResetCE();
        pins->SetAddr(0);
        pins->LoadDataRegister(0x5A);
        if (c.drive)
            pins->SetEndo();
        if (c.outputsOn)
            pins->ResetOE();
        pins->GetWritePin().Pulse();
        pins->ResetEndo();
        pins->SetOE();
        algo->ShutDown();
        EXPECT_EQ(chip.Array()[0], c.takes ? 0x5A : 0xFF) << c.what;
    }
}
