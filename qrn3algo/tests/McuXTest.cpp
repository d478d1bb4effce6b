// The MCU_X line over its sockets' pin objects and the MCU_X chip model: AT89C51RC on its
// adapter with programs built by sdcc and as31, lock levels, the erase, the signature and the
// failures; a second action of one object runs its steps again. DS89C420 and IS89C54 with
// their device-timed writes, table, option, lock levels and 12 V variant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "AT89C51RC.h"
#include "DS89C420.h"
#include "GMS97C1051.h"
#include "IS89C51.h"
#include "P89C5xB.h"
#include "EpHdw.h"
#include "McuHdw.h"
#include "Mcu8051DirectFixture.h"
#include "SimMcuXChip.h"
#include "StuckWaitCancel.h"

namespace {

constexpr uint32_t kCodeEnd = 0x7FF;
constexpr std::array<uint8_t, 3> kSig{0x1E, 0x51, 0xFF};

class McuXTest : public Mcu8051DirectTest<Mcu89C51RCHdw, AT89C51RC_CFG_STRUCT> {
public:
    void SetUp() override
    {
        StartProgrammer(89, "89C51RC.HDW");
        sim.Instrument().SetTimerTickNs(250);
        SetBuffer(kCodeEnd + 1, kCodeEnd);
        para.AlgoNumber = 351;
        cfg->LastAddr = kCodeEnd;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 12.0f;
        cfg->VccExtra3 = 6.0f;
        cfg->PinClassSelect = 1;
        cfg->DeviceId = 0x1E51FF;
        cfg->BlankValue = 0xFF;
        cfg->OptAvail = MCU_XX::kOptCode | MCU_XX::kOptLocks;
        cfg->OptSelected = MCU_XX::kOptCode;
        cfg->ExtWord1 = 500; // ns
        cfg->ExtWord2 = 500;
        std::strcpy(cfg->Dc.GndPins, "20");
        std::strcpy(cfg->Dc.VccPins, "40");
        std::strcpy(cfg->Dc.VppPins, "31");
        chip = std::make_unique<SimMcuXChip>(sim.Instrument(), SimAt89C51RcConfig(kCodeEnd + 1, kSig));
        InsertChip(chip.get());
    }
    void TearDown() override
    {
        socket->Insert(nullptr);
        chip.reset();
        Mcu8051DirectTest::TearDown();
    }
    bool ChipHolds(const std::vector<uint8_t>& image) const
    {
        return std::equal(image.begin(), image.begin() + kCodeEnd + 1, chip->CodeBytes().begin());
    }

    std::unique_ptr<SimMcuXChip> chip;
};

TEST_F(McuXTest, ToolBuiltProgramsRoundTrip)
{
    for (const char* tool : {"sdcc", "as31"}) {
        SCOPED_TRACE(tool);
        const std::vector<uint8_t> image =
            BuildHex(tool, std::string(tool) == "sdcc" ? "blink51.c" : "count51.asm", kCodeEnd + 1);
        ASSERT_EQ(Make<AT89C51RC>()->Erase(), 0);
        std::copy(image.begin(), image.end(), buffer.begin());
        EXPECT_EQ(Make<AT89C51RC>()->Program(buffer.data()), 0);
        EXPECT_TRUE(ChipHolds(image));
        std::fill(buffer.begin(), buffer.end(), 0);
        EXPECT_EQ(Make<AT89C51RC>()->Read(buffer.data()), 0);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), buffer.begin()));
        EXPECT_EQ(Make<AT89C51RC>()->Verify(buffer.data()), 0);
        EXPECT_EQ(Make<AT89C51RC>()->BlankCheck(), -1);
    }
    EXPECT_EQ(chip->Refused(), 0);
    EXPECT_EQ(chip->Contentions(), 0);
    EXPECT_FALSE(SuppliesOn());
}

// Each level pulses the bits up to it; the read-back must show them, and Read selects them.
TEST_F(McuXTest, LockLevelsPulseTheirBitsAndReadBackIntoTheSelection)
{
    struct Case {
        uint32_t option;
        uint8_t locks;
    };
    for (const Case c : {Case{MCU_XX::kOptLock1, 0x1}, Case{MCU_XX::kOptLock2, 0x3}, Case{MCU_XX::kOptLock3, 0x7}}) {
        SCOPED_TRACE(c.option);
        chip->SetLocks(0);
        cfg->OptSelected = c.option;
        EXPECT_EQ(Make<AT89C51RC>()->Program(buffer.data()), 0);
        EXPECT_EQ(chip->Locks(), c.locks);
        cfg->OptSelected = MCU_XX::kOptCode;
        EXPECT_EQ(Make<AT89C51RC>()->Read(buffer.data()), 0);
        const uint32_t expected = c.locks == 7   ? MCU_XX::kOptLock3 | MCU_XX::kOptLock2 | MCU_XX::kOptLock1
                                  : c.locks == 3 ? MCU_XX::kOptLock2 | MCU_XX::kOptLock1
                                                 : MCU_XX::kOptLock1;
        EXPECT_EQ(cfg->OptSelected, MCU_XX::kOptCode | expected);
        EXPECT_EQ(Make<AT89C51RC>()->BlankCheck(), -1);
    }
    EXPECT_EQ(chip->LockPulses(1), 3);
    EXPECT_EQ(chip->LockPulses(3), 1);
    EXPECT_EQ(chip->Refused(), 0);
}

