// The PIC verify and blank check, each side area alone: a part whose program memory matches and
// whose one ID word, configuration word or data EEPROM byte differs fails the verify with that
// place named; a blank part with that one cell programmed (a bit at 0) fails the blank check.
#include <algorithm>
#include <functional>

#include "PicFixture.h"
#include "Pic12.h"
#include "Pic16Variants.h"
#include "Pic16C5xFixture.h"
#include "Pic16FUnivFixture.h"
#include "Pic17Fixture.h"
#include "Pic18Fixture.h"

namespace {

// The steps of one part over its fixture.
struct AreaAloneSteps {
    std::function<void()> insert; // the part's record and buffer, a blank chip in the socket
    std::function<void()> fill;   // the buffer's pattern
    std::function<short()> program, verify, blankCheck;
    std::function<void(bool program)> touch; // flips the cell, or programs it on a blank part
    std::function<const TAG_ALGO_ERRORINFO*()> error;
    std::function<bool()> off; // the supplies are off
};

// What a failed verify answers and names.
struct Named {
    short verifyResult;
    uint32_t address; // the blank check names it too
    uint32_t expected, read;
};

// Programs and verifies the pattern, changes the one cell: the verify fails naming it. A blank
// part with that cell programmed fails the blank check.
void ExpectAreaAlone(const AreaAloneSteps& s, const Named& n)
{
    s.insert();
    s.fill();
    ASSERT_EQ(s.program(), 0) << s.error()->ErrCode;
    ASSERT_EQ(s.verify(), 0);
    s.touch(false);
    EXPECT_EQ(s.verify(), n.verifyResult) << "the verify misses the cell";
    const TAG_ALGO_ERRORINFO* e = s.error();
    EXPECT_EQ(e->ErrCode, 1);
    EXPECT_EQ(e->ErrAddr, n.address);
    EXPECT_EQ(e->ErrExpected, n.expected);
    EXPECT_EQ(e->ErrRead, n.read);
    EXPECT_TRUE(s.off());

    s.insert();
    ASSERT_EQ(s.blankCheck(), 1);
    s.touch(true);
    EXPECT_EQ(s.blankCheck(), -1) << "the blank check misses the cell";
    EXPECT_EQ(s.error()->ErrAddr, n.address);
    EXPECT_TRUE(s.off());
}

using Memory = SimPic16Variant::Memory;

constexpr uint32_t kLast = 0x3F;

struct SerialPart {
    const char* name;
    uint32_t number;
    SimPic16Variant chip;
    uint32_t dataLast;
    uint32_t pulseUs;
    bool pic12 = false; // the PIC12 record: its own masks, no pin lists, fixed socket pins
    uint16_t wordMask = 0x3FFF, idMask = 0x3FFF, cfgMask = 0x3FFF;
    int vdd = kPicVddPin, vpp = kPicVppPin;
};

// clang-format off
const SerialPart kSerialParts[] = {
    {"16C62", 309, {Memory::Otp, 0x40}, 0, 100},
    {"16F84", 310, {Memory::EraseWrite, 0x40, 16}, 0xF, 5000},
    {"16F877A", 377, {Memory::RowFlash, 0x40, 16}, 0xF, 5000},
    {"16F74", 362, {Memory::BulkFlash, 0x40}, 0, 1000},
    {"16C717", 361, {Memory::Otp, 0x40, 0, 0x3FFF, false, true}, 0, 100},
    {"16C433", 363, {Memory::Otp, 0x40, 0, 0x3FFF, false, true}, 0, 100},
    {"16C66x", 315, {Memory::Otp, 0x40, 0, 0x3FFF, true}, 0, 100},
    {"12C508", 314, {.memory = Memory::Otp, .programWords = 0x40, .core12 = true}, 0, 100, true, 0x0FFF, 0x000F,
     0x001F, 21, 24},
    {"12C671", 319, {.memory = Memory::Otp, .programWords = 0x40, .vppFirst = true}, 0, 100, true, 0x3FFF, 0x3FFF,
     0x3FFF, 21, 24},
    {"12F629", 379, {.memory = Memory::EraseWrite, .programWords = 0x40, .dataBytes = 16, .vppFirst = true}, 0xF,
     5000, true, 0x3FFF, 0x3FFF, 0x31FF, 21, 24},
    {"14000", 318, {.memory = Memory::Otp, .programWords = 0x40}, 0, 100, true, 0x3FFF, 0x3FFF, 0x3FFF, 29, 34},
};
// clang-format on

enum class Area { Id, Config, Data };

struct SideRow {
    uint32_t number; // the part
    Area area;
    uint32_t index;    // ID word or data byte
    uint32_t errAddr;  // what the verify and the blank check name
    uint16_t expected; // what the verify expects there (the blank check expects the blank value)
};

// One cell of each side area of each part; bit 0 of it (bit 2 on the check-bit part) differs.
// The serial base names the place by the buffer offset of the word (the data byte's word); the
// PIC12F by its device address. Both are the word the data view shows.
// clang-format off
const SideRow kRows[] = {
    {309, Area::Id, 2, kPicIdByte + 4, 0x2512}, {309, Area::Config, 0, kPicConfigByte, 0x3FF5},
    {310, Area::Id, 0, kPicIdByte, 0x2510}, {310, Area::Config, 0, kPicConfigByte, 0x3FF5}, {310, Area::Data, 5, kPicDataByte + 10, 0xA5},
    {377, Area::Id, 3, kPicIdByte + 6, 0x2513}, {377, Area::Config, 0, kPicConfigByte, 0x3FF5}, {377, Area::Data, 15, kPicDataByte + 30, 0xAF},
    {362, Area::Id, 1, kPicIdByte + 2, 0x2511}, {362, Area::Config, 0, kPicConfigByte, 0x3FF5},
    {361, Area::Id, 2, kPicIdByte + 4, 0x2512}, {361, Area::Config, 0, kPicConfigByte, 0x3FF5},
    {363, Area::Id, 0, kPicIdByte, 0x2510}, {363, Area::Config, 0, kPicConfigByte, 0x3FF5},
    {315, Area::Id, 3, kPicIdByte + 6, 0x2513}, {315, Area::Config, 0, kPicConfigByte, 0x3FF5},
    {314, Area::Id, 1, 2 * (kLast + 1) + 2, 0x0002}, {314, Area::Config, 0, kPic12ConfigByte, 0x000A},
    {319, Area::Id, 2, kPicIdByte + 4, 0x2512}, {319, Area::Config, 0, kPicConfigByte, 0x3FF5},
    {379, Area::Id, 0, 0x2000, 0x2510}, {379, Area::Config, 0, 0x2007, 0x01F5}, {379, Area::Data, 7, 0x2107, 0xA7},
    {318, Area::Id, 3, kPicIdByte + 6, 0x2513}, {318, Area::Config, 0, kPicConfigByte, 0x3FF5},
};
// clang-format on

const SerialPart& PartOf(uint32_t number)
{
    return *std::find_if(std::begin(kSerialParts), std::end(kSerialParts),
                         [number](const SerialPart& p) { return p.number == number; });
}

std::string RowName(const SideRow& r)
{
    static const char* const kArea[] = {"Id", "Config", "Data"};
    return std::string(PartOf(r.number).name) + "_" + kArea[static_cast<int>(r.area)] + std::to_string(r.index);
}

class PicSideAreaTest : public PicTest, public ::testing::WithParamInterface<SideRow> {
protected:
    SimPic16Chip& InsertPart(const SerialPart& p)
    {
        Record(kLast, p.dataLast, p.cfgMask);
        cfg->DataMask = p.wordMask;
        cfg->IdAddr = p.idMask;
        cfg->PulseTime = p.pulseUs;
        if (p.pic12) {
            cfg->Pic14000Word = p.number == 318 ? 8 : 0;
            cfg->GndPins[0] = cfg->VccPins[0] = cfg->VppPins[0] = '\0';
        }
        SetBuffer(p.number == 314 ? 0x2000 : 0);
        SimPic16Chip& c = Insert(p.chip, p.vdd, p.vpp);
        if (p.number == 363)
            c.SetProgram(kLast, 0x3480);
        if (p.number == 379)
            c.SetConfigSpace(7, 0x1FFF); // the factory's band gap bits
        return c;
    }

