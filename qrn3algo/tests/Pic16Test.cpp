// PIC16 serial algorithms (309, 310, 315, 361, 362, 363, 377) over the PIC16 chip model:
// program, verify, read back and blank-check each part; retries and over-programming; the
// parts' own steps (data EEPROM, rows, erase, Vpp-first entry, calibration word, check bits);
// and the failures: a word that will not program, code protection, a buffer without the ID
// area, cancel, bad pin lists.
#include <algorithm>
#include <functional>

#include "PicFixture.h"
#include "Pic16Variants.h"
#include "ReadCoverage.h"
#include "TraceDigest.h"

namespace {

using Memory = SimPic16Variant::Memory;

struct PartCase {
    const char* name;
    uint32_t number;
    SimPic16Variant chip;
    uint32_t lastAddr;
    uint32_t dataLast;
    uint32_t areas;   // area flag word
    uint32_t pulseUs; // field 6
};

// Small parts: 64 program words, 16 data bytes.
const PartCase kParts[] = {
    {"16C62 OTP", 309, {Memory::Otp, 0x40}, 0x3F, 0, 0x600, 100},
    {"16F84 data EEPROM", 310, {Memory::EraseWrite, 0x40, 16}, 0x3F, 0xF, 0xE00, 5000},
    {"16F877A rows", 377, {Memory::RowFlash, 0x40, 16}, 0x3F, 0xF, 0xE00, 5000},
    {"16F74 bulk flash", 362, {Memory::BulkFlash, 0x40}, 0x3F, 0, 0x600, 1000},
    {"16C717 Vpp first", 361, {Memory::Otp, 0x40, 0, 0x3FFF, false, true}, 0x3F, 0, 0x600, 100},
    {"16C433 calibration", 363, {Memory::Otp, 0x40, 0, 0x3FFF, false, true}, 0x3F, 0, 0x600, 100},
    {"16C66x check bits", 315, {Memory::Otp, 0x40, 0, 0x3FFF, true}, 0x3F, 0, 0x100600, 100},
};

// Buffer helpers shared by the tests of this file.
class Pic16Test : public PicTest {
protected:
    // A pattern of program words, four IDs, a configuration word and data bytes.
    void FillPattern(const PartCase& p);
};

class PicPartTest : public Pic16Test, public ::testing::WithParamInterface<PartCase> {
protected:
    // The part's record and buffer, and its blank chip in the socket (the 16C433 with the
    // factory's calibration word).
    SimPic16Chip& InsertPart(const PartCase& p)
    {
        Record(p.lastAddr, p.dataLast);
        cfg->SelectedOptions = p.areas;
        cfg->PulseTime = p.pulseUs;
        SetBuffer();
        SimPic16Chip& c = Insert(p.chip);
        if (p.number == 363)
            c.SetProgram(p.lastAddr, 0x3480);
        return c;
    }
};

void Pic16Test::FillPattern(const PartCase& p)
{
    Pic16Test& t = *this;
    for (uint32_t a = 0; a <= p.lastAddr; ++a)
        t.buffer[2 * a] = static_cast<uint8_t>(a * 7 + 1), t.buffer[2 * a + 1] = static_cast<uint8_t>((a * 3) & 0x3F);
    for (uint32_t i = 0; i < 4; ++i)
        t.buffer[kPicIdByte + 2 * i] = static_cast<uint8_t>(0x10 + i), t.buffer[kPicIdByte + 2 * i + 1] = 0x25;
    t.buffer[kPicConfigByte] = 0xF5;
    t.buffer[kPicConfigByte + 1] = 0x3F;
    for (uint32_t k = 0; k <= p.dataLast && p.dataLast != 0; ++k)
        t.buffer[kPicDataByte + 2 * k] = static_cast<uint8_t>(0xA0 + k);
}

TEST_P(PicPartTest, ProgramsVerifiesReadsBackAndBlankChecks)
{
    const PartCase& p = GetParam();
    SimPic16Chip& c = InsertPart(p);

    EXPECT_EQ(Make(p.number).BlankCheck(), 1) << p.name;
    FillPattern(p);
    ASSERT_EQ(Make(p.number).Program(buffer.data()), 0) << p.name << " error code " << algo->GetErrorInfo()->ErrCode;
    EXPECT_EQ(Make(p.number).Verify(buffer.data()), 0) << p.name;

    const std::vector<uint8_t> written = buffer;
    std::fill(buffer.begin(), buffer.end(), 0x00);
    ASSERT_EQ(Make(p.number).Read(buffer.data()), 0) << p.name;
    for (uint32_t a = 0; a < p.lastAddr; ++a)
        ASSERT_EQ(WordAt(2 * a), (written[2 * a] | written[2 * a + 1] << 8) & 0x3FFF) << p.name << " word " << a;
    EXPECT_EQ(WordAt(kPicConfigByte), 0x3FF5) << p.name;
    for (uint32_t k = 0; k <= p.dataLast && p.dataLast != 0; ++k)
        EXPECT_EQ(buffer[kPicDataByte + 2 * k], 0xA0 + k) << p.name;

    // What the silicon holds.
    const uint16_t shift = p.chip.parityFrames ? 2 : 0;
    EXPECT_EQ(c.Program(1) >> shift, written[2] | written[3] << 8) << p.name;
    EXPECT_EQ((c.ConfigSpace(7) >> shift) & 0x3FFF, 0x3FF5) << p.name;
    EXPECT_EQ((c.ConfigSpace(2) >> shift) & 0x3FFF, 0x2512) << p.name << ": all 14 bits of an ID";
    if (p.number == 363) {
        EXPECT_EQ(c.Program(p.lastAddr), 0x3480) << "calibration word untouched";
    }
    EXPECT_EQ(c.BadPulses(), 0u) << p.name;
    EXPECT_EQ(c.CutCycles(), 0u) << p.name;
    EXPECT_EQ(c.Contentions(), 0u) << p.name;
    EXPECT_EQ(c.RefusedEntries(), 0u) << p.name;
    EXPECT_TRUE(SuppliesOff()) << p.name;
    EXPECT_EQ(Make(p.number).BlankCheck(), -1) << p.name;
}

// A Read defines every byte of the part's buffer: what the part holds, and the erased word
// 0x3FFF where no memory stands (past program memory, between the configuration word and the
// data EEPROM).
TEST_P(PicPartTest, AReadDefinesEveryByteOfTheBuffer)
{
    const PartCase& p = GetParam();
    InsertPart(p);
    EXPECT_EQ(BytesLeftAsTheyWere(buffer, 0, buffer.size(), [&] { return Make(p.number).Read(buffer.data()); }), "")
        << p.name;
    EXPECT_EQ(FirstNotWord(buffer, 2 * (p.lastAddr + 1), kPicIdByte, 0x3FFF), kPicIdByte) << p.name;
    if (p.dataLast != 0) {
        EXPECT_EQ(FirstNotWord(buffer, kPicConfigByte + 2, kPicDataByte, 0x3FFF), kPicDataByte) << p.name;
    }
}

// What a blank check of the blank part and a verify of the programmed one send to the
// instrument, from Init on. A change of order, a dropped line or a changed delay shows.
TEST_P(PicPartTest, VerifyAndBlankCheckSequencesStayPinned)
{
    struct Pinned {
        uint32_t number;
        TraceDigest blankCheck, verify;
    };
    // clang-format off
    const Pinned pinned[] = {
        {309, {8291, 0x59764d760421d6e8ull}, {8290, 0xe03ff276625b233eull}},
        {310, {11845, 0x3406cc3f60a1b052ull}, {11844, 0xfe33d9be53712ba4ull}},
        {377, {11845, 0x3406cc3f60a1b052ull}, {11844, 0xfe33d9be53712ba4ull}},
        {362, {8291, 0x59764d760421d6e8ull}, {8290, 0xe03ff276625b233eull}},
        {361, {8291, 0x6829c858e80f1a8ull}, {8290, 0x1023b76dda0f73feull}},
        {363, {8195, 0xf5116b0a9ba96a88ull}, {8194, 0x3f41caf71d9d39d6ull}},
        {315, {8985, 0x877e33a9fd18304ull}, {8984, 0x909cf874e73dfad2ull}},
    };
    // clang-format on
    const PartCase& p = GetParam();
    const auto* pin =
        std::find_if(std::begin(pinned), std::end(pinned), [&p](const Pinned& x) { return x.number == p.number; });
    ASSERT_NE(pin, std::end(pinned));
    InsertPart(p);
    sim.SetQuiet(false);
    auto digestOf = [&](const std::function<short(Pic16C6x&)>& action, short result) {
        picHdw->EndKrnlOperation();
        sim.Instrument().ClearTrace();
        EXPECT_EQ(action(Make(p.number)), result);
        algo.reset();
        picHdw->EndKrnlOperation();
        return DigestOf(sim.Instrument());
    };
    EXPECT_EQ(digestOf([](Pic16C6x& a) { return a.BlankCheck(); }, 1), pin->blankCheck) << "blank check";
    FillPattern(p);
    ASSERT_EQ(Make(p.number).Program(buffer.data()), 0);
    EXPECT_EQ(digestOf([this](Pic16C6x& a) { return a.Verify(buffer.data()); }, 0), pin->verify) << "verify";
}

INSTANTIATE_TEST_SUITE_P(Parts, PicPartTest, ::testing::ValuesIn(kParts), [](const auto& param) {
    std::string n = param.param.name;
    std::replace_if(
        n.begin(), n.end(), [](char ch) { return !std::isalnum(ch); }, '_');
    return n;
});

} // namespace

