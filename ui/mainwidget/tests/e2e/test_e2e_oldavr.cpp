// The whole program with an AVR of the older line in high-voltage serial mode: the ATtiny12
// clicked in the tree of the shipped definition file fits a blank model into the simulated
// socket; a program that avra assembles from the part's include file (FLASH and EEPROM merged
// as the buffer layout wants) is loaded through the file dialog, programmed with the part's
// default fuses, checked in the chip, read back and compared, and the chip is erased (its
// default fuses written again); a part with another signature is refused.
// The log tells each result.

#include "E2eSession.h"
#include "SimAvrChip.h"
#include "SimLink.h"
#include "SimSocketStation.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

constexpr uint32_t kFlashBytes = 0x400;
constexpr uint32_t kBufferBytes = 0x440; // FLASH, then the EEPROM
constexpr uint8_t kDefaultFuses = 0x52;  // avr-libc's FUSE_DEFAULT of the ATtiny12

// avra assembles the test program into the output folder; the merged Intel hex file and its bytes.
std::string assembleWithAvra(std::vector<uint8_t>& image)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(QRN_E2E_OUT) / "attiny12";
    fs::create_directories(dir);
    std::ofstream(dir / "main.asm") << ".include \"tn12def.inc\"\n.include \"tiny.asm\"\n";
    const std::string d = "'" + dir.string() + "/";
    const std::string steps[] = {
        std::string(QRN_AVRA) + " -I '" + QRN_AVRA_INCLUDE + "' -I '" + QRN_AVR_DATA_DIR + "' " + d + "main.asm'",
        std::string(QRN_SREC_CAT) + " " + d + "main.hex' -Intel " + d + "main.eep.hex' -Intel -offset 0x400 -o " + d +
            "program.hex' -Intel",
    };
    e2e::runTools(steps);
    const std::string hex = (dir / "program.hex").string();
    image = e2e::hexImage(hex, kBufferBytes);
    return hex;
}

} // namespace

TEST(QuarnAppOldAvr, ProgramsReadsAndErasesAnATtiny12FromTheShippedDefinitionFile)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    std::vector<uint8_t> image;
    const std::string hex = assembleWithAvra(image);
    ASSERT_EQ(image[kFlashBytes], 0x12) << "no EEPROM bytes behind the FLASH";

    e2e::withTheProgram(
        [&](e2e::Session& s) {
            gcMainWidget& window = *s.window;
            auto* chip = e2e::selectDevice<SimAvrChip>(
                s, "ATtiny12", "a blank AVR (high-voltage serial mode, older line) for ATtiny12");
            ASSERT_NE(chip, nullptr) << "no AVR in the socket";
            EXPECT_EQ(chip->Fuses() & 0xFF, kDefaultFuses) << "a new part has the fuses it ships with";

            uint8_t* bytes = e2e::loadFileExpecting(s, hex, image);
            ASSERT_NE(bytes, nullptr);

            s.run(window.btHdwAccessProgram);
            EXPECT_TRUE(s.sinceMark().contains("0 Program OK")) << s.dump();
            ASSERT_TRUE(e2e::holdsFlashThenEeprom(*chip, image, kFlashBytes));
            EXPECT_EQ(chip->Fuses() & 0xFF, kDefaultFuses);

            e2e::readBackAndCompare(s, bytes, image);

            chip->SetFuses(0xFF);
            s.setMark();
            s.runOk(window.btHdwAccessErase, "0 Erase OK");
            EXPECT_EQ(chip->ChipErases(), 1u);
            EXPECT_EQ(chip->Flash(0), 0xFF);
            EXPECT_EQ(chip->Fuses() & 0xFF, kDefaultFuses) << "Erase writes the default fuses again";

            // A part that answers another signature is refused before anything is written.
            chip->SetSignature(0x1E9006);
            e2e::programRefused(s);
            EXPECT_EQ(chip->Flash(0), 0xFF);
            EXPECT_TRUE(chip->Violations().empty());
        },
        "quarnapp-attiny12.png");
}
