// The older AVR line in high-voltage parallel mode (AT90S1200 317, AT90S2333 328) on the
// 20-pin microcontroller adapter and the AVR chip model under the line's wiring: P3.x lines,
// WR as a line, OE on the program-pulse pin. A program that avra assembles from the
// AT90S1200's include file round-trips on it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "AvrFujitsuHdw.h"
#include "McuHdw.h"
#include "Q3ATmega.h"
#include "Q3AvrDevices.h"
#include "SimAvrChip.h"
#include "StuckWaitCancel.h"
#include "ToolRun.h"
#include "gcdfhexintel.h"

#include "Q3AvrFixture.h"

namespace {

constexpr int kVccPin = 30; // device pin 20 of the part seated at the bottom of the socket
constexpr int kResetPin = 11;

struct OldAvr {
    const char* name;
    uint32_t algo;
    uint32_t signature;
    uint32_t flashBytes;
    uint32_t eepromBytes;
    uint32_t offered, defaults; // the loader's option words
    uint8_t clockWidth, clockSelected;
    SimAvrFuseLayout layout;
    uint16_t fusesShipped;  // low | high << 8
    uint16_t pageBytes = 0; // a page-organised ATmega
    uint8_t bootSelected = 0;
};

const OldAvr kAT90S1200{
    "AT90S1200", 317, 0x1E9001, 0x400, 0x40, 0xF | 0x1400, 0x3 | 0x1000, 0, 0, SimAvrFuseLayout::At90s1200, 0xDF};
const OldAvr kAT90S2333{"AT90S2333", 328, 0x1E9105, 0x800, 0x80, 0x1700F, 0x1003, 3, 2, SimAvrFuseLayout::At90s2333,
                        0xDA};
// 64 of its 512 EEPROM bytes: enough to cross the walk into the EEPROM.
const OldAvr kATmega163{"ATmega163",
                        354,
                        0x1E9402,
                        0x4000,
                        0x40,
                        0xF | 0x3C0 | 0x7000 | 0x10000 | 0x200000 | 0x8000000,
                        0x3 | 0x1000,
                        4,
                        2,
                        SimAvrFuseLayout::Mega,
                        0xFFD2,
                        128,
                        3};

class Q3AvrTest : public Q3AvrFixture, public ::testing::WithParamInterface<OldAvr> {
protected:
    // The part with its FLASH cut to flashBytes (0: the whole FLASH) to keep the test quick.
    void Use(const OldAvr& part, uint32_t flashBytes = 0)
    {
        OldAvr d = part;
        if (flashBytes != 0)
            d.flashBytes = flashBytes;
        Adapter<At89C10xHdw>(17, "AT89C10X.HDW");
        device = d;
        // Vcc on VCP2 (pin 30 has no VCP1 driver), Vpp on VCP1.
        FillRecord(1, "20", "30", "11", d.signature, d.flashBytes, d.eepromBytes, d.offered, d.defaults);
        cfg->PowerOnTime = 1000; // fuse pulse, microseconds
        cfg->FuseField0 = cfg->FuseField2 = d.clockSelected;
        cfg->FuseField1 = d.clockWidth;
        cfg->FuseField3 = cfg->FuseField5 = d.bootSelected;
        cfg->FlashPageSize = d.pageBytes;
        const SimAvrVariant v =
            d.pageBytes != 0 ? SimOldMegaVariant(d.signature, d.flashBytes, d.pageBytes, d.eepromBytes, d.fusesShipped)
                             : SimAt90sParallelVariant(d.signature, d.flashBytes, d.eepromBytes, d.layout,
                                                       static_cast<uint8_t>(d.fusesShipped));
        Fit(v, SimAvrAtWiring(kVccPin, kResetPin));
    }

    uint16_t FuseMask() const { return device.pageBytes != 0 ? 0xFFFF : 0xFF; }

    Q3AVR& New() { return Q3AvrFixture::New(device.algo); }

