// PIC16C5x parallel programming (500) over the PIC16C5x chip model in both socket variants
// (hardware files 3 and 4): program, verify, read back and blank-check code, IDs and the
// configuration word; a word that will not program, a pulse that never ends, cancel, a buffer
// without the configuration word; and a gpasm program round-tripped.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "Pic16C5xFixture.h"
#include "ReadCoverage.h"
#include "gcdfhexintel.h"

namespace {

using namespace pic5xtest;

class Pic16C5xPartTest : public Pic16C5xTest, public ::testing::WithParamInterface<C5xCase> {};

TEST_P(Pic16C5xPartTest, ProgramsVerifiesReadsBackAndBlankChecks)
{
    const C5xCase& c = GetParam();
    Part(c, 0xDB | kPic5xProgramIds | kPic5xVerifyIds | kPic5xBlankIds);
    EXPECT_EQ(Make5x().BlankCheck(), 1) << c.name;
    FillPattern();
    ASSERT_EQ(Make5x().Program(buffer.data()), 0) << c.name << " error " << algo5x->GetErrorInfo()->ErrCode;
    for (uint32_t a = 0; a <= kLastCode; ++a)
        ASSERT_EQ(chip5x->Word(a), WordAt(2 * a)) << c.name << " word " << a;
    for (uint32_t i = 1; i <= 4; ++i)
        EXPECT_EQ(chip5x->Word(kLastCode + i), i) << c.name;
    const uint16_t fuseMask = c.fuseWidth ? 0xFFF : 0xF;
    EXPECT_EQ(chip5x->ConfigWord(), 0xFFA) << c.name;
    EXPECT_EQ(Make5x().Verify(buffer.data()), 0) << c.name;

    const std::vector<uint8_t> written = buffer;
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(Make5x().Read(buffer.data()), 0) << c.name;
    for (uint32_t a = 0; a <= kLastCode + 4; ++a)
        ASSERT_EQ(WordAt(2 * a), written[2 * a] | written[2 * a + 1] << 8) << c.name << " word " << a;
    EXPECT_EQ(WordAt(2 * kConfigAddr) & fuseMask, 0xFFA & fuseMask) << c.name;
    EXPECT_EQ(chip5x->BadPulses() + chip5x->RefusedEntries(), 0u) << c.name;
    EXPECT_TRUE(SuppliesOff()) << c.name;
    EXPECT_EQ(Make5x().BlankCheck(), -1) << c.name;

    // A difference: verify fails with the expected and read words.
    std::copy(written.begin(), written.end(), buffer.begin());
    chip5x->SetWord(7, chip5x->Word(7) & 0x0F0);
    EXPECT_EQ(Make5x().Verify(buffer.data()), -1) << c.name;
    EXPECT_EQ(algo5x->GetErrorInfo()->ErrAddr, 14u) << c.name;
    EXPECT_EQ(algo5x->GetErrorInfo()->ErrExpected, WordAt(14)) << c.name;
    EXPECT_EQ(algo5x->GetErrorInfo()->ErrRead, WordAt(14) & 0x0F0) << c.name;
}

// A Read defines every byte of the buffer: code, IDs and configuration word as the part holds
// them, the erased 12-bit word 0xFFF between the IDs and the configuration word.
TEST_P(Pic16C5xPartTest, AReadDefinesEveryByteOfTheBuffer)
{
    const C5xCase& c = GetParam();
    Part(c);
    EXPECT_EQ(BytesLeftAsTheyWere(buffer, 0, buffer.size(), [&] { return Make5x().Read(buffer.data()); }), "")
        << c.name;
    EXPECT_EQ(FirstNotWord(buffer, 2 * (kLastCode + 5), 2 * kConfigAddr, 0x0FFF), 2 * kConfigAddr) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Sockets, Pic16C5xPartTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string("File") + std::to_string(param.param.fileId); });

// A word that needs more pulses than field 7 allows fails the programming at its address; one
// that takes at its third pulse gets 2 x 11 more (11 for each pulse that did not take).
TEST_F(Pic16C5xTest, PulsesAndOverProgramming)
{
    Part(kCases[0], kPic5xProgramCode);
    FillPattern();
    chip5x->SetPulsesNeeded([](uint32_t a) { return a == 3 ? 3u : 1u; });
    rec->FuseAddr = 3; // four words
    ASSERT_EQ(Make5x().Program(buffer.data()), 0);
    EXPECT_EQ(chip5x->Pulses(), 3u + 3 + 2 * 11);
    EXPECT_EQ(chip5x->Word(3), WordAt(6));

    Part(kCases[0], kPic5xProgramCode);
    FillPattern();
    rec->MaxPulses = 5;
    chip5x->SetPulsesNeeded([](uint32_t a) { return a == 2 ? 0u : 1u; });
    EXPECT_EQ(Make5x().Program(buffer.data()), -1);
    EXPECT_EQ(chip5x->Word(3), 0xFFF) << "programming stopped at the failing word";
    EXPECT_TRUE(SuppliesOff());
}