    // Program words, IDs 0x2510-0x2513 (1-4 on the 12-bit core), the configuration word and
    // data bytes 0xA0 up.
    void FillPattern(const SerialPart& p)
    {
        for (uint32_t a = 0; a <= kLast; ++a)
            Word(2 * a, static_cast<uint16_t>((a * 7 + 1) | (a * 3) << 8) & p.wordMask);
        const uint32_t idByte = p.number == 314 ? 2 * (kLast + 1) : kPicIdByte;
        for (uint32_t i = 0; i < 4; ++i)
            Word(idByte + 2 * i, static_cast<uint16_t>(p.number == 314 ? 1 + i : 0x2510 + i));
        Word(p.number == 314 ? kPic12ConfigByte : kPicConfigByte, p.number == 314 ? 0x0FEA : 0x3FF5);
        for (uint32_t k = 0; p.dataLast != 0 && k <= p.dataLast; ++k)
            buffer[kPicDataByte + 2 * k] = static_cast<uint8_t>(0xA0 + k);
    }

    // Flips (or, on a blank part, programs) bit 0 of the row's cell.
    static void Touch(SimPic16Chip& c, const SideRow& r, bool program)
    {
        if (r.area == Area::Data) {
            const uint8_t v = c.Data(r.index);
            c.SetData(r.index, program ? static_cast<uint8_t>(v & ~1u) : static_cast<uint8_t>(v ^ 1u));
            return;
        }
        const uint16_t bit = c.Variant().parityFrames ? 4 : 1;
        const uint32_t i = r.area == Area::Config ? 7 : r.index;
        const uint16_t v = c.ConfigSpace(i);
        c.SetConfigSpace(i, program ? static_cast<uint16_t>(v & ~bit) : static_cast<uint16_t>(v ^ bit));
    }
};

TEST_P(PicSideAreaTest, VerifyAndBlankCheckSeeTheAreaAlone)
{
    const SideRow& r = GetParam();
    const SerialPart& p = PartOf(r.number);
    ExpectAreaAlone({[&] { InsertPart(p); }, [&] { FillPattern(p); },
                     [&] { return Make(p.number).Program(buffer.data()); },
                     [&] { return Make(p.number).Verify(buffer.data()); }, [&] { return Make(p.number).BlankCheck(); },
                     [&](bool program) { Touch(*chip, r, program); }, [&] { return algo->GetErrorInfo(); },
                     [&] { return SuppliesOff(); }},
                    {static_cast<short>(p.number == 379 ? 1 : -1), r.errAddr, r.expected, r.expected ^ 1u});
}

INSTANTIATE_TEST_SUITE_P(Parts, PicSideAreaTest, ::testing::ValuesIn(kRows),
                         [](const auto& param) { return RowName(param.param); });

} // namespace

