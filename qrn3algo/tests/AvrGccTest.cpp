// Programs built by avr-gcc for each part (a declared test dependency, with avr-objcopy and
// srec_cat: a missing tool fails the test): the FLASH and the EEPROM image, merged as the
// buffer layout wants (EEPROM behind the FLASH), load through the Intel hex reader and
// round-trip on the chip model; the signature and the default fuses the device ends with
// are those of the avr-libc io header, as the ELF's .signature and .fuse sections hold them.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "AvrFixture.h"
#include "AvrParallel.h"
#include "AvrSerial.h"
#include "ToolRun.h"
#include "gcdfhexintel.h"
#include "mcAVR.h"

namespace {

struct GccCase {
    const char* mcu;
    AvrDeviceCase device;
    uint32_t algo;
    uint16_t adapter;
};

const GccCase kCases[] = {
    {"atmega8", kATmega8Case, 376, 3},           {"atmega8515", kATmega8515Case, 40050, 3},
    {"atmega8515", kATmega8515Case, 40055, 103}, {"attiny26", kATtiny26Case, 375, 3},
    {"atmega161", kATmega161Case, 370, 3},       {"atmega323", kATmega323Case, 371, 3},
    {"atmega8", kATmega8Case, 40074, 103},       {"atmega16", kATmega16Case, 40075, 3},
};

std::vector<uint8_t> ReadBinary(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AvrGccTest : public AvrTest, public ::testing::WithParamInterface<GccCase> {};

TEST_P(AvrGccTest, BuiltProgramRoundTripsWithTheHeaderSignatureAndFuses)
{
    const GccCase& g = GetParam();
    const std::filesystem::path work = dir / g.mcu;
    std::filesystem::create_directories(work);
    const auto elf = work / "program.elf", flash = work / "flash.hex", eeprom = work / "eeprom.hex";
    const auto merged = work / "merged.hex", fuse = work / "fuse.bin", sig = work / "signature.bin";
    const std::string objcopy = QRN_AVR_OBJCOPY;
    RunTool(std::string(QRN_AVR_GCC) + " -mmcu=" + g.mcu + " -Os -o " + Quoted(elf) + " " + Quoted(QRN_AVR_SOURCE));
    RunTool(objcopy + " -j .text -j .data -O ihex " + Quoted(elf) + " " + Quoted(flash));
    RunTool(objcopy + " -j .eeprom --change-section-lma .eeprom=0 -O ihex " + Quoted(elf) + " " + Quoted(eeprom));
    RunTool(objcopy + " -j .fuse -O binary " + Quoted(elf) + " " + Quoted(fuse));
    RunTool(objcopy + " -j .signature -O binary " + Quoted(elf) + " " + Quoted(sig));
    const AvrDeviceCase& d = g.device;
    char offset[16];
    std::snprintf(offset, sizeof offset, "0x%X", d.flashEnd + 1);
    RunTool(std::string(QRN_SREC_CAT) + " " + Quoted(flash) + " -Intel " + Quoted(eeprom) + " -Intel -offset " +
            offset + " -o " + Quoted(merged) + " -Intel");

    // The io header's signature (stored last byte first) and default fuses (low byte first).
    const std::vector<uint8_t> s = ReadBinary(sig);
    ASSERT_EQ(s.size(), 3u);
    const uint32_t headerSignature = static_cast<uint32_t>(s[2] << 16 | s[1] << 8 | s[0]);
    EXPECT_EQ(headerSignature, d.signature);
    const std::vector<uint8_t> f = ReadBinary(fuse);
    ASSERT_EQ(f.size(), d.fuseBytes);
    const uint16_t headerFuses = static_cast<uint16_t>(f.size() == 2 ? f[0] | f[1] << 8 : f[0]);

    Configure(d, g.adapter);
    para.AlgoNumber = AvrAlgoNumber(g.algo);
    SimAvrVariant v = VariantOf(d);
    v.signature = headerSignature;
    SimAvrChip& c = Insert(v, g.adapter >= 100);
    c.SetFuses(0x0000); // every fuse programmed
    ASSERT_TRUE(gcDFHexIntel().doReadFile(merged.string(), buffer.data(), 0, buffer.size() - 1, 0)) << merged;
    EXPECT_EQ(buffer[d.flashEnd + 1], 0x12); // the EEPROM table behind the FLASH
    const std::vector<uint8_t> image = buffer;

    auto algo = FromFactory<stdAlgo>();
    ASSERT_NE(algo, nullptr);
    ASSERT_EQ(algo->Init(), 1);
    ASSERT_EQ(algo->Erase(), 0) << Violations();
    const uint16_t bits = d.fuseBytes == 2 ? 0xFFFF : 0xFF;
    EXPECT_EQ(c.Fuses() & bits, headerFuses) << g.mcu;
    ASSERT_EQ(algo->Program(buffer.data()), 0) << Violations();
    EXPECT_EQ(c.Fuses() & bits, headerFuses) << g.mcu;
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(algo->Read(buffer.data()), 0);
    EXPECT_EQ(buffer, image);
    EXPECT_TRUE(c.Violations().empty()) << Violations();
}

INSTANTIATE_TEST_SUITE_P(AvrLibc, AvrGccTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.mcu) + "_" + std::to_string(p.param.algo); });

} // namespace