// A word that does not take fails the program with its buffer address, the word expected and
// the word the device holds: a code word, an ID word, and a configuration word whose cleared
// bits cannot come back.
TEST_F(Pic16C5xTest, AWordThatDoesNotProgramNamesItsAddressAndBothWords)
{
    struct Case {
        const char* area;
        uint32_t actions;
        uint32_t stuck;    // the word that never takes (none for the configuration word)
        uint32_t byteAddr; // where the error block puts it
        uint16_t expected, read;
    } cases[] = {
        {"code", kPic5xProgramCode, 2, 4, (2 * 37 + 5) & 0xFFF, 0xFFF},
        {"ID", kPic5xProgramIds, kLastCode + 2, 2 * (kLastCode + 2), 2, 0xFFF},
        {"configuration", kPic5xProgramFuse | kPic5xVerifyFuse, ~0u, 2 * kConfigAddr, 0xA, 0x0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        Part(kCases[0], c.actions);
        FillPattern();
        chip5x->SetPulsesNeeded([&c](uint32_t a) { return a == c.stuck ? 0u : 1u; });
        chip5x->SetConfigWord(0x000);
        EXPECT_EQ(Make5x().Program(buffer.data()), -1);
        const TAG_ALGO_ERRORINFO& e = *algo5x->GetErrorInfo();
        EXPECT_EQ(e.ErrCode, 1);
        EXPECT_EQ(e.ErrKind, 0);
        EXPECT_EQ(e.ErrAddr, c.byteAddr);
        EXPECT_EQ(e.ErrExpected, c.expected);
        EXPECT_EQ(e.ErrRead, c.read);
        EXPECT_TRUE(SuppliesOff());
        EXPECT_EQ(chip5x->BadPulses() + chip5x->RefusedEntries(), 0u);
    }
}

// A program pulse that never ends: after 2000 ms the programming state is left, -1.
TEST_F(Pic16C5xTest, PulseThatNeverEndsFailsAfterItsTimeOut)
{
    Part(kCases[0]);
    FillPattern();
    sim.Instrument().SetChannelStuck(6, true);
    sim.Port().SetAccessNs(100'000); // fewer polls to the time-out
    const uint64_t start = sim.Instrument().Now();
    EXPECT_EQ(Make5x().Program(buffer.data()), -1);
    const uint64_t ms = (sim.Instrument().Now() - start) / 1'000'000;
    EXPECT_GE(ms, 2000u);
    EXPECT_LT(ms, 4000u);
    EXPECT_TRUE(SuppliesOff());
    sim.Instrument().SetChannelStuck(6, std::nullopt);
}

TEST_F(Pic16C5xTest, CancelAndShortBuffersFailTheAction)
{
    Part(kCases[0]);
    FillPattern();
    ctrl.CancelFlag = 1;
    EXPECT_EQ(Make5x().Program(buffer.data()), -1);
    EXPECT_TRUE(SuppliesOff());
    EXPECT_EQ(Make5x().Read(buffer.data()), -1);
    EXPECT_EQ(Make5x().BlankCheck(), -1);
    EXPECT_TRUE(SuppliesOff());
    ctrl.CancelFlag = 0;
    // The configuration word lies at byte 0x1FFE: a buffer without it fails with the buffer error.
    Part(kCases[0]);
    SetBuffer(2 * (kLastCode + 1), 0, 0, 2 * kLastCode + 1);
    for (uint32_t a = 0; a <= kLastCode; ++a)
        Word(2 * a, static_cast<uint16_t>(a));
    for (int action = 0; action < 3; ++action) {
        Pic16C5x& a = Make5x();
        const short r = action == 0   ? a.Program(buffer.data())
                        : action == 1 ? a.Verify(buffer.data())
                                      : a.Read(buffer.data());
        EXPECT_EQ(r, -1) << action;
        EXPECT_EQ(algo5x->GetErrorInfo()->ErrCode, 2370u) << action;
        EXPECT_TRUE(SuppliesOff()) << action;
    }
}

// gpasm's 16C54 program through the Intel hex reader (configuration word at byte 0x1FFE)
// round-trips on the chip.
TEST_F(Pic16C5xTest, AssembledProgramRoundTripsOnTheChip)
{
    Part(kCases[0], 0xDB, 0x1FF);
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    const auto hex = (dir / "16c54.hex").string();
    const auto source = std::filesystem::path(QRN_PIC_ASM_DIR) / "serial12.asm";
    const std::string command =
        std::string(QRN_GPASM) + " -q -p 16c54 -o '" + hex + "' '" + source.string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_TRUE(gcDFHexIntel().doReadFile(hex, buffer.data(), 0, buffer.size() - 1, 0)) << hex;
    ASSERT_EQ(WordAt(0), 0x0C55) << "movlw 0x55";
    ASSERT_NE(WordAt(2 * kConfigAddr), 0xFFFF) << "the configuration word at 0x1FFE";
    // Words the program does not fill stay FFFF in the buffer: only their 12 bits are data.
    ASSERT_EQ(WordAt(2 * 0x1FF), 0xFFFF);
    const std::vector<uint8_t> image = buffer;
    ASSERT_EQ(Make5x().Program(buffer.data()), 0) << algo5x->GetErrorInfo()->ErrCode;
    EXPECT_EQ(chip5x->Word(0), 0x0C55);
    EXPECT_EQ(chip5x->Word(0x1FF), 0xFFF);
    EXPECT_EQ(chip5x->ConfigWord() & 0xF, WordAt(2 * kConfigAddr) & 0xF);
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(Make5x().Read(buffer.data()), 0);
    for (uint32_t a = 0; a <= 0x1FF; ++a)
        ASSERT_EQ(WordAt(2 * a), (image[2 * a] | image[2 * a + 1] << 8) & 0xFFF) << a;
    EXPECT_EQ(WordAt(2 * kConfigAddr) & 0xF, (image[2 * kConfigAddr] | image[2 * kConfigAddr + 1] << 8) & 0xF);
    std::copy(image.begin(), image.end(), buffer.begin());
    EXPECT_EQ(Make5x().Verify(buffer.data()), 0);
}

} // namespace