// What each action sends to the instrument over the socket's pin objects. A change of order, a
// dropped line or a changed delay shows.
TEST_F(McuXTest, CallSequencesStayPinned)
{
    using Action = std::function<short(AT89C51RC&)>;
    struct Case {
        const char* name;
        Action action;
        TraceDigest digest;
    };
    uint8_t* data = buffer.data();
    // clang-format off
    const Case cases[] = {
        {"Erase", [](AT89C51RC& a) { return a.Erase(); }, {5484, 0xc5ee7d8f7773c3e6ull}},
        {"Program", [data](AT89C51RC& a) { return a.Program(data); }, {33499, 0xe72cbf628bc6cdd2ull}},
        {"Read", [data](AT89C51RC& a) { return a.Read(data); }, {35095, 0x9c17f6f5a3357aeeull}},
        {"Verify", [data](AT89C51RC& a) { return a.Verify(data); }, {8476, 0x192633a3019dc2bcull}},
    };
    // clang-format on
    for (uint32_t a = 0; a <= kCodeEnd; ++a)
        buffer[a] = static_cast<uint8_t>(a * 7 + (a >> 8));
    for (const Case& c : cases)
        EXPECT_EQ(DigestOfAction(c.action), c.digest) << c.name;
}

TEST_F(McuXTest, EraseTwoPulsesThenABlankCheck)
{
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    cfg->OptSelected = MCU_XX::kOptCode | MCU_XX::kOptLock1;
    ASSERT_EQ(Make<AT89C51RC>()->Program(buffer.data()), 0);
    // The array needs both pulses of the erase.
    chip->SetErasePulsesNeeded(2);
    EXPECT_EQ(Make<AT89C51RC>()->Erase(), 0);
    EXPECT_EQ(chip->ErasePulses(), 2);
    EXPECT_EQ(chip->Locks(), 0);
    EXPECT_EQ(std::count(chip->CodeBytes().begin(), chip->CodeBytes().end(), 0xFF), kCodeEnd + 1);
    // One pulse fewer than the part needs leaves it programmed: the erase's blank check fails.
    ASSERT_EQ(Make<AT89C51RC>()->Program(buffer.data()), 0);
    chip->SetErasePulsesNeeded(3);
    EXPECT_EQ(Make<AT89C51RC>()->Erase(), -1);
    EXPECT_FALSE(SuppliesOn());
}

// Mended: a second Verify of the same object verified nothing and succeeded.
TEST_F(McuXTest, ASecondActionOfOneObjectRunsItsStepsAgain)
{
    std::fill(buffer.begin(), buffer.end(), 0xA5);
    auto a = Make<AT89C51RC>();
    ASSERT_EQ(a->Program(buffer.data()), 0);
    EXPECT_EQ(a->Verify(buffer.data()), 0);
    chip->SetCode(0x123, 0x00);
    EXPECT_EQ(a->Verify(buffer.data()), -1);
    EXPECT_EQ(a->GetErrorInfo()->ErrAddr, 0x123u);
    EXPECT_EQ(a->GetErrorInfo()->ErrExpected, 0xA5u);
    EXPECT_EQ(a->GetErrorInfo()->ErrRead & 0xFF, 0x00u);
    EXPECT_EQ(a->BlankCheck(), -1);
}

// ---- failures --------------------------------------------------------------------------

struct FailureCase {
    const char* name;
    void (*arrange)(AT89C51RC_CFG_STRUCT&, SimMcuXChip&);
    int writes; // writes the chip sees at most
};

