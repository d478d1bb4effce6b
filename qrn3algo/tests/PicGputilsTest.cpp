// Programs assembled by gpasm, loaded through the data file layer (Intel hex: program words
// at twice their address, IDs at 0x4000, the configuration word at 0x400E, data EEPROM at
// 0x4200) and round-tripped on the PIC16 chip model: the chip holds what the assembler wrote.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "PicFixture.h"
#include "gcdfhexintel.h"

namespace {

using Memory = SimPic16Variant::Memory;

const std::filesystem::path kSource = std::filesystem::path(QRN_PIC_ASM_DIR) / "serial14.asm";

struct AsmCase {
    const char* part; // gpasm processor
    uint32_t number;
    SimPic16Variant chip;
    uint32_t lastAddr;
    uint32_t dataLast;
    uint32_t pulseUs;
};

const AsmCase kCases[] = {
    {"16f84a", 310, {Memory::EraseWrite, 0x400, 64, 0x0560, false, false, 0x0010}, 0x3FF, 0x3F, 5000},
    {"16c62b", 309, {Memory::Otp, 0x800}, 0x7FF, 0, 100},
    {"16f877a", 377, {Memory::RowFlash, 0x40, 16}, 0x3F, 0xF, 5000},
    {"16c717", 361, {Memory::Otp, 0x40, 0, 0x3FFF, false, true}, 0x3F, 0, 100},
};

class PicGputilsTest : public PicTest, public ::testing::WithParamInterface<AsmCase> {
protected:
    // Assembles the source for the part into a hex file in the test's folder.
    std::string Assemble(const AsmCase& c)
    {
        const auto hex = (dir / (std::string(c.part) + ".hex")).string();
        const std::string command = std::string(QRN_GPASM) + " -q -p " + c.part + (c.dataLast ? " -D EEDATA" : "") +
                                    " -o '" + hex + "' '" + kSource.string() + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return hex;
    }
};

TEST_P(PicGputilsTest, AssembledProgramRoundTripsOnTheChip)
{
    const AsmCase& c = GetParam();
    Record(c.lastAddr, c.dataLast);
    cfg->PulseTime = c.pulseUs;
    SetBuffer();
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    const std::string hex = Assemble(c);
    ASSERT_TRUE(gcDFHexIntel().doReadFile(hex, buffer.data(), 0, buffer.size() - 1, 0)) << hex;
    const std::vector<uint8_t> image = buffer;
    // What gpasm wrote: movlw 0x55 = 0x3055, the IDs 1 2 3 4, the configuration word.
    ASSERT_EQ(WordAt(0), 0x3055);
    ASSERT_EQ(WordAt(kPicIdByte + 2), 0x0002);
    ASSERT_EQ(WordAt(kPicConfigByte), 0x3FF1);

    SimPic16Chip& chipRef = Insert(c.chip);
    ASSERT_EQ(Make(c.number).Program(buffer.data()), 0) << c.part << " error " << algo->GetErrorInfo()->ErrCode;
    for (uint32_t a = 0; a <= c.lastAddr; ++a)
        ASSERT_EQ(chipRef.Program(a), WordAt(2 * a) & 0x3FFF) << c.part << " word " << a;
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(chipRef.ConfigSpace(i) & 0xFF, i + 1) << c.part;
    EXPECT_EQ(chipRef.ConfigSpace(7), 0x3FF1) << c.part;
    if (c.dataLast != 0) {
        EXPECT_EQ(chipRef.Data(0), 0x12);
        EXPECT_EQ(chipRef.Data(3), 'H');
    }

    std::fill(buffer.begin(), buffer.end(), 0x00);
    ASSERT_EQ(Make(c.number).Read(buffer.data()), 0);
    for (uint32_t a = 0; a <= c.lastAddr; ++a)
        ASSERT_EQ(WordAt(2 * a), (image[2 * a] | image[2 * a + 1] << 8) & 0x3FFF) << c.part << " word " << a;
    EXPECT_EQ(WordAt(kPicConfigByte), 0x3FF1) << c.part;
    EXPECT_EQ(buffer[kPicIdByte + 6], 4) << c.part;
    for (uint32_t k = 0; k <= c.dataLast && c.dataLast != 0; ++k)
        EXPECT_EQ(buffer[kPicDataByte + 2 * k], image[kPicDataByte + 2 * k]) << c.part << " data " << k;
    std::copy(image.begin(), image.end(), buffer.begin());
    EXPECT_EQ(Make(c.number).Verify(buffer.data()), 0) << c.part;
    EXPECT_EQ(chipRef.BadPulses() + chipRef.CutCycles() + chipRef.Contentions(), 0u) << c.part;
}

INSTANTIATE_TEST_SUITE_P(Gpasm, PicGputilsTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string("pic") + param.param.part; });

} // namespace
