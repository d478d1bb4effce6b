// The Z8 OTP algorithm on a simulated Z8 that decodes the clock, address-clock, PGM and LVpp
// lines, the data port and the supplies of the socket.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>

#include "EpromAlgoFixture.h"
#include "SimZ8Chip.h"
#include "Z8PE003.h"
#include "Zilog.h"

namespace {

// Z8PE003 with its protected state in reach: power-up without an action, the status, the
// counter copy, the progress it posted, and a cancel after a number of polls.
class ProbeZ8 : public Z8PE003 {
public:
    using Z8PE003::Z8PE003;
    void PowerUp()
    {
        Power.ConfigVxx();
        Setup();
    }
    // A mode entry with the preamble length and the PGM level of the select clocks given.
    void Enter(int preamble, bool pgm, bool adclk)
    {
        pPins->LoadDataReg(0xFF);
        pPins->SetLVpp();
        pPins->SetEndo();
        Clocks(preamble);
        Power.SetVpp_OE();
        if (pgm)
            pPins->SetPGM();
        if (adclk)
            pPins->SetADCLK();
        Clocks(7);
        pPins->ResetPGM();
        pPins->ResetADCLK();
        pPins->ResetEndo();
        Clocks(17);
        Power.ResetVpp_OE();
    }
    // One programming pulse of `data` at the counter, with or without Vpp.
    void Write(uint8_t data, bool vpp)
    {
        pPins->LoadDataReg(data);
        if (vpp)
            Power.SetVpp_OE();
        PgmPulse(1);
        Power.ResetVpp_OE();
    }
    int16_t StatusNow() const { return Status; }
    uint32_t CounterCopy() const { return AdrCounter; }
    uint16_t OptionWordRead() const { return OptionWord; }
    short Cancel() override
    {
        if (cancelAfter >= 0 && polls++ >= cancelAfter)
            return 1;
        return Z8PE003::Cancel();
    }
    unsigned long ShowAdr(unsigned short g, unsigned long address, unsigned short third) override
    {
        const unsigned long shown = Z8PE003::ShowAdr(g, address, third);
        if (ctrl != nullptr && ctrl->AddrWaiting.load() == 1) {
            posted.push_back(ctrl->CurrentAddr.load());
            ctrl->AddrWaiting = 0;
        }
        return shown;
    }
    TAG_GLOBAL_ALGOCTRL_DATA* ctrl = nullptr;
    int cancelAfter = -1;
    int polls = 0;
    std::vector<uint32_t> posted;
};

// The data bytes of the programming pulse trains in order: consecutive pulses of one byte
// count once.
std::vector<uint8_t> WrittenBytes(const std::vector<SimZ8Chip::ProgramOp>& ops, int mode)
{
    std::vector<uint8_t> bytes;
    int lastAddress = -1;
    for (const auto& op : ops) {
        if (op.mode != mode)
            continue;
        if (!bytes.empty() && bytes.back() == op.data && lastAddress == static_cast<int>(op.address))
            continue;
        bytes.push_back(op.data);
        lastAddress = static_cast<int>(op.address);
    }
    return bytes;
}

double Ms(uint64_t ns) { return static_cast<double>(ns) / 1e6; }

} // namespace

class ZilogTest : public EpromAlgoTest {
protected:
    void SetUp() override
    {
        EpromAlgoTest::SetUp();
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", "Z8PE003.HDW"});
        hdwObj = std::make_unique<Ep8Hdw>(98);
        ASSERT_EQ(hdwObj->LoadFPGA(), -1);
        InsertChip(chip);
        cfg = Record<XX_Q3CFG_STRUCT>(8, 0x3F);
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 12.75f;
        cfg->Voltage3 = 6.0f;
        cfg->Voltage1 = 6.0f;
        cfg->BlankValue = 0xFF;
        cfg->AvailOptions = 0xD;
        cfg->SelectedOptions = kZ8SelArray;
        std::strcpy(cfg->Dc.GndPins, "16");
        std::strcpy(cfg->Dc.VccPins, "25");
        std::strcpy(cfg->Dc.VppPins, "15");
        para.AlgoNumber = 360;
        SetBuffer(0x40, 8);
        sim.SetQuiet(true);
    }