class McuXFailure : public McuXTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(McuXFailure, ProgramFailsBoundedAndPowersDown)
{
    GetParam().arrange(*cfg, *chip);
    // A wait that runs out polls for 2 s of the simulator's time: slower port accesses poll less.
    sim.Port().SetAccessNs(50'000);
    std::fill(buffer.begin(), buffer.end(), 0x12);
    auto a = Make<AT89C51RC>();
    EXPECT_EQ(a->Program(buffer.data()), -1);
    EXPECT_LE(chip->Writes(), GetParam().writes);
    EXPECT_FALSE(SuppliesOn());
}

INSTANTIATE_TEST_SUITE_P(
    Chip, McuXFailure,
    ::testing::Values(
        FailureCase{"WrongSignature", [](AT89C51RC_CFG_STRUCT& c, SimMcuXChip&) { c.DeviceId = 0x1E52FF; }, 0},
        FailureCase{"ReadyNeverComes", [](AT89C51RC_CFG_STRUCT&, SimMcuXChip& s) { s.SetReadyStuck(true); }, 1},
        FailureCase{"VppTooLow", [](AT89C51RC_CFG_STRUCT& c, SimMcuXChip&) { c.Voltage2 = 5.0f; }, 0},
        FailureCase{"PulseTooLong", [](AT89C51RC_CFG_STRUCT& c, SimMcuXChip&) { c.ExtWord1 = 5000; }, 0},
        FailureCase{"StuckCell", [](AT89C51RC_CFG_STRUCT&, SimMcuXChip& s) { s.SetStuck(7); }, kCodeEnd + 1}),
    [](const auto& p) { return std::string(p.param.name); });

// Mended: a lock byte that differs failed the blank check or the verify with an empty error
// block. It names the byte behind the code memory, the byte expected and the byte read; the
// instrument is sent what it was sent before.
TEST_F(McuXTest, LockByteThatDiffersIsNamed)
{
    struct Case {
        const char* name;
        uint32_t selected;
        bool verify;
        uint32_t expected, read;
        TraceDigest digest;
    };
    // clang-format off
    const Case cases[] = {
        {"blank check of a part with lock bit 1", MCU_XX::kOptCode, false, 0xE3, 0xE7, {4752, 0x1533e81b49433af6ull}},
        {"verify of lock level 2 on a part at level 1", MCU_XX::kOptCode | MCU_XX::kOptLock2, true, 0xEF, 0xE7, {8476, 0x11615f8786bde47bull}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chip->SetLocks(0x1);
        cfg->OptSelected = c.selected;
        auto a = Make<AT89C51RC>();
        EXPECT_EQ(DigestOfCall([&] { EXPECT_EQ(c.verify ? a->Verify(buffer.data()) : a->BlankCheck(), -1); }),
                  c.digest);
        ExpectControlByteNamed(*a->GetErrorInfo(), kCodeEnd + 1, c.expected, c.read);
        EXPECT_FALSE(SuppliesOn());
    }
}

TEST_F(McuXTest, SignatureMismatchNamesBothIdentities)
{
    chip->SetSignature({0x1E, 0x52, 0xFF});
    auto a = Make<AT89C51RC>();
    EXPECT_EQ(a->Read(buffer.data()), -1);
    EXPECT_EQ(a->GetErrorInfo()->ErrKind, 2);
    EXPECT_EQ(a->GetErrorInfo()->ErrExpected, 0x1E51FFu);
    EXPECT_EQ(a->GetErrorInfo()->ErrRead, 0x1E52FFu);
    // Only the object's first action compares.
    EXPECT_EQ(a->Read(buffer.data()), 0);
}

TEST_F(McuXTest, CancelEndsTheActionAndPowersDown)
{
    ctrl.CancelFlag = 1;
    EXPECT_EQ(Make<AT89C51RC>()->Program(buffer.data()), -1);
    EXPECT_EQ(Make<AT89C51RC>()->Erase(), -1);
    EXPECT_EQ(chip->Writes(), 0);
    EXPECT_EQ(chip->ErasePulses(), 0);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(McuXTest, AnUnknownPinClassFailsInitAndNoActionRuns)
{
    cfg->PinClassSelect = 9;
    AT89C51RC a(hdwObj.get(), &para, &ui);
    a.SetAlgoCtrlData(&ctrl);
    EXPECT_EQ(a.Init(), 0);
    EXPECT_EQ(a.Program(buffer.data()), -1);
    EXPECT_EQ(a.Read(buffer.data()), -1);
    EXPECT_EQ(chip->Writes(), 0);
}

// A buffer shorter than the walk fails the action, not reads past its end.
TEST_F(McuXTest, ABufferShortOfTheRangeFailsCleanly)
{
    ui.BufSize = 0x100;
    EXPECT_EQ(Make<AT89C51RC>()->Program(buffer.data()), -1);
    EXPECT_LE(chip->Writes(), 0x100);
    EXPECT_FALSE(SuppliesOn());
}

// ---- device-timed writes: DS89C420 and IS89C54 ----------------------------------------

class McuXHeldTest : public Mcu8051DirectTest<Ep8Hdw, AT89C51RC_CFG_STRUCT> {
public:
    void SetUp() override
    {
        StartProgrammer(108, "IS89C5X.HDW");
        SetBuffer(kCodeEnd + 1 + 64, kCodeEnd);
        cfg->LastAddr = kCodeEnd;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 5.0f;
        cfg->BlankValue = 0xFF;
        cfg->ExtWord1 = 100;
        cfg->ExtWord2 = 100;
        cfg->OptSelected = MCU_XX::kOptCode;
        std::strcpy(cfg->Dc.GndPins, "20");
        std::strcpy(cfg->Dc.VccPins, "40");
        std::strcpy(cfg->Dc.VppPins, "31");
    }
    void TearDown() override
    {
        socket->Insert(nullptr);
        chip.reset();
        Mcu8051DirectTest::TearDown();
    }
    void Ds89C420()
    {
        para.AlgoNumber = 367;
        cfg->PinClassSelect = 4;
        cfg->DeviceId = 0xDA4200;
        cfg->OptAvail = MCU_XX::kOptCode | MCU_XX::kOptEncTable | MCU_XX::kOptLocks | DS89C420::kOptDevice;
        chip = std::make_unique<SimMcuXChip>(sim.Instrument(), SimDs89C420Config(kCodeEnd + 1, {0xDA, 0x42, 0x07}));
        InsertChip(chip.get());
    }
    // The 12 V part when the third signature byte is 0xFF.
    void Is89C54(uint8_t third)
    {
        para.AlgoNumber = 368;
        cfg->PinClassSelect = 4;
        cfg->DeviceId = 0xD554FF & 0xFFFF00;
        cfg->OptAvail = MCU_XX::kOptCode | MCU_XX::kOptLocks;
        chip = std::make_unique<SimMcuXChip>(sim.Instrument(), SimIs89C54Config(kCodeEnd + 1, {0xD5, 0x54, third}));
        InsertChip(chip.get());
    }

    std::unique_ptr<SimMcuXChip> chip;
};

TEST_F(McuXHeldTest, Ds89C420ProgramWithTableOptionAndLockLevelRoundTrips)
{
    Ds89C420();
    const std::vector<uint8_t> image = BuildHex("sdcc", "blink51.c", kCodeEnd + 1);
    std::copy(image.begin(), image.end(), buffer.begin());
    for (uint32_t i = 0; i < DS89C420::kTableSize; ++i)
        buffer[kCodeEnd + 1 + i] = static_cast<uint8_t>(0xC0 + i);
    ASSERT_EQ(Make<DS89C420>()->Erase(), 0);
    // Lock bits 1 and 3 give one level-3 pulse.
    cfg->OptSelected =
        MCU_XX::kOptCode | MCU_XX::kOptEncTable | DS89C420::kOptDevice | MCU_XX::kOptLock1 | MCU_XX::kOptLock3;
    EXPECT_EQ(Make<DS89C420>()->Program(buffer.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->CodeBytes().begin()));
    EXPECT_EQ(chip->Table()[5], 0xC5);
    EXPECT_TRUE(chip->OptionProgrammed());
    EXPECT_EQ(chip->Locks(), 0x7);
    EXPECT_EQ(chip->LockPulses(3), 1);
    EXPECT_EQ(chip->LockPulses(1), 0);
    EXPECT_EQ(chip->Refused(), 0);
    EXPECT_EQ(chip->Interrupted(), 0);
    EXPECT_EQ(chip->Contentions(), 0);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(McuXHeldTest, Ds89C420ReadBackAndLocksNeverFailVerify)
{
    Ds89C420();
    const std::vector<uint8_t> image = BuildHex("as31", "count51.asm", kCodeEnd + 1);
    std::copy(image.begin(), image.end(), buffer.begin());
    ASSERT_EQ(Make<DS89C420>()->Program(buffer.data()), 0);
    std::vector<uint8_t> copy = buffer;
    std::fill(buffer.begin(), buffer.end(), 0);
    cfg->OptSelected = MCU_XX::kOptCode | MCU_XX::kOptLock2;
    EXPECT_EQ(Make<DS89C420>()->Read(buffer.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), buffer.begin()));
    // Nothing reads the lock bits back: Read leaves the selection, Verify passes.
    EXPECT_EQ(cfg->OptSelected, MCU_XX::kOptCode | MCU_XX::kOptLock2);
    EXPECT_EQ(Make<DS89C420>()->Verify(copy.data()), 0);
}

// Mended: a ready line that toggles never gave the long erase pulse's first read a 0, so its
// time-out was never looked at and the erase never ended.
TEST_F(McuXHeldTest, Ds89C420EraseEndsWhenTheReadyLineToggles)
{
    Ds89C420();
    sim.Port().SetAccessNs(2'000'000);
    chip->SetReadyToggles(true);
    EXPECT_EQ(Make<DS89C420>()->Erase(), -1);
    EXPECT_FALSE(SuppliesOn());
}

// Mended: the table was taken from behind the code memory whatever the buffer's size.
TEST_F(McuXHeldTest, Ds89C420TableBeyondTheBufferFailsCleanly)
{
    Ds89C420();
    ui.BufSize = kCodeEnd + 1;
    cfg->OptSelected = MCU_XX::kOptEncTable;
    EXPECT_EQ(Make<DS89C420>()->Program(buffer.data()), -1);
    EXPECT_EQ(std::count(chip->Table().begin(), chip->Table().end(), 0xFF), 64);
    EXPECT_FALSE(SuppliesOn());
}

// The third signature byte picks the programming voltage: 0xFF takes 12 V around every pulse.
TEST_F(McuXHeldTest, Is89C54ProgramsAtTheVoltageItsSignatureAsksFor)
{
    for (const uint8_t third : {uint8_t{0xFF}, uint8_t{0x07}}) {
        SCOPED_TRACE(third);
        Is89C54(third);
        const std::vector<uint8_t> image = BuildHex("sdcc", "blink51.c", kCodeEnd + 1);
        std::copy(image.begin(), image.end(), buffer.begin());
        cfg->OptSelected = MCU_XX::kOptCode | MCU_XX::kOptLock2;
        EXPECT_EQ(Make<IS89C54>()->Program(buffer.data()), 0);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->CodeBytes().begin()));
        EXPECT_EQ(chip->Locks(), 0x3);
        cfg->OptSelected = MCU_XX::kOptCode;
        EXPECT_EQ(Make<IS89C54>()->Read(buffer.data()), 0);
        EXPECT_EQ(cfg->OptSelected, MCU_XX::kOptCode | MCU_XX::kOptLock1 | MCU_XX::kOptLock2);
        EXPECT_EQ(Make<IS89C54>()->BlankCheck(), -1);
        EXPECT_EQ(Make<IS89C54>()->Erase(), 0);
        EXPECT_EQ(chip->Locks(), 0);
        EXPECT_EQ(chip->Refused(), 0);
        socket->Insert(nullptr);
    }
}

// What the DS89C420's and the IS89C54's actions send to the instrument over the socket's pin
// objects. A change of order, a dropped line or a changed delay shows.
TEST_F(McuXHeldTest, CallSequencesStayPinned)
{
    uint8_t* data = buffer.data();
    for (uint32_t a = 0; a <= kCodeEnd; ++a)
        buffer[a] = static_cast<uint8_t>(a * 11 + 5);
    Ds89C420();
    const std::function<short(DS89C420&)> ds[] = {
        [](DS89C420& a) { return a.Erase(); },
        [data](DS89C420& a) { return a.Program(data); },
        [data](DS89C420& a) { return a.Read(data); },
    };
    // clang-format off
    const TraceDigest dsDigests[] = {{4978, 0x7b841590fbefdde5ull}, {33436, 0x9f9a56f596506471ull}, {35076, 0xbf78b61944678cb1ull}};
    // clang-format on
    for (size_t i = 0; i < std::size(ds); ++i)
        EXPECT_EQ(DigestOfAction(ds[i]), dsDigests[i]) << "DS89C420 action " << i;
    socket->Insert(nullptr);

    Is89C54(0xFF);
    const std::function<short(IS89C54&)> is[] = {
        [data](IS89C54& a) { return a.Program(data); },
        [data](IS89C54& a) { return a.Read(data); },
    };
    // clang-format off
    const TraceDigest isDigests[] = {{33477, 0x9fb7ea85e8afc382ull}, {35085, 0xa7ec8246055d860cull}};
    // clang-format on
    for (size_t i = 0; i < std::size(is); ++i)
        EXPECT_EQ(DigestOfAction(is[i]), isDigests[i]) << "IS89C54 action " << i;
}

TEST_F(McuXHeldTest, Is89C54TwelveVoltPartTakesNoWriteAtFiveVolts)
{
    Is89C54(0xFF);
    // A record that claims the 5 V part's identity bytes but a device that asks for 12 V:
    // the algorithm raises Vpp, so a 12 V part takes the writes; held at 5 V it would not.
    std::fill(buffer.begin(), buffer.end(), 0x3C);
    EXPECT_EQ(Make<IS89C54>()->Program(buffer.data()), 0);
    chip->SetSignature({0xD5, 0x54, 0x07});
    chip->SetCode(0, 0xFF);
    EXPECT_EQ(Make<IS89C54>()->Program(buffer.data()), -1);
    EXPECT_GT(chip->Refused(), 0);
}

// ---- counted address: GMS97C1051 ---------------------------------------------------------

class McuXCountedTest : public Mcu8051DirectTest<Ep8Hdw, XX_CFG_STRUCT> {
public:
    static constexpr uint32_t kEnd = 0x3FF;