    OldAvr device{};
};

TEST_P(Q3AvrTest, ProgramReadVerifyEraseRoundTrip)
{
    const uint16_t page = GetParam().pageBytes;
    Use(GetParam(), page != 0 ? 2 * page : 0x40); // two whole pages of a paged part
    const auto pattern = Pattern(buffer.size());
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    avr->SetFuses(0xFFFF); // every fuse unprogrammed: the job writes the selected ones
    ASSERT_EQ(New().Program(), 0) << Violations() << " kind " << algo->GetErrorInfo()->ErrKind;
    for (uint32_t a = 0; a < device.flashBytes; ++a)
        ASSERT_EQ(avr->Flash(a), pattern[a]) << a;
    for (uint32_t e = 0; e < device.eepromBytes; ++e)
        ASSERT_EQ(avr->Eeprom(e), pattern[device.flashBytes + e]) << e;
    EXPECT_EQ(avr->Fuses() & FuseMask(), device.fusesShipped) << "the default fuses";
    if (page != 0) {
        const std::vector<uint32_t> pages{0, page};
        EXPECT_EQ(avr->FlashPageWrites(), pages) << "each page written once";
    }
    EXPECT_FALSE(SuppliesOn());

    std::fill(buffer.begin(), buffer.end(), 0);
    cfg->AvrSelected = 0x3;
    ASSERT_EQ(New().Read(), 0);
    EXPECT_EQ(buffer, pattern);
    EXPECT_EQ(cfg->AvrSelected, device.defaults) << "Read rebuilds the selected options";
    EXPECT_EQ(New().Verify(), 0);
    EXPECT_EQ(New().BlankCheck(), -1);

    ASSERT_EQ(New().Erase(), 0) << Violations();
    EXPECT_EQ(avr->Flash(0), 0xFF);
    EXPECT_EQ(avr->Eeprom(0), 0xFF);
    EXPECT_EQ(avr->Fuses() & FuseMask(), device.fusesShipped);
    EXPECT_EQ(New().BlankCheck(), 0);
    EXPECT_TRUE(avr->Violations().empty()) << Violations();
    EXPECT_FALSE(SuppliesOn());
}

TEST_P(Q3AvrTest, LockBitsAreWrittenAfterTheMemoriesAndEraseClearsThem)
{
    Use(GetParam(), 0x20);
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    cfg->AvrSelected = device.defaults | 0xC; // both lock bits
    ASSERT_EQ(New().Program(), 0) << Violations();
    EXPECT_EQ(avr->Lock() & 3, 0);
    EXPECT_EQ(avr->LockWrites(), 1u);
    ASSERT_EQ(New().Erase(), 0) << Violations();
    EXPECT_EQ(avr->Lock() & 3, 3);
    EXPECT_EQ(avr->ChipErases(), 1u);
}

TEST_P(Q3AvrTest, WrongSignatureFailsOnceAndNothingIsWritten)
{
    Use(GetParam(), 0x20);
    avr->SetSignature(0x1E9999);
    std::fill(buffer.begin(), buffer.end(), 0x00);
    Q3AVR& a = New();
    EXPECT_EQ(a.Program(), -1);
    EXPECT_EQ(a.GetErrorInfo()->ErrKind, 2);
    EXPECT_EQ(a.GetErrorInfo()->ErrRead, 0x1E9999u);
    EXPECT_EQ(avr->Flash(0), 0xFF);
    EXPECT_FALSE(SuppliesOn());
    // The same object reads the signature again without comparing it.
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    EXPECT_EQ(a.BlankCheck(), 0);
}

TEST_P(Q3AvrTest, StuckReadyAndCancelEndTheActionPoweredDown)
{
    Use(GetParam(), 0x20);
    std::fill(buffer.begin(), buffer.end(), 0x00);
    avr->SetStuckBusy(true);
    EXPECT_EQ(New().Program(), -1);
    EXPECT_FALSE(SuppliesOn());
    avr->SetStuckBusy(false);
    ctrl.CancelFlag = 1;
    EXPECT_EQ(New().Program(), -1);
    EXPECT_EQ(New().Read(), -1);
    EXPECT_FALSE(SuppliesOn());
    ctrl.CancelFlag = 0;
    EXPECT_EQ(avr->Flash(1), 0xFF);
}

// Cancel while the ready line never comes after a write: the ready wait sees the cancel itself
// and the action ends at once, powered down.
TEST_P(Q3AvrTest, CancelEndsAReadyWaitThatNeverEnds)
{
    Use(GetParam(), 0x20);
    std::fill(buffer.begin(), buffer.end(), 0x00);
    ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 14, false, [&] { return New().Program(); });
    EXPECT_FALSE(SuppliesOn());
}

