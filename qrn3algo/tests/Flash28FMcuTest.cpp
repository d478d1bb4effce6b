// The M5M28F101 and M37753 flash algorithms over the pulse-command flash model: program set-up,
// data and program-verify per try, pre-programming to 0 and erase with erase-verify resumed
// where it stopped, and the M37753's identifier check of its first action.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EpromAlgoFixture.h"
#include "Flash28FMcu.h"
#include "SimFlashChip.h"
#include "TraceDigest.h"

namespace {

constexpr uint32_t kSize = 0x100;

struct Device {
    uint32_t number;
    bool checksIdentifier;
};
constexpr Device kDevices[] = {{40081, false}, {40080, true}};

} // namespace

class Flash28FMcuTest : public EpromAlgoTest {
protected:
    void SetUp() override
    {
        EpromAlgoTest::SetUp();
        Hardware(8);
        cfg = Record<MB90F_CFG_STRUCT>(8, kSize - 1);
        cfg->Mcu.AdapterSelect = 1;
        cfg->Mcu.Hdw.PinsVcc = 36;
        cfg->Mcu.Hdw.PinsVpp = 5;
        cfg->Mcu.Hdw.PinsGnd = 20;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 12.0f;
        cfg->Mcu.ImpulseLength = 10;
        cfg->Mcu.BlankValue = 0xFF;
        cfg->AreaStart = 0;
        cfg->AreaLast = kSize - 1;
        cfg->MbSelected = 1;
        SetBuffer(kSize, 8);
        sim.SetQuiet(true);
    }

    void TearDown() override
    {
        mcu.reset();
        chip.reset();
        EpromAlgoTest::TearDown();
    }

    SimFlashChip& Insert(int erasePulses = 2)
    {
        SimFlashOptions o;
        o.style = SimFlashStyle::PulseCommand;
        o.pulseIsWe = true;
        o.erasePulses = erasePulses;
        o.programPulseUs = 10;
        o.erasePulseUs = 10;
        chip = std::make_unique<SimFlashChip>(0x20000, 8, SimPackage{32, 32, 1, 0}, o);
        chip->SetSignature(0x1C, 0xD0);
        InsertChip(*chip);
        return *chip;
    }

    Flash28FMcuAlgo& Algo(uint32_t number)
    {
        para.AlgoNumber = number;
        mcu.reset(CreateQrn3Algo(hdwObj.get(), &para, &ui));
        EXPECT_NE(mcu, nullptr);
        mcu->SetAlgoCtrlData(&ctrl);
        auto& a = dynamic_cast<Flash28FMcuAlgo&>(*mcu);
        EXPECT_EQ(a.Init(), 1);
        return a;
    }

    std::unique_ptr<AlgoBase> mcu;
    std::unique_ptr<SimFlashChip> chip;
    MB90F_CFG_STRUCT* cfg = nullptr;
};

TEST_F(Flash28FMcuTest, ProgramVerifyReadEraseBlankCheck)
{
    for (const Device d : kDevices) {
        Insert();
        cfg->Mcu.ExpectedSignature = 0x1CD0;
        const std::vector<uint8_t> pattern = Pattern(kSize);
        std::copy(pattern.begin(), pattern.end(), buffer.begin());
        buffer[7] = 0xFF;
        ASSERT_EQ(Algo(d.number).Program(), 0) << d.number;
        for (uint32_t a = 0; a < kSize; ++a)
            ASSERT_EQ(chip->Cell(a), buffer[a]) << d.number << " at " << a;
        EXPECT_EQ(chip->PulsesAt(7), 0) << "the blank value is not programmed";
        EXPECT_EQ(chip->WrongPulses(), 0);
        EXPECT_EQ(Algo(d.number).Verify(), 0);
        const std::vector<uint8_t> written(buffer);
        std::fill(buffer.begin(), buffer.end(), 0);
        EXPECT_EQ(Algo(d.number).Read(), 0);
        EXPECT_EQ(buffer, written);
        EXPECT_EQ(Algo(d.number).BlankCheck(), -1);
        EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0u);
        ASSERT_EQ(Algo(d.number).Erase(), 0) << d.number;
        EXPECT_EQ(chip->Erases(), 2) << "two erase attempts";
        EXPECT_EQ(Algo(d.number).BlankCheck(), 0);
        EXPECT_FALSE(SuppliesOn());
        ui.ErrorInfo = {};
    }
}

// A byte takes as many tries as it needs; one that never takes stops the pass after 25.
TEST_F(Flash28FMcuTest, ProgramTries)
{
    Insert();
    std::fill(buffer.begin(), buffer.end(), 0x0F);
    chip->SetPulsesNeeded(3, 4);
    chip->SetStuckBits(9, 0x10);
    EXPECT_EQ(Algo(40081).Program(), -1);
    EXPECT_EQ(chip->PulsesAt(3), 4);
    EXPECT_EQ(chip->PulsesAt(9), 25);
    EXPECT_EQ(chip->Cell(10), 0xFF) << "the pass stops at the byte";
    // The failure names the byte, the data expected and the byte the cell holds.
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 9u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0x0Fu);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0x1Fu);
    EXPECT_FALSE(SuppliesOn());
}

