// PICs through the whole program on the simulated instrument. A serial PIC16: the PIC16F84A
// clicked in the device tree (the socket takes a blank PIC16 model), a program that gpasm
// assembles at test time loaded through File > Load (program words, IDs, configuration word and
// data EEPROM in one hex file), programmed, read back over other bytes and compared (the gaps of
// its layout read as the erased word), then erased. A PIC17: the
// PIC17C44 programmed from its gpasm program (configuration word at byte 0x1FC00; the program
// verifies at both verify levels), read back and compared. A PIC18: the PIC18F452, whose buffer
// runs to the data EEPROM at byte 0xF00000 (past the usual buffer size), programmed from its
// gpasm program, read back and compared.

#include "gcMainWidget.h"
#include "gcMessagesWidget.h"
#include "quarnAppMain.h"

#include "gcBufferChangeDialog.h"
#include "gcNumberInputWidget.h"
#include "gcDataViewWidget.h"
#include "gcDefDeviceTreeWidget.h"
#include "gcDeviceAccess.h"
#include "gcDeviceBufferDesc.h"
#include "gcFileDialog.h"

#include "SimLink.h"
#include "SimPic16Chip.h"
#include "SimPic17Chip.h"
#include "SimPic18Chip.h"
#include "SimSocketStation.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <vector>

#include "E2eSession.h"

namespace {

constexpr uint32_t kWords = 0x400;
constexpr uint32_t kIdByte = 0x4000;
constexpr uint32_t kConfigByte = 0x400E;
constexpr uint32_t kDataByte = 0x4200;
constexpr uint32_t kDataBytes = 64;

uint16_t wordAt(const uint8_t* b, uint32_t byte) { return static_cast<uint16_t>(b[byte] | b[byte + 1] << 8); }

// The hex file gpasm makes of one of the test programs for a part; empty when it fails.
std::string assembled(const std::string& device, const std::string& part, const std::string& source,
                      const std::string& options = "")
{
    const std::string hex = e2e::outFile(device + ".hex");
    const std::string command = std::string(QRN_GPASM) + " -q -p " + part + " " + options + " -o '" + hex + "' '" +
                                QRN_PIC_ASM_DIR + "/" + source + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << command;
        return {};
    }
    return hex;
}

// The device clicked in the device tree and the chip model the socket took for it, or null.
template <class Chip>
Chip* insertedChip(e2e::Session& s, const QString& device)
{
    Chip* chip = e2e::selectDevice<Chip>(s, device, "simulated socket: " + device + " inserted");
    if (chip == nullptr)
        ADD_FAILURE() << "no fitting chip model in the socket for " << device.toStdString();
    return chip;
}

TEST(QuarnAppPic, ProgramsReadsBackAndErasesAPic16F84AFromAnAssembledProgram)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    const std::string hex = assembled("PIC16F84A", "16f84a", "serial14.asm", "-D EEDATA");
    ASSERT_FALSE(hex.empty());
    e2e::withTheProgram(
        [&](e2e::Session& s) {
            auto* chip = insertedChip<SimPic16Chip>(s, "PIC16F84A");
            ASSERT_NE(chip, nullptr);
            gcBufferDesc* buffer = e2e::firstBuffer(s.window->getSelectedView());
            ASSERT_NE(buffer, nullptr);
            ASSERT_GE(buffer->getByteSize(), kDataByte + 2 * kDataBytes);

            s.setMark();
            ASSERT_TRUE(s.loadFile(QString::fromStdString(hex))) << "no file chooser to type into";
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            auto* bytes = static_cast<uint8_t*>(buffer->getData());
            ASSERT_EQ(wordAt(bytes, 0), 0x3055) << "the assembled program is not in the buffer";
            ASSERT_EQ(wordAt(bytes, kConfigByte), 0x3FF1);
            const std::vector<uint8_t> image(bytes, bytes + kDataByte + 2 * kDataBytes);

            s.run(s.window->btHdwAccessProgram);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Program OK")) << s.dump();
            for (uint32_t a = 0; a < kWords; ++a)
                ASSERT_EQ(chip->Program(a), wordAt(image.data(), 2 * a) & 0x3FFF) << "word " << a;
            EXPECT_EQ(chip->ConfigSpace(7), 0x3FF1);
            EXPECT_EQ(chip->ConfigSpace(1), 2);
            EXPECT_EQ(chip->Data(4), 'i');

            std::memset(bytes, 0, image.size());
            s.run(s.window->btHdwAccessRead);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Read OK")) << s.dump();
            for (uint32_t a = 0; a < kWords; ++a)
                ASSERT_EQ(wordAt(bytes, 2 * a), wordAt(image.data(), 2 * a) & 0x3FFF) << "read-back word " << a;
            EXPECT_EQ(wordAt(bytes, kConfigByte), 0x3FF1);
            EXPECT_EQ(bytes[kIdByte + 6], 4);
            EXPECT_EQ(bytes[kDataByte + 2], 0x34);
            // Where the part has no memory the Read gives the erased word, not what the buffer held.
            for (uint32_t b = 2 * kWords; b < kIdByte; b += 2)
                ASSERT_EQ(wordAt(bytes, b), 0x3FFF) << "read-back byte " << b;
            for (uint32_t b = kConfigByte + 2; b < kDataByte; b += 2)
                ASSERT_EQ(wordAt(bytes, b), 0x3FFF) << "read-back byte " << b;

            s.run(s.window->btHdwAccessErase);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Erase OK")) << s.dump();
            EXPECT_TRUE(s.sinceMark().filter("Erase").filter(QRegularExpression("^[12] ")).isEmpty()) << s.dump();
            EXPECT_EQ(chip->Program(0), 0x3FFF);
            EXPECT_EQ(chip->ConfigSpace(7), 0x3FFF);
            EXPECT_EQ(chip->Data(0), 0xFF);
            EXPECT_EQ(chip->BadPulses() + chip->CutCycles() + chip->Contentions(), 0u);
        },
        "pic16f84a.png");
}

