// The MB89P one-time-programmable algorithm (40069) on the MB89P chip model in the simulated
// Q4 socket.
#include <algorithm>

#include "MB89Pxxx.h"
#include "Q4McuRecordFixture.h"
#include "SimMb89pChip.h"

namespace {

constexpr uint32_t kLast = 0x1FF;

class MB89PTest : public Q4McuRecordTest<MB90F_CFG_STRUCT> {
protected:
    void SetUp() override
    {
        StartRecord(98, 40069);
        InsertChip(SimMb89pOptions{});
        cfg->DataWidth = 8;
        cfg->LastAddr = kLast;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 12.5f;
        SetFrameworkBlock(cfg->Mcu);
        cfg->AreaStart = 0;
        cfg->AreaLast = kLast;
        cfg->MbSelected = 1;
        SetBuffer(kLast + 1, kLast);
    }

    void InsertChip(const SimMb89pOptions& o)
    {
        socket->Insert(nullptr);
        chip = std::make_unique<SimMb89pChip>(o);
        socket->Insert(chip.get());
    }

    std::unique_ptr<q4::MB89Pxxx> Make(int expectInit = 1) { return MakeAlgo<q4::MB89Pxxx>(expectInit); }

    std::unique_ptr<SimMb89pChip> chip;
};

} // namespace

TEST_F(MB89PTest, ProgramReadVerifyAndBlankCheckRoundTrip)
{
    EXPECT_EQ(Make()->BlankCheck(), 0);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<uint8_t>(i * 41 + 9);
    const std::vector<uint8_t> data = buffer;
    EXPECT_EQ(Make()->Program(), 0);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), chip->Array().begin()));
    EXPECT_EQ(chip->Refused(), 0);
    EXPECT_EQ(chip->Contentions(), 0);
    EXPECT_FALSE(SupplyOutputsOn());

    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make()->Read(), 0);
    EXPECT_EQ(buffer, data);
    EXPECT_EQ(Make()->Verify(), 0);
    EXPECT_EQ(Make()->BlankCheck(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0xFFu);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, data[0]);
    EXPECT_EQ(Make()->Erase(), -1) << "an OTP offers no erase";
}

// A byte confirmed only on its 300th pulse is written; one that never takes fails the action.
TEST_F(MB89PTest, BytesArePulsedUntilConfirmedAtMostThreeHundredTimes)
{
    buffer[4] = 0x0F;
    buffer[5] = 0xF0;
    chip->SetPulsesNeeded(4, 300);
    EXPECT_EQ(Make()->Program(), 0);
    EXPECT_EQ(chip->Array()[4], 0x0F);
    EXPECT_EQ(chip->Pulses(), 300 + 1) << "blank-value bytes take no pulse";

    chip->SetPulsesNeeded(9, 1'000'000);
    buffer[9] = 0x00;
    EXPECT_EQ(Make()->Program(), -1);
    EXPECT_EQ(chip->Array()[9], 0xFF);
    EXPECT_FALSE(SupplyOutputsOn());
}

TEST_F(MB89PTest, VerifyMismatchNamesBufferAddressAndBytes)
{
    chip->Array()[0x33] = 0x12;
    buffer[0x33] = 0x13;
    EXPECT_EQ(Make()->Verify(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x33u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0x13u);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0x12u);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 1);
}

// Without the main-memory option Program only powers up and down; a range outside the
// record's start and end makes the passes do nothing.
TEST_F(MB89PTest, OptionAndRangeDecideWhatIsProgrammed)
{
    std::fill(buffer.begin(), buffer.end(), 0x00);
    cfg->MbSelected = 0;
    EXPECT_EQ(Make()->Program(), 0);
    EXPECT_EQ(chip->Pulses(), 0);
    cfg->MbSelected = 1;
    cfg->AreaStart = kLast + 1;
    cfg->AreaLast = kLast + 0x10;
    EXPECT_EQ(Make()->Program(), 0);
    EXPECT_EQ(chip->Pulses(), 0);
}

TEST_F(MB89PTest, PulsesWithoutVppOrOutsideTheWindowAreRefused)
{
    buffer[0] = 0x00;
    cfg->Mcu.ImpulseLength = 10;
    EXPECT_EQ(Make()->Program(), -1);
    EXPECT_GT(chip->Refused(), 0);
    cfg->Mcu.ImpulseLength = 100;
    cfg->Mcu.Hdw.PinsVpp = 30;
    EXPECT_EQ(Make()->Program(), -1);
    EXPECT_EQ(chip->Array()[0], 0xFF);
}

TEST_F(MB89PTest, CancelFailsAndPowersDown)
{
    std::fill(buffer.begin(), buffer.end(), 0x00);
    ctrl.CancelFlag = 1;
    EXPECT_EQ(Make()->Program(), -1);
    EXPECT_EQ(chip->Pulses(), 0);
    EXPECT_FALSE(SupplyOutputsOn());
}

// Connection kind 1 only; without the pin interface no action touches the socket.
TEST_F(MB89PTest, InitNeedsConnectionKindOne)
{
    cfg->Mcu.AdapterSelect = 2;
    auto algo = Make(0);
    EXPECT_EQ(algo->Read(), -1);
    EXPECT_EQ(algo->BlankCheck(), -1);
    EXPECT_FALSE(SupplyOutputsOn());
}

// The address counts up for the next address and is loaded for any other.
TEST_F(MB89PTest, AddressRegisterCountsOrLoads)
{
    auto algo = Make();
    q4::MB89P_HDWInterface* p = algo->Pins();
    struct Step {
        unsigned long from, to;
        bool counted;
    } const steps[] = {{0x1233, 0x1234, true}, {0x1234, 0x1300, false}, {0xFFFF, 0x10000, false}};
    for (const Step& s : steps) {
        p->SetAddr(s.from);
        hdwObj->EndKrnlOperation();
        sim.Instrument().ClearTrace();
        p->SetAddr(s.to);
        hdwObj->EndKrnlOperation();
        int counts = 0, loads = 0;
        for (const SimEvent& e : sim.Instrument().Trace()) {
            counts += e.kind == SimEvent::AddressCount;
            loads += e.kind == SimEvent::AddressNibble;
        }
        EXPECT_EQ(counts, s.counted ? 1 : 0) << std::hex << s.to;
        EXPECT_EQ(loads, s.counted ? 0 : 4) << std::hex << s.to;
    }
}

// What each action sends to the instrument, from the pin set-up of Init to power-down. A change
// of order, a dropped line or a changed delay shows.
TEST_F(MB89PTest, CallSequencesStayPinned)
{
    struct Case {
        const char* action;
        short (*run)(q4::MB89Pxxx&);
        TraceDigest digest;
    };
    // clang-format off
    const Case cases[] = {
        {"Program", [](q4::MB89Pxxx& a) { return a.Program(); }, {15679, 0x6ed7825a2d0c420ull}},
        {"Read", [](q4::MB89Pxxx& a) { return a.Read(); }, {14117, 0x8c25bc36b416ef18ull}},
        {"Verify", [](q4::MB89Pxxx& a) { return a.Verify(); }, {6950, 0x7b67741162a278fbull}},
    };
    // clang-format on
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<uint8_t>(i * 41 + 9);
    for (const Case& c : cases)
        EXPECT_EQ(DigestOfAction(c.run), c.digest) << c.action;
}