    void TearDown() override
    {
        probe.reset();
        EpromAlgoTest::TearDown();
    }

    // A new initialised algorithm on the records.
    ProbeZ8& Z8()
    {
        probe = std::make_unique<ProbeZ8>(hdwObj.get(), &para, &ui);
        probe->SetAlgoCtrlData(&ctrl);
        probe->ctrl = &ctrl;
        EXPECT_EQ(probe->Init(), 1);
        return *probe;
    }

    // Supplies, ground, LVpp and the device's mode all off, as after a finished action.
    void ExpectPoweredDown(const char* what)
    {
        hdwObj->EndKrnlOperation();
        EXPECT_EQ(socket->PinVolts(chip.SocketPin(14)), 0.0) << what;
        EXPECT_EQ(socket->PinVolts(chip.SocketPin(4)), 0.0) << what;
        EXPECT_FALSE(socket->PinGrounded(chip.SocketPin(5))) << what;
        EXPECT_FALSE(SuppliesOn()) << what;
        EXPECT_FALSE(sim.Instrument().LatchOutput(1, 7, 0)) << what << ": LVpp left on";
        EXPECT_EQ(chip.Mode(), 0) << what;
    }

    void ExpectLastMessage(int id, long p1, long p2)
    {
        EXPECT_EQ(ctrl.MessageId.load(), id);
        EXPECT_EQ(ctrl.MessageKind.load(), 3);
        EXPECT_EQ(ctrl.MessageParam1.load(), static_cast<uint32_t>(p1));
        EXPECT_EQ(ctrl.MessageParam2.load(), static_cast<uint32_t>(p2));
    }

    SimZ8Chip chip;
    XX_Q3CFG_STRUCT* cfg = nullptr;
    std::unique_ptr<ProbeZ8> probe;
};

TEST_F(ZilogTest, ProgramVerifyReadRoundTripUnderProgrammingSupplies)
{
    std::vector<uint8_t> pattern = Pattern(0x40);
    pattern[5] = 0xFF;
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    ASSERT_EQ(Z8().Program(), 0);
    EXPECT_EQ(ctrl.MessageId.load(), kMsgVerifyAction) << "the verify pass follows the program pass";
    ExpectPoweredDown("after Program");
    for (uint32_t a = 0; a < 0x40; ++a)
        ASSERT_EQ(chip.Byte(a), pattern[a]) << a;
    EXPECT_EQ(chip.Byte(0x40), 0xFF) << "nothing past the last address";
    EXPECT_EQ(chip.OptionWord(), kZ8BlankOptionWord);

    // Every byte was written, 0xFF included, each under Vpp and the programming Vcc.
    std::vector<bool> written(0x40, false);
    for (const auto& op : chip.ProgramOps()) {
        ASSERT_EQ(op.mode, kZ8ModeArray);
        ASSERT_LT(op.address, 0x40u);
        EXPECT_EQ(op.data, pattern[op.address]);
        EXPECT_NEAR(op.vcc, 6.0, 0.15);
        EXPECT_NEAR(op.vpp, 12.75, 0.15);
        written[op.address] = true;
    }
    EXPECT_EQ(std::count(written.begin(), written.end(), true), 0x40);

    EXPECT_EQ(Z8().Verify(), 0);
    ExpectPoweredDown("after Verify");
    std::fill(buffer.begin(), buffer.end(), 0);
    ProbeZ8& reader = Z8();
    EXPECT_EQ(reader.Read(), 0);
    EXPECT_EQ(buffer, pattern);
    EXPECT_EQ(reader.posted, (std::vector<uint32_t>{0x00, 0x10, 0x20, 0x30, 0x3F})) << "every 16th and the last";
    ExpectPoweredDown("after Read");
}