    void SetUp() override
    {
        StartProgrammer(2, "EP8.HDW");
        SetBuffer(kEnd + 1 + GMS97C1051::kTableSize, kEnd);
        para.AlgoNumber = 357;
        // The loader fills the Q3 record's power pins and pulse words behind this stamp.
        auto* q3 = reinterpret_cast<XX_Q3CFG_STRUCT*>(cfg);
        cfg->LastAddr = kEnd;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 12.0f;
        cfg->PinClassSelect = 2;
        cfg->DeviceId = 0xE051;
        cfg->BlankValue = 0xFF;
        cfg->OptAvail = MCU_XX::kOptCode | MCU_XX::kOptEncTable | MCU_XX::kOptLock1 | MCU_XX::kOptLock2;
        cfg->OptSelected = MCU_XX::kOptCode;
        q3->ExtWord1 = 100; // us
        q3->Dc.DriverSelect = 1;
        std::strcpy(q3->Dc.GndPins, "20");
        std::strcpy(q3->Dc.VccPins, "30");
        std::strcpy(q3->Dc.VppPins, "11");
        chip = std::make_unique<SimMcuXChip>(sim.Instrument(), SimGms97C1051Config(kEnd + 1, {0xE0, 0x51}));
        InsertChip(chip.get());
    }
    void TearDown() override
    {
        socket->Insert(nullptr);
        chip.reset();
        Mcu8051DirectTest::TearDown();
    }