namespace pic18side {

using namespace pic18test;

struct P18SideRow {
    const char* name;
    uint32_t number;
    uint32_t address;  // the chip byte: a user ID, a configuration byte, or 0xF00000 + a data byte
    uint8_t bit;       // an implemented bit of it
    uint32_t errAddr;  // what the verify and the blank check name
    uint16_t expected; // what the verify expects there and reads
    uint16_t read;
};

// IDs are compared as words, configuration words under their masks: the byte 0x300006 holds
// the implemented bits 0x85 of word 3, which the pattern clears.
const P18SideRow kP18Rows[] = {
    {"Otp372_Id5", 372, kPic18UserIds + 5, 0x01, kPic18UserIds + 4, 0x1514, 0x1414},
    {"Otp372_Config6", 372, kPic18Config + 6, 0x04, kPic18Config + 6, 0x0000, 0x0004},
    {"Flash378_Id0", 378, kPic18UserIds, 0x10, kPic18UserIds, 0x1110, 0x1100},
    {"Flash378_Config6", 378, kPic18Config + 6, 0x80, kPic18Config + 6, 0x0000, 0x0080},
    {"Flash378_Data9", 378, 0xF00009, 0x01, 0xF00009, 0xA9, 0xA8},
};

class Pic18SideAreaTest : public Pic18Test, public ::testing::WithParamInterface<P18SideRow> {
protected:
    SimPic18Chip& InsertPart(uint32_t number)
    {
        Part(number);
        SimPic18Chip& c = Insert18(kParts[number == 378].chip);
        c.SetByte(kPic18DeviceId, static_cast<uint8_t>(kDeviceId));
        return c;
    }
    static void Touch(SimPic18Chip& c, const P18SideRow& r, bool program)
    {
        if (r.address >= 0xF00000) {
            const uint8_t v = c.Data(r.address - 0xF00000);
            c.SetData(r.address - 0xF00000, static_cast<uint8_t>(program ? v & ~r.bit : v ^ r.bit));
            return;
        }
        const uint8_t v = c.Byte(r.address);
        c.SetByte(r.address, static_cast<uint8_t>(program ? v & ~r.bit : v ^ r.bit));
    }
};

TEST_P(Pic18SideAreaTest, VerifyAndBlankCheckSeeTheAreaAlone)
{
    const P18SideRow& r = GetParam();
    ExpectAreaAlone({[&] { InsertPart(r.number); }, [&] { FillPattern(r.number); },
                     [&] { return Make(r.number).Program(buffer.data()); },
                     [&] { return Make(r.number).Verify(buffer.data()); }, [&] { return Make(r.number).BlankCheck(); },
                     [&](bool program) { Touch(*chip18, r, program); }, [&] { return algo->GetErrorInfo(); },
                     [&] { return SuppliesOff(); }},
                    {1, r.errAddr, r.expected, r.read});
}

INSTANTIATE_TEST_SUITE_P(Parts, Pic18SideAreaTest, ::testing::ValuesIn(kP18Rows),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace pic18side

namespace univside {

using namespace univtest;

struct UnivSideRow {
    const char* name;
    size_t part;       // of kUnivParts
    uint32_t address;  // device address: an ID, a configuration word, a data byte (0x2100 up)
    uint32_t expected; // what the verify expects there
};

const UnivSideRow kUnivRows[] = {
    {"WordEraseWrite_Id2", 0, 0x2002, 0x2512},
    {"WordEraseWrite_Config", 0, 0x2007, 0x3F31},
    {"WordEraseWrite_Data6", 0, 0x2106, 0x46},
    {"FourWordRows_Id3", 1, 0x2003, 0x2513},
    {"FourWordRows_Config1", 1, 0x2007, 0x3F31},
    {"FourWordRows_Config2", 1, 0x2008, 0x3FFC},
    {"FourWordRows_Data15", 1, 0x210F, 0x4F},
};

class UnivSideAreaTest : public PicUnivTest, public ::testing::WithParamInterface<UnivSideRow> {
protected:
    SimPic16Chip& InsertPart(const UnivCase& c)
    {
        univ = Univ(c);
        UnivBuffer();
        return Insert(c.chip);
    }
    void FillPattern()
    {
        for (uint32_t a = 0; a < 0x40; ++a)
            Word(2 * a, static_cast<uint16_t>(0x2A00 + 5 * a));
        for (uint32_t a = 0x2000; a < 0x2004; ++a)
            Word(2 * a, static_cast<uint16_t>(0x2510 + (a & 3)));
        Word(2 * 0x2007, 0x3F31);
        Word(2 * 0x2008, 0x3FFC);
        for (uint32_t k = 0; k < 16; ++k)
            Word(2 * (0x2100 + k), static_cast<uint16_t>(0x40 + k));
    }
    // Flips (or, on a blank part, programs) bit 0 of the row's cell.
    static void Touch(SimPic16Chip& c, uint32_t address, bool program)
    {
        if (address >= 0x2100) {
            const uint8_t v = c.Data(address - 0x2100);
            c.SetData(address - 0x2100, static_cast<uint8_t>(program ? v & ~1u : v ^ 1u));
            return;
        }
        const uint16_t v = c.ConfigSpace(address - 0x2000);
        c.SetConfigSpace(address - 0x2000, static_cast<uint16_t>(program ? v & ~1u : v ^ 1u));
    }
};

TEST_P(UnivSideAreaTest, VerifyAndBlankCheckSeeTheAreaAlone)
{
    const UnivSideRow& r = GetParam();
    ExpectAreaAlone({[&] { InsertPart(kUnivParts[r.part]); }, [&] { FillPattern(); },
                     [&] { return MakeUniv().Program(buffer.data()); },
                     [&] { return MakeUniv().Verify(buffer.data()); }, [&] { return MakeUniv().BlankCheck(); },
                     [&](bool program) { Touch(*chip, r.address, program); }, [&] { return algo->GetErrorInfo(); },
                     [&] { return SuppliesOff(); }},
                    {1, r.address, r.expected, r.expected ^ 1u});
}

INSTANTIATE_TEST_SUITE_P(Parts, UnivSideAreaTest, ::testing::ValuesIn(kUnivRows),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace univside

namespace pic17side {

using namespace pic17test;

// The PIC17 configuration word: bit 0 (oscillator), bit 6 and bit 15 (memory mode).
class Pic17SideAreaTest : public Pic17Test, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(Pic17SideAreaTest, VerifyAndBlankCheckSeeTheConfigurationWordAlone)
{
    const uint16_t bit = GetParam();
    const P17Case& part = kParts[0];
    ExpectAreaAlone({[&] { Part(part); }, [&] { FillPattern(part.lastAddr, part.config); },
                     [&] { return Make17().Program(buffer.data()); }, [&] { return Make17().Verify(buffer.data()); },
                     [&] { return Make17().BlankCheck(); },
                     [&](bool program) {
                         const uint16_t v = chip17->ConfigWord();
                         chip17->SetConfigWord(static_cast<uint16_t>(program ? v & ~bit : v ^ bit));
                     },
                     [&] { return algo17->GetErrorInfo(); }, [&] { return Off(); }},
                    {-1, kPic17ConfigByte, part.config, static_cast<uint32_t>(part.config ^ bit)});
}

INSTANTIATE_TEST_SUITE_P(Bits, Pic17SideAreaTest, ::testing::Values(0x0001, 0x0040, 0x8000));

} // namespace pic17side

namespace pic5xside {

using namespace pic5xtest;

struct C5xSideRow {
    const char* name;
    size_t socket;  // of kCases
    uint32_t index; // the chip's cell: an ID after the code (kLastCode + 1 up), or kConfigAddr
    uint32_t errAddr;
    uint16_t expected, read;
};

// IDs are compared in their low four bits; the configuration word under the part's fuse mask
// and named whole. The pattern's IDs are 1-4, its configuration word 0xFFA.
const C5xSideRow kC5xRows[] = {
    {"File3_Id2", 0, kLastCode + 2, 2 * (kLastCode + 2), 0x2, 0x3},
    {"File3_Fuse", 0, kConfigAddr, 2 * kConfigAddr, 0xFFA, 0xFFB},
    {"File4_Id4", 1, kLastCode + 4, 2 * (kLastCode + 4), 0x4, 0x5},
    {"File4_Fuse", 1, kConfigAddr, 2 * kConfigAddr, 0xFFA, 0xFFB},
};

class Pic5xSideAreaTest : public Pic16C5xTest, public ::testing::WithParamInterface<C5xSideRow> {};

TEST_P(Pic5xSideAreaTest, VerifyAndBlankCheckSeeTheAreaAlone)
{
    const C5xSideRow& r = GetParam();
    constexpr uint32_t kAll = 0xDB | kPic5xProgramIds | kPic5xVerifyIds | kPic5xBlankIds;
    ExpectAreaAlone({[&] { Part(kCases[r.socket], kAll); }, [&] { FillPattern(); },
                     [&] { return Make5x().Program(buffer.data()); }, [&] { return Make5x().Verify(buffer.data()); },
                     [&] { return Make5x().BlankCheck(); },
                     [&](bool program) {
                         const uint16_t v = r.index == kConfigAddr ? chip5x->ConfigWord() : chip5x->Word(r.index);
                         const auto w = static_cast<uint16_t>(program ? v & ~1u : v ^ 1u);
                         if (r.index == kConfigAddr)
                             chip5x->SetConfigWord(w);
                         else
                             chip5x->SetWord(r.index, w);
                     },
                     [&] { return algo5x->GetErrorInfo(); }, [&] { return SuppliesOff(); }},
                    {-1, r.errAddr, r.expected, r.read});
}

INSTANTIATE_TEST_SUITE_P(Sockets, Pic5xSideAreaTest, ::testing::ValuesIn(kC5xRows),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace pic5xside