TEST_F(ZilogTest, ProgrammingPulsesAndOverProgramming)
{
    struct Case {
        int needed;
        int pulses;    // 1 ms pulses the byte gets
        double overMs; // over-programming pulse, 0: none
        short result;
    };
    const Case cases[] = {{1, 1, 3, 0}, {3, 3, 9, 0}, {25, 25, 75, 0}, {26, 25, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.needed);
        SimZ8Chip fresh;
        InsertChip(fresh);
        fresh.SetPulsesNeeded(7, c.needed);
        cfg->LastAddr = 7;
        std::fill(buffer.begin(), buffer.end(), 0xFF);
        buffer[7] = 0x3C;
        ctrl.MessageId = 0;
        ProbeZ8& z = Z8();
        EXPECT_EQ(z.Program(), c.result);
        std::vector<double> widths;
        for (const auto& op : fresh.ProgramOps())
            if (op.address == 7)
                widths.push_back(Ms(op.widthNs));
        ASSERT_EQ(widths.size(), static_cast<size_t>(c.pulses + (c.overMs > 0 ? 1 : 0)));
        for (int i = 0; i < c.pulses; ++i)
            EXPECT_NEAR(widths[i], 1.0, 0.5) << i;
        if (c.overMs > 0) {
            EXPECT_NEAR(widths.back(), c.overMs, 0.5);
            EXPECT_EQ(fresh.Byte(7), 0x3C);
        } else {
            EXPECT_EQ(fresh.Byte(7), 0xFF);
            EXPECT_EQ(z.GetErrorInfo()->ErrCode, 0) << "a byte that never reads back leaves no mismatch record";
            EXPECT_NE(ctrl.MessageId.load(), kMsgVerifyAction) << "no verify after a failed program pass";
        }
        socket->Insert(&chip);
        ExpectPoweredDown("after programming");
    }
}

TEST_F(ZilogTest, VerifyAndBlankCheckMismatchesNameTheBufferAddress)
{
    // Device addresses 4-0x13 against buffer bytes 0x20-0x2F.
    ui.Range[0].DevStart = 4;
    ui.Range[0].BufStart = 0x20;
    ui.Range[0].BufEnd = 0x2F;
    cfg->LastAddr = 0x13;
    for (uint32_t a = 0; a < 0x40; ++a)
        chip.SetByte(a, static_cast<uint8_t>(a));
    for (int i = 0; i < 0x10; ++i)
        buffer[0x20 + i] = static_cast<uint8_t>(4 + i);
    EXPECT_EQ(Z8().Verify(), 0);

    buffer[0x26] = 0x55; // device address 10 holds 0x0A
    ProbeZ8& v = Z8();
    EXPECT_EQ(v.Verify(), -1);
    const TAG_ALGO_ERRORINFO* e = v.GetErrorInfo();
    EXPECT_EQ(e->ErrAddr, 0x26u);
    EXPECT_EQ(e->ErrExpected, 0x55u);
    EXPECT_EQ(e->ErrRead, 0x0Au);
    EXPECT_EQ(e->ErrCode, 1);
    EXPECT_EQ(e->ErrKind, 0);
    ExpectPoweredDown("after a failed verify");

    ProbeZ8& b = Z8();
    EXPECT_EQ(b.BlankCheck(), -1);
    EXPECT_EQ(b.GetErrorInfo()->ErrAddr, 0x20u);
    EXPECT_EQ(b.GetErrorInfo()->ErrExpected, 0xFFu);
    EXPECT_EQ(b.GetErrorInfo()->ErrRead, 0x04u);
    ExpectPoweredDown("after a failed blank check");
}

TEST_F(ZilogTest, BlankCheckCoversArrayAndOptionWord)
{
    EXPECT_EQ(Z8().BlankCheck(), 1);
    EXPECT_EQ(probe->OptionWordRead(), kZ8BlankOptionWord);
    ExpectPoweredDown("after a blank check");

    chip.SetOptionWord(0x4000);
    EXPECT_EQ(Z8().BlankCheck(), -1);
    ExpectLastMessage(kMsgZ8OptionWordValues, 0xC000, 0x4000);
}

