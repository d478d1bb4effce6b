// The universal PIC16F flash algorithm (388) over the PIC16 chip model: parts described by the
// record alone (single-word erase-write parts and row parts with chip erase), erase with the
// blank check after it, program with verify, read back; the device ID check; records it cannot
// serve; the configuration word sent with the bits outside its mask set.
#include <algorithm>

#include "Pic16FUnivFixture.h"
#include "ReadCoverage.h"

namespace {

using namespace univtest;

TEST_F(PicUnivTest, PartsOfTheRecordEraseProgramVerifyAndReadBack)
{
    for (const UnivCase& c : kUnivParts) {
        univ = Univ(c);
        UnivBuffer();
        SimPic16Chip& chipRef = Insert(c.chip);
        chipRef.SetProgram(9, 0x0000);
        chipRef.SetData(3, 0x00);
        for (uint32_t a = 0; a < 0x40; ++a)
            Word(2 * a, static_cast<uint16_t>(0x2A00 + 5 * a));
        for (uint32_t a = 0x2000; a < 0x2004; ++a)
            Word(2 * a, static_cast<uint16_t>(a & 0xF));
        Word(2 * 0x2007, 0x3F31);
        Word(2 * 0x2008, 0x3FFC);
        for (uint32_t k = 0; k < 16; ++k)
            Word(2 * (0x2100 + k), static_cast<uint16_t>(0x40 + k));
        const std::vector<uint8_t> image = buffer;

        ASSERT_EQ(MakeUniv().Program(buffer.data()), 0) << c.name << " error " << algo->GetErrorInfo()->ErrCode
                                                        << " at " << std::hex << algo->GetErrorInfo()->ErrAddr;
        for (uint32_t a = 0; a < 0x40; ++a)
            ASSERT_EQ(chipRef.Program(a), 0x2A00 + 5 * a) << c.name << " word " << a;
        EXPECT_EQ(chipRef.ConfigSpace(7), 0x3F31) << c.name;
        EXPECT_EQ(chipRef.ConfigSpace(3), 3) << c.name;
        EXPECT_EQ(chipRef.Data(3), 0x43) << c.name;
        if (c.configEnd == 0x2008) {
            EXPECT_EQ(chipRef.ConfigSpace(8), 0x3FFC) << c.name;
        }
        EXPECT_EQ(MakeUniv().Verify(buffer.data()), 0) << c.name;
        std::fill(buffer.begin(), buffer.end(), 0);
        ASSERT_EQ(MakeUniv().Read(buffer.data()), 0) << c.name;
        for (uint32_t a = 0; a < 0x40; ++a)
            ASSERT_EQ(WordAt(2 * a), 0x2A00 + 5 * a) << c.name;
        EXPECT_EQ(WordAt(2 * 0x2007), 0x3F31) << c.name;
        EXPECT_EQ(WordAt(2 * 0x2100 + 2 * 15), 0x4F) << c.name;
        EXPECT_EQ(MakeUniv().BlankCheck(), -1) << c.name;
        EXPECT_EQ(MakeUniv().Erase(), 1) << c.name;
        EXPECT_EQ(chipRef.Program(5), 0x3FFF) << c.name;
        EXPECT_EQ(chipRef.Data(5), 0xFF) << c.name;
        EXPECT_EQ(chipRef.BadPulses() + chipRef.CutCycles() + chipRef.Contentions(), 0u) << c.name;
        EXPECT_TRUE(SuppliesOff()) << c.name;
        std::copy(image.begin(), image.end(), buffer.begin());
    }
}

// A Read defines every byte of the buffer: the areas as the part holds them, the erased word
// 0x3FFF past program memory and between the configuration words and the data EEPROM.
TEST_F(PicUnivTest, AReadDefinesEveryByteOfTheBuffer)
{
    for (const UnivCase& c : kUnivParts) {
        univ = Univ(c);
        UnivBuffer();
        Insert(c.chip);
        EXPECT_EQ(BytesLeftAsTheyWere(buffer, 0, buffer.size(), [&] { return MakeUniv().Read(buffer.data()); }), "")
            << c.name;
        EXPECT_EQ(FirstNotWord(buffer, 2 * 0x40, kPicIdByte, 0x3FFF), kPicIdByte) << c.name;
        EXPECT_EQ(FirstNotWord(buffer, 2 * c.configEnd + 2, kPicDataByte, 0x3FFF), kPicDataByte) << c.name;
    }
}

// Another part in the socket: no area is touched, and neither the erase nor the blank check
// reads as success.
TEST_F(PicUnivTest, DeviceIdMismatchTouchesNothingAndFails)
{
    univ = Univ(kUnivParts[0]);
    UnivBuffer();
    SimPic16Variant other = kUnivParts[0].chip;
    other.deviceId = 0x0560;
    SimPic16Chip& chipRef = Insert(other);
    chipRef.SetProgram(2, 0x1111);
    EXPECT_EQ(MakeUniv().Erase(), -1);
    EXPECT_EQ(chipRef.Program(2), 0x1111);
    EXPECT_EQ(algo->GetErrorInfo()->ErrKind, 1);
    EXPECT_EQ(algo->GetErrorInfo()->ErrExpected, 0x1060u);
    EXPECT_EQ(algo->GetErrorInfo()->ErrRead, 0x0560u);
    EXPECT_EQ(MakeUniv().BlankCheck(), -1);
    EXPECT_NE(MakeUniv().Program(buffer.data()), 0);
    EXPECT_EQ(chipRef.Program(2), 0x1111);
    const auto& cmds = chipRef.Commands();
    EXPECT_EQ(std::count_if(cmds.begin(), cmds.end(), [](uint8_t c) { return c == 8 || c == 9 || c == 11 || c == 31; }),
              0);
}

// The masks cover four configuration words: a record with five is refused at Init, as is a row
// of no words.
TEST_F(PicUnivTest, RecordsTheAlgorithmCannotServeAreRefused)
{
    univ = Univ(kUnivParts[0]);
    UnivBuffer();
    Insert(kUnivParts[0].chip);
    para.AlgoNumber = 388;
    algo.reset(static_cast<Pic16C6x*>(CreateQrn3Algo(picHdw.get(), &para, &ui)));
    EXPECT_EQ(algo->Init(), 1);
    univ->ConfigEnd = 0x200B;
    EXPECT_EQ(algo->Init(), 0);
    univ->ConfigEnd = 0x2007;
    univ->ProgBlock = 0;
    EXPECT_EQ(algo->Init(), 0);
    univ->ProgBlock = 1;
    univ->ConfigStart = 0x2008;
    EXPECT_EQ(algo->Init(), 0);
}

// Bits outside a configuration word's mask go out as ones.
TEST_F(PicUnivTest, ConfigurationWordBitsOutsideTheMaskAreSentAsOnes)
{
    univ = Univ(kUnivParts[0]);
    univ->UnivMask = 0x3F9F;
    univ->SelectedOptions = kPicAreaIdConfig | kUnivVerifyAfterProgram;
    UnivBuffer();
    Insert(kUnivParts[0].chip);
    Word(2 * 0x2007, 0x0000);
    ASSERT_EQ(MakeUniv().Program(buffer.data()), 0);
    EXPECT_EQ(chip->ConfigSpace(7), 0x0060);
}

} // namespace
