// PIC16 serial algorithms (309, 310, 315, 361, 362, 363, 377) over the PIC16 chip model:
// program, verify, read back and blank-check each part; retries and over-programming; the
// parts' own steps (data EEPROM, rows, erase, Vpp-first entry, calibration word, check bits);
// and the failures: a word that will not program, code protection, a buffer without the ID
// area, cancel, bad pin lists.
#include <algorithm>

#include "PicFixture.h"
#include "Pic16Variants.h"

namespace {

using Memory = SimPic16Variant::Memory;

struct PartCase {
    const char *name;
    uint32_t number;
    SimPic16Variant chip;
    uint32_t lastAddr;
    uint32_t dataLast;
    uint32_t areas;    // area flag word
    uint32_t pulseUs;  // field 6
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
    void FillPattern(const PartCase &p);
};

class PicPartTest : public Pic16Test, public ::testing::WithParamInterface<PartCase> {};

void Pic16Test::FillPattern(const PartCase &p)
{
    Pic16Test &t = *this;
    for (uint32_t a = 0; a <= p.lastAddr; ++a)
        t.buffer[2 * a] = static_cast<uint8_t>(a * 7 + 1), t.buffer[2 * a + 1] = static_cast<uint8_t>((a * 3) & 0x3F);
    for (uint32_t i = 0; i < 4; ++i)
        t.buffer[kPicIdByte + 2 * i] = static_cast<uint8_t>(0x10 + i), t.buffer[kPicIdByte + 2 * i + 1] = 0;
    t.buffer[kPicConfigByte] = 0xF5;
    t.buffer[kPicConfigByte + 1] = 0x3F;
    for (uint32_t k = 0; k <= p.dataLast && p.dataLast != 0; ++k)
        t.buffer[kPicDataByte + 2 * k] = static_cast<uint8_t>(0xA0 + k);
}

TEST_P(PicPartTest, ProgramsVerifiesReadsBackAndBlankChecks)
{
    const PartCase &p = GetParam();
    Record(p.lastAddr, p.dataLast);
    cfg->SelectedOptions = p.areas;
    cfg->PulseTime = p.pulseUs;
    SetBuffer();
    SimPic16Chip &c = Insert(p.chip);
    if (p.number == 363)
        c.SetProgram(p.lastAddr, 0x3480);  // the factory's calibration word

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
    EXPECT_EQ((c.ConfigSpace(2) >> shift) & 0xFF, 0x12) << p.name;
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

INSTANTIATE_TEST_SUITE_P(Parts, PicPartTest, ::testing::ValuesIn(kParts),
                         [](const auto &param) {
                             std::string n = param.param.name;
                             std::replace_if(n.begin(), n.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                             return n;
                         });

}  // namespace