    std::unique_ptr<SimMcuXChip> chip;
};

TEST_F(McuXCountedTest, SdccProgramTableAndLockBitsThroughTheCountedAddress)
{
    const std::vector<uint8_t> image = BuildHex("sdcc", "blink51.c", kEnd + 1);
    std::copy(image.begin(), image.end(), buffer.begin());
    EXPECT_EQ(Make<GMS97C1051>()->Program(buffer.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->CodeBytes().begin()));
    std::fill(buffer.begin(), buffer.begin() + kEnd + 1, 0);
    EXPECT_EQ(Make<GMS97C1051>()->Read(buffer.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), buffer.begin()));
    EXPECT_EQ(Make<GMS97C1051>()->Verify(buffer.data()), 0);

    for (uint32_t i = 0; i < GMS97C1051::kTableSize; ++i)
        buffer[kEnd + 1 + i] = 0xFF;
    buffer[kEnd + 1 + 2] = 0x3C;
    cfg->OptSelected = MCU_XX::kOptEncTable | MCU_XX::kOptLock2;
    EXPECT_EQ(Make<GMS97C1051>()->Program(buffer.data()), 0);
    EXPECT_FALSE(SuppliesOn());
    EXPECT_EQ(chip->Table()[2], 0x3C);
    EXPECT_EQ(chip->Locks(), 0x3);
    EXPECT_EQ(chip->Refused(), 0);
    EXPECT_EQ(chip->Contentions(), 0);
}

// Nothing erases the part: Erase checks the signature and runs a blank check.
TEST_F(McuXCountedTest, EraseOnlyBlankChecks)
{
    EXPECT_EQ(Make<GMS97C1051>()->Erase(), 0);
    chip->SetCode(0x200, 0x00);
    EXPECT_EQ(Make<GMS97C1051>()->Erase(), -1);
    EXPECT_EQ(chip->Code(0x200), 0x00);
    EXPECT_FALSE(SuppliesOn());
}

// Mended: the table was taken from behind the code memory whatever the buffer's size.
TEST_F(McuXCountedTest, TableBeyondTheBufferFailsCleanly)
{
    ui.BufSize = kEnd + 1;
    cfg->OptSelected = MCU_XX::kOptEncTable;
    EXPECT_EQ(Make<GMS97C1051>()->Program(buffer.data()), -1);
    EXPECT_EQ(std::count(chip->Table().begin(), chip->Table().end(), 0xFF), 32);
    EXPECT_FALSE(SuppliesOn());
}

// ---- comparator-programmed: P89C5xB and P89C5xX2 ---------------------------------------

class McuXComparatorTest : public Mcu8051DirectTest<Ep8Hdw, AT89C51RC_CFG_STRUCT> {
public:
    static constexpr std::array<uint8_t, 3> kIdent{0x15, 0xC2, 0xF8};