// The erase verify resumes at the first byte that failed: more erase operations, one attempt
// each, until the device reads blank.
TEST_F(Flash28FMcuTest, EraseAttemptsUntilBlank)
{
    Insert(5);
    for (uint32_t a = 0; a < kSize; ++a)
        chip->SetCell(a, 0x12);
    ASSERT_EQ(Algo(40081).Erase(), 0);
    EXPECT_EQ(chip->Erases(), 5);
    EXPECT_EQ(chip->Cell(kSize - 1), 0xFF);
}

// An erase cancelled while it pre-programs posts the last byte it pre-programmed, the place a
// cancel names, and pulses no erase.
TEST_F(Flash28FMcuTest, EraseCancelledInPreProgrammingPostsWhereItStopped)
{
    constexpr uint32_t kStop = 0x40;
    // The listener outlives this body (the fixture's tear-down still runs the instrument).
    auto armed = std::make_shared<bool>(false);
    sim.Instrument().AddListener([this, armed](const SimEvent&) {
        if (*armed && chip && chip->Cell(kStop) == 0)
            ctrl.CancelFlag = 1;
    });
    for (const Device d : kDevices) {
        SCOPED_TRACE(d.number);
        Insert();
        for (uint32_t a = 0; a < kSize; ++a)
            chip->SetCell(a, 0x12);
        *armed = true;
        EXPECT_NE(Algo(d.number).Erase(), 0);
        *armed = false;
        ctrl.CancelFlag = 0;
        EXPECT_EQ(chip->Erases(), 0);
        const uint32_t at = ctrl.CurrentAddr;
        ASSERT_LT(at + 1, kSize);
        EXPECT_GE(at, kStop);
        EXPECT_EQ(chip->Cell(at), 0) << "at 0x" << std::hex << at;
        EXPECT_EQ(chip->Cell(at + 1), 0x12) << "at 0x" << std::hex << at + 1;
        EXPECT_FALSE(SuppliesOn());
    }
}

// The M37753's first action compares the identifier (kind 2 on a mismatch) and a repeated action
// of the object goes ahead; the M5M28F101 never reads it; a signature wider than 16 bits never
// matches.
TEST_F(Flash28FMcuTest, IdentifierCheck)
{
    struct Case {
        uint32_t number;
        uint32_t signature;
        short first;
    };
    const Case cases[] = {
        {40080, 0x1CD0, 0}, {40080, 0x1CD1, -1}, {40080, 0x11CD0, -1}, {40080, 0, 0}, {40081, 0x1CD1, 0},
    };
    Insert();
    for (const Case& c : cases) {
        cfg->Mcu.ExpectedSignature = c.signature;
        ui.ErrorInfo = {};
        Flash28FMcuAlgo& a = Algo(c.number);
        EXPECT_EQ(a.Read(), c.first) << c.number << " " << c.signature;
        if (c.first != 0) {
            EXPECT_EQ(ui.ErrorInfo.ErrKind, 2);
            EXPECT_EQ(ui.ErrorInfo.ErrCode, 1);
            EXPECT_EQ(ui.ErrorInfo.ErrExpected, c.signature);
            EXPECT_EQ(ui.ErrorInfo.ErrRead, 0x1CD0u);
            EXPECT_FALSE(a.SignatureCheckPending());
            EXPECT_EQ(a.Read(), 0) << "the check is not repeated";
        }
    }
}

TEST_F(Flash28FMcuTest, InitRefusesAnotherAdapter)
{
    Insert();
    cfg->Mcu.AdapterSelect = 2;
    para.AlgoNumber = 40081;
    mcu.reset(CreateQrn3Algo(hdwObj.get(), &para, &ui));
    EXPECT_EQ(mcu->Init(), 0);
    EXPECT_EQ(mcu->Program(), -1);
}

// What each action of the two devices sends to the instrument: power-up (with its wait), the
// identifier check, the passes and power-down. A change of order, a dropped line or a changed
// delay shows.
TEST_F(Flash28FMcuTest, CallSequencesStayPinned)
{
    struct Case {
        uint32_t number;
        const char* action;
        short (*run)(Flash28FMcuAlgo&);
        TraceDigest digest;
    };
    // clang-format off
    const Case cases[] = {
        {40081, "Program", [](Flash28FMcuAlgo& a) { return a.Program(); }, {13248, 0x16ee8ad0db32607eull}},
        {40081, "Read", [](Flash28FMcuAlgo& a) { return a.Read(); }, {6085, 0x2a6b608a0807c768ull}},
        {40081, "Erase", [](Flash28FMcuAlgo& a) { return a.Erase(); }, {16176, 0x86b9d37dea8f8c84ull}},
        {40080, "Program", [](Flash28FMcuAlgo& a) { return a.Program(); }, {13362, 0x721af375dd8cd9d3ull}},
        {40080, "Read", [](Flash28FMcuAlgo& a) { return a.Read(); }, {6193, 0x9f55949c59e296daull}},
        {40080, "Erase", [](Flash28FMcuAlgo& a) { return a.Erase(); }, {16284, 0x9370dbc91827f24aull}},
    };
    // clang-format on
    sim.SetQuiet(false);
    Insert();
    cfg->Mcu.ExpectedSignature = 0x1CD0;
    const std::vector<uint8_t> pattern = Pattern(kSize);
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " " + c.action);
        Flash28FMcuAlgo& a = Algo(c.number);
        sim.Instrument().ClearTrace();
        EXPECT_EQ(c.run(a), 0);
        hdwObj->EndKrnlOperation();
        EXPECT_EQ(DigestOf(sim.Instrument()), c.digest);
    }
}
