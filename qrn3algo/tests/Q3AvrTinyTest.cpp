// The older AVR line's high-voltage serial devices (ATtiny10 329, ATtiny12 330, ATtiny22 331,
// AT90S2323 332, AT90S2343 333, ATtiny15 352) on the AT90S serial adapter and the AVR chip
// model in high-voltage serial mode: 11-bit frames, the ready output, the ATtiny15 clocking.
// Programs that avra assembles from each part's include file round-trip on it; the fuse
// layouts are held to the avr-libc io headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "AvrFujitsuHdw.h"
#include "Q3AvrTiny.h"
#include "RecordHandle.h"
#include "SimAvrChip.h"
#include "ToolRun.h"
#include "gcdfhexintel.h"

#include "Q3AvrFixture.h"
#include "StuckWaitCancel.h"

namespace {

constexpr int kVccPin = 40;  // VCP1
constexpr int kResetPin = 1; // VCP2

struct TinyPart {
    const char* name;
    uint32_t algo;
    uint32_t signature;
    uint32_t flashBytes;
    uint32_t eepromBytes;
    uint32_t offered, defaults; // the loader's option words
    uint8_t clock, clockWidth;  // the loader's default clock-select code
    uint8_t fuseBits;           // the bits the fuse byte has
    const ATtinyLayout* fuses;
    const char* avraInclude;
    const char* libcHeader;
};

// clang-format off
const TinyPart kATtiny10{"ATtiny10", 329, 0x1E9003, 0x400, 0, 0xD | 0x8018800, 0x1, 4, 3,
                         0x1F, &kATtiny10Layout, "tn10def.inc", "iotn11.h"};
const TinyPart kATtiny12{"ATtiny12", 330, 0x1E9005, 0x400, 0x40, 0xF | 0x801F000, 0x3 | 0x3000, 2, 4,
                         0xFF, &kATtiny12Layout, "tn12def.inc", "iotn12.h"};
const TinyPart kATtiny15{"ATtiny15", 352, 0x1E9006, 0x400, 0x40, 0xF | 0x801F000, 0x3 | 0x3000, 0, 2,
                         0xF3, &kATtiny15Layout, "tn15def.inc", "iotn15.h"};
const TinyPart kATtiny22{"ATtiny22", 331, 0x1E9106, 0x800, 0x80, 0xF | 0x1400, 0x3 | 0x1400, 0, 0,
                         0x21, &kATtiny22Layout, "tn22def.inc", "iotn22.h"};
const TinyPart kAT90S2323{"AT90S2323", 332, 0x1E9102, 0x800, 0x80, 0xF | 0x1800, 0x3 | 0x1800, 0, 0,
                          0x21, &kAT90S2323Layout, "2323def.inc", "io2323.h"};
const TinyPart kAT90S2343{"AT90S2343", 333, 0x1E9103, 0x800, 0x80, 0xF | 0x1400, 0x3 | 0x1400, 0, 0,
                          0x21, &kATtiny22Layout, "2343def.inc", "io2343.h"};
// clang-format on

class Q3AvrTinyTest : public Q3AvrFixture, public ::testing::WithParamInterface<TinyPart> {
protected:
    // The part with its FLASH cut to flashBytes (0: the whole FLASH) to keep the test quick.
    void Use(const TinyPart& part, uint32_t flashBytes = 0)
    {
        device = part;
        if (flashBytes != 0)
            device.flashBytes = flashBytes;
        Adapter<At90sxxHdw>(42, "AT90SXX.HDW");
        // Vcc on VCP1, Vpp on VCP2.
        FillRecord(0, "20", "40", "01", device.signature, device.flashBytes, device.eepromBytes, device.offered,
                   device.defaults);
        cfg->FuseField0 = cfg->FuseField2 = device.clock;
        cfg->FuseField1 = device.clockWidth;
        Fit(Variant());
    }

    SimAvrVariant Variant() const
    {
        return SimOldAvrSerialVariant(device.algo, device.signature, device.flashBytes, device.eepromBytes);
    }