// The start-up lines name the working directory and the definition file the program loaded. A
// PIC12C671 programmed from a file, word 3 then set to 003F through Buffer > Modify: the failed
// Program names word 3 and the whole words expected and read, as the data view shows them (it
// named byte 6 and the low bytes), and a Read then shows the word it read.
TEST(QuarnAppPic, StartUpNamesTheDefinitionFileAndAFailedWordIsNamedAsAWord)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    constexpr uint32_t kFileWords = 16;
    std::vector<uint8_t> file(2 * kFileWords);
    for (uint32_t w = 0; w < kFileWords; ++w) {
        const auto word = static_cast<uint16_t>((0x1234 + 0x0F0F * w) & 0x3FFF);
        file[2 * w] = static_cast<uint8_t>(word);
        file[2 * w + 1] = static_cast<uint8_t>(word >> 8);
    }
    const std::string hex = e2e::writeIntelHex(e2e::outFile("pic12c671.hex"), file);
    e2e::withTheProgram(
        [&](e2e::Session& s) {
            const QStringList start = s.lines();
            const auto directory = start.indexOf("0 working directory: " + QDir::currentPath());
            EXPECT_GE(directory, 0) << s.dump();
            EXPECT_EQ(start.indexOf("0 definition file: " + QDir::current().absoluteFilePath("quarn32.def")),
                      directory + 1)
                << s.dump();

            ASSERT_NE(e2e::selectDevice<SimChip>(s, "PIC12C671", "simulated socket: PIC12C671 inserted"), nullptr);
            gcBufferDesc* buffer = e2e::firstBuffer(s.window->getSelectedView());
            ASSERT_NE(buffer, nullptr);
            s.setMark();
            ASSERT_TRUE(s.loadFile(QString::fromStdString(hex))) << "no file chooser to type into";
            auto* bytes = static_cast<uint8_t*>(buffer->getData());
            ASSERT_TRUE(std::equal(file.begin(), file.end(), bytes)) << "the file is not in the buffer";
            s.runOk(s.window->btHdwAccessProgram, "0 Program OK");

            // Buffer > Modify: word 3 to 003F, as a user types it into the dialog.
            bool typed = false;
            QTimer::singleShot(50, [&] {
                auto* dlg = qobject_cast<gcBufferChangeDialog*>(QApplication::activeModalWidget());
                if (!dlg)
                    return;
                if (dlg->cbLinkToBufferSettings->isChecked())
                    QTest::mouseClick(dlg->cbLinkToBufferSettings, Qt::LeftButton, {},
                                      QPoint(2, dlg->cbLinkToBufferSettings->height() / 2));
                for (auto [edit, text] : {std::pair{static_cast<QLineEdit*>(dlg->mpNIStartAddr), "3"},
                                          std::pair{static_cast<QLineEdit*>(dlg->mpNIEndAddr), "3"},
                                          std::pair{static_cast<QLineEdit*>(dlg->mpNumValue), "3F"}}) {
                    edit->selectAll();
                    QTest::keyClicks(edit, text);
                }
                typed = true;
                QTest::mouseClick(dlg->btOk, Qt::LeftButton);
                if (dlg->isVisible())
                    dlg->reject();
            });
            s.window->bfModify->trigger();
            ASSERT_TRUE(typed) << "no Modify dialog to type into";
            ASSERT_EQ(bytes[6] | bytes[7] << 8, 0x003F) << "word 3 was not modified";

            s.run(s.window->btHdwAccessProgram);
            const QStringList failed = s.sinceMark().filter("Program failed");
            ASSERT_EQ(failed.size(), 1) << s.dump();
            s.runOk(s.window->btHdwAccessRead, "0 Read OK");
            EXPECT_EQ(failed.front(),
                      QString::asprintf("2 Program failed at word 0x00000003: expected 0x003F, read 0x%04X",
                                        bytes[6] | bytes[7] << 8));
        },
        "pic12c671-word-failure.png");
}

