// An SX28AC through the whole program on the simulated instrument: clicked in the device tree
// (the socket takes a blank SX model), a program that gpasm assembles at test time loaded through
// File > Load, programmed, read back and compared, then erased.

#include "gcMainWidget.h"
#include "gcMessagesWidget.h"
#include "quarnAppMain.h"

#include "gcDataViewWidget.h"
#include "gcDefDeviceTreeWidget.h"
#include "gcDeviceAccess.h"
#include "gcDeviceBufferDesc.h"
#include "gcFileDialog.h"

#include "SimLink.h"
#include "SimSocketStation.h"
#include "SimSxChip.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "E2eSession.h"

namespace {

constexpr uint32_t kWords = 0x800;
constexpr uint32_t kFuseByte = 0x1000;

uint16_t wordAt(const uint8_t* b, uint32_t byte) { return static_cast<uint16_t>(b[byte] | b[byte + 1] << 8); }

TEST(QuarnAppSx, ProgramsReadsBackAndErasesAnSx28acFromAnAssembledProgram)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    const std::string hex = e2e::outFile("SX28AC.hex");
    const std::string command =
        std::string(QRN_GPASM) + " -q -p sx28 -o '" + hex + "' '" + QRN_SX_ASM_DIR + "/program.asm' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    e2e::withTheProgram(
        [&](e2e::Session& s) {
            auto* chip = e2e::selectDevice<SimSxChip>(s, "SX28AC", "simulated socket: SX28AC inserted");
            ASSERT_NE(chip, nullptr) << "no SX model in the socket";
            gcBufferDesc* buffer = e2e::selectedBuffer(s, kFuseByte + 6);
            ASSERT_NE(buffer, nullptr);

            s.setMark();
            ASSERT_TRUE(s.loadFile(QString::fromStdString(hex))) << "no file chooser to type into";
            EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
            auto* bytes = static_cast<uint8_t*>(buffer->getData());
            ASSERT_EQ(wordAt(bytes, 4), 0xC5A) << "the assembled program is not in the buffer";
            // FUSE with bit 3 clear (programmed in its two steps), FUSEX bit 6 set.
            bytes[kFuseByte] = 0x37;
            bytes[kFuseByte + 1] = 0x0F;
            bytes[kFuseByte + 2] = 0xFF;
            bytes[kFuseByte + 3] = 0x0F;
            const std::vector<uint8_t> image(bytes, bytes + kFuseByte + 6);

            s.runOk(s.window->btHdwAccessProgram, "0 Program OK");
            for (uint32_t w = 0; w < kWords; ++w)
                ASSERT_EQ(chip->Word(w), wordAt(image.data(), 2 * w) & 0xFFF) << "word " << w;
            EXPECT_EQ(chip->Fuse(), 0xF37);

            std::memset(bytes, 0, image.size());
            s.runOk(s.window->btHdwAccessRead, "0 Read OK");
            for (uint32_t w = 0; w < kWords; ++w)
                ASSERT_EQ(wordAt(bytes, 2 * w), wordAt(image.data(), 2 * w) & 0xFFF) << "read-back word " << w;
            EXPECT_EQ(wordAt(bytes, kFuseByte), 0xF37);
            EXPECT_EQ(wordAt(bytes, kFuseByte + 4), chip->Third());

            s.runOk(s.window->btHdwAccessErase, "0 Erase OK");
            EXPECT_TRUE(s.sinceMark().filter("Erase").filter(QRegularExpression("^[12] ")).isEmpty()) << s.dump();
            EXPECT_EQ(chip->Word(0), 0xFFF);
            EXPECT_EQ(chip->Fuse(), 0xFFF);
            EXPECT_EQ(chip->RefusedEntries() + chip->ShortPulses(), 0u);
        },
        "sx28ac.png");
}

} // namespace