    void Fit(const SimAvrVariant& v) { Q3AvrFixture::Fit(v, SimAvrHvWiring(kVccPin, kResetPin)); }

    Q3AVR& New() { return Q3AvrFixture::New(device.algo); }

    // The fuse byte the part holds for the option word and clock code (0 = programmed).
    uint8_t Held(uint32_t options, uint8_t code) const
    {
        unsigned v = device.fuseBits & ~device.fuses->clockMask;
        for (const ATtinyFuseBit& b : device.fuses->fuses)
            v &= b.option != 0 && (options >> b.option & 1) != 0 ? ~unsigned{b.mask} : ~0u;
        return static_cast<uint8_t>(v | (code & device.fuses->clockMask));
    }

    TinyPart device{};
};

TEST_P(Q3AvrTinyTest, ProgramReadVerifyEraseRoundTrip)
{
    Use(GetParam(), 0x40);
    // A new part is blank: memories erased, the fuses as shipped are the default ones.
    EXPECT_EQ(New().BlankCheck(), 0) << Violations() << " read " << algo->GetErrorInfo()->ErrRead;
    // Fuses that differ fail the blank check at the fuse step with both bytes.
    avr->SetFuses(0xFF);
    EXPECT_EQ(New().BlankCheck(), -1);
    const TAG_ALGO_ERRORINFO& fuseError = *algo->GetErrorInfo();
    const uint8_t compared = device.fuses->compareMask;
    EXPECT_EQ(fuseError.ErrCode, 1);
    EXPECT_EQ(fuseError.ErrKind, 10);
    EXPECT_EQ(fuseError.ErrAddr, cfg->LastAddr + 1);
    EXPECT_EQ(fuseError.ErrRead, 0xFFu & compared);
    EXPECT_EQ(fuseError.ErrExpected,
              (Held(device.defaults, device.clock) | (device.fuses->combined ? 0xC0u : 0u)) & compared);

    const auto pattern = Pattern(buffer.size());
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    ASSERT_EQ(New().Program(), 0) << Violations() << " kind " << algo->GetErrorInfo()->ErrKind;
    for (uint32_t a = 0; a < device.flashBytes; ++a)
        ASSERT_EQ(avr->Flash(a), pattern[a]) << a;
    for (uint32_t e = 0; e < device.eepromBytes; ++e)
        ASSERT_EQ(avr->Eeprom(e), pattern[device.flashBytes + e]) << e;
    EXPECT_EQ(avr->Fuses() & 0xFF, Held(device.defaults, device.clock)) << "the default fuses";
    EXPECT_EQ(avr->LockWrites(), 0u);
    EXPECT_FALSE(SuppliesOn());

    std::fill(buffer.begin(), buffer.end(), 0);
    cfg->AvrSelected = device.defaults & 0x3;
    cfg->FuseField2 = 0xFF;
    ASSERT_EQ(New().Read(), 0) << Violations();
    EXPECT_EQ(buffer, pattern);
    EXPECT_EQ(cfg->AvrSelected, device.defaults) << "Read rebuilds the selected options";
    if (device.fuses->clockMask != 0) {
        EXPECT_EQ(cfg->FuseField2, device.clock);
    }
    EXPECT_EQ(New().Verify(), 0);
    EXPECT_EQ(New().BlankCheck(), -1);

    avr->SetFuses(0xFF); // Erase programs the default fuses again
    ASSERT_EQ(New().Erase(), 0) << Violations();
    EXPECT_EQ(avr->ChipErases(), 1u);
    EXPECT_EQ(avr->Flash(0), 0xFF);
    EXPECT_EQ(avr->Eeprom(0), 0xFF);
    EXPECT_EQ(avr->Fuses() & 0xFF, Held(device.defaults, device.clock));
    EXPECT_EQ(New().BlankCheck(), 0);
    EXPECT_TRUE(avr->Violations().empty()) << Violations();
    EXPECT_FALSE(SuppliesOn());
}

TEST_P(Q3AvrTinyTest, LockBitsFollowTheMemoriesAndEraseClearsThem)
{
    Use(GetParam(), 0x20);
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    cfg->AvrSelected = device.defaults | 0xC; // both lock bits
    ASSERT_EQ(New().Program(), 0) << Violations();
    EXPECT_EQ(avr->Lock() & 3, 0);
    EXPECT_EQ(avr->LockWrites(), 1u);
    EXPECT_EQ(avr->Flash(1), 0x5A);
    cfg->AvrSelected = 0x3;
    ASSERT_EQ(New().Read(), 0);
    EXPECT_EQ(cfg->AvrSelected & 0xC, 0xCu) << "both lock bits read back";
    ASSERT_EQ(New().Erase(), 0) << Violations();
    EXPECT_EQ(avr->Lock() & 3, 3);
    EXPECT_TRUE(avr->Violations().empty()) << Violations();
}

TEST_P(Q3AvrTinyTest, EveryWriteWaitsForTheReadyOutput)
{
    Use(GetParam(), 0x8);
    SimAvrVariant slow = Variant();
    slow.flashWriteNs = slow.eepromWriteNs = 5'000'000; // beyond the frames of a byte
    Fit(slow);
    const auto pattern = Pattern(buffer.size());
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    ASSERT_EQ(New().Program(), 0) << Violations();
    EXPECT_TRUE(avr->Violations().empty()) << Violations();
    for (uint32_t a = 0; a < device.flashBytes; ++a)
        ASSERT_EQ(avr->Flash(a), pattern[a]) << a;
}

TEST_P(Q3AvrTinyTest, CancelAndAWrongSignatureEndPoweredDown)
{
    Use(GetParam(), 0x10);
    std::fill(buffer.begin(), buffer.end(), 0x00);
    ctrl.CancelFlag = 1;
    EXPECT_EQ(New().Program(), -1);
    EXPECT_EQ(New().Read(), -1);
    EXPECT_FALSE(SuppliesOn());
    ctrl.CancelFlag = 0;
    EXPECT_EQ(avr->Flash(1), 0xFF);

    // The serial check compares all 32 bits of the record's signature.
    cfg->DeviceCode = 0x10000000 | device.signature;
    Q3AVR& a = New();
    EXPECT_EQ(a.Program(), -1);
    EXPECT_EQ(a.GetErrorInfo()->ErrKind, 2);
    EXPECT_EQ(a.GetErrorInfo()->ErrRead, device.signature);
    EXPECT_EQ(avr->Flash(1), 0xFF);
    EXPECT_FALSE(SuppliesOn());
    // The same object reads the signature again without comparing it.
    avr->SetFuses(Held(device.defaults, device.clock));
    EXPECT_EQ(a.BlankCheck(), 0);
}

TEST_P(Q3AvrTinyTest, FlashAddressIsLoadedOncePerWord)
{
    Use(GetParam(), 0x10);
    std::fill(buffer.begin(), buffer.end(), 0x00);
    cfg->AvrSelected = 1;
    ASSERT_EQ(New().Program(), 0) << Violations();
    // Both address bytes for each of the eight words, in the program pass and the verify pass.
    size_t highLoads = 0;
    for (uint16_t load : avr->AddressLoads())
        highLoads += (load & 0x100) != 0 ? 1 : 0;
    EXPECT_EQ(highLoads, 16u);
}

INSTANTIATE_TEST_SUITE_P(HvSerial, Q3AvrTinyTest,
                         ::testing::Values(kATtiny10, kATtiny12, kATtiny15, kATtiny22, kAT90S2323, kAT90S2343),
                         [](const auto& p) { return std::string(p.param.name); });

class Q3AvrTinyFuseTest : public Q3AvrTinyTest {};

// Single options and codes: the fuse byte the device ends with, the lock writes, and a verify
// of the same options.
TEST_F(Q3AvrTinyFuseTest, OptionsProgramTheirFuseBitsAndVerifyLooksOnlyAtThem)
{
    struct Case {
        const TinyPart* part;
        uint32_t selected;
        uint8_t code;
        uint8_t fuses; // the fuse byte afterwards
        unsigned lockWrites;
    } cases[] = {
        {&kATtiny10, 0x1 | 1u << 15, 4, 0x14, 0},   // external reset disable: bit 3 programmed
        {&kATtiny10, 0x1 | 1u << 11, 7, 0x0F, 0},   // bit 4, and clock select 111
        {&kATtiny12, 0x3 | 1u << 14, 0x5, 0xB5, 0}, // brown-out enable only
        {&kATtiny15, 0x3 | 0x3000, 3, 0x53, 0},     // bits 3 and 2 do not exist
        {&kATtiny22, 0x3 | 1u << 12, 0, 0x01, 0},   // no lock option: only the fuse byte
        {&kATtiny22, 0x3 | 0x4, 0, 0x21, 1},        // lock bit 1
        {&kAT90S2323, 0x3 | 1u << 11, 0, 0x20, 0},  // fuse bit 0 as option 11
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part->name) + " " + std::to_string(c.selected));
        Use(*c.part, 0x10);
        cfg->AvrSelected = c.selected;
        cfg->FuseField2 = c.code;
        ASSERT_EQ(New().Program(), 0) << Violations();
        EXPECT_EQ(avr->Fuses() & 0xFF, c.fuses);
        EXPECT_EQ(avr->LockWrites(), c.lockWrites);
        EXPECT_EQ(New().Verify(), 0);
        cfg->AvrSelected ^= 1u << 12 | 1u << 11; // an option the device does not hold
        EXPECT_EQ(New().Verify(), -1);
        EXPECT_EQ(algo->GetErrorInfo()->ErrCode, 1) << "the difference is in the error block";
        EXPECT_NE(algo->GetErrorInfo()->ErrExpected, algo->GetErrorInfo()->ErrRead);
        EXPECT_TRUE(avr->Violations().empty()) << Violations();
    }
}