TEST(QuarnAppPic, ProgramsAndReadsBackAPic17C44FromAnAssembledProgram)
{
    constexpr uint32_t kPic17Words = 0x2000;
    constexpr uint32_t kPic17ConfigByte = 0x1FC00;
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    const std::string hex = assembled("PIC17C44", "17c44", "pic17.asm");
    ASSERT_FALSE(hex.empty());
    e2e::withTheProgram(
        [&](e2e::Session& s) {
            auto* chip = insertedChip<SimPic17Chip>(s, "PIC17C44");
            ASSERT_NE(chip, nullptr);
            gcBufferDesc* buffer = e2e::firstBuffer(s.window->getSelectedView());
            ASSERT_NE(buffer, nullptr);
            ASSERT_GE(buffer->getByteSize(), kPic17ConfigByte + 2);

            s.setMark();
            ASSERT_TRUE(s.loadFile(QString::fromStdString(hex))) << "no file chooser to type into";
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            auto* bytes = static_cast<uint8_t*>(buffer->getData());
            ASSERT_EQ(wordAt(bytes, 0), 0xB055) << "the assembled program is not in the buffer";
            ASSERT_EQ(wordAt(bytes, kPic17ConfigByte), 0xFFB2);
            const std::vector<uint8_t> image(bytes, bytes + kPic17ConfigByte + 2);

            s.run(s.window->btHdwAccessProgram);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Program OK")) << s.dump();
            for (uint32_t a = 0; a < kPic17Words; ++a)
                ASSERT_EQ(chip->Word(a), wordAt(image.data(), 2 * a)) << "word " << a;
            EXPECT_EQ(chip->ConfigWord(), 0xFFB2);

            std::memset(bytes, 0, image.size());
            s.run(s.window->btHdwAccessRead);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Read OK")) << s.dump();
            for (uint32_t a = 0; a < kPic17Words; ++a)
                ASSERT_EQ(wordAt(bytes, 2 * a), wordAt(image.data(), 2 * a)) << "read-back word " << a;
            EXPECT_EQ(wordAt(bytes, kPic17ConfigByte), 0xFFB2);
            EXPECT_EQ(chip->BadPulses() + chip->BusFights() + chip->BadLatches() + chip->RefusedEntries(), 0u);
        },
        "pic17c44.png");
}

TEST(QuarnAppPic, ProgramsAndReadsBackAPic18F452WithItsDataEeprom)
{
    constexpr uint32_t kCodeBytes = 0x8000;
    constexpr uint32_t kIds = 0x200000;
    constexpr uint32_t kConfig = 0x300000;
    constexpr uint32_t kData = 0xF00000;
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    const std::string hex = assembled("PIC18F452", "18f452", "pic18.asm");
    ASSERT_FALSE(hex.empty());
    e2e::withTheProgram(
        [&](e2e::Session& s) {
            auto* chip = insertedChip<SimPic18Chip>(s, "PIC18F452");
            ASSERT_NE(chip, nullptr);
            gcBufferDesc* buffer = e2e::firstBuffer(s.window->getSelectedView());
            ASSERT_NE(buffer, nullptr);
            ASSERT_GE(buffer->getByteSize(), kData + 0x100);

            s.setMark();
            ASSERT_TRUE(s.loadFile(QString::fromStdString(hex))) << "no file chooser to type into";
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            auto* bytes = static_cast<uint8_t*>(buffer->getData());
            ASSERT_EQ(wordAt(bytes, 0), 0x0E55) << "the assembled program is not in the buffer";
            ASSERT_EQ(bytes[kIds + 7], 8);
            ASSERT_EQ(bytes[kData + 1], 0x34) << "the data EEPROM bytes are not in the buffer";
            const std::vector<uint8_t> code(bytes, bytes + kCodeBytes);
            const std::vector<uint8_t> config(bytes + kConfig, bytes + kConfig + 14);
            const std::vector<uint8_t> data(bytes + kData, bytes + kData + 0x100);

            s.run(s.window->btHdwAccessProgram);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Program OK")) << s.dump();
            for (uint32_t a = 0; a < kCodeBytes; ++a)
                ASSERT_EQ(chip->Byte(a), code[a]) << "byte " << a;
            EXPECT_EQ(chip->Byte(kIds), 1);
            EXPECT_EQ(chip->Byte(kConfig + 1) & 0x27, config[1] & 0x27) << "CONFIG1H (OSCSEN, FOSC)";
            for (uint32_t i = 0; i < 5; ++i)
                EXPECT_EQ(chip->Data(i), data[i]) << "data byte " << i;

            std::memset(bytes, 0, kCodeBytes);
            std::memset(bytes + kData, 0, 0x100);
            s.run(s.window->btHdwAccessRead);
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            EXPECT_TRUE(s.sinceMark().contains("0 Read OK")) << s.dump();
            EXPECT_TRUE(std::equal(code.begin(), code.end(), bytes)) << "the code read back differs";
            EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes + kData)) << "the data EEPROM read back differs";
            EXPECT_EQ(chip->RefusedEntries() + chip->BadHolds() + chip->CutCycles() + chip->Contentions(), 0u);
        },
        "pic18f452.png");
}

} // namespace
