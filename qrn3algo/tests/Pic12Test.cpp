// PIC12 and PIC14000 (314 12-bit core, 319 Vpp-first OTP, 379 flash with data EEPROM, 318
// calibration area) over the PIC16 chip model on the parts' fixed socket pins: program,
// verify, read back and blank-check; the calibration word and area left alone unless selected;
// the PIC12F erase that writes the calibration values back; faults: a word that will not take,
// an erase cut short, cancel, a buffer without the configuration word; and gpasm programs
// round-tripped on the chip.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "PicFixture.h"
#include "Pic12.h"
#include "ReadCoverage.h"
#include "SimPicFitter.h"
#include "gcdfhexintel.h"

namespace {

using Memory = SimPic16Variant::Memory;

// Socket pins the fixed driver masks reach: PIC12 Vcc 21 (VCP2), Vpp 24 (VCP1); PIC14000 Vcc
// 29, Vpp 34.
constexpr int kPic12Vdd = 21;
constexpr int kPic12Vpp = 24;
constexpr int kPic14000Vdd = 29;
constexpr int kPic14000Vpp = 34;

struct Pic12Case {
    const char* name;
    uint32_t number;
    SimPic16Variant chip;
    uint16_t wordMask;
    uint16_t idMask;
    uint16_t cfgMask;
    uint32_t dataLast;
    uint32_t pulseUs;
    uint32_t calibrationWords; // PIC14000 calibration area
    uint16_t cfgWord;          // what the buffer asks for
    uint16_t cfgChip;          // what the chip holds afterwards
};

// 64-word parts: the PIC12 calibration word at 0x3F, the PIC14000 calibration area 0x38-0x3F.
// clang-format off
const Pic12Case kParts[] = {
    {"12C508 12-bit core", 314, {.memory = Memory::Otp, .programWords = 0x40, .core12 = true}, 0x0FFF, 0x000F, 0x001F,
     0, 100, 0, 0x0FEA, 0x000A},
    {"12C671 Vpp first", 319, {.memory = Memory::Otp, .programWords = 0x40, .vppFirst = true}, 0x3FFF, 0x3FFF, 0x3FFF,
     0, 100, 0, 0x3FF5, 0x3FF5},
    {"12F629 flash", 379,
     {.memory = Memory::EraseWrite, .programWords = 0x40, .dataBytes = 16, .vppFirst = true}, 0x3FFF, 0x3FFF, 0x31FF,
     0xF, 5000, 0, 0x01F4, 0x11F4},
    {"14000 calibration area", 318, {.memory = Memory::Otp, .programWords = 0x40}, 0x3FFF, 0x3FFF, 0x3FFF, 0, 100, 8,
     0x3FF5, 0x3FF5},
};
// clang-format on

void PrintTo(const Pic12Case& c, std::ostream* os) { *os << c.name; }

constexpr uint32_t kLast = 0x3F;
constexpr uint16_t kFactoryBandGap = 0x1000;

class Pic12Test : public PicTest {
protected:
    // The record as the part's loader fills it (16 items, 17 for the PIC14000: no pin lists).
    void Part(const Pic12Case& c, uint32_t last = kLast)
    {
        Record(last, c.dataLast, c.cfgMask);
        cfg->DataMask = c.wordMask;
        cfg->IdAddr = c.idMask;
        cfg->PulseTime = c.pulseUs;
        cfg->Pic14000Word = c.calibrationWords;
        cfg->GndPins[0] = cfg->VccPins[0] = cfg->VppPins[0] = '\0';
        SetBuffer(c.number == 314 ? 0x2000 : 0);
    }
    SimPic16Chip& InsertPart(const Pic12Case& c, SimPic16Variant v)
    {
        SimPic16Chip& chipRef =
            c.number == 318 ? Insert(v, kPic14000Vdd, kPic14000Vpp) : Insert(v, kPic12Vdd, kPic12Vpp);
        if (c.number == 379)
            chipRef.SetConfigSpace(7, static_cast<uint16_t>(0x0FFF | kFactoryBandGap));
        return chipRef;
    }
    static uint32_t IdByte(const Pic12Case& c) { return c.number == 314 ? 2 * (kLast + 1) : kPicIdByte; }
    static uint32_t ConfigByte(const Pic12Case& c) { return c.number == 314 ? kPic12ConfigByte : kPicConfigByte; }
    // The last word programmed by default: below the calibration word or area.
    static uint32_t LastPlain(const Pic12Case& c) { return kLast - (c.calibrationWords ? c.calibrationWords : 1); }
    static uint16_t Factory(const Pic12Case& c, uint32_t a) { return c.number == 314 ? 0x0C80 : 0x3480 + (a & 7); }
    void FillPattern(const Pic12Case& c)
    {
        for (uint32_t a = 0; a <= kLast; ++a)
            Word(2 * a, static_cast<uint16_t>((a * 7 + 1) | (a * 3) << 8) & c.wordMask);
        for (uint32_t i = 0; i < 4; ++i)
            Word(IdByte(c) + 2 * i, static_cast<uint16_t>(1 + i));
        Word(ConfigByte(c), c.cfgWord);
        for (uint32_t k = 0; c.dataLast != 0 && k <= c.dataLast; ++k)
            buffer[kPicDataByte + 2 * k] = static_cast<uint8_t>(0xA0 + k);
    }
    // What the chip's configuration space holds at index i (the 12-bit core's IDs follow its
    // program memory).
    uint16_t ChipId(uint32_t i) const { return chip->ConfigSpace(i); }
};

class Pic12PartTest : public Pic12Test, public ::testing::WithParamInterface<Pic12Case> {};

TEST_P(Pic12PartTest, ProgramsVerifiesReadsBackAndBlankChecksLeavingTheCalibrationAlone)
{
    const Pic12Case& c = GetParam();
    Part(c);
    SimPic16Chip& chipRef = InsertPart(c, c.chip);
    for (uint32_t a = LastPlain(c) + 1; a <= kLast; ++a)
        chipRef.SetProgram(a, Factory(c, a));

    EXPECT_EQ(Make(c.number).BlankCheck(), 1) << c.name;
    FillPattern(c);
    ASSERT_EQ(Make(c.number).Program(buffer.data()), 0) << c.name << " error " << algo->GetErrorInfo()->ErrCode;
    EXPECT_EQ(Make(c.number).Verify(buffer.data()), 0) << c.name;

    for (uint32_t a = 0; a <= kLast; ++a)
        ASSERT_EQ(chipRef.Program(a), a <= LastPlain(c) ? WordAt(2 * a) : Factory(c, a)) << c.name << " word " << a;
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(ChipId(i) & c.idMask & 0xF, 1 + i) << c.name;
    EXPECT_EQ(chipRef.ConfigSpace(7), c.cfgChip) << c.name;
    for (uint32_t k = 0; c.dataLast != 0 && k <= c.dataLast; ++k)
        EXPECT_EQ(chipRef.Data(k), 0xA0 + k) << c.name;

    const std::vector<uint8_t> written = buffer;
    std::fill(buffer.begin(), buffer.end(), 0x00);
    ASSERT_EQ(Make(c.number).Read(buffer.data()), 0) << c.name;
    for (uint32_t a = 0; a <= LastPlain(c); ++a)
        ASSERT_EQ(WordAt(2 * a), written[2 * a] | written[2 * a + 1] << 8) << c.name << " word " << a;
    if (c.calibrationWords == 0) {
        EXPECT_EQ(WordAt(2 * kLast), Factory(c, kLast)) << c.name << ": the calibration word is read";
    }
    EXPECT_EQ(WordAt(IdByte(c) + 6), 4) << c.name;
    EXPECT_EQ(WordAt(ConfigByte(c)), c.cfgChip) << c.name;
    for (uint32_t k = 0; c.dataLast != 0 && k <= c.dataLast; ++k)
        EXPECT_EQ(buffer[kPicDataByte + 2 * k], 0xA0 + k) << c.name;

    EXPECT_EQ(chipRef.BadPulses() + chipRef.CutCycles() + chipRef.Contentions() + chipRef.RefusedEntries(), 0u)
        << c.name;
    EXPECT_TRUE(SuppliesOff()) << c.name;
    EXPECT_EQ(Make(c.number).BlankCheck(), -1) << c.name;
}

// A Read defines every byte of the part's buffer: what the part holds, and the erased word where
// no memory stands (0xFFF between the 12-bit core's IDs and its configuration word, 0x3FFF past
// program memory and between the configuration word and the data EEPROM of the others).
TEST_P(Pic12PartTest, AReadDefinesEveryByteOfTheBuffer)
{
    const Pic12Case& c = GetParam();
    Part(c);
    InsertPart(c, c.chip);
    EXPECT_EQ(BytesLeftAsTheyWere(buffer, 0, buffer.size(), [&] { return Make(c.number).Read(buffer.data()); }), "")
        << c.name;
    if (c.number == 314) {
        EXPECT_EQ(FirstNotWord(buffer, IdByte(c) + 8, kPic12ConfigByte, 0x0FFF), kPic12ConfigByte) << c.name;
    } else {
        EXPECT_EQ(FirstNotWord(buffer, 2 * (kLast + 1), kPicIdByte, 0x3FFF), kPicIdByte) << c.name;
    }
    if (c.dataLast != 0) {
        EXPECT_EQ(FirstNotWord(buffer, kPicConfigByte + 2, kPicDataByte, 0x3FFF), kPicDataByte) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, Pic12PartTest, ::testing::ValuesIn(kParts), [](const auto& param) {
    std::string n = param.param.name;
    std::replace_if(
        n.begin(), n.end(), [](char ch) { return !std::isalnum(ch); }, '_');
    return n;
});

// The calibration word of the PIC12 OTP parts is programmed and compared only under its flag;
// the other words only under the program memory flag.
TEST_F(Pic12Test, CalibrationWordOnlyUnderItsFlag)
{
    for (const Pic12Case& c : {kParts[0], kParts[1]}) {
        Part(c);
        InsertPart(c, c.chip);
        chip->SetProgram(kLast, Factory(c, kLast));
        const uint16_t wanted = Factory(c, kLast) & ~0x80;
        Word(2 * kLast, wanted);
        Word(0, 0x0123);
        cfg->SelectedOptions = kPicAreaProgram;
        ASSERT_EQ(Make(c.number).Program(buffer.data()), 0) << c.name;
        EXPECT_EQ(chip->Program(kLast), Factory(c, kLast)) << c.name;
        EXPECT_EQ(chip->Program(0), 0x0123) << c.name;
        cfg->SelectedOptions = kPicAreaCalibration;
        EXPECT_EQ(Make(c.number).Verify(buffer.data()), -1) << c.name;
        EXPECT_EQ(algo->GetErrorInfo()->ErrAddr, 2 * kLast) << c.name;
        ASSERT_EQ(Make(c.number).Program(buffer.data()), 0) << c.name;
        EXPECT_EQ(chip->Program(kLast), wanted) << c.name;
    }
}

// A word that needs more pulses than field 7 allows fails with its buffer address; the verify
// passes do not run.
TEST_F(Pic12Test, WordThatWillNotProgramFailsWithItsAddress)
{
    const Pic12Case& c = kParts[0];
    Part(c);
    InsertPart(c, c.chip);
    FillPattern(c);
    cfg->MaxPulses = 3;
    chip->SetPulsesNeeded([](uint32_t a) { return a == 5 ? 0u : 1u; });
    chip->ClearLog();
    EXPECT_EQ(Make(314).Program(buffer.data()), -1);
    const TAG_ALGO_ERRORINFO& e = *algo->GetErrorInfo();
    EXPECT_EQ(e.ErrAddr, 10u);
    EXPECT_EQ(e.ErrCode, 1u);
    EXPECT_EQ(e.ErrExpected, WordAt(10));
    EXPECT_EQ(e.ErrRead, 0x0FFFu);
    EXPECT_EQ(chip->Program(6), 0x0FFF) << "programming stopped at the failing word";
    EXPECT_TRUE(SuppliesOff());
}

// The PIC12F bulk erase erases the calibration word and the band-gap bits with the rest; the
// erase writes them back and answers with the blank check: 1 blank, -1 not (an erase cut
// short by a too short erase time must not read as success).
TEST_F(Pic12Test, FlashEraseKeepsTheCalibrationValuesAndReportsAFailedErase)
{
    const Pic12Case& c = kParts[2];
    struct Case {
        uint32_t pulseUs;
        short result;
    };
    for (const Case k : {Case{5000, 1}, Case{1000, -1}}) {
        Part(c);
        SimPic16Variant v = c.chip;
        v.writeNs = v.eraseNs = 4'000'000;
        InsertPart(c, v);
        chip->SetProgram(kLast, 0x3480);
        chip->SetProgram(3, 0x0123);
        chip->SetData(2, 0x00);
        chip->SetConfigSpace(7, 0x1004);
        cfg->PulseTime = k.pulseUs;
        auto& a = static_cast<Pic12Fxxx&>(Make(379));
        EXPECT_EQ(a.Erase(), k.result) << k.pulseUs;
        EXPECT_EQ(chip->Program(kLast), 0x3480) << k.pulseUs;
        EXPECT_EQ(chip->ConfigSpace(7) & 0x3000, kFactoryBandGap) << k.pulseUs;
        EXPECT_EQ(cfg->SelectedOptions, 0xE00u) << "area flags restored";
        if (k.result == 1) {
            EXPECT_EQ(chip->Program(3), 0x3FFF);
            EXPECT_EQ(chip->Data(2), 0xFF);
            EXPECT_EQ(chip->ConfigSpace(7), 0x11FF);
        }
        EXPECT_TRUE(SuppliesOff());
    }
}

// Cancel ends a PIC12F program-memory read or verify with a failure and the supplies off.
TEST_F(Pic12Test, FlashReadCancelledLeavesTheSuppliesOff)
{
    const Pic12Case& c = kParts[2];
    Part(c);
    InsertPart(c, c.chip);
    ctrl.CancelFlag = 1;
    for (uint32_t areas : {0x400u, 0xE00u}) {
        cfg->SelectedOptions = areas;
        EXPECT_EQ(Make(379).Read(buffer.data()), 1) << std::hex << areas;
        EXPECT_TRUE(SuppliesOff()) << std::hex << areas;
        EXPECT_FALSE(chip->InProgramMode());
        EXPECT_EQ(Make(379).Verify(buffer.data()), 1) << std::hex << areas;
        EXPECT_TRUE(SuppliesOff()) << std::hex << areas;
    }
    ctrl.CancelFlag = 0;
}

// The 12-bit core's configuration word lies at buffer byte 0x1FFE, its IDs behind program
// memory: a buffer that does not reach them fails the action with the buffer error.
TEST_F(Pic12Test, BufferWithoutTheConfigurationWordFailsTheAction)
{
    const Pic12Case& c = kParts[0];
    Part(c);
    SetBuffer(0x100);
    ui.Range[0].BufEnd = 2 * kLast + 1;
    InsertPart(c, c.chip);
    EXPECT_EQ(Make(314).Program(buffer.data()), -1);
    EXPECT_EQ(algo->GetErrorInfo()->ErrCode, 2370u);
    EXPECT_EQ(algo->GetErrorInfo()->ErrAddr, kPic12ConfigByte);
    EXPECT_TRUE(SuppliesOff());
    EXPECT_EQ(Make(314).Read(buffer.data()), -1);
    EXPECT_EQ(algo->GetErrorInfo()->ErrCode, 2370u);
    EXPECT_EQ(Make(314).Verify(buffer.data()), -1);
    EXPECT_TRUE(SuppliesOff());
}

// PIC14000: with only the calibration-area flag, Program and Read handle the top field-17
// words; Verify skips program memory (its step tests the program flag alone).
TEST_F(Pic12Test, Pic14000CalibrationAreaOnlyWithItsFlag)
{
    const Pic12Case& c = kParts[3];
    Part(c);
    InsertPart(c, c.chip);
    FillPattern(c);
    for (uint32_t a = 0x38; a <= kLast; ++a)
        Word(2 * a, static_cast<uint16_t>(0x3400 | a));
    cfg->SelectedOptions = kPicAreaCalibrationArea;
    ASSERT_EQ(Make(318).Program(buffer.data()), 0);
    for (uint32_t a = 0; a <= kLast; ++a)
        EXPECT_EQ(chip->Program(a), a >= 0x38 ? (0x3400 | a) : 0x3FFF) << a;
    Word(0, 0x0000);
    EXPECT_EQ(Make(318).Verify(buffer.data()), 0);
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(Make(318).Read(buffer.data()), 0);
    EXPECT_EQ(WordAt(2 * 0x38), 0x3438);
    EXPECT_EQ(WordAt(2 * 0x37), 0) << "program memory not read";
    // A range wholly inside the calibration area, with program memory alone selected: nothing
    // to do, and that passes.
    cfg->SelectedOptions = kPicAreaProgram;
    ui.Range[0].DevStart = 0x39;
    ui.Range[0].BufStart = 2 * 0x39;
    ui.Range[0].BufEnd = 2 * 0x3C + 1;
    EXPECT_EQ(Make(318).Verify(buffer.data()), 0);
}

// The chip the program fits into the simulated socket when a PIC12 or PIC14000 is selected: the
// part's core, entry order and fixed power pins; the part programs and verifies on it.
TEST_F(Pic12Test, FittedChipServesThePart)
{
    for (const Pic12Case& c : kParts) {
        Part(c);
        SelectedDevice device;
        device.name = c.name;
        device.number = c.number;
        device.record = cfg;
        const std::optional<SimPicFit> fit = PicChipForDevice(device);
        ASSERT_TRUE(fit.has_value()) << c.name;
        EXPECT_EQ(fit->variant.core12, c.chip.core12) << c.name;
        EXPECT_EQ(fit->variant.vppFirst, c.chip.vppFirst) << c.name;
        Insert(fit->variant, fit->vddPin, fit->vppPin);
        FillPattern(c);
        EXPECT_EQ(Make(c.number).Program(buffer.data()), 0) << c.name;
        EXPECT_EQ(Make(c.number).Verify(buffer.data()), 0) << c.name;
        EXPECT_EQ(chip->Program(1), WordAt(2)) << c.name;
        EXPECT_EQ(Make(c.number).Erase() == 1, c.number == 379) << c.name;
        EXPECT_TRUE(SuppliesOff()) << c.name;
    }
}

// Programs assembled by gpasm, loaded through the Intel hex reader, round-trip on the chip:
// the 12C508 keeps its IDs at word 0x200 and its configuration word at byte 0x1FFE, the others
// the PIC16 offsets.
struct AsmCase {
    const char* part;
    const char* source;
    const Pic12Case* kind;
    uint32_t last;
};

const AsmCase kAsm[] = {
    {"12c508", "serial12.asm", &kParts[0], 0x1FF},
    {"12f629", "serial14.asm", &kParts[2], kLast},
    {"14000", "serial14.asm", &kParts[3], kLast},
};

void PrintTo(const AsmCase& g, std::ostream* os) { *os << g.part; }

class Pic12GpasmTest : public Pic12Test, public ::testing::WithParamInterface<AsmCase> {};

TEST_P(Pic12GpasmTest, AssembledProgramRoundTripsOnTheChip)
{
    const AsmCase& g = GetParam();
    const Pic12Case& c = *g.kind;
    Part(c, g.last);
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    const auto hex = (dir / (std::string(g.part) + ".hex")).string();
    const auto source = std::filesystem::path(QRN_PIC_ASM_DIR) / g.source;
    const std::string command = std::string(QRN_GPASM) + " -q -p " + g.part + (c.dataLast ? " -D EEDATA" : "") +
                                " -o '" + hex + "' '" + source.string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_TRUE(gcDFHexIntel().doReadFile(hex, buffer.data(), 0, buffer.size() - 1, 0)) << hex;
    const uint32_t idByte = 2 * ((g.last | 1) + 1);
    const uint32_t cfgByte = c.number == 314 ? kPic12ConfigByte : kPicConfigByte;
    ASSERT_EQ(WordAt(c.number == 314 ? idByte : kPicIdByte), 1) << "gpasm put the IDs elsewhere";
    const uint16_t asmConfig = WordAt(cfgByte);
    ASSERT_NE(asmConfig, 0xFFFF) << "gpasm put the configuration word elsewhere";
    const std::vector<uint8_t> image = buffer;

    SimPic16Variant v = c.chip;
    v.programWords = g.last + 1;
    InsertPart(c, v);
    ASSERT_EQ(Make(c.number).Program(buffer.data()), 0) << g.part << " error " << algo->GetErrorInfo()->ErrCode;
    for (uint32_t a = 0; a < g.last; ++a)
        ASSERT_EQ(chip->Program(a), WordAt(2 * a) & c.wordMask) << g.part << " word " << a;
    EXPECT_EQ(chip->Program(0), c.number == 314 ? 0x0C55 : 0x3055) << g.part << ": movlw 0x55";
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(chip->ConfigSpace(i) & 0xF, i + 1) << g.part;
    const uint16_t bandGap = c.number == 379 ? kFactoryBandGap : 0;
    const uint16_t cfgWritten = c.number == 379 ? (asmConfig & c.cfgMask & ~0x3000) | bandGap : asmConfig & c.cfgMask;
    EXPECT_EQ(chip->ConfigSpace(7) & c.cfgMask, cfgWritten) << g.part;
    if (c.dataLast != 0) {
        EXPECT_EQ(chip->Data(3), 'H') << g.part;
    }

    std::fill(buffer.begin(), buffer.end(), 0x00);
    ASSERT_EQ(Make(c.number).Read(buffer.data()), 0) << g.part;
    for (uint32_t a = 0; a < g.last - c.calibrationWords; ++a)
        ASSERT_EQ(WordAt(2 * a), (image[2 * a] | image[2 * a + 1] << 8) & c.wordMask) << g.part << " word " << a;
    EXPECT_EQ(WordAt(cfgByte) & c.cfgMask, cfgWritten) << g.part;
    std::copy(image.begin(), image.end(), buffer.begin());
    EXPECT_EQ(Make(c.number).Verify(buffer.data()), 0) << g.part;
    EXPECT_EQ(chip->BadPulses() + chip->CutCycles() + chip->Contentions(), 0u) << g.part;
}

INSTANTIATE_TEST_SUITE_P(Gpasm, Pic12GpasmTest, ::testing::ValuesIn(kAsm),
                         [](const auto& param) { return std::string("pic") + param.param.part; });

} // namespace