    void SetUp() override
    {
        StartProgrammer(99, "P89C5XB.HDW");
        SetBuffer(kCodeEnd + 1, kCodeEnd);
        cfg->LastAddr = kCodeEnd;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 12.0f;
        cfg->PinClassSelect = 3;
        cfg->DeviceId = 0x15C2F8;
        cfg->BlankValue = 0xFF;
        cfg->ExtWord1 = 50; // us
        cfg->OptSelected = MCU_XX::kOptCode;
        std::strcpy(cfg->Dc.GndPins, "20");
        std::strcpy(cfg->Dc.VccPins, "40");
        std::strcpy(cfg->Dc.VppPins, "31");
    }
    void TearDown() override
    {
        socket->Insert(nullptr);
        chip.reset();
        Mcu8051DirectTest::TearDown();
    }
    // P89C5xB (364), or P89C5xX2 (383) with its option bit; a chip whose bytes take pulses
    // pulses each.
    void Insert(bool x2, uint16_t pulses = 1, std::array<uint8_t, 3> ident = kIdent)
    {
        para.AlgoNumber = x2 ? 383 : 364;
        cfg->OptAvail = MCU_XX::kOptCode | MCU_XX::kOptLocks | (x2 ? P89C5xB::kOptBit : 0);
        SimMcuXConfig c = SimP89C5xBConfig(kCodeEnd + 1, ident, x2);
        c.pulsesNeeded = pulses;
        chip = std::make_unique<SimMcuXChip>(sim.Instrument(), c);
        InsertChip(chip.get());
    }
    std::unique_ptr<MCU_XX> Make(bool x2)
    {
        if (x2)
            return Mcu8051DirectTest::Make<P89C5xX2>();
        return Mcu8051DirectTest::Make<P89C5xB>();
    }

    std::unique_ptr<SimMcuXChip> chip;
};

TEST_F(McuXComparatorTest, ToolBuiltProgramsRoundTripWithSecurityBits)
{
    for (const char* tool : {"sdcc", "as31"}) {
        SCOPED_TRACE(tool);
        // Bytes that take three pulses each: every byte is pulsed until it compares.
        Insert(false, 3);
        const std::vector<uint8_t> image =
            BuildHex(tool, std::string(tool) == "sdcc" ? "blink51.c" : "count51.asm", kCodeEnd + 1);
        std::copy(image.begin(), image.end(), buffer.begin());
        cfg->OptSelected = MCU_XX::kOptCode | MCU_XX::kOptLock1 | MCU_XX::kOptLock3;
        EXPECT_EQ(Make(false)->Program(buffer.data()), 0);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->CodeBytes().begin()));
        EXPECT_EQ(chip->Locks(), 0x5);
        std::fill(buffer.begin(), buffer.end(), 0);
        cfg->OptSelected = MCU_XX::kOptCode;
        EXPECT_EQ(Make(false)->Read(buffer.data()), 0);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), buffer.begin()));
        EXPECT_EQ(cfg->OptSelected, MCU_XX::kOptCode | MCU_XX::kOptLock1 | MCU_XX::kOptLock3);
        EXPECT_EQ(Make(false)->Verify(buffer.data()), 0);
        EXPECT_EQ(Make(false)->BlankCheck(), -1);
        EXPECT_EQ(chip->Refused(), 0);
        EXPECT_EQ(chip->Contentions(), 0);
        EXPECT_FALSE(SuppliesOn());
        socket->Insert(nullptr);
    }
}

// A lock level writes only the security bits not yet set, the ones already set in the data.
TEST_F(McuXComparatorTest, SecurityBitsAlreadySetAreNotPulsedAgain)
{
    Insert(false);
    chip->SetLocks(0x1);
    cfg->OptSelected = MCU_XX::kOptLock1 | MCU_XX::kOptLock2;
    EXPECT_EQ(Make(false)->Program(buffer.data()), 0);
    EXPECT_EQ(chip->Locks(), 0x3);
    EXPECT_EQ(chip->LockPulses(1), 0);
    EXPECT_EQ(chip->LockPulses(2), 1);
    EXPECT_EQ(chip->LockPulses(3), 0);
}

TEST_F(McuXComparatorTest, AByteThatNeverComparesFailsAfterThirtyPulses)
{
    Insert(false, 31);
    std::fill(buffer.begin(), buffer.end(), 0x00);
    auto a = Make(false);
    EXPECT_EQ(a->Program(buffer.data()), -1);
    EXPECT_EQ(a->GetErrorInfo()->ErrAddr, 0u);
    EXPECT_EQ(chip->Code(0), 0xFF);
    EXPECT_FALSE(SuppliesOn());
}