namespace {

class Pic16FaultTest : public Pic16Test {
protected:
    // The OTP part of the table with a program memory pattern.
    Pic16C6x& Otp(SimPic16Variant variant = {Memory::Otp, 0x40})
    {
        Record(0x3F);
        SetBuffer();
        Insert(variant);
        for (uint32_t a = 0; a < 0x40; ++a)
            Word(2 * a, static_cast<uint16_t>(0x2000 | a));
        return Make(309);
    }
    // Begin-programming commands the chip decoded.
    size_t ProgramCycles() const
    {
        const auto& c = chip->Commands();
        return static_cast<size_t>(std::count(c.begin(), c.end(), uint8_t{8}));
    }
};

// Retries stop at field 7 (0 counts as one cycle, not 65,535); a word that verified after n
// failed cycles gets n x factor more.
TEST_F(Pic16FaultTest, RetriesAndOverProgrammingFollowTheCyclesAWordNeeded)
{
    struct Case {
        uint16_t maxPulses;
        unsigned needed; // pulses word 5 needs (0 = never takes)
        short result;
        size_t cyclesForWord5;
    };
    // clang-format off
    const Case cases[] = {
        {25, 1, 0, 1},      // verified at once: no extra cycle
        {25, 3, 0, 3 + 6},  // two cycles did not verify: 2 x 3 extra
        {2, 3, -1, 2},      // gives up after field 7 cycles
        {0, 0, -1, 1},      // field 7 = 0 is one cycle
    };
    // clang-format on
    for (const Case& c : cases) {
        Pic16C6x& a = Otp();
        cfg->MaxPulses = c.maxPulses;
        cfg->SelectedOptions = kPicAreaProgram;
        chip->SetPulsesNeeded([&](uint32_t address) { return address == 5 ? c.needed : 1u; });
        // Program only words 0-5.
        ui.Range[0].BufEnd = 11;
        a.SetEpNumber(1);
        chip->ClearLog();
        EXPECT_EQ(a.Program(buffer.data()), c.result) << c.maxPulses << "/" << c.needed;
        EXPECT_EQ(ProgramCycles(), 5 + c.cyclesForWord5) << c.maxPulses << "/" << c.needed;
        if (c.result != 0) {
            const TAG_ALGO_ERRORINFO& e = *a.GetErrorInfo();
            EXPECT_EQ(e.ErrAddr, 10u);
            EXPECT_EQ(e.ErrCode, 1u);
            EXPECT_EQ(e.ErrExpected, 0x2005u);
            EXPECT_EQ(e.ErrRead, 0x3FFFu);
        }
        EXPECT_TRUE(SuppliesOff());
    }
}

// A part whose configuration word protects the code reads zeros: verify fails; the erase of
// the data EEPROM parts clears the protection with everything else.
TEST_F(Pic16FaultTest, CodeProtectedPartFailsVerifyUntilErased)
{
    Record(0x3F, 0xF);
    cfg->PulseTime = 5000;
    SetBuffer();
    Insert({Memory::EraseWrite, 0x40, 16, 0x3FFF, false, false, 0x0010});
    for (uint32_t a = 0; a < 0x40; ++a)
        Word(2 * a, static_cast<uint16_t>(a + 1));
    Word(kPicConfigByte, 0x3FE5); // CP bit 4 programmed
    ASSERT_EQ(Make(310).Program(buffer.data()), 0);
    EXPECT_EQ(chip->ConfigSpace(7), 0x3FE5);
    EXPECT_EQ(Make(310).Verify(buffer.data()), -1);
    EXPECT_EQ(algo->GetErrorInfo()->ErrRead, 0u);
    EXPECT_EQ(Make(310).Erase(), 1);
    EXPECT_EQ(chip->ConfigSpace(7), 0x3FFF);
    EXPECT_EQ(chip->Program(0), 0x3FFF);
    EXPECT_EQ(chip->CutCycles(), 0u);
}

// The bulk-flash part takes its configuration word as any other word, in a programming cycle of
// its programming time: a train of short OTP pulses does not program the flash cell.
TEST_F(Pic16FaultTest, BulkFlashConfigurationWordTakesAFullProgrammingCycle)
{
    Record(0x3F);
    cfg->PulseTime = 1000;
    SetBuffer();
    SimPic16Variant v{Memory::BulkFlash, 0x40};
    v.minPulseNs = 800'000;
    Insert(v);
    for (uint32_t a = 0; a < 0x40; ++a)
        Word(2 * a, static_cast<uint16_t>(a + 1));
    Word(kPicConfigByte, 0x1672);
    ASSERT_EQ(Make(362).Program(buffer.data()), 0) << "error code " << algo->GetErrorInfo()->ErrCode;
    EXPECT_EQ(chip->ConfigSpace(7), 0x1672);
    EXPECT_EQ(chip->BadPulses(), 0u);
    EXPECT_EQ(Make(362).Verify(buffer.data()), 0);
    EXPECT_TRUE(SuppliesOff());
}

// Erase of each erasable kind leaves a blank part, and a command sent before the erase time
// is over cuts it short: the part is not blank.
TEST_F(Pic16FaultTest, EraseNeedsItsTime)
{
    struct Case {
        uint32_t number;
        Memory memory;
        uint32_t pulseUs;
        short result;
    };
    // clang-format off
    const Case cases[] = {
        {310, Memory::EraseWrite, 5000, 1}, {377, Memory::RowFlash, 5000, 1}, {362, Memory::BulkFlash, 1000, 1},
        {310, Memory::EraseWrite, 1000, -1}, {377, Memory::RowFlash, 1000, -1}, {362, Memory::BulkFlash, 100, -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        Record(0x3F, c.memory == Memory::BulkFlash ? 0 : 0xF);
        cfg->PulseTime = c.pulseUs;
        SetBuffer();
        SimPic16Chip& chipRef = Insert({c.memory, 0x40, c.memory == Memory::BulkFlash ? 0u : 16u});
        chipRef.SetProgram(3, 0x1234);
        chipRef.SetConfigSpace(7, 0x0000);
        chipRef.SetData(2, 0x00);
        EXPECT_EQ(Make(c.number).Erase(), c.result) << c.number << " " << c.pulseUs;
        EXPECT_EQ(chipRef.Program(3) == 0x3FFF, c.result == 1) << c.number;
        EXPECT_EQ(chipRef.CutCycles() == 0, c.result == 1) << c.number;
        EXPECT_TRUE(SuppliesOff());
    }
}

// A data EEPROM byte whose write is cut short does not program: the failure names its buffer
// byte, the byte expected and the byte read.
TEST_F(Pic16FaultTest, DataEepromByteThatDoesNotTakeNamesItsPlace)
{
    Record(0x3F, 0xF);
    cfg->PulseTime = 5000;
    cfg->DataPulseTime = 100;
    cfg->SelectedOptions = kPicAreaData;
    SetBuffer();
    Insert({Memory::EraseWrite, 0x40, 16});
    for (uint32_t k = 0; k <= 0xF; ++k)
        buffer[kPicDataByte + 2 * k] = static_cast<uint8_t>(0x30 + k);
    EXPECT_EQ(Make(310).Program(buffer.data()), -1);
    const TAG_ALGO_ERRORINFO& e = *algo->GetErrorInfo();
    EXPECT_EQ(e.ErrCode, 1u);
    EXPECT_EQ(e.ErrAddr, kPicDataByte);
    EXPECT_EQ(e.ErrExpected, 0x30u);
    EXPECT_NE(e.ErrRead, 0x30u);
    EXPECT_TRUE(SuppliesOff());
}

// The ID area lies at buffer byte 0x4000 and the data EEPROM at 0x4200: a buffer that does
// not reach them fails the action with the buffer error instead of reading past its end.
TEST_F(Pic16FaultTest, BufferWithoutTheIdOrDataAreaFailsTheAction)
{
    Record(0x3F, 0xF);
    cfg->PulseTime = 5000;
    SetBuffer(0x80);
    Insert({Memory::EraseWrite, 0x40, 16});
    para.AlgoNumber = 310;
    algo.reset(static_cast<Pic16C6x*>(CreateQrn3Algo(picHdw.get(), &para, &ui)));
    algo->SetAlgoCtrlData(&ctrl);
    ASSERT_EQ(algo->Init(), 1);
    algo->Config();
    for (uint32_t areas : {0x600u, 0xE00u, 0xA00u}) {
        cfg->SelectedOptions = areas;
        algo->SetEpNumber(1);
        algo->GetErrorInfo()->ErrCode = 0;
        EXPECT_EQ(algo->Program(buffer.data()), -1) << std::hex << areas;
        EXPECT_EQ(algo->GetErrorInfo()->ErrCode, 2370u) << std::hex << areas;
        algo->GetErrorInfo()->ErrCode = 0;
        algo->GetErrorInfo()->BatchStep = kPicAreaProgram;
        EXPECT_NE(algo->Read(buffer.data()), 0) << std::hex << areas;
        EXPECT_EQ(algo->GetErrorInfo()->ErrCode, 2370u) << std::hex << areas;
        EXPECT_TRUE(SuppliesOff());
    }
}

TEST_F(Pic16FaultTest, CancelEndsTheActionWithTheSuppliesOff)
{
    Pic16C6x& a = Otp();
    ctrl.CancelFlag = 1;
    EXPECT_EQ(a.Program(buffer.data()), -1);
    EXPECT_TRUE(SuppliesOff());
    EXPECT_EQ(Make(309).Read(buffer.data()), -1);
    EXPECT_TRUE(SuppliesOff());
    EXPECT_EQ(Make(309).BlankCheck(), -1);
    EXPECT_TRUE(SuppliesOff());
    ctrl.CancelFlag = 0;
}

// Pin lists: digits only; an odd leading digit is a pin of its own. Routing 2 drives no supply.
TEST_F(Pic16FaultTest, PinListsAndRouting)
{
    Record(0x3F);
    SetBuffer();
    Insert({Memory::Otp, 0x40});
    std::strcpy(cfg->VccPins, "2a");
    para.AlgoNumber = 309;
    algo.reset(static_cast<Pic16C6x*>(CreateQrn3Algo(picHdw.get(), &para, &ui)));
    EXPECT_EQ(algo->Init(), 0);
    std::strcpy(cfg->VccPins, "525");
    EXPECT_EQ(algo->Init(), 1);
    EXPECT_EQ(cfg->VccPinMask, PinVCP1DefArray[25] | PinVCP1DefArray[5]);
    cfg->DriverSelect = 2;
    algo->SetAlgoCtrlData(&ctrl);
    algo->BlankCheck();
    EXPECT_EQ(chip->Entries(), 0u);
    EXPECT_FALSE(Latch(2, 1, 0) || Latch(2, 2, 0)) << "no supply output enabled";
}

// Vcc before Vpp, or Vpp before Vcc: a part entered the other way does not answer.
TEST_F(Pic16FaultTest, EntryOrderMustFitThePart)
{
    Record(0x3F);
    SetBuffer();
    Insert({Memory::Otp, 0x40, 0, 0x3FFF, false, true});
    Word(0, 0x0123);
    EXPECT_EQ(Make(309).Program(buffer.data()), -1);
    EXPECT_EQ(chip->Entries(), 0u);
    EXPECT_GT(chip->RefusedEntries(), 0u);
    EXPECT_EQ(Make(361).Program(buffer.data()), 0);
    EXPECT_EQ(chip->Program(0), 0x0123);
}

// A range from word 5 of a row part: positions 0-4 of the first row get the filler, the row is
// programmed after its eighth load; a range ending inside a row fills the rest.
TEST_F(Pic16FaultTest, RowPartFillsRowPositionsOutsideTheRange)
{
    Record(0x3F, 0xF);
    cfg->PulseTime = 5000;
    cfg->SelectedOptions = kPicAreaProgram;
    SetBuffer(0, 5, 10, 2 * 0x0C + 1);
    Insert({Memory::RowFlash, 0x40, 16});
    for (uint32_t a = 0; a < 0x40; ++a)
        Word(2 * a, static_cast<uint16_t>(0x1000 | a));
    chip->SetProgram(2, 0x3FFF);
    ASSERT_EQ(Make(377).Program(buffer.data()), 0);
    for (uint32_t a = 0; a < 0x10; ++a)
        EXPECT_EQ(chip->Program(a), a >= 5 && a <= 0x0C ? (0x1000 | a) : 0x3FFF) << a;
    const auto& c = chip->Commands();
    EXPECT_EQ(std::count(c.begin(), c.end(), uint8_t{24}), 2);
}

// Check bits: even and odd parity of the word; an erased word (check bits 11) is blank but has
// no valid parity, and reads as 0x3FFF; a word whose check bits are 10 or 01 is not blank.
TEST_F(Pic16FaultTest, ParityFramesAndTheirErrors)
{
    Record(0x3F);
    cfg->SelectedOptions = 0x100600;
    SetBuffer();
    Insert({Memory::Otp, 0x40, 0, 0x3FFF, true});
    auto& p = static_cast<Pic16C66x&>(Make(315));
    EXPECT_EQ(p.CalcParity(0), 2);
    EXPECT_EQ(p.CalcParity(0x3FFF), 0xFFFD);
    EXPECT_EQ(p.CheckParity(0xFFFF), 0);
    EXPECT_EQ(p.CheckParity(p.CalcParity(0x1234)), 1);
    const uint16_t badFrame = static_cast<uint16_t>(p.CalcParity(0x0123) ^ 1);
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make(315).Read(buffer.data()), 0) << "a new part reads";
    EXPECT_EQ(WordAt(2 * 7), 0x3FFF);
    chip->SetProgram(7, 0xFFFE);
    EXPECT_EQ(Make(315).BlankCheck(), -1);
    EXPECT_EQ(algo->GetErrorInfo()->ErrKind, 5);
    EXPECT_EQ(algo->GetErrorInfo()->ErrCode, 2364);
    // A programmed word with a bad check pair fails the read.
    chip->SetProgram(7, badFrame);
    EXPECT_EQ(Make(315).Read(buffer.data()), -1);
    EXPECT_EQ(algo->GetErrorInfo()->ErrCode, 2363);
    EXPECT_EQ(algo->GetErrorInfo()->ErrTail, 109);
}

// The calibration word of the 16C433 is handled only when its area flag is selected.
TEST_F(Pic16FaultTest, CalibrationWordOnlyWithItsFlag)
{
    Record(0x3F);
    SetBuffer();
    Insert({Memory::Otp, 0x40, 0, 0x3FFF, false, true});
    chip->SetProgram(0x3F, 0x3480);
    Word(2 * 0x3F, 0x3400);
    cfg->SelectedOptions = kPicAreaProgram;
    ASSERT_EQ(Make(363).Program(buffer.data()), 0);
    EXPECT_EQ(chip->Program(0x3F), 0x3480);
    cfg->SelectedOptions = kPicAreaCalibration;
    EXPECT_EQ(Make(363).Verify(buffer.data()), -1);
    ASSERT_EQ(Make(363).Program(buffer.data()), 0);
    EXPECT_EQ(chip->Program(0x3F), 0x3400);
}

} // namespace
