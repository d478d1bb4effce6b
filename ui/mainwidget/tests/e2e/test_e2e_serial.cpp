// Serial EEPROMs through the whole program: a 24C16 (I2C), a 93C46 (Microwire), a 25LC160 (SPI)
// and an AT59C11 from the shipped definition file, each selected in the tree (the simulated socket takes a blank
// chip), loaded through the file dialog, programmed, read back, compared and erased.
#include <cstring>

#include "E2eSession.h"
#include "SimI2cEepromChip.h"
#include "SimLink.h"
#include "SimMicrowireChip.h"
#include "SimSocketStation.h"
#include "SimSpiEepromChip.h"

namespace {

using namespace e2e;

struct SerialPart {
    const char* name;
    uint32_t bytes;
    // The chip's byte at an address (the chip in the simulated socket).
    uint8_t (*cell)(SimChip&, uint32_t);
};

uint8_t I2cCell(SimChip& chip, uint32_t a) { return dynamic_cast<SimI2cEepromChip&>(chip).Byte(a); }

uint8_t SpiCell(SimChip& chip, uint32_t a) { return dynamic_cast<SimSpiEepromChip&>(chip).Byte(a); }

uint8_t MicrowireCell(SimChip& chip, uint32_t a)
{
    const uint16_t w = dynamic_cast<SimMicrowireChip&>(chip).Word(a / 2);
    return static_cast<uint8_t>((a & 1) ? w >> 8 : w & 0xFF);
}

uint32_t CellsDiffering(const SerialPart& part, SimChip& chip, const std::vector<uint8_t>& data)
{
    uint32_t wrong = 0;
    for (uint32_t a = 0; a < data.size(); ++a)
        wrong += part.cell(chip, a) != data[a];
    return wrong;
}

void ProgramReadBackAndErase(Session& s, const SerialPart& part, unsigned seed)
{
    SCOPED_TRACE(part.name);
    SimChip* inserted = selectDevice<SimChip>(s, part.name, QString("simulated socket: ") + part.name + " inserted");
    ASSERT_NE(inserted, nullptr) << s.dump();
    SimChip& chip = *inserted;

    const std::vector<uint8_t> data = pattern(part.bytes, seed);
    uint8_t* bytes = loadFileExpecting(s, writeIntelHex(outFile(std::string(part.name) + ".hex"), data), data);
    ASSERT_NE(bytes, nullptr);

    s.runOk(s.window->btHdwAccessProgram, "0 Program OK");
    EXPECT_EQ(CellsDiffering(part, chip, data), 0u) << "cells differing from the file after programming";

    readBackAndCompare(s, bytes, data);

    s.runOk(s.window->btHdwAccessErase, "0 Erase OK");
    EXPECT_EQ(CellsDiffering(part, chip, std::vector<uint8_t>(part.bytes, 0xFF)), 0u) << "not blank after erase";
}

} // namespace

TEST(QuarnAppSerial, ProgramsReadsAndErasesI2cMicrowireSpiAndAt59Eeproms)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    withTheProgram(
        [](Session& s) {
            ProgramReadBackAndErase(s, SerialPart{"24C16", 0x800, &I2cCell}, 11);
            ProgramReadBackAndErase(s, SerialPart{"93C46 (x16)", 0x80, &MicrowireCell}, 12);
            ProgramReadBackAndErase(s, SerialPart{"25LC160", 0x800, &SpiCell}, 13);
            ProgramReadBackAndErase(s, SerialPart{"AT59C11", 0x80, &MicrowireCell}, 14);
        },
        "quarnapp-serial.png");
}

// Every shipped serial EEPROM takes its chip model when it is clicked.
TEST(QuarnAppSerial, EveryShippedSerialEepromFitsItsChipModel)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    withTheProgram(
        [](Session& s) {
            for (const char* name :
                 {"93C46 (x16)", "93C46 (x8)", "93CS46 (protect register)", "24C02", "24C16", "24C64", "25LC160",
                  "25LC320", "AT25040", "AT59C11", "AT59C22", "AT59C13", "24LC32A (command table)",
                  "X24645 (protect register)", "24C65 (security, high endurance)"}) {
                s.setMark();
                ASSERT_TRUE(s.clickDevice(name)) << name << " is not in the device tree";
                EXPECT_EQ(s.sinceMark().filter(QString("simulated socket: ") + name + " inserted").size(), 1)
                    << s.dump();
            }
        },
        "quarnapp-serial-devices.png");
}