TEST_F(ZilogTest, OptionWordProgrammingAndItsVerify)
{
    struct Case {
        uint32_t selection;
        std::vector<uint8_t> written; // high option byte, in order
        uint16_t word;
    };
    // clang-format off
    const Case cases[] = {
        {0x1, {}, 0xC000},
        {0x5, {0x40}, 0x4000},
        {0x9, {0x80}, 0x8000},
        {0xD, {0x80, 0x00}, 0x0000},  // bit 14 first, bit 15 last
        {0xC, {0x80, 0x00}, 0x0000},  // options alone: the array is left as it is
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        SimZ8Chip fresh;
        InsertChip(fresh);
        cfg->SelectedOptions = c.selection;
        std::fill(buffer.begin(), buffer.end(), 0x5A);
        EXPECT_EQ(Z8().Program(), 0);
        EXPECT_EQ(WrittenBytes(fresh.ProgramOps(), kZ8ModeOption), c.written);
        for (const auto& op : fresh.ProgramOps()) {
            if (op.mode == kZ8ModeOption) {
                EXPECT_EQ(op.address, 1u) << "only the high byte is written";
                EXPECT_NEAR(op.vcc, 6.0, 0.15) << "under the programming Vcc";
            }
        }
        EXPECT_EQ(fresh.OptionWord(), c.word);
        EXPECT_EQ(fresh.Byte(0), (c.selection & kZ8SelArray) ? 0x5A : 0xFF);
        EXPECT_EQ(Z8().Verify(), (c.selection & kZ8SelArray) ? 0 : -1);
        if (!(c.selection & kZ8SelArray)) {
            EXPECT_EQ(probe->GetErrorInfo()->ErrCode, 1) << "the array was not programmed";
        }
    }
    socket->Insert(&chip);
}

TEST_F(ZilogTest, VerifyExpectsTheSelectedOptionWord)
{
    struct Case {
        uint32_t selection;
        uint16_t onChip;
        uint16_t expected;
    };
    const Case cases[] = {
        {0x1, 0xC000, 0xC000}, {0x5, 0x4000, 0x4000}, {0x9, 0x8000, 0x8000},
        {0xD, 0x0000, 0x0000}, {0x1, 0x4000, 0xC000}, {0x5, 0xC000, 0x4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection * 0x10000 + c.onChip);
        cfg->SelectedOptions = c.selection;
        chip.SetOptionWord(c.onChip);
        ctrl.MessageId = 0;
        const short r = Z8().Verify();
        if (c.onChip == c.expected) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(ctrl.MessageId.load(), 0);
        } else {
            EXPECT_EQ(r, -1);
            ExpectLastMessage(kMsgZ8OptionWordValues, c.expected, c.onChip);
        }
    }
}

TEST_F(ZilogTest, FailedOptionProgrammingReportsTargetAndReadWord)
{
    // A device whose option bits do not take: the high option byte stays 0xC0.
    class StuckOptions : public SimZ8Chip {
    public:
        void OnEvent(const SimEvent& e, const SimSocket& s) override
        {
            SimZ8Chip::OnEvent(e, s);
            SetOptionWord(0xC000);
        }
    } stuck;
    InsertChip(stuck);
    cfg->SelectedOptions = 0x5;
    EXPECT_EQ(Z8().Program(), -1);
    ExpectLastMessage(kMsgZ8OptionWordValues, 0x4000, 0xC000);
    EXPECT_EQ(WrittenBytes(stuck.ProgramOps(), kZ8ModeOption), (std::vector<uint8_t>{0x40}));
    socket->Insert(&chip);
    ExpectPoweredDown("after failed option programming");
}