// The erase pre-programs the code memory and the 4 KB second area, then gives the long pulse
// and extra pulses until the check and the blank verify pass: at most 255 extra ones.
TEST_F(McuXComparatorTest, EraseGivesExtraPulsesUpToItsLimit)
{
    Insert(false);
    // The 15 ms pulses' waits poll less with slower port accesses.
    sim.Port().SetAccessNs(20'000);
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    cfg->OptSelected = MCU_XX::kOptCode | MCU_XX::kOptLock2;
    ASSERT_EQ(Make(false)->Program(buffer.data()), 0);
    struct Case {
        int needed;
        short result;
        int pulses;
    };
    for (const Case c : {Case{4, 0, 4}, Case{1000, -1, 256}}) {
        SCOPED_TRACE(c.needed);
        const int before = chip->ErasePulses();
        chip->SetErasePulsesNeeded(c.needed);
        EXPECT_EQ(Make(false)->Erase(), c.result);
        EXPECT_EQ(chip->ErasePulses() - before, c.pulses);
        EXPECT_FALSE(SuppliesOn());
    }
    chip->SetErasePulsesNeeded(1);
    EXPECT_EQ(Make(false)->Erase(), 0);
    EXPECT_EQ(chip->Locks(), 0);
    EXPECT_EQ(std::count(chip->Extra().begin(), chip->Extra().end(), 0xFF), 4096);
    EXPECT_EQ(Make(false)->BlankCheck(), 1);
    EXPECT_EQ(chip->Refused(), 0);
}

// The identity 0x15C2FE passes a record that expects 0x15C2F8; nothing else differs and passes.
TEST_F(McuXComparatorTest, IdentityRule)
{
    struct Case {
        std::array<uint8_t, 3> device;
        uint32_t record;
        short result;
    };
    for (const Case c : {Case{{0x15, 0xC2, 0xFE}, 0x15C2F8, 0}, Case{{0x15, 0xC2, 0xF8}, 0x15C2FE, -1},
                         Case{{0x15, 0xC2, 0xF7}, 0x15C2F8, -1}}) {
        SCOPED_TRACE(c.record);
        Insert(false, 1, c.device);
        cfg->DeviceId = c.record;
        auto a = Make(false);
        EXPECT_EQ(a->Read(buffer.data()), c.result);
        if (c.result != 0) {
            EXPECT_EQ(a->GetErrorInfo()->ErrKind, 2);
            EXPECT_EQ(a->GetErrorInfo()->ErrRead,
                      static_cast<uint32_t>(c.device[0] << 16 | c.device[1] << 8 | c.device[2]));
        }
        socket->Insert(nullptr);
    }
}

// Mended: security bits or an option bit found set by the blank check failed it with an empty
// error block. It names the byte behind the code memory, the byte expected and the byte read.
TEST_F(McuXComparatorTest, SecurityOrOptionBitFoundSetIsNamed)
{
    struct Case {
        const char* name;
        bool x2;
        uint8_t locks;
        bool option;
        uint32_t expected, read;
        TraceDigest digest;
    };
    // clang-format off
    const Case cases[] = {
        {"P89C5xB with security bit 1", false, 0x1, false, 0x00, 0x01, {21139, 0x1ceb03ce4ab1370bull}},
        {"P89C5xX2 with the option bit", true, 0x0, true, 0x00, 0x80, {21165, 0x1180eec879aa777ull}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Insert(c.x2);
        chip->SetLocks(c.locks);
        chip->SetOption(c.option);
        auto a = Make(c.x2);
        EXPECT_EQ(DigestOfCall([&] { EXPECT_EQ(a->BlankCheck(), -1); }), c.digest);
        ExpectControlByteNamed(*a->GetErrorInfo(), kCodeEnd + 1, c.expected, c.read);
        EXPECT_FALSE(SuppliesOn());
        a.reset();
        socket->Insert(nullptr);
    }
}

// Only P89C5xX2 programs, reads and checks the option bit.
TEST_F(McuXComparatorTest, OptionBitOnlyOnTheX2)
{
    Insert(true);
    cfg->OptSelected = P89C5xB::kOptBit;
    EXPECT_EQ(Make(true)->Program(buffer.data()), 0);
    EXPECT_TRUE(chip->OptionProgrammed());
    cfg->OptSelected = MCU_XX::kOptCode;
    EXPECT_EQ(Make(true)->Read(buffer.data()), 0);
    EXPECT_EQ(cfg->OptSelected, MCU_XX::kOptCode | P89C5xB::kOptBit);
    EXPECT_EQ(Make(true)->BlankCheck(), -1);
    // P89C5xB offered the bit reads nothing of it: the selection stays, the blank check passes.
    cfg->OptAvail |= P89C5xB::kOptBit;
    cfg->OptSelected = MCU_XX::kOptCode;
    EXPECT_EQ(Make(false)->Read(buffer.data()), 0);
    EXPECT_EQ(cfg->OptSelected, MCU_XX::kOptCode);
    EXPECT_EQ(Make(false)->BlankCheck(), 1);
    EXPECT_EQ(chip->Refused(), 0);
}

// ---- command bytes: IS89C51 -----------------------------------------------------------

class McuXCommandTest : public Mcu8051DirectTest<Ep8Hdw, AT89C51RC_CFG_STRUCT> {
public:
    void SetUp() override
    {
        StartProgrammer(108, "IS89C5X.HDW");
        SetBuffer(kCodeEnd + 1, kCodeEnd);
        para.AlgoNumber = 369;
        cfg->LastAddr = kCodeEnd;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 5.0f;
        cfg->PinClassSelect = 5;
        cfg->DeviceId = 0xD55100;
        cfg->BlankValue = 0xFF;
        cfg->ExtWord1 = 100; // us
        cfg->OptAvail = MCU_XX::kOptCode | MCU_XX::kOptLocks;
        cfg->OptSelected = MCU_XX::kOptCode;
        std::strcpy(cfg->Dc.GndPins, "20");
        std::strcpy(cfg->Dc.VccPins, "40");
        std::strcpy(cfg->Dc.VppPins, "31");
        // Long waits (the 200 ms erase pulses) poll less with slower port accesses.
        sim.Port().SetAccessNs(20'000);
    }
    void TearDown() override
    {
        socket->Insert(nullptr);
        chip.reset();
        Mcu8051DirectTest::TearDown();
    }
    // The 12 V part when the third signature byte is 0xAA.
    void Insert(uint8_t third)
    {
        chip = std::make_unique<SimMcuXChip>(sim.Instrument(), SimIs89C51Config(kCodeEnd + 1, {0xD5, 0x51, third}));
        InsertChip(chip.get());
    }

    std::unique_ptr<SimMcuXChip> chip;
};

TEST_F(McuXCommandTest, SdccProgramRoundTripsAtTheVoltageTheSignatureAsksFor)
{
    const std::vector<uint8_t> image = BuildHex("sdcc", "blink51.c", kCodeEnd + 1);
    for (const uint8_t third : {uint8_t{0xAA}, uint8_t{0x07}}) {
        SCOPED_TRACE(third);
        Insert(third);
        chip->SetCode(0x10, 0x00);
        // Two erase commands, the pre-programming and the lock bits, one more erase and its verify.
        EXPECT_EQ(Make<IS89C51>()->Erase(), 0);
        EXPECT_EQ(chip->ErasePulses(), 3);
        EXPECT_EQ(chip->LockPulses(3), 10);
        EXPECT_EQ(chip->Locks(), 0);
        std::copy(image.begin(), image.end(), buffer.begin());
        cfg->OptSelected = MCU_XX::kOptCode | MCU_XX::kOptLock1;
        EXPECT_EQ(Make<IS89C51>()->Program(buffer.data()), 0);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->CodeBytes().begin()));
        // Nothing reads the lock bits back: what is queued runs here.
        EXPECT_FALSE(SuppliesOn());
        EXPECT_EQ(chip->Locks(), 0x1);
        std::fill(buffer.begin(), buffer.end(), 0);
        EXPECT_EQ(Make<IS89C51>()->Read(buffer.data()), 0);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), buffer.begin()));
        // Nothing reads the lock bits back.
        EXPECT_EQ(cfg->OptSelected, MCU_XX::kOptCode | MCU_XX::kOptLock1);
        EXPECT_EQ(Make<IS89C51>()->Verify(buffer.data()), 0);
        EXPECT_EQ(Make<IS89C51>()->BlankCheck(), -1);
        EXPECT_EQ(chip->Refused(), 0);
        EXPECT_EQ(chip->Contentions(), 0);
        EXPECT_FALSE(SuppliesOn());
        socket->Insert(nullptr);
    }
}