TEST_F(Q3AvrTinyFuseTest, ReadyOutputThatNeverRisesFailsTheWriteAfterSixSeconds)
{
    Use(kATtiny10, 0x10);
    std::fill(buffer.begin(), buffer.end(), 0x00);
    avr->SetStuckBusy(true);
    const uint64_t start = sim.Instrument().Now();
    EXPECT_EQ(New().Program(), -1);
    EXPECT_GE(sim.Instrument().Now() - start, 6'000'000'000u);
    EXPECT_EQ(algo->GetErrorInfo()->ErrKind, 0);
    EXPECT_EQ(algo->GetErrorInfo()->ErrCode, 0);
    EXPECT_FALSE(SuppliesOn());
}

// Cancel while the ready output never rises after the chip erase: the ready wait sees the cancel
// itself instead of running on for six seconds; the action ends powered down.
TEST_F(Q3AvrTinyFuseTest, CancelEndsAReadyWaitThatNeverEnds)
{
    Use(kATtiny10, 0x10);
    avr->SetStuckBusy(true);
    ExpectRaisedCancelEndsStuckWait(sim.Clock(), ctrl, [&] { return New().Erase(); });
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(Q3AvrTinyFuseTest, ReadyTimedFuseWritesAndStrobeTimedOnesAreNotInterchangeable)
{
    // A part whose fuse write the 2 ms strobe times refuses the short strobe of the
    // ready-timed parts: the ATtiny12 steps on an ATtiny10 leave its fuses unwritten.
    Use(kATtiny10, 0x10);
    auto algo12 = std::make_unique<ATtiny12>(hdwObj.get(), &para, &ui);
    algo12->SetAlgoCtrlData(&ctrl);
    ASSERT_EQ(algo12->Init(), 1);
    cfg->DeviceCode = 0;
    EXPECT_NE(algo12->Program(), 0);
    EXPECT_EQ(avr->FuseWrites(), 0u);
    EXPECT_NE(Violations().find("fuse write strobe too short"), std::string::npos) << Violations();
}

TEST_F(Q3AvrTinyFuseTest, TheAttiny15TakesSixteenPulsesForEveryClock)
{
    // The ATtiny12 frames do not reach an ATtiny15; the ATtiny15 frames do.
    Use(kATtiny15, 0x10);
    auto algo12 = std::make_unique<ATtiny12>(hdwObj.get(), &para, &ui);
    algo12->SetAlgoCtrlData(&ctrl);
    ASSERT_EQ(algo12->Init(), 1);
    EXPECT_EQ(algo12->Read(), -1);
    EXPECT_EQ(algo12->GetErrorInfo()->ErrKind, 2) << "no signature";
    EXPECT_EQ(New().Read(), 0) << Violations();
}

TEST_F(Q3AvrTinyFuseTest, ReadWithTwoRangesPutsEachMemoryAtItsRangesStart)
{
    Use(kATtiny12, 0x40);
    const auto pattern = Pattern(buffer.size());
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    ASSERT_EQ(New().Program(), 0) << Violations();
    // FLASH into the first range's data, EEPROM into the second's, each from its buffer start.
    std::vector<uint8_t> flash(buffer.size(), 0), eeprom(device.eepromBytes, 0);
    for (auto* data : {&flash, &eeprom}) {
        handles.push_back(RegisterRecordPointer(data->data()));
    }
    ui.RangeCount = 2;
    ui.Range[0].Data = handles[handles.size() - 2];
    ui.Range[1] = {};
    ui.Range[1].DevStart = device.flashBytes;
    ui.Range[1].BufEnd = device.eepromBytes - 1;
    ui.Range[1].DevEnd = cfg->LastAddr;
    ui.Range[1].Data = handles.back();
    ASSERT_EQ(New().Read(), 0) << Violations();
    EXPECT_TRUE(std::equal(flash.begin(), flash.begin() + device.flashBytes, pattern.begin()));
    EXPECT_TRUE(std::all_of(flash.begin() + device.flashBytes, flash.end(), [](uint8_t b) { return b == 0; }))
        << "no EEPROM byte in the first range";
    EXPECT_TRUE(std::equal(eeprom.begin(), eeprom.end(), pattern.begin() + device.flashBytes));
}

TEST_F(Q3AvrTinyFuseTest, CalibrationByteGoesToTheBufferWhenSelected)
{
    Use(kATtiny12, 0x10);
    cfg->AvrSelected |= 1u << 27;
    cfg->CalibOffset = 5;
    std::fill(buffer.begin(), buffer.end(), 0x00);
    ASSERT_EQ(New().Program(), 0) << Violations();
    EXPECT_EQ(avr->Flash(5), 0xA1) << "the calibration byte, programmed with the FLASH";
    EXPECT_EQ(static_cast<Q3AVR&>(*algo).GetCalibration(), 0xA1);
}

// ---- outside data ---------------------------------------------------------------------------

class Q3AvrTinyAvraTest : public Q3AvrTinyTest {};

TEST_P(Q3AvrTinyAvraTest, AssembledProgramRoundTripsWithTheIncludeFilesSignatureAndSizes)
{
    Use(GetParam(), 0x40); // the program's part of the FLASH
    const std::filesystem::path work = dir / device.name;
    std::filesystem::create_directories(work);
    const auto main = work / "main.asm", merged = work / "merged.hex";
    std::ofstream(main) << ".include \"" << device.avraInclude << "\"\n.include \"tiny.asm\"\n";
    RunTool(std::string(QRN_AVRA) + " -I " + Quoted(QRN_AVRA_INCLUDE) + " -I " + Quoted(QRN_AVR_DATA_DIR) + " " +
            Quoted(main));
    std::ostringstream offset;
    offset << "0x" << std::hex << device.flashBytes;
    std::string merge = std::string(QRN_SREC_CAT) + " " + Quoted(work / "main.hex") + " -Intel ";
    if (device.eepromBytes != 0)
        merge += Quoted(work / "main.eep.hex") + " -Intel -offset " + offset.str() + " ";
    RunTool(merge + "-o " + Quoted(merged) + " -Intel");
    ASSERT_TRUE(gcDFHexIntel().doReadFile(merged.string(), buffer.data(), 0, buffer.size() - 1, 0)) << merged;
    const uint8_t* t = buffer.data() + 12;
    EXPECT_EQ(static_cast<uint32_t>(t[0] << 16 | t[1] << 8 | t[2]), device.signature);
    EXPECT_EQ((static_cast<uint32_t>(t[4] | t[5] << 8) + 1) * 2, GetParam().flashBytes);
    const uint32_t e2end = static_cast<uint32_t>(t[6] | t[7] << 8);
    EXPECT_EQ(e2end != 0 ? e2end + 1 : 0, device.eepromBytes);
    if (device.eepromBytes != 0) {
        EXPECT_EQ(buffer[device.flashBytes + 3], static_cast<uint8_t>(device.eepromBytes - 1));
    }
    const std::vector<uint8_t> image = buffer;
    ASSERT_EQ(New().Program(), 0) << Violations();
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(New().Read(), 0);
    EXPECT_EQ(buffer, image);
}

// The fuse bits of each layout sit where the avr-libc io header of the part puts them.
TEST_P(Q3AvrTinyAvraTest, FuseLayoutMatchesTheIoHeader)
{
    const TinyPart& p = GetParam();
    std::ifstream in(std::filesystem::path(QRN_AVR_LIBC_IO) / p.libcHeader);
    ASSERT_TRUE(in) << p.libcHeader;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::map<std::string, unsigned> bitOf;
    const std::regex fuse(R"(#define\s+FUSE_(\w+)\s+\(unsigned char\)~_BV\((\d)\))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), fuse); it != std::sregex_iterator(); ++it)
        bitOf[(*it)[1]] = static_cast<unsigned>(std::stoi((*it)[2]));
    ASSERT_FALSE(bitOf.empty());
    // The header's names for the option bits of this line.
    const std::map<std::string, unsigned> optionOf{{"BODLEVEL", 13}, {"BODEN", 14}, {"SPIEN", 12}, {"RSTDISBL", 15},
                                                   {"FSTRT", 11},    {"CKSEL", 10}, {"RCEN", 10}};
    unsigned clockBits = 0;
    for (const auto& [name, bit] : bitOf) {
        SCOPED_TRACE(name);
        if (name.rfind("CKSEL", 0) == 0 && name.size() > 5) {
            clockBits |= 1u << bit;
            continue;
        }
        const auto option = optionOf.find(name);
        ASSERT_NE(option, optionOf.end());
        // AT90S2323 names its fuse bit 0 FSTRT but offers it as option 11, the ATtiny10 its
        // bit 4 likewise.
        unsigned mask = 0;
        for (const ATtinyFuseBit& b : p.fuses->fuses)
            mask |= b.option == option->second ? b.mask : 0;
        EXPECT_EQ(mask, 1u << bit);
    }
    EXPECT_EQ(clockBits, p.fuses->clockMask);
    const std::regex sig(R"(#define\s+SIGNATURE_(\d)\s+0x([0-9A-Fa-f]+))");
    uint32_t signature = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), sig); it != std::sregex_iterator(); ++it)
        signature |= static_cast<uint32_t>(std::stoul((*it)[2], nullptr, 16)) << (8 * (2 - std::stoi((*it)[1])));
    // The header of the ATtiny11 stands for the ATtiny10, its OTP twin.
    EXPECT_EQ(signature, p.algo == 329 ? 0x1E9004u : p.signature);
}

INSTANTIATE_TEST_SUITE_P(HvSerial, Q3AvrTinyAvraTest,
                         ::testing::Values(kATtiny10, kATtiny12, kATtiny15, kATtiny22, kAT90S2323, kAT90S2343),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