TEST_F(ZilogTest, OptionWordOfAllOnesStopsEveryActionButRead)
{
    socket->Insert(nullptr); // no device answers: the data port floats high
    struct Case {
        const char* what;
        short (*run)(ProbeZ8&);
        short result;
    };
    // clang-format off
    const Case cases[] = {
        {"Read", [](ProbeZ8 &z) { return z.Read(); }, 0},
        {"Verify", [](ProbeZ8 &z) { return z.Verify(); }, -1},
        {"BlankCheck", [](ProbeZ8 &z) { return z.BlankCheck(); }, -1},
        {"Program", [](ProbeZ8 &z) { return z.Program(); }, -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        ctrl.MessageId = 0;
        EXPECT_EQ(c.run(Z8()), c.result) << c.what;
        EXPECT_EQ(ctrl.MessageId.load(), kMsgZ8NoDevice) << c.what;
        EXPECT_EQ(probe->OptionWordRead(), kZ8NoDeviceOptionWord) << c.what;
        EXPECT_FALSE(SuppliesOn()) << c.what;
    }
    EXPECT_EQ(buffer[0], 0xFF) << "Read goes on over the floating port";

    // A device that answers all ones in its option word: Read still reads the array; the
    // others power down without entering the array or writing anything.
    InsertChip(chip);
    chip.SetOptionWord(kZ8NoDeviceOptionWord);
    chip.SetByte(0, 0x12);
    cfg->SelectedOptions = 0xD;
    for (const Case& c : cases) {
        std::fill(buffer.begin(), buffer.end(), 0x00);
        const size_t changes = chip.ModeChanges().size();
        ctrl.MessageId = 0;
        EXPECT_EQ(c.run(Z8()), c.result) << c.what;
        EXPECT_EQ(ctrl.MessageId.load(), kMsgZ8NoDevice) << c.what;
        const bool array =
            std::any_of(chip.ModeChanges().begin() + static_cast<long>(changes), chip.ModeChanges().end(),
                        [](const SimZ8Chip::ModeChange& m) { return m.mode == kZ8ModeArray; });
        EXPECT_EQ(array, c.result == 0) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(buffer[0], 0x12) << c.what << " reads the array";
        }
        ExpectPoweredDown(c.what);
    }
    EXPECT_TRUE(chip.ProgramOps().empty());
    EXPECT_EQ(chip.OptionWord(), kZ8NoDeviceOptionWord);
}

TEST_F(ZilogTest, ModeEntryAndAddressCounting)
{
    ProbeZ8& z = Z8();
    z.PowerUp();
    z.SetDeviceMode(kZ8ModeArray);
    hdwObj->EndKrnlOperation();
    ASSERT_EQ(chip.Mode(), kZ8ModeArray);
    EXPECT_EQ(chip.Counter(), 0u) << "1024 steps bring the counter back to 0";
    EXPECT_EQ(chip.Increments(), 1024) << "the counter is walked once round after the entry";
    EXPECT_EQ(z.CounterCopy(), 0u);

    const int atEntry = chip.Increments();
    z.SetDeviceAddr(0);
    hdwObj->EndKrnlOperation();
    EXPECT_EQ(chip.Increments(), atEntry) << "address 0 right after the entry";
    z.SetDeviceAddr(5);
    hdwObj->EndKrnlOperation();
    EXPECT_EQ(chip.Increments() - atEntry, 5);
    z.SetDeviceAddr(1);
    hdwObj->EndKrnlOperation();
    EXPECT_EQ(chip.Increments() - atEntry, 5 + 1020) << "backwards wraps through 0";
    EXPECT_EQ(chip.Counter(), 1u);
    EXPECT_EQ(z.CounterCopy(), 1u);

    const size_t changes = chip.ModeChanges().size();
    z.SetDeviceMode(kZ8ModeArray);
    hdwObj->EndKrnlOperation();
    EXPECT_EQ(chip.ModeChanges().size(), changes) << "the active mode is not entered again";

    // Array to option word: mode 16 is left with LVpp off for 10 ms before the new entry.
    z.SetDeviceMode(kZ8ModeOption);
    hdwObj->EndKrnlOperation();
    const auto& m = chip.ModeChanges();
    ASSERT_EQ(m.size(), changes + 2);
    EXPECT_EQ(m[changes].mode, 0);
    EXPECT_EQ(m[changes + 1].mode, kZ8ModeOption);
    EXPECT_GE(Ms(m[changes + 1].timeNs - m[changes].timeNs), 20.0) << "10 ms off, then 10 ms under Vpp";
    EXPECT_EQ(chip.Counter(), 0u);
    EXPECT_EQ(chip.IgnoredPulses(), 1) << "the leaving PGM pulse programs nothing";
    z.ShutDown();
    ExpectPoweredDown("after ShutDown");
}