INSTANTIATE_TEST_SUITE_P(Parallel, Q3AvrTest, ::testing::Values(kAT90S1200, kAT90S2333, kATmega163),
                         [](const auto& p) { return std::string(p.param.name); });

class Q3AvrLineTest : public Q3AvrTest {
protected:
    // The ATmega161 on the ATmega-type socket lines: a number whose low 16 bits are 370 reaches
    // Q3ATmega161 (370 itself is the first line's ATmega161).
    void UseMega161()
    {
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", "AVR40P1.HDW"});
        hdwObj = std::make_unique<ATmegaHdw>(113);
        ASSERT_EQ(hdwObj->LoadFPGA(), -1);
        device = {"ATmega161",
                  0x10000 | 370,
                  0x1E9401,
                  0x100,
                  0x20,
                  0xF | 0x3C0 | 0x7000 | 0x10000 | 0x200000,
                  0x3 | 0x1000,
                  3,
                  2,
                  SimAvrFuseLayout::Mega,
                  0xDA,
                  128};
        FillRecord(0, "20", "40", "09", device.signature, device.flashBytes, device.eepromBytes, device.offered,
                   device.defaults);
        cfg->PowerOnTime = 100; // the write pulse, microseconds
        cfg->FuseField0 = cfg->FuseField2 = 2;
        cfg->FuseField1 = 3;
        cfg->FlashPageSize = 128;
        SimAvrVariant v = SimOldMegaVariant(device.signature, device.flashBytes, 128, device.eepromBytes, 0xFFDA);
        v.entryClocks = 6;
        SimAvrWiring w;
        w.vccPin = 40;
        w.resetPin = 9;
        w.parallel = kSimAvrOldParallelLines;
        Fit(v, w);
    }
};

using Action = AvrAction;

// Fuse and lock bytes that differ from what the action asks for: a fuse bit that does not
// program, a lock bit the buffer does not ask for, fuses other than the shipped ones.
// clang-format off
const struct {
    const OldAvr* part;
    AvrFuseFault fault;
} kParallelFuseFaults[] = {
    {&kAT90S1200, {"SPIEN stays unprogrammed", Action::Program, 0, 0x20, 0xFFFF, -1, 0xC1, 0xE1, {5062, 0x43abd27b1a5e46caull}}},
    {&kAT90S1200, {"lock bit 1 programmed", Action::Verify, 0, 0, -1, 0xFE, 0xC1, 0x41, {2924, 0x7be6c1273b3a69dfull}}},
    {&kAT90S1200, {"RCEN programmed", Action::Blank, 0, 0, 0xFFDE, -1, 0xC1, 0xC0, {2924, 0x7b9063fcad982f82ull}}},
    {&kAT90S2333, {"SPIEN stays unprogrammed", Action::Program, 0, 0x20, 0xFFFF, -1, 0x1A, 0x3A, {8324, 0x924cf1776ff87f30ull}}},
    {&kAT90S2333, {"lock bit 1 programmed", Action::Verify, 0, 0, -1, 0xFE, 0x06, 0x04, {4734, 0xde3b248fb0d967c4ull}}},
    {&kAT90S2333, {"fuses unprogrammed", Action::Blank, 0, 0, 0xFFFF, -1, 0x1A, 0x3F, {4714, 0xf9570f9fc06aa0c8ull}}},
    {&kATmega163, {"SPIEN stays unprogrammed", Action::Program, 0, 0x20, 0xFFFF, -1, 0xD2, 0xF2, {8875, 0x27bb88ccc3838042ull}}},
    {&kATmega163, {"lock bit 1 programmed", Action::Verify, 0, 0, -1, 0xFE, 0xFF, 0xFE, {5266, 0x34571d8cd160da62ull}}},
    {&kATmega163, {"fuses unprogrammed", Action::Blank, 0, 0, 0xFFFF, -1, 0xD2, 0xFF, {5226, 0x8914a8eb352bb6c1ull}}},
};
// clang-format on

