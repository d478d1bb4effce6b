#include "EepromCrc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

const unsigned char kDigits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(Crc32Table, IsTheMsbFirstTableOfTheEepromPolynomial)
{
    EXPECT_EQ(qrncrc::kCrc32Table[0], 0u);
    EXPECT_EQ(qrncrc::kCrc32Table[1], 0x04C11DB7u);
    EXPECT_EQ(qrncrc::kCrc32Table[2], 0x09823B6Eu);
    EXPECT_EQ(qrncrc::kCrc32Table[255], 0xB1F740B4u);
    // CRC-16/ARC table of the reflected polynomial 0xA001
    EXPECT_EQ(qrncrc::kCrc16ArcTable[1], 0xC0C1u);
    EXPECT_EQ(qrncrc::kCrc16ArcTable[255], 0x4040u);
}

TEST(Crc32, SealsTheDigitRecordAndChecksItBackToZero)
{
    std::array<unsigned char, 13> rec{};
    std::memcpy(rec.data(), kDigits, 9);
    TCrc32 crc;
    EXPECT_EQ(crc.AddCrc2Struct(rec.data(), rec.size()), 0x373C5870u);
    EXPECT_EQ(rec[9], 0x37);
    EXPECT_EQ(rec[10], 0x3C);
    EXPECT_EQ(rec[11], 0x58);
    EXPECT_EQ(rec[12], 0x70);
    EXPECT_EQ(crc.DoCrc32(rec.data(), rec.size()), 0u);

    rec[4] ^= 0x01; // one flipped bit shows
    EXPECT_NE(crc.DoCrc32(rec.data(), rec.size()), 0u);
}

TEST(Crc32, ShortRecordIsLeftAlone)
{
    unsigned char rec[3] = {1, 2, 3};
    TCrc32 crc;
    EXPECT_EQ(crc.AddCrc2Struct(rec, 3), 0xFFFFFFFFu);
    EXPECT_EQ(rec[0], 1);
    EXPECT_EQ(rec[1], 2);
    EXPECT_EQ(rec[2], 3);
}

TEST(Crc32, StreamStepsMatchTheBlockForm)
{
    TCrc32 a, b;
    b.ResetCrc32();
    uint32_t last = 0;
    for (unsigned char c : kDigits)
        last = b.DoStreamCrc32(c);
    EXPECT_EQ(a.DoCrc32(kDigits, 9), last);
}

TEST(AlgorithmChecksums, DigitCheckValues)
{
    T_CRC16 crc16;
    EXPECT_EQ(crc16.Update_CRC16(kDigits, 9), 0xBB3Du);
    // continued over a split run it gives the same value
    T_CRC16 split;
    split.Update_CRC16(kDigits, 4);
    EXPECT_EQ(split.Update_CRC16(kDigits + 4, 5), 0xBB3Du);
    split.ResetCrc();
    EXPECT_EQ(split.Update_CRC16(kDigits, 9), 0xBB3Du);

    T_CRC16x crc16x;
    EXPECT_EQ(crc16x.Update_CRC16x(kDigits, 9), 0x40EEu);
    EXPECT_EQ(crc16x.Update_CRC16x(kDigits, 9), 0x40EEu); // register unchanged between calls

    T_CRC24 crc24;
    EXPECT_EQ(crc24.Update_CRC24(kDigits, 9), 0x1403C8u);
}

// The check values of the serial kernel link for the three bytes "abc": the reply trailer
// 0x22, 0x88 (CRC-16x 0x8822) and the frame trailer 0x51, 0x00, 0x10 (CRC-24, lowest first).
TEST(AlgorithmChecksums, AbcCheckValues)
{
    const unsigned char abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(T_CRC16x().Update_CRC16x(abc, 3), 0x8822u);
    EXPECT_EQ(T_CRC24().Update_CRC24(abc, 3), 0x100051u);
    // Nothing in: nothing out.
    EXPECT_EQ(T_CRC16x().Update_CRC16x(abc, 0), 0u);
    EXPECT_EQ(T_CRC24().Update_CRC24(abc, 0), 0u);
}

} // namespace