TEST_F(ZilogTest, SimulatedZ8TakesOnlyTheFullEntryAndProgramsOneToZero)
{
    struct Case {
        const char* what;
        int preamble;
        bool pgm, adclk;
        int mode;
    };
    const Case cases[] = {
        {"array", 128, true, false, kZ8ModeArray},
        {"option word", 128, true, true, kZ8ModeOption},
        {"127 preamble clocks", 127, true, false, 0},
        {"PGM low", 128, false, false, 0},
    };
    for (const Case& c : cases) {
        ProbeZ8& z = Z8();
        z.PowerUp();
        z.Enter(c.preamble, c.pgm, c.adclk);
        hdwObj->EndKrnlOperation();
        EXPECT_EQ(chip.Mode(), c.mode) << c.what;
        z.ShutDown();
        hdwObj->EndKrnlOperation();
        EXPECT_EQ(chip.Mode(), 0) << c.what << ": LVpp off leaves the mode";
    }

    chip.SetByte(0, 0xF0);
    ProbeZ8& z = Z8();
    z.PowerUp();
    z.Enter(128, true, false);
    z.Write(0x0F, false);
    hdwObj->EndKrnlOperation();
    EXPECT_EQ(chip.Byte(0), 0xF0) << "no Vpp, no programming";
    z.Write(0x0F, true);
    hdwObj->EndKrnlOperation();
    EXPECT_EQ(chip.Byte(0), 0x00) << "zeros only clear bits";
    z.Write(0xFF, true);
    hdwObj->EndKrnlOperation();
    EXPECT_EQ(chip.Byte(0), 0x00) << "ones never come back";
    z.ShutDown();
}

TEST_F(ZilogTest, CancelFailsTheActionAndPowersDown)
{
    cfg->SelectedOptions = 0xD;
    struct Case {
        const char* what;
        short (*run)(ProbeZ8&);
    };
    // Verify after Program: the three bytes written before the cancel match.
    // clang-format off
    const Case cases[] = {
        {"BlankCheck", [](ProbeZ8 &z) { return z.BlankCheck(); }},
        {"Read", [](ProbeZ8 &z) { return z.Read(); }},
        {"Program", [](ProbeZ8 &z) { return z.Program(); }},
        {"Verify", [](ProbeZ8 &z) { return z.Verify(); }},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::fill(buffer.begin(), buffer.end(), 0x00);
        ProbeZ8& z = Z8();
        z.cancelAfter = 3;
        EXPECT_EQ(c.run(z), -1) << c.what << ": a cancelled action is no success";
        ASSERT_FALSE(z.posted.empty()) << c.what;
        EXPECT_EQ(z.posted.back(), 3u) << c.what << ": the address where it stopped";
        ExpectPoweredDown(c.what);
    }
    EXPECT_EQ(chip.OptionWord(), kZ8BlankOptionWord) << "a cancelled program leaves the options alone";
    EXPECT_EQ(chip.Byte(2), 0x00);
    EXPECT_EQ(chip.Byte(3), 0xFF);
}

TEST_F(ZilogTest, AReadOverAFailingLinkFailsAndLeavesTheBuffer)
{
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    ProbeZ8& z = Z8();
    sim.Driver().InjectFault(SimDriver::Fault::FailExecute, -1);
    EXPECT_EQ(z.Read(), -1);
    sim.Driver().ClearFaults();
    EXPECT_EQ(z.GetErrorInfo()->ErrCode, kErrLinkFailed);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x5A), static_cast<long>(buffer.size()));
}

TEST_F(ZilogTest, SecondProgramOnOneObjectWritesOnlyTheOptionWord)
{
    std::fill(buffer.begin(), buffer.end(), 0x11);
    ProbeZ8& z = Z8();
    ASSERT_EQ(z.Program(), 0);
    const size_t ops = chip.ProgramOps().size();
    std::fill(buffer.begin(), buffer.end(), 0x01);
    cfg->SelectedOptions = 0x5;
    EXPECT_EQ(z.Program(), 0);
    EXPECT_EQ(chip.Byte(0), 0x11);
    for (size_t i = ops; i < chip.ProgramOps().size(); ++i)
        EXPECT_EQ(chip.ProgramOps()[i].mode, kZ8ModeOption);
    EXPECT_EQ(chip.OptionWord(), 0x4000);
}

