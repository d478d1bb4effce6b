// PIC17 (311) over the PIC17 chip model in the socket of the PIC17 image: program, verify, read
// back and blank-check program memory and the configuration word for parts of several sizes
// and supply wirings; pulses and over-programming; the faults: a word that is not blank or will
// not program, a configuration bit that will not program or is already programmed, a program
// pulse that never ends, cancel, a buffer without the configuration word; the resumed verify;
// and a gpasm program round-tripped.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Pic17Fixture.h"
#include "ReadCoverage.h"
#include "SimPicFitter.h"
#include "gcdfhexintel.h"

namespace {

using namespace pic17test;

class Pic17PartTest : public Pic17Test, public ::testing::WithParamInterface<P17Case> {};

TEST_P(Pic17PartTest, ProgramsVerifiesReadsBackAndBlankChecks)
{
    const P17Case& c = GetParam();
    Part(c);
    EXPECT_EQ(Make17().BlankCheck(), 1) << c.name;
    EXPECT_TRUE(Off()) << c.name;
    FillPattern(c.lastAddr, c.config);
    ASSERT_EQ(Make17().Program(buffer.data()), 0) << c.name << " error " << algo17->GetErrorInfo()->ErrCode;
    for (uint32_t a = 0; a <= c.lastAddr; ++a)
        ASSERT_EQ(chip17->Word(a), WordAt(2 * a)) << c.name << " word " << a;
    EXPECT_EQ(chip17->ConfigWord() & kConfigMask, c.config & kConfigMask) << c.name;
    EXPECT_EQ(chip17->ConfigWord() | kConfigMask, 0xFFFF) << c.name << ": bits the part has not stay 1";
    EXPECT_EQ(Faults(), 0u) << c.name;
    EXPECT_TRUE(Off()) << c.name;
    EXPECT_EQ(Make17().Verify(buffer.data()), 0) << c.name;

    const std::vector<uint8_t> written = buffer;
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(Make17().Read(buffer.data()), 0) << c.name;
    for (uint32_t a = 0; a <= c.lastAddr; ++a)
        ASSERT_EQ(WordAt(2 * a), written[2 * a] | written[2 * a + 1] << 8) << c.name << " word " << a;
    EXPECT_EQ(WordAt(kPic17ConfigByte) & kConfigMask, c.config & kConfigMask) << c.name;
    EXPECT_EQ(Make17().BlankCheck(), -1) << c.name;
    EXPECT_EQ(Faults(), 0u) << c.name;
    EXPECT_TRUE(Off()) << c.name;

    // A difference in program memory: verify fails at its buffer address.
    std::copy(written.begin(), written.end(), buffer.begin());
    chip17->SetWord(9, chip17->Word(9) & 0x00FF);
    EXPECT_EQ(Make17().Verify(buffer.data()), -1) << c.name;
    EXPECT_EQ(algo17->GetErrorInfo()->ErrAddr, 18u) << c.name;
    EXPECT_EQ(algo17->GetErrorInfo()->ErrExpected, WordAt(18)) << c.name;
    EXPECT_EQ(algo17->GetErrorInfo()->ErrRead, WordAt(18) & 0x00FF) << c.name;
    EXPECT_TRUE(Off()) << c.name;
}

// A Read defines every byte of the buffer: program memory and the configuration word as the
// part holds them, 0xFFFF between them where the part has no memory.
TEST_P(Pic17PartTest, AReadDefinesEveryByteOfTheBuffer)
{
    const P17Case& c = GetParam();
    Part(c);
    EXPECT_EQ(BytesLeftAsTheyWere(buffer, 0, buffer.size(), [&] { return Make17().Read(buffer.data()); }), "")
        << c.name;
    EXPECT_EQ(FirstNotWord(buffer, 2 * (c.lastAddr + 1), kPic17ConfigByte, 0xFFFF), kPic17ConfigByte) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Parts, Pic17PartTest, ::testing::ValuesIn(kParts),
                         [](const auto& param) { return std::string("Wiring") + std::to_string(param.param.wiring); });

// A word that takes at its n-th pulse gets 3 n more; one that never takes fails at its address
// with the word and what the part holds, and programming stops there.
TEST_F(Pic17Test, PulsesOverProgrammingAndAWordThatWillNotProgram)
{
    struct Case {
        const char* name;
        unsigned neededAt5; // pulses word 5 needs (0: never)
        uint16_t maxPulses;
        short result;
        unsigned pulses; // pulses that reached program memory
    };
    const Case cases[] = {
        {"first pulse", 1, 25, 0, 8 * (1 + 3)},
        {"third pulse", 3, 25, 0, 7 * (1 + 3) + 3 + 9},
        {"never", 0, 5, -1, 5 * (1 + 3) + 5},
        {"field 7 of 0 gives one pulse", 0, 0, -1, 5 * (1 + 3) + 1},
    };
    for (const Case& t : cases) {
        Part(kParts[0]);
        rec->LastAddr = 7;
        rec->MaxPulses = t.maxPulses;
        rec->SelectedOptions = kPicAreaProgram;
        SetBuffer(kBufferBytes, 0, 0, 15);
        FillPattern(7, 0xFFFF);
        chip17->SetPulsesNeeded([&](uint32_t a) { return a == 5 ? t.neededAt5 : 1u; });
        EXPECT_EQ(Make17().Program(buffer.data()), t.result) << t.name;
        EXPECT_EQ(chip17->Pulses(), t.pulses) << t.name;
        EXPECT_EQ(Faults(), 0u) << t.name;
        EXPECT_TRUE(Off()) << t.name;
        if (t.result == 0)
            continue;
        const TAG_ALGO_ERRORINFO* e = algo17->GetErrorInfo();
        EXPECT_EQ(e->ErrAddr, 10u) << t.name;
        EXPECT_EQ(e->ErrExpected, WordAt(10)) << t.name;
        EXPECT_EQ(e->ErrRead, 0xFFFFu) << t.name;
        EXPECT_EQ(e->ErrCode, 1u) << t.name;
        EXPECT_EQ(chip17->Word(6), 0xFFFF) << t.name << ": programming stopped at the failing word";
    }
}

// A word that already holds its data is not pulsed again; one that needs a programmed bit back at
// 1 ends the pass with its place, the word expected and the word it holds.
TEST_F(Pic17Test, WordThatIsNotBlankEndsTheProgramming)
{
    Part(kParts[0]);
    FillPattern(kParts[0].lastAddr, 0xFFFF);
    chip17->SetWord(1, WordAt(2));
    const auto other = static_cast<uint16_t>(~WordAt(6));
    chip17->SetWord(3, other);
    EXPECT_EQ(Make17().Program(buffer.data()), -1);
    const TAG_ALGO_ERRORINFO* e = algo17->GetErrorInfo();
    EXPECT_EQ(e->ErrCode, 1u);
    EXPECT_EQ(e->ErrAddr, 6u);
    EXPECT_EQ(e->ErrExpected, WordAt(6));
    EXPECT_EQ(e->ErrRead, other);
    EXPECT_EQ(chip17->Word(1), WordAt(2));
    EXPECT_EQ(chip17->Word(2), WordAt(4));
    EXPECT_EQ(chip17->Word(3), other) << "the word is left as it was";
    EXPECT_EQ(chip17->Word(4), 0xFFFF);
    EXPECT_TRUE(Off());
}

// A word that holds part of its data (an interrupted Program, code added to a partly programmed
// part) needs only more bits programmed: it is pulsed to its data, not refused.
TEST_F(Pic17Test, WordThatHoldsPartOfItsDataIsProgrammed)
{
    Part(kParts[0]);
    FillPattern(kParts[0].lastAddr, 0xFFFF);
    // Of each word's programmed bits, those of the mask are still at 1.
    constexpr uint16_t kNotYetProgrammed[] = {0x00FF, 0xFF00, 0x0F0F, 0xF00F};
    for (uint32_t i = 0; i < std::size(kNotYetProgrammed); ++i) {
        const uint16_t data = WordAt(2 * (1 + i));
        const auto held = static_cast<uint16_t>(data | (~data & kNotYetProgrammed[i]));
        ASSERT_NE(held, data);
        chip17->SetWord(1 + i, held);
    }
    ASSERT_EQ(Make17().Program(buffer.data()), 0) << "refused at 0x" << std::hex << algo17->GetErrorInfo()->ErrAddr;
    for (uint32_t i = 0; i <= std::size(kNotYetProgrammed); ++i)
        EXPECT_EQ(chip17->Word(i), WordAt(2 * i)) << "word " << i;
    EXPECT_EQ(Make17().Verify(buffer.data()), 0);
    EXPECT_TRUE(Off());
}

// Configuration bit i at 0xFE00 + i in data bit (i mod 8): a bit wanted 0 takes its 100
// pulses; one wanted 1 that the part holds programmed, or one that never programs, fails the
// pass; bits outside field 16 are left alone.
TEST_F(Pic17Test, ConfigurationBits)
{
    struct Case {
        const char* name;
        uint16_t before;
        uint16_t wanted;
        unsigned configPulses;
        short result;
        uint16_t after;
    };
    const Case cases[] = {
        {"bit 5 outside the mask", 0xFFFF, 0xFFDF, 60, 0, 0xFFFF},
        {"bits 4 and 15 (location 0xFE0F, data bit 7)", 0xFFFF, 0x7FEF, 60, 0, 0x7FEF},
        {"all bits", 0xFFFF, 0x0000, 100, 0, 0x7FA0},
        {"a programmed bit wanted 1", 0xFFFE, 0xFFFF, 60, -1, 0xFFFE},
        {"a bit that never programs", 0xFFFF, 0xFFFD, 0, -1, 0xFFFF},
        {"needs more than 100 pulses", 0xFFFF, 0xFFFB, 101, -1, 0xFFFF},
    };
    for (const Case& t : cases) {
        Part(kParts[0], {.configPulses = t.configPulses});
        rec->SelectedOptions = kPicAreaIdConfig;
        chip17->SetConfigWord(t.before);
        Word(kPic17ConfigByte, t.wanted);
        EXPECT_EQ(Make17().Program(buffer.data()), t.result) << t.name;
        EXPECT_EQ(chip17->ConfigWord(), t.after) << t.name;
        EXPECT_EQ(Faults(), 0u) << t.name;
        EXPECT_TRUE(Off()) << t.name;
    }
}

// A configuration-word mismatch fails the verify at buffer byte 0x1FC00; a second run of the
// same object resumes at that step, which counts the reported word as done.
TEST_F(Pic17Test, VerifyResumesAfterAReportedConfigurationMismatch)
{
    Part(kParts[0]);
    FillPattern(kParts[0].lastAddr, 0xFFB2);
    ASSERT_EQ(Make17().Program(buffer.data()), 0);
    Word(kPic17ConfigByte, 0xFFBF);
    Pic17Cxx& a = Make17();
    EXPECT_EQ(a.Verify(buffer.data()), -1);
    EXPECT_EQ(a.GetErrorInfo()->ErrAddr, kPic17ConfigByte);
    EXPECT_EQ(a.GetErrorInfo()->ErrExpected, 0xFFBFu);
    EXPECT_EQ(a.GetErrorInfo()->ErrRead, 0xFFB2u);
    EXPECT_EQ(a.Verify(buffer.data()), 0);
    EXPECT_EQ(Make17().Verify(buffer.data()), -1) << "a fresh object checks the word again";
    EXPECT_TRUE(Off());
}

// The record selects no area: the actions return the device number, blank check -1; an area
// no step serves: 2.
TEST_F(Pic17Test, RecordWithoutAreas)
{
    Part(kParts[0]);
    rec->SelectedOptions = 0;
    EXPECT_EQ(Make17().Program(buffer.data()), 1);
    EXPECT_EQ(Make17().Verify(buffer.data()), 1);
    EXPECT_EQ(Make17().Read(buffer.data()), 1);
    EXPECT_EQ(Make17().BlankCheck(), -1);
    rec->SelectedOptions = kPicAreaData;
    EXPECT_EQ(Make17().Program(buffer.data()), 2);
    EXPECT_EQ(chip17->Entries(), 0u);
}

// A program pulse that never ends fails the action after the 2,000 ms limit, and at once when
// the user cancels; the socket is powered down either way.
TEST_F(Pic17Test, PulseThatNeverEndsFailsAfterItsTimeOutOrOnCancel)
{
    for (const bool cancel : {false, true}) {
        for (const uint32_t areas : {kPicAreaProgram, kPicAreaIdConfig}) {
            Part(kParts[0]);
            rec->SelectedOptions = areas;
            FillPattern(kParts[0].lastAddr, 0x0000);
            ctrl.CancelFlag = cancel ? 1 : 0;
            sim.Instrument().SetChannelStuck(6, true);
            sim.Port().SetAccessNs(100'000); // fewer polls to the time-out
            const uint64_t start = sim.Instrument().Now();
            EXPECT_EQ(Make17().Program(buffer.data()), -1) << cancel << " " << areas;
            const uint64_t ms = (sim.Instrument().Now() - start) / 1'000'000;
            if (cancel) {
                EXPECT_LT(ms, 500u) << areas;
            } else {
                EXPECT_GE(ms, 2000u) << areas;
                EXPECT_LT(ms, 4000u) << areas;
            }
            sim.Instrument().SetChannelStuck(6, std::nullopt);
            EXPECT_TRUE(Off()) << cancel << " " << areas;
            ctrl.CancelFlag = 0;
        }
    }
}

TEST_F(Pic17Test, CancelEndsReadAndBlankCheck)
{
    Part(kParts[0]);
    ctrl.CancelFlag = 1;
    EXPECT_EQ(Make17().Read(buffer.data()), -1);
    EXPECT_TRUE(Off());
    EXPECT_EQ(Make17().BlankCheck(), -1);
    EXPECT_TRUE(Off());
    ctrl.CancelFlag = 0;
}

// The configuration word lies at buffer byte 0x1FC00: a buffer that ends before it fails the
// configuration step with the buffer error, before the part is powered.
TEST_F(Pic17Test, BufferWithoutTheConfigurationWordFailsTheAction)
{
    for (const size_t bytes : {size_t{0x80}, kBufferBytes - 1}) {
        for (int action = 0; action < 3; ++action) {
            Part(kParts[0]);
            rec->SelectedOptions = kPicAreaIdConfig;
            SetBuffer(bytes, 0, 0, 0x7F);
            Pic17Cxx& a = Make17();
            const short r = action == 0   ? a.Program(buffer.data())
                            : action == 1 ? a.Verify(buffer.data())
                                          : a.Read(buffer.data());
            EXPECT_EQ(r, -1) << bytes << " " << action;
            EXPECT_EQ(a.GetErrorInfo()->ErrCode, 2370u) << bytes << " " << action;
            EXPECT_EQ(a.GetErrorInfo()->ErrAddr, kPic17ConfigByte) << bytes << " " << action;
            EXPECT_EQ(chip17->Entries(), 0u) << bytes << " " << action;
            EXPECT_TRUE(Off()) << bytes << " " << action;
        }
    }
    // A blank check reads no buffer.
    Part(kParts[0]);
    SetBuffer(0x80, 0, 0, 0x7F);
    EXPECT_EQ(Make17().BlankCheck(), 1);
}

// The chip the program fits when a PIC17 is selected: program memory and pins from the record;
// the part programs and verifies on it. A record that does not describe a PIC17 fits nothing.
TEST_F(Pic17Test, FittedChipServesThePart)
{
    struct Case {
        const char* name;
        uint32_t number;
        const char* vcc;
        const char* vpp;
        uint32_t lastAddr;
        bool fits;
    };
    const Case cases[] = {
        {"PIC17", 311, "01", "32", 0x3F, true},
        {"another number", 309, "01", "32", 0x3F, false},
        {"no Vcc pin", 311, "", "32", 0x3F, false},
        {"Vpp pin 41", 311, "01", "41", 0x3F, false},
        {"program memory into the configuration locations", 311, "01", "32", 0xFE00, false},
    };
    for (const Case& t : cases) {
        Part(kParts[0]);
        std::strcpy(rec->VccPins, t.vcc);
        std::strcpy(rec->VppPins, t.vpp);
        rec->LastAddr = t.lastAddr;
        SelectedDevice device;
        device.name = "PIC17";
        device.number = t.number;
        device.record = rec;
        const std::optional<SimPic17Fit> fit = Pic17ChipForDevice(device);
        ASSERT_EQ(fit.has_value(), t.fits) << t.name;
        if (!fit)
            continue;
        EXPECT_EQ(fit->vddPin, 1);
        EXPECT_EQ(fit->vppPin, 32);
        EXPECT_EQ(fit->variant.programWords, t.lastAddr + 1);
        socket->Insert(nullptr);
        chip17 = std::make_unique<SimPic17Chip>(fit->variant, fit->vddPin, fit->vppPin);
        socket->Insert(chip17.get());
        FillPattern(t.lastAddr, 0xFFB2);
        EXPECT_EQ(Make17().Program(buffer.data()), 0);
        EXPECT_EQ(Make17().Verify(buffer.data()), 0);
        EXPECT_EQ(Faults(), 0u);
    }
}

// A record whose program memory reaches the configuration locations, or whose pin list holds
// a letter, is refused at Init.
TEST_F(Pic17Test, RecordsThatDoNotDescribeAPic17AreRefusedAtInit)
{
    struct Case {
        const char* name;
        uint32_t lastAddr;
        const char* vpp;
        int init;
    };
    const Case cases[] = {
        {"the 17C44's 8K words", 0x1FFF, "32", 1},
        {"up to below the configuration locations", 0xFDFF, "32", 1},
        {"into the configuration locations", 0xFE00, "32", 0},
        {"a letter in a pin list", 0x3F, "3A", 0},
    };
    for (const Case& t : cases) {
        Part(kParts[0]);
        rec->LastAddr = t.lastAddr;
        std::strcpy(rec->VppPins, t.vpp);
        para.AlgoNumber = 311;
        algo17.reset(dynamic_cast<Pic17Cxx*>(CreateQrn3Algo(hdw17.get(), &para, &ui)));
        ASSERT_NE(algo17, nullptr);
        EXPECT_EQ(algo17->Init(), t.init) << t.name;
    }
}

// gpasm's 17C44 program through the Intel hex reader (configuration word at buffer byte
// 0x1FC00) round-trips on the chip; the configuration word gpasm wrote is the one the part holds.
// The job's range is the first 256 of the part's 8K words.
TEST_F(Pic17Test, AssembledProgramRoundTripsOnTheChip)
{
    constexpr uint32_t kLast = 0xFF;
    Part({"17C44", 0x1FFF, 1, "1031", "01", "32", 1, 32, 0});
    SetBuffer(kBufferBytes, 0, 0, 2 * kLast + 1);
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    const auto hex = (dir / "17c44.hex").string();
    const auto source = std::filesystem::path(QRN_PIC_ASM_DIR) / "pic17.asm";
    const std::string command =
        std::string(QRN_GPASM) + " -q -p 17c44 -o '" + hex + "' '" + source.string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_TRUE(gcDFHexIntel().doReadFile(hex, buffer.data(), 0, buffer.size() - 1, 0)) << hex;
    ASSERT_EQ(WordAt(0), 0xB055) << "movlw 0x55";
    ASSERT_EQ(WordAt(2 * kLast), 0xB6AA) << "retlw 0xAA at the range's last word";
    const uint16_t config = WordAt(kPic17ConfigByte);
    ASSERT_EQ(config, 0xFFB2) << "__config _XMC_MODE & _WDT_OFF & _XT_OSC";
    const std::vector<uint8_t> image = buffer;
    ASSERT_EQ(Make17().Program(buffer.data()), 0) << algo17->GetErrorInfo()->ErrCode;
    EXPECT_EQ(chip17->Word(0), 0xB055);
    EXPECT_EQ(chip17->Word(kLast), 0xB6AA);
    EXPECT_EQ(chip17->ConfigWord(), config);
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(Make17().Read(buffer.data()), 0);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 2 * (kLast + 1), image.begin()));
    EXPECT_EQ(WordAt(kPic17ConfigByte), config);
    std::copy(image.begin(), image.end(), buffer.begin());
    EXPECT_EQ(Make17().Verify(buffer.data()), 0);
    EXPECT_EQ(Faults(), 0u);
}

} // namespace
