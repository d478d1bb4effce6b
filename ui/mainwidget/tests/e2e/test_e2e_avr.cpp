// The whole program with an AVR in high-voltage parallel mode: the ATmega8515 clicked in the
// tree of the shipped definition file fits a blank AVR model into the simulated socket; a
// program that avr-gcc builds (FLASH and EEPROM merged as the buffer layout wants) is loaded
// through the file dialog, programmed with the part's default fuses, checked in the chip, read
// back and compared, and the chip is erased; a part with another signature is refused. The
// log tells each result.

#include "E2eSession.h"
#include "SimAvrChip.h"
#include "SimLink.h"
#include "SimSocketStation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

constexpr uint32_t kFlashBytes = 0x2000;
constexpr uint32_t kBufferBytes = 0x2200;  // FLASH, then the EEPROM
constexpr uint16_t kDefaultFuses = 0xD9E1; // avr-libc's HFUSE_DEFAULT << 8 | LFUSE_DEFAULT

// avr-gcc builds the test program into the output folder; the merged Intel hex file and its bytes.
std::string buildWithAvrGcc(std::vector<uint8_t>& image)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(QRN_E2E_OUT) / "avr";
    fs::create_directories(dir);
    const std::string d = "'" + dir.string() + "/";
    const std::string objcopy = QRN_AVR_OBJCOPY;
    const std::string steps[] = {
        std::string(QRN_AVR_GCC) + " -mmcu=atmega8515 -Os -o " + d + "program.elf' '" + QRN_AVR_SOURCE + "'",
        objcopy + " -j .text -j .data -O ihex " + d + "program.elf' " + d + "flash.hex'",
        objcopy + " -j .eeprom --change-section-lma .eeprom=0 -O ihex " + d + "program.elf' " + d + "eeprom.hex'",
        std::string(QRN_SREC_CAT) + " " + d + "flash.hex' -Intel " + d + "eeprom.hex' -Intel -offset 0x2000 -o " + d +
            "program.hex' -Intel",
    };
    e2e::runTools(steps);
    const std::string hex = (dir / "program.hex").string();
    image = e2e::hexImage(hex, kBufferBytes);
    return hex;
}

} // namespace

TEST(QuarnAppAvr, ProgramsReadsAndErasesAnATmega8515FromTheShippedDefinitionFile)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    std::vector<uint8_t> image;
    const std::string hex = buildWithAvrGcc(image);
    ASSERT_EQ(image[kFlashBytes], 0x12) << "no EEPROM table behind the FLASH";

    e2e::withTheProgram(
        [&](e2e::Session& s) {
            gcMainWidget& window = *s.window;
            auto* chip = e2e::selectDevice<SimAvrChip>(s, "ATmega8515", "a blank AVR (parallel mode) for ATmega8515");
            ASSERT_NE(chip, nullptr) << "no AVR in the socket";
            chip->SetFuses(0x0000); // every fuse programmed: the job writes the selected ones

            uint8_t* bytes = e2e::loadFileExpecting(s, hex, image);
            ASSERT_NE(bytes, nullptr);

            s.run(window.btHdwAccessProgram);
            EXPECT_TRUE(s.sinceMark().contains("0 Program OK")) << s.dump();
            ASSERT_TRUE(e2e::holdsFlashThenEeprom(*chip, image, kFlashBytes));
            EXPECT_EQ(chip->Fuses(), kDefaultFuses);

            e2e::readBackAndCompare(s, bytes, image);

            s.run(window.btHdwAccessErase);
            EXPECT_TRUE(s.sinceMark().contains("0 Erase OK")) << s.dump();
            EXPECT_EQ(chip->ChipErases(), 1u);
            EXPECT_EQ(chip->Flash(0), 0xFF);

            // A part that answers another signature is refused before anything is written.
            chip->SetSignature(0x1E9999);
            e2e::programRefused(s);
            EXPECT_EQ(chip->Flash(0), 0xFF);
            EXPECT_TRUE(chip->Violations().empty());
        },
        "quarnapp-atmega8515.png");
}