TEST_F(ZilogTest, InitNeedsRecordAdapterPinListsAndACountableRange)
{
    struct Case {
        const char* what;
        void (*change)(XX_Q3CFG_STRUCT*);
        int result;
    };
    // clang-format off
    const Case cases[] = {
        {"good", [](XX_Q3CFG_STRUCT *) {}, 1},
        {"adapter 1", [](XX_Q3CFG_STRUCT *r) { r->PinClassSelect = 1; }, 0},
        {"pin list with a letter", [](XX_Q3CFG_STRUCT *r) { std::strcpy(r->Dc.VppPins, "1a"); }, 0},
        {"last address 1023", [](XX_Q3CFG_STRUCT *r) { r->LastAddr = 1023; }, 1},
        {"last address 1024", [](XX_Q3CFG_STRUCT *r) { r->LastAddr = 1024; }, 0},
    };
    // clang-format on
    std::vector<uint8_t> saved(record);
    for (const Case& c : cases) {
        record = saved;
        c.change(cfg);
        Z8PE003 z(hdwObj.get(), &para, &ui);
        z.SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(z.Init(), c.result) << c.what;
        if (c.result == 0) {
            // A caller that goes on after a failed Init gets a failure, and the device is never
            // taken into a mode.
            EXPECT_EQ(z.Read(), -1) << c.what;
            EXPECT_EQ(z.Program(), -1) << c.what;
            EXPECT_TRUE(chip.ModeChanges().empty()) << c.what;
            EXPECT_TRUE(chip.ProgramOps().empty()) << c.what;
        }
    }
    record = saved;
    Z8PE003 none(hdwObj.get(), nullptr, &ui);
    EXPECT_EQ(none.Init(), 0);

    // Without Init the actions fail and the socket stays unpowered.
    Z8PE003 bare(hdwObj.get(), &para, &ui);
    bare.SetAlgoCtrlData(&ctrl);
    EXPECT_EQ(bare.Program(), -1);
    EXPECT_EQ(bare.BlankCheck(), -1);
    EXPECT_FALSE(SuppliesOn());
    EXPECT_TRUE(chip.ModeChanges().empty());
}

TEST_F(ZilogTest, ActionsWithoutABufferFailUnpowered)
{
    cfg->SelectedOptions = 0xD;
    ProbeZ8& z = Z8();
    EXPECT_EQ(z.Read(nullptr), -1);
    EXPECT_EQ(z.Verify(nullptr), -1) << "no verify against the blank value instead";
    EXPECT_EQ(z.Program(nullptr), -1);
    EXPECT_TRUE(chip.ModeChanges().empty());
    EXPECT_FALSE(SuppliesOn());

    // The option word alone needs no buffer.
    cfg->SelectedOptions = 0xC;
    EXPECT_EQ(Z8().Program(nullptr), 0);
    EXPECT_EQ(chip.OptionWord(), 0x0000);
    EXPECT_EQ(chip.Byte(0), 0xFF);
}

TEST_F(ZilogTest, ProgramVerifiesAtTheReadingVccAndStopsBeforeTheOptions)
{
    // Byte 9 holds at the programming Vcc but reads one bit high at the reading Vcc.
    const std::vector<uint8_t> pattern = Pattern(0x40);
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    chip.SetWeakByte(9, static_cast<uint8_t>(pattern[9] | 0x01), 5.5);
    buffer[9] = static_cast<uint8_t>(pattern[9] & 0xFE);
    cfg->SelectedOptions = 0xD;
    ProbeZ8& z = Z8();
    EXPECT_EQ(z.Program(), -1);
    EXPECT_EQ(chip.Byte(9), buffer[9]) << "the program pass took the byte";
    EXPECT_EQ(chip.Byte(0x3F), buffer[0x3F]) << "every byte was programmed before the verify";
    const TAG_ALGO_ERRORINFO* e = z.GetErrorInfo();
    EXPECT_EQ(e->ErrAddr, 9u);
    EXPECT_EQ(e->ErrExpected, buffer[9]);
    EXPECT_EQ(e->ErrRead, static_cast<uint32_t>(buffer[9] | 0x01));
    EXPECT_EQ(e->ErrCode, 1);
    EXPECT_EQ(e->ErrKind, 0);
    EXPECT_EQ(chip.OptionWord(), kZ8BlankOptionWord) << "a failed verify ends the action before the options";
    ExpectPoweredDown("after a failed program verify");
}

