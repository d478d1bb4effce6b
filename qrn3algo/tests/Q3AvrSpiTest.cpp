// The older AVR line's serial programming interface (AT89SPI 335, ATmega103SPI 349,
// ATmega163SPI 353) on the AT90S serial adapter and the AVR chip model in serial mode: the
// AT89 type's three-byte instructions, the echo of the AVR parts, FLASH pages, the fuse and
// lock bytes. avr-gcc programs round-trip with the signature and fuses of the avr-libc header.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "AvrFujitsuHdw.h"
#include "Q3AvrSpi.h"
#include "ToolRun.h"
#include "gcdfhexintel.h"

#include "Q3AvrFixture.h"

namespace {

constexpr int kVccPin = 40;

struct SpiPart {
    const char* name;
    uint32_t algo;
    uint32_t signature; // the record's; 0: the part is not asked
    uint32_t flashBytes, eepromBytes;
    uint32_t offered, defaults;
    uint8_t clock, boot; // default clock-select and boot-size codes
    uint16_t pageBytes;
    const char* mcu; // avr-gcc's name, nullptr: not an AVR
};

// clang-format off
const SpiPart kAT89S8252{"AT89S8252", 335, 0, 0x2000, 0x800, 0x1D | 0x2, 0x3, 0, 0, 0, nullptr};
const SpiPart kATmega103{"ATmega103", 349, 0x1E9701, 0x20000, 0x1000, 0xF | 0x1C0000, 0x3, 0, 0, 256, "atmega103"};
const SpiPart kATmega163{"ATmega163", 353, 0x1E9402, 0x4000, 0x200, 0xF | 0x3C0 | 0x6000 | 0x10000 | 0x200000 | 0x8000000,
                         0x3, 2, 3, 128, "atmega163"};
// clang-format on

class Q3AvrSpiTest : public Q3AvrFixture, public ::testing::WithParamInterface<SpiPart> {
protected:
    // The part with its memories cut to keep the test quick.
    void Use(const SpiPart& part, uint32_t flashBytes, uint32_t eepromBytes = 0x20)
    {
        device = part;
        device.flashBytes = flashBytes;
        device.eepromBytes = eepromBytes;
        Adapter<At90sxxHdw>(42, "AT90SXX.HDW");
        FillRecord(0, "20", "40", "01", part.signature, flashBytes, eepromBytes, part.offered, part.defaults);
        cfg->ClockTime = 1;
        cfg->FuseField0 = cfg->FuseField2 = part.clock;
        cfg->FuseField1 = 4;
        cfg->FuseField3 = cfg->FuseField5 = part.boot;
        Fit(Variant());
    }

    SimAvrVariant Variant() const
    {
        return SimOldAvrSerialVariant(device.algo, device.signature, device.flashBytes, device.eepromBytes);
    }

    void Fit(const SimAvrVariant& v) { Q3AvrFixture::Fit(v, SimAt90sSerialWiring(kVccPin)); }

    Q3AVR& New() { return Q3AvrFixture::New(device.algo); }