// Mended: the power-on's 5.5 V overrode the Vcc of the margin passes, so they read at 5.5 V.
TEST_F(McuXCommandTest, MarginPassesReadAtTheirOwnVcc)
{
    Insert(0x07);
    std::fill(buffer.begin(), buffer.end(), 0x69);
    ASSERT_EQ(Make<IS89C51>()->Program(buffer.data()), 0);
    cfg->VccExtra1 = 4.5f;
    cfg->VccExtra2 = 5.0f;
    EXPECT_EQ(Make<IS89C51>()->Verify(buffer.data()), 0);
    EXPECT_EQ(chip->ReadDecivolts(), (std::set<int>{45, 50, 55}));
}

// The erase verify gives one more erase command per failure, at most 50.
TEST_F(McuXCommandTest, EraseVerifyRepeatsUpToItsLimit)
{
    Insert(0x07);
    struct Case {
        int needed;
        short result;
        int pulses;
    };
    for (const Case c : {Case{4, 0, 4}, Case{1000, -1, 52}}) {
        SCOPED_TRACE(c.needed);
        const int before = chip->ErasePulses();
        chip->SetErasePulsesNeeded(c.needed);
        EXPECT_EQ(Make<IS89C51>()->Erase(), c.result);
        EXPECT_EQ(chip->ErasePulses() - before, c.pulses);
        EXPECT_FALSE(SuppliesOn());
    }
    EXPECT_EQ(chip->Refused(), 0);
}

TEST_F(McuXCommandTest, TwelveVoltPartTakesNoWriteAtFiveVolts)
{
    Insert(0xAA);
    std::fill(buffer.begin(), buffer.end(), 0x3C);
    // Its signature read as the 5 V part's: the pulses stay at 5 V and the part refuses them.
    auto a = Make<IS89C51>();
    chip->SetSignature({0xD5, 0x51, 0x07});
    EXPECT_EQ(a->Program(buffer.data()), -1);
    EXPECT_GT(chip->Refused(), 0);
    EXPECT_EQ(chip->Code(0), 0xFF);
}

// Cancel while a pulse or ready wait never ends (the line held at its waiting level): each
// wait sees the cancel itself; the action fails at once and powers down.
TEST_F(McuXTest, CancelEndsAPulseWaitThatNeverEnds)
{
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 6, true,
                              [&] { return Make<AT89C51RC>()->Program(buffer.data()); });
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(McuXHeldTest, CancelEndsAHeldPulseOrEraseThatNeverEnds)
{
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    Ds89C420();
    ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 14, false,
                              [&] { return Make<DS89C420>()->Program(buffer.data()); });
    EXPECT_FALSE(SuppliesOn());
    // The erase pulse ends on three reads of 1 in a row: a line that stays low never ends it.
    ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 14, false, [&] { return Make<DS89C420>()->Erase(); });
    EXPECT_FALSE(SuppliesOn());
    socket->Insert(nullptr);
    Is89C54(0x07);
    ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 14, false,
                              [&] { return Make<IS89C54>()->Program(buffer.data()); });
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(McuXCountedTest, CancelEndsAPulseWaitThatNeverEnds)
{
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 6, true,
                              [&] { return Make<GMS97C1051>()->Program(buffer.data()); });
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(McuXComparatorTest, CancelEndsAPulseWaitThatNeverEnds)
{
    Insert(false);
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 6, true, [&] { return Make(false)->Program(buffer.data()); });
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(McuXCommandTest, CancelEndsAPulseWaitThatNeverEnds)
{
    Insert(0x07);
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 6, true,
                              [&] { return Make<IS89C51>()->Program(buffer.data()); });
    EXPECT_FALSE(SuppliesOn());
}

} // namespace