TEST_F(Q3AvrLineTest, AFuseOrLockByteThatDiffersFailsTheActionWithBothBytes)
{
    for (const auto& [part, fault] : kParallelFuseFaults) {
        SCOPED_TRACE(part->name);
        Use(*part, part->pageBytes != 0 ? part->pageBytes : 0x20);
        std::fill(buffer.begin(), buffer.end(), 0xFF);
        ExpectFuseStepFailure(part->algo, fault);
    }
    // clang-format off
    const AvrFuseFault mega161[] = {
        {"BOOTRST stays unprogrammed", Action::Program, 1u << 21, 0x40, -1, -1, 0x9A, 0xDA, {12364, 0xf8d55c5e9739ca4ull}},
        {"lock bit 1 programmed", Action::Verify, 0, 0, -1, 0xFE, 0xFF, 0xFE, {7440, 0x56303b8db5a655b3ull}},
        {"fuses unprogrammed", Action::Blank, 0, 0, 0xFFFF, -1, 0xDA, 0xFF, {7440, 0x289a051693a4de7full}},
    };
    // clang-format on
    for (const AvrFuseFault& fault : mega161) {
        SCOPED_TRACE("Q3ATmega161");
        UseMega161();
        std::fill(buffer.begin(), buffer.end(), 0xFF);
        ExpectFuseStepFailure(device.algo, fault);
    }
}

TEST_F(Q3AvrLineTest, ThePartOnTheLowVoltageSupplyRunsOnlyWithTheClassThatSwitchesIt)
{
    Use(kAT90S1200, 0x20);
    SimAvrWiring w = SimAvrAtWiring(kVccPin, kResetPin);
    w.lowSupply = {2, 4, 1}; // the supply's enable (L2 Q41) beside the switch (L2 Q50)
    Fit(SimAt90sParallelVariant(kAT90S1200.signature, 0x20, kAT90S1200.eepromBytes, kAT90S1200.layout, 0xDF), w);
    const auto pattern = Pattern(buffer.size());
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    AT90SxxP_exp& exp = MakeOf<AT90SxxP_exp>();
    ASSERT_EQ(exp.Init(), 1);
    ASSERT_EQ(exp.Program(), 0) << Violations();
    for (uint32_t a = 0; a < 0x20; ++a)
        ASSERT_EQ(avr->Flash(a), pattern[a]) << a;
    std::fill(buffer.begin(), buffer.end(), 0);
    AT90SxxP_exp& again = MakeOf<AT90SxxP_exp>();
    ASSERT_EQ(again.Init(), 1);
    ASSERT_EQ(again.Read(), 0);
    EXPECT_EQ(buffer, pattern);
    EXPECT_TRUE(avr->Violations().empty()) << Violations();
    // The AT90S1200 class powers the socket from the Vcc generator: the part stays off.
    EXPECT_EQ(New().Read(), -1);
    EXPECT_EQ(algo->GetErrorInfo()->ErrKind, 2) << "no signature from an unpowered part";
    EXPECT_EQ(avr->Entries(), 2u);
}