TEST_F(ZilogTest, Z8PE003BehavesExactlyAsItsZilogBase)
{
    static_assert(std::is_base_of_v<Zilog, Z8PE003>);
    static_assert(sizeof(Z8PE003) == sizeof(Zilog), "the leaf adds no data");
    const std::vector<uint8_t> pattern = Pattern(0x40);
    cfg->SelectedOptions = 0xD;
    // One object per action, as the control layer makes them.
    auto run = [&]<class Algo>(SimZ8Chip& device) {
        InsertChip(device);
        std::copy(pattern.begin(), pattern.end(), buffer.begin());
        sim.SetQuiet(false);
        sim.Instrument().ClearTrace();
        std::vector<short> results;
        for (short (*action)(AlgoBaseEp&) :
             {+[](AlgoBaseEp& a) { return a.Program(); }, +[](AlgoBaseEp& a) { return a.Verify(); },
              +[](AlgoBaseEp& a) { return a.BlankCheck(); }, +[](AlgoBaseEp& a) { return a.Read(); }}) {
            Algo a(hdwObj.get(), &para, &ui);
            a.SetAlgoCtrlData(&ctrl);
            EXPECT_EQ(a.Init(), 1);
            if (results.size() == 3)
                std::fill(buffer.begin(), buffer.end(), 0);
            results.push_back(action(a));
        }
        hdwObj->EndKrnlOperation();
        std::vector<uint8_t> sent = sim.Instrument().TraceBytes();
        sim.SetQuiet(true);
        EXPECT_EQ(buffer, pattern);
        return std::make_pair(results, sent);
    };
    // The latch images carry over from run to run: the first run only brings the programmer
    // to the state every later run starts and ends in.
    SimZ8Chip warmUp, first, second;
    run.operator()<Zilog>(warmUp);
    const auto a = run.operator()<Zilog>(first);
    const auto b = run.operator()<Z8PE003>(second);
    EXPECT_EQ(a.first, (std::vector<short>{0, 0, -1, 0}));
    EXPECT_EQ(a.first, b.first);
    EXPECT_TRUE(a.second == b.second) << "the same command bytes, " << a.second.size() << " and " << b.second.size();
    EXPECT_EQ(first.Array(), second.Array());
    EXPECT_EQ(second.OptionWord(), 0x0000);
    socket->Insert(&chip);
}

TEST_F(ZilogTest, PinApiDrivesTheFourLatchOutputs)
{
    struct Line {
        void (HDWINTERFACE_Z8PExxx::*set)();
        void (HDWINTERFACE_Z8PExxx::*reset)();
        int cell, output;
    };
    const Line lines[] = {
        {&HDWINTERFACE_Z8PExxx::SetPGM, &HDWINTERFACE_Z8PExxx::ResetPGM, 5, 1},
        {&HDWINTERFACE_Z8PExxx::SetADCLK, &HDWINTERFACE_Z8PExxx::ResetADCLK, 6, 0},
        {&HDWINTERFACE_Z8PExxx::SetCLK, &HDWINTERFACE_Z8PExxx::ResetCLK, 6, 1},
        {&HDWINTERFACE_Z8PExxx::SetLVpp, &HDWINTERFACE_Z8PExxx::ResetLVpp, 7, 0},
    };
    HDWAPI_Z8PE003 pins(hdwObj.get());
    HDWINTERFACE_Z8PExxx none(hdwObj.get());
    for (const Line& l : lines) {
        (none.*l.set)();
        hdwObj->EndKrnlOperation();
        EXPECT_FALSE(Latch(1, l.cell, l.output)) << "the base drives nothing";
        HDWINTERFACE_Z8PExxx& p = pins;
        (p.*l.set)();
        hdwObj->EndKrnlOperation();
        EXPECT_TRUE(Latch(1, l.cell, l.output)) << l.cell << l.output;
        (p.*l.reset)();
        hdwObj->EndKrnlOperation();
        EXPECT_FALSE(Latch(1, l.cell, l.output)) << l.cell << l.output;
    }
}