    SpiPart device{};
};

TEST_P(Q3AvrSpiTest, ProgramReadVerifyEraseRoundTrip)
{
    Use(GetParam(), GetParam().pageBytes != 0 ? 2 * GetParam().pageBytes : 0x40);
    const auto pattern = Pattern(buffer.size());
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    ASSERT_EQ(New().Program(), 0) << Violations() << " code " << algo->GetErrorInfo()->ErrCode;
    for (uint32_t a = 0; a < device.flashBytes; ++a)
        ASSERT_EQ(avr->Flash(a), pattern[a]) << a;
    for (uint32_t e = 0; e < device.eepromBytes; ++e)
        ASSERT_EQ(avr->Eeprom(e), pattern[device.flashBytes + e]) << e;
    if (device.pageBytes != 0) {
        const std::vector<uint32_t> pages{0, device.pageBytes};
        EXPECT_EQ(avr->FlashPageWrites(), pages) << "each page written once";
    }
    EXPECT_EQ(avr->LockWrites(), 0u);
    EXPECT_FALSE(SuppliesOn());

    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(New().Read(), 0) << Violations();
    EXPECT_EQ(buffer, pattern);
    EXPECT_EQ(cfg->AvrSelected, device.defaults) << "Read rebuilds the selected options";
    EXPECT_EQ(New().Verify(), 0);
    EXPECT_EQ(New().BlankCheck(), -1);

    ASSERT_EQ(New().Erase(), 0) << Violations();
    EXPECT_EQ(avr->Flash(0), 0xFF);
    EXPECT_EQ(avr->Eeprom(0), 0xFF);
    EXPECT_EQ(New().BlankCheck(), 0);
    EXPECT_TRUE(avr->Violations().empty()) << Violations();
    EXPECT_FALSE(SuppliesOn());
}

TEST_P(Q3AvrSpiTest, LockBitsFollowTheMemoriesAndEraseClearsThem)
{
    Use(GetParam(), GetParam().pageBytes != 0 ? GetParam().pageBytes : 0x20);
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    cfg->AvrSelected = device.defaults | 0xC; // lock bits 1 and 2
    ASSERT_EQ(New().Program(), 0) << Violations();
    EXPECT_FALSE(SuppliesOn()); // and what is queued has run
    EXPECT_EQ(avr->Lock() & 3, 0);
    EXPECT_EQ(avr->LockWrites(), 1u);
    EXPECT_EQ(avr->Flash(1), 0x5A);
    ASSERT_EQ(New().Erase(), 0) << Violations();
    EXPECT_EQ(avr->Lock() & 3, 3);
    EXPECT_TRUE(avr->Violations().empty()) << Violations();
}

TEST_P(Q3AvrSpiTest, CancelEndsTheActionPoweredDown)
{
    Use(GetParam(), 0x20);
    ctrl.CancelFlag = 1;
    EXPECT_EQ(New().Program(), -1);
    EXPECT_EQ(New().Read(), -1);
    EXPECT_FALSE(SuppliesOn());
    ctrl.CancelFlag = 0;
    EXPECT_EQ(avr->Flash(0), 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Spi, Q3AvrSpiTest, ::testing::Values(kAT89S8252, kATmega103, kATmega163),
                         [](const auto& p) { return std::string(p.param.name); });

class Q3AvrSpiCaseTest : public Q3AvrSpiTest {};

using Action = AvrAction;

// Fuse and lock bytes that differ from what the action asks for: a fuse bit that does not
// program, a lock bit the buffer does not ask for.
// clang-format off
const struct {
    const SpiPart* part;
    AvrFuseFault fault;
} kSpiFuseFaults[] = {
    {&kATmega103, {"fuse bit 0 stays unprogrammed", Action::Program, 1u << 18, 0x01, 0xFFFF, -1, 0xFE, 0xFF, {41663, 0x78efacbd223dd6dbull}}},
    {&kATmega103, {"lock bit 1 programmed", Action::Verify, 0, 0, 0xFFFF, 0xFE, 0xFF, 0xFD, {20979, 0xfc5f0299d86f2382ull}}},
    {&kATmega103, {"lock bit 1 programmed", Action::Blank, 0, 0, -1, 0xFE, 0xFF, 0xFD, {20911, 0x9aa8365aa740c142ull}}},
    {&kATmega163, {"CKSEL0 stays unprogrammed", Action::Program, 0, 0x01, 0xFFFF, -1, 0xF2, 0xF3, {23379, 0x54fd5ed9786dd34dull}}},
    {&kATmega163, {"lock bit 1 programmed", Action::Verify, 0, 0, 0xFFD2, 0xFE, 0xFF, 0xFE, {11897, 0x470fc067304c0905ull}}},
    {&kATmega163, {"lock bit 1 programmed", Action::Blank, 0, 0, -1, 0xFE, 0xFF, 0xFE, {11759, 0xd3882560a8c05b02ull}}},
};
// clang-format on

TEST_F(Q3AvrSpiCaseTest, AFuseOrLockByteThatDiffersFailsTheActionWithBothBytes)
{
    for (const auto& [part, fault] : kSpiFuseFaults) {
        SCOPED_TRACE(part->name);
        Use(*part, part->pageBytes);
        std::fill(buffer.begin(), buffer.end(), 0xFF);
        ExpectFuseStepFailure(part->algo, fault);
    }
}

TEST_F(Q3AvrSpiCaseTest, AnAvrThatDoesNotEchoEndsWithTheOutOfSyncCode)
{
    for (const SpiPart* part : {&kATmega103, &kATmega163}) {
        SCOPED_TRACE(part->name);
        Use(*part, 0x20);
        avr->SetSilent(true);
        EXPECT_EQ(New().Program(), -1);
        EXPECT_EQ(algo->GetErrorInfo()->ErrCode, AT90SPI::kOutOfSync);
        EXPECT_EQ(algo->GetErrorInfo()->ErrKind, 9);
        EXPECT_GE(avr->EnableRequests(), 33u) << "33 attempts";
        EXPECT_FALSE(SuppliesOn());
        // A device that stops echoing its reads: the read fails the same way.
        avr->SetSilent(false);
        avr->BreakEcho(0x20);
        EXPECT_EQ(New().Read(), -1);
        EXPECT_EQ(algo->GetErrorInfo()->ErrCode, AT90SPI::kOutOfSync);
    }
}

TEST_F(Q3AvrSpiCaseTest, AWrongSignatureFailsOnce)
{
    Use(kATmega163, 0x80);
    avr->SetSignature(0x1E9403);
    Q3AVR& a = New();
    EXPECT_EQ(a.Program(), -1);
    EXPECT_EQ(a.GetErrorInfo()->ErrKind, 2);
    EXPECT_EQ(a.GetErrorInfo()->ErrRead, 0x1E9403u);
    EXPECT_EQ(avr->Flash(0), 0xFF);
    EXPECT_EQ(a.BlankCheck(), 0) << "the same object no longer compares";
}

TEST_F(Q3AvrSpiCaseTest, Mega103LockAndFuseBytes)
{
    struct Case {
        uint32_t options;
        uint8_t lock; // the device's lock bits afterwards (bit 0 lock bit 1, bit 1 lock bit 2)
        uint8_t fuse; // the fuse byte as read
    } cases[] = {
        {0x3 | 0xC, 0x0, 0xFF}, // 0xF9 written
        {0x3 | 0x4, 0x2, 0xFF}, // 0xFD
        {0x3 | 0x8, 0x1, 0xFF}, // 0xFB
        {0x3 | 1u << 18 | 1u << 19, 0x3, 0xFC},
        {0x3 | 1u << 20, 0x3, 0xF7}, // the EEPROM-keeping fuse shows in bit 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Use(kATmega103, 0x100);
        cfg->AvrSelected = c.options;
        ASSERT_EQ(New().Program(), 0) << Violations();
        EXPECT_EQ(avr->Lock() & 3, c.lock);
        EXPECT_EQ(avr->Fuses() & 0xFF, c.fuse);
        cfg->AvrSelected = 0x3; // Program verified them; Read rebuilds them
        ASSERT_EQ(New().Read(), 0);
        EXPECT_EQ(cfg->AvrSelected, c.options) << "and read back";
    }
}

TEST_F(Q3AvrSpiCaseTest, Mega103EraseClearsTheEepromItKeptAndItsFuse)
{
    for (const uint32_t lock : {0u, 0x4u}) {
        SCOPED_TRACE(lock);
        Use(kATmega103, 0x100);
        std::fill(buffer.begin(), buffer.end(), 0x00);
        cfg->AvrSelected = 0x3 | 1u << 20 | lock;
        ASSERT_EQ(New().Program(), 0) << Violations();
        avr->ClearLog();
        ASSERT_EQ(New().Erase(), 0) << Violations();
        EXPECT_EQ(avr->ChipErases(), lock != 0 ? 2u : 1u);
        EXPECT_EQ(avr->Fuses() & 0x08, 0x08) << "the EEPROM-keeping fuse unprogrammed";
        EXPECT_EQ(avr->Eeprom(0), 0xFF);
        EXPECT_EQ(avr->Lock() & 3, 3);
    }
}

TEST_F(Q3AvrSpiCaseTest, Mega163FusesLockBitTwoAndCalibration)
{
    Use(kATmega163, 0x100);
    std::fill(buffer.begin(), buffer.end(), 0x00);
    cfg->AvrSelected = 0x3 | 0x8 | 1u << 13 | 1u << 21 | 1u << 27; // lock bit 2 alone: verified as both
    cfg->FuseField2 = 0x9;
    cfg->FuseField5 = 0x1;
    cfg->CalibOffset = 3;
    ASSERT_EQ(New().Program(), 0) << Violations();
    EXPECT_EQ(avr->Lock() & 3, 0) << "lock bit 2 programs both";
    EXPECT_EQ(avr->Fuses(), 0xFA59) << "low: brown-out level, serial enable kept, clock 1001; high: boot 01, reset";
    EXPECT_EQ(avr->Flash(3), 0xA1) << "the calibration byte in the buffer before the FLASH";
}

TEST_F(Q3AvrSpiCaseTest, AFlashRangeEndingInsideAPageCommitsIt)
{
    Use(kATmega163, 0xC0, 0); // a page and a half, no EEPROM
    cfg->AvrOffered &= ~2u;
    cfg->AvrDefaults = cfg->AvrSelected = 1;
    std::fill(buffer.begin(), buffer.end(), 0x11);
    ASSERT_EQ(New().Program(), 0) << Violations();
    const std::vector<uint32_t> pages{0, 0x80};
    EXPECT_EQ(avr->FlashPageWrites(), pages);
    EXPECT_EQ(avr->Flash(0xBF), 0x11);
}

// ---- outside data ---------------------------------------------------------------------------

class Q3AvrSpiGccTest : public Q3AvrSpiTest {};

TEST_P(Q3AvrSpiGccTest, BuiltProgramRoundTripsWithTheHeaderSignature)
{
    const SpiPart& p = GetParam();
    Use(p, 0x400, 0x20);
    const std::filesystem::path work = dir / p.mcu;
    std::filesystem::create_directories(work);
    const auto elf = work / "program.elf", flash = work / "flash.hex", eeprom = work / "eeprom.hex";
    const auto merged = work / "merged.hex", fuse = work / "fuse.bin", sig = work / "signature.bin";
    const std::string objcopy = QRN_AVR_OBJCOPY;
    RunTool(std::string(QRN_AVR_GCC) + " -mmcu=" + p.mcu + " -Os -o " + Quoted(elf) + " " + Quoted(QRN_AVR_SOURCE));
    RunTool(objcopy + " -j .text -j .data -O ihex " + Quoted(elf) + " " + Quoted(flash));
    RunTool(objcopy + " -j .eeprom --change-section-lma .eeprom=0 -O ihex " + Quoted(elf) + " " + Quoted(eeprom));
    RunTool(objcopy + " -j .fuse -O binary " + Quoted(elf) + " " + Quoted(fuse));
    RunTool(objcopy + " -j .signature -O binary " + Quoted(elf) + " " + Quoted(sig));
    std::ostringstream offset;
    offset << "0x" << std::hex << device.flashBytes;
    RunTool(std::string(QRN_SREC_CAT) + " " + Quoted(flash) + " -Intel " + Quoted(eeprom) + " -Intel -offset " +
            offset.str() + " -o " + Quoted(merged) + " -Intel");
    ASSERT_TRUE(gcDFHexIntel().doReadFile(merged.string(), buffer.data(), 0, buffer.size() - 1, 0)) << merged;
    std::ifstream sigIn(sig, std::ios::binary);
    const std::vector<uint8_t> s{std::istreambuf_iterator<char>(sigIn), std::istreambuf_iterator<char>()};
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(static_cast<uint32_t>(s[2] << 16 | s[1] << 8 | s[0]), p.signature) << "the header's signature";
    const std::vector<uint8_t> image = buffer;
    ASSERT_EQ(New().Program(), 0) << Violations();
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(New().Read(), 0);
    EXPECT_EQ(buffer, image);
    if (p.algo == 353) { // the ATmega163's layout is the header's: its default fuses as programmed
        std::ifstream fuseIn(fuse, std::ios::binary);
        const std::vector<uint8_t> f{std::istreambuf_iterator<char>(fuseIn), std::istreambuf_iterator<char>()};
        ASSERT_EQ(f.size(), 2u);
        EXPECT_EQ(avr->Fuses(), static_cast<uint16_t>(f[0] | f[1] << 8));
    }
}

INSTANTIATE_TEST_SUITE_P(Spi, Q3AvrSpiGccTest, ::testing::Values(kATmega103, kATmega163),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