TEST_F(Q3AvrLineTest, Mega161OnItsOwnSocketLinesWritesOnlyTheBytesThatChange)
{
    UseMega161();

    const auto pattern = Pattern(buffer.size());
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    Q3AVR& a = New();
    ASSERT_NE(dynamic_cast<Q3ATmega161*>(&a), nullptr);
    ASSERT_EQ(a.Program(), 0) << Violations();
    for (uint32_t i = 0; i < device.flashBytes; ++i)
        ASSERT_EQ(avr->Flash(i), pattern[i]) << i;
    for (uint32_t e = 0; e < device.eepromBytes; ++e)
        ASSERT_EQ(avr->Eeprom(e), pattern[device.flashBytes + e]) << e;
    const std::vector<uint32_t> pages{0, 128};
    EXPECT_EQ(avr->FlashPageWrites(), pages);
    EXPECT_EQ(avr->FuseWrites() + avr->LockWrites(), 0u) << "the device holds the selected bytes already";

    cfg->AvrSelected |= 1u << 21 | 0x4; // boot reset vector, lock bit 1
    avr->ClearLog();
    ASSERT_EQ(New().Program(), 0) << Violations();
    EXPECT_EQ(avr->Fuses() & 0xFF, 0x9A);
    EXPECT_EQ(avr->Lock() & 0x3F, 0x3E);
    EXPECT_EQ(avr->FuseWrites(), 1u);
    EXPECT_EQ(avr->LockWrites(), 1u);
    cfg->AvrSelected = 0x3;
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(New().Read(), 0);
    EXPECT_EQ(buffer, pattern);
    EXPECT_EQ(cfg->AvrSelected, device.defaults | 1u << 21 | 0x4);

    ASSERT_EQ(New().Erase(), 0) << Violations();
    EXPECT_EQ(avr->Fuses() & 0xFF, 0xDA) << "the default fuse byte again";
    EXPECT_EQ(avr->Flash(0), 0xFF);
    EXPECT_EQ(New().BlankCheck(), 0);
    EXPECT_TRUE(avr->Violations().empty()) << Violations();
    EXPECT_FALSE(SuppliesOn());
}

class Q3AvrAvraTest : public Q3AvrTest {};

TEST_F(Q3AvrAvraTest, AssembledAt90s1200ProgramRoundTripsWithTheIncludeFilesSignature)
{
    Use(kAT90S1200);
    const std::filesystem::path work = dir / "at90s1200";
    std::filesystem::create_directories(work);
    const auto main = work / "main.asm", merged = work / "merged.hex";
    std::ofstream(main) << ".include \"1200def.inc\"\n.include \"at90s.asm\"\n";
    RunTool(std::string(QRN_AVRA) + " -I " + Quoted(QRN_AVRA_INCLUDE) + " -I " + Quoted(QRN_AVR_DATA_DIR) + " " +
            Quoted(main));
    RunTool(std::string(QRN_SREC_CAT) + " " + Quoted(work / "main.hex") + " -Intel " + Quoted(work / "main.eep.hex") +
            " -Intel -offset 0x400 -o " + Quoted(merged) + " -Intel");
    ASSERT_TRUE(gcDFHexIntel().doReadFile(merged.string(), buffer.data(), 0, buffer.size() - 1, 0)) << merged;
    const uint8_t* e = buffer.data() + 0x400;
    EXPECT_EQ(static_cast<uint32_t>(e[0] << 16 | e[1] << 8 | e[2]), kAT90S1200.signature);
    EXPECT_EQ(static_cast<uint32_t>(e[3] | e[4] << 8) + 1, kAT90S1200.eepromBytes);
    EXPECT_EQ((static_cast<uint32_t>(e[5] | e[6] << 8) + 1) * 2, kAT90S1200.flashBytes);
    const std::vector<uint8_t> image = buffer;
    ASSERT_EQ(New().Program(), 0) << Violations();
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(New().Read(), 0);
    EXPECT_EQ(buffer, image);
}

} // namespace
