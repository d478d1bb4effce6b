// The whole program against the simulated instrument, driven as a user drives
// it: the device clicked in the tree, File > Load through the file dialog with
// the name typed into its chooser, Program and Start, the log read, Read back
// and compared; then the usual mistakes, none of which may crash the program
// or pass without a word in the log. Screenshots are kept in the build tree.

#include "gcActionWidget.h"
#include "gcMainWidget.h"
#include "gcMessagesWidget.h"
#include "quarnAppMain.h"

#include "gcDataViewWidget.h"
#include "gcDefDeviceTreeWidget.h"
#include "gcFileDialog.h"
#include "gcDeviceAccess.h"
#include "gcDeviceBufferDesc.h"
#include "gcMainProgDataExchange.h"
#include "gcfilesupport.h"

#include "GCAlgoControl.h"
#include "SimLink.h"
#include "SimProgrammer.h"
#include "SimSocketStation.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "E2eSession.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <iostream>
#include <memory>
#include <span>
#include <thread>
#include <vector>

// Readable failure output for Qt string lists.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(" | ").toStdString(); }

namespace {

using e2e::Session;
using e2e::firstBuffer;
using e2e::outFile;
using e2e::pattern;
using e2e::withTheProgram;
using e2e::writeIntelHex;

struct Part {
    const char* name;
    uint32_t bytes;
};

// Clicks the part in the tree: the simulated socket takes a blank chip for it.
const SimParallelChip* selectPart(Session& s, const Part& part)
{
    s.setMark();
    if (!s.clickDevice(part.name)) {
        ADD_FAILURE() << part.name << " is not in the device tree from the shipped quarn32.def";
        return nullptr;
    }
    EXPECT_EQ(s.sinceMark().filter(QString("simulated socket: ") + part.name + " inserted").size(), 1) << s.dump();
    SimSocketStation* socket = DefaultSimSocket();
    if (!socket || !socket->MemoryChip()) {
        ADD_FAILURE() << "the program is not on the default simulated instrument";
        return nullptr;
    }
    gcDataViewWidget* view = s.window->getSelectedView();
    if (!view || !view->getDevice() || !view->getDevice()->getName().contains(part.name)) {
        ADD_FAILURE() << "the selected view did not take " << part.name << "\n" << s.dump();
        return nullptr;
    }
    return socket->MemoryChip();
}

// Loads the file through File > Load; the bytes the buffer then holds.
uint8_t* loadThroughTheDialog(Session& s, const std::string& file)
{
    s.setMark();
    EXPECT_TRUE(s.loadFile(QString::fromStdString(file))) << "no file chooser to type into";
    gcBufferDesc* buffer = firstBuffer(s.window->getSelectedView());
    return buffer ? static_cast<uint8_t*>(buffer->getData()) : nullptr;
}

uint32_t cellsDiffering(const SimParallelChip& chip, const std::vector<uint8_t>& data)
{
    uint32_t wrong = 0;
    for (uint32_t a = 0; a < data.size(); ++a)
        wrong += chip.Cell(a) != data[a];
    return wrong;
}

// Selects the part, loads a file through the dialog, programs, checks the chip,
// reads back and compares.
void programAndReadBack(Session& s, const Part& part, unsigned seed)
{
    SCOPED_TRACE(part.name);
    const SimParallelChip* chip = selectPart(s, part);
    ASSERT_NE(chip, nullptr);
    gcDataViewWidget* view = s.window->getSelectedView();
    gcBufferDesc* buffer = firstBuffer(view);
    ASSERT_NE(buffer, nullptr);
    ASSERT_GE(buffer->getByteSize(), part.bytes);

    const std::vector<uint8_t> data = pattern(part.bytes, seed);
    const std::string file = writeIntelHex(outFile(std::string(part.name) + ".hex"), data);
    uint8_t* bytes = loadThroughTheDialog(s, file);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
    ASSERT_EQ(std::memcmp(bytes, data.data(), data.size()), 0) << "file not loaded into the buffer";

    s.run(s.window->btHdwAccessProgram);
    EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
    EXPECT_TRUE(s.sinceMark().contains("0 Program OK")) << s.dump();
    EXPECT_TRUE(s.sinceMark().contains("0 All Jobs finished.")) << s.dump();
    EXPECT_EQ(cellsDiffering(*chip, data), 0u) << "cells differing from the file after programming";

    std::memset(bytes, 0, part.bytes);
    s.run(s.window->btHdwAccessRead);
    EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
    EXPECT_TRUE(s.sinceMark().contains("0 Read OK")) << s.dump();
    EXPECT_EQ(std::memcmp(bytes, data.data(), data.size()), 0) << "read-back differs from the file";
    EXPECT_TRUE(view->isCloseAllowed()) << "the view is free again";
}

const Part k27C256{"27C256", 0x8000};

// withTheProgram with a 27C256 selected first; skipped without the shipped file.
void withA27C256(const std::function<void(Session&, const SimParallelChip&)>& steps, const char* shot)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    withTheProgram(
        [&](Session& s) {
            const SimParallelChip* chip = selectPart(s, k27C256);
            ASSERT_NE(chip, nullptr);
            steps(s, *chip);
        },
        shot);
}

// The program as a new user meets it: the default simulated instrument, the
// shipped definition file, a chip in the socket for each selected device.
TEST(QuarnApp, ProgramsAndReadsBackAnEpromAndAFlashFromTheShippedDefinitionFile)
{
    if (!QFileInfo::exists("quarn32.def"))
        GTEST_SKIP() << "no shipped quarn32.def next to the program";
    withTheProgram(
        [](Session& s) {
            programAndReadBack(s, Part{"27C256", 0x8000}, 1);
            programAndReadBack(s, Part{"28F010", 0x20000}, 2);
        },
        "quarnapp-main-window.png");
}

// Data files that do not fit: a corrupt one is refused with its file and line in
// the log and the buffer kept; one larger than the device is cut with a count.
TEST(QuarnApp, BadDataFilesReachTheLogAndKeepTheBuffer)
{
    withA27C256(
        [](Session& s, const SimParallelChip&) {
            const Part& part = k27C256;
            const std::vector<uint8_t> data = pattern(part.bytes, 3);
            uint8_t* bytes = loadThroughTheDialog(s, writeIntelHex(outFile("good.hex"), data));
            ASSERT_NE(bytes, nullptr);
            ASSERT_EQ(std::memcmp(bytes, data.data(), data.size()), 0);

            // A checksum broken on the third line.
            std::string text = writeIntelHex(outFile("corrupt.hex"), pattern(0x100, 4));
            {
                std::ifstream in(text, std::ios::binary);
                std::string content((std::istreambuf_iterator<char>(in)), {});
                std::size_t line = 0;
                for (int n = 0; n < 2; ++n)
                    line = content.find('\n', line) + 1;
                const std::size_t end = content.find('\n', line);
                content[end - 1] = content[end - 1] == '0' ? '1' : '0';
                std::ofstream(text, std::ios::binary) << content;
            }
            loadThroughTheDialog(s, text);
            const QStringList errors = s.errorsSinceMark();
            EXPECT_FALSE(errors.filter("corrupt.hex").filter("line 3").isEmpty()) << s.dump();
            EXPECT_EQ(std::memcmp(bytes, data.data(), data.size()), 0) << "a failed load changed the buffer";

            // Twice the device's size: the first half is loaded, the rest counted.
            const std::vector<uint8_t> big = pattern(2 * part.bytes, 5);
            loadThroughTheDialog(s, writeIntelHex(outFile("big.hex"), big));
            // One warning naming the file and the count, from the format or the view.
            EXPECT_EQ(s.sinceMark().filter(QRegularExpression("^1 ")).filter("big.hex").filter("32768").size(), 1)
                << s.dump();
            EXPECT_EQ(std::memcmp(bytes, big.data(), part.bytes), 0);
        },
        "quarnapp-bad-files.png");
}

// The usual mistakes around a job. Each leaves the program working: the same
// file is programmed afterwards and the chip holds it.
struct Mistake {
    const char* name;
    // Runs the mistake on a selected 27C256 with the file loaded.
    std::function<void(Session&, const SimParallelChip&)> make;
};

void afterTheMistakeAJobStillWorks(Session& s, const SimParallelChip& chip, const std::vector<uint8_t>& data)
{
    s.run(s.window->btHdwAccessProgram);
    EXPECT_EQ(s.errorsSinceMark(), QStringList()) << s.dump();
    EXPECT_TRUE(s.sinceMark().contains("0 Program OK")) << s.dump();
    EXPECT_EQ(cellsDiffering(chip, data), 0u);
    EXPECT_TRUE(s.window->getSelectedView()->isCloseAllowed());
}

void runMistake(const Mistake& m)
{
    SCOPED_TRACE(m.name);
    withA27C256(
        [&](Session& s, const SimParallelChip& chip) {
            const std::vector<uint8_t> data = pattern(k27C256.bytes, 6);
            const std::string file = outFile(std::string("mistake-") + m.name + ".hex");
            uint8_t* bytes = loadThroughTheDialog(s, writeIntelHex(file, data));
            ASSERT_NE(bytes, nullptr);
            ASSERT_EQ(std::memcmp(bytes, data.data(), data.size()), 0);
            s.setMark();
            m.make(s, chip);
            EXPECT_EQ(std::memcmp(bytes, data.data(), data.size()), 0) << "the buffer changed";
            afterTheMistakeAJobStillWorks(s, chip, data);
        },
        (std::string("quarnapp-") + m.name + ".png").c_str());
}

bool blank(const SimParallelChip& chip, uint32_t size)
{
    for (uint32_t a = 0; a < size; ++a)
        if (chip.Cell(a) != 0xFF)
            return false;
    return true;
}

TEST(QuarnAppMistakes, ProgramThenCancelBeforeStart)
{
    runMistake({"cancel-before-start", [](Session& s, const SimParallelChip& chip) {
                    s.window->btHdwAccessProgram->click();
                    s.cancelButton()->click();
                    EXPECT_TRUE(s.sinceMark().contains("0 Cancel Pending")) << s.dump();
                    EXPECT_TRUE(blank(chip, 0x8000)) << "a withdrawn job wrote to the chip";
                    EXPECT_FALSE(s.window->btHdwAccessProgram->isChecked());
                }});
}

TEST(QuarnAppMistakes, ProgramPressedTwice)
{
    runMistake({"program-twice", [](Session& s, const SimParallelChip& chip) {
                    s.window->btHdwAccessProgram->click();
                    s.window->btHdwAccessProgram->click();
                    EXPECT_TRUE(s.sinceMark().contains("0 Cancel Pending")) << s.dump();
                    EXPECT_TRUE(blank(chip, 0x8000)) << "a withdrawn job wrote to the chip";
                }});
}

TEST(QuarnAppMistakes, DeviceClickedWhileAJobIsPending)
{
    runMistake({"device-change-pending", [](Session& s, const SimParallelChip& chip) {
                    s.window->btHdwAccessProgram->click();
                    ASSERT_TRUE(s.clickDevice("28F010"));
                    const QStringList log = s.sinceMark();
                    EXPECT_FALSE(log.filter(QRegularExpression("^2 Device change is fobidden")).isEmpty()) << s.dump();
                    EXPECT_TRUE(log.filter("28F010 inserted").isEmpty()) << "the refused device reached the socket";
                    EXPECT_EQ(DefaultSimSocket()->Chip(), &chip);
                    EXPECT_EQ(s.window->getSelectedView()->getDevice()->getName(), QString("27C256"));
                    // The pending job still runs on the 27C256.
                    s.startButton()->click();
                    EXPECT_EQ(s.errorsSinceMark().filter(QRegularExpression("^2 (?!Device change)")), QStringList())
                        << s.dump();
                    EXPECT_TRUE(s.sinceMark().contains("0 Program OK")) << s.dump();
                }});
}

// While one lives, the job's worker stops at its first word to the instrument until the job is
// cancelled: a cancel pressed at the job loop's first pass meets a running job however the two
// threads are scheduled. (A guard ends the hold after a minute, for a program that never
// cancels.)
class HoldTheWorkerUntilCancelled {
public:
    HoldTheWorkerUntilCancelled()
    {
        static const bool listening = [] {
            DefaultSimProgrammer().Instrument().AddListener([](const SimEvent&) {
                if (!gArmed.load() || std::this_thread::get_id() == gArmedBy || !gArmed.exchange(false))
                    return;
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
                while (gACd.CancelFlag.load() == 0 && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                gHeld = true;
            });
            return true;
        }();
        (void)listening;
        gHeld = false;
        gArmedBy = std::this_thread::get_id();
        gArmed = true;
    }
    ~HoldTheWorkerUntilCancelled() { gArmed = false; }
    HoldTheWorkerUntilCancelled(const HoldTheWorkerUntilCancelled&) = delete;
    HoldTheWorkerUntilCancelled& operator=(const HoldTheWorkerUntilCancelled&) = delete;

    // Whether a worker came and was held.
    bool Held() const { return gHeld.load(); }

private:
    static inline std::atomic<bool> gArmed{false};
    static inline std::atomic<bool> gHeld{false};
    static inline std::thread::id gArmedBy;
};

TEST(QuarnAppMistakes, CancelWhileRunning)
{
    runMistake({"cancel-running", [](Session& s, const SimParallelChip&) {
                    s.window->btHdwAccessProgram->click();
                    HoldTheWorkerUntilCancelled hold;
                    // At the job loop's first pass.
                    QTimer::singleShot(0, s.cancelButton(), [&s] { s.cancelButton()->click(); });
                    s.startButton()->click();
                    EXPECT_TRUE(hold.Held()) << "no worker reached the instrument";
                    const QStringList log = s.sinceMark();
                    EXPECT_TRUE(log.contains("0 Cancel Running")) << s.dump();
                    EXPECT_EQ(log.filter(QRegularExpression("^1 Program cancelled at 0x[0-9A-F]{8}$")).size(), 1)
                        << s.dump();
                    EXPECT_TRUE(log.filter("Program OK").isEmpty()) << "a cancelled job read as finished";
                    EXPECT_TRUE(log.contains("0 All Jobs finished.")) << s.dump();
                    EXPECT_TRUE(s.window->getSelectedView()->isCloseAllowed());
                }});
}

TEST(QuarnAppMistakes, ClosingTheWindowDuringAJob)
{
    runMistake({"close-during-job", [](Session& s, const SimParallelChip&) {
                    s.window->btHdwAccessProgram->click();
                    bool closed = true;
                    QTimer::singleShot(0, s.window, [&] { closed = s.window->close(); });
                    s.startButton()->click();
                    EXPECT_FALSE(closed) << "the window closed under a running job";
                    EXPECT_FALSE(s.sinceMark().filter("Kann die Anwendung nicht beenden!").isEmpty()) << s.dump();
                    EXPECT_TRUE(s.sinceMark().contains("0 All Jobs finished.")) << s.dump();
                }});
}

// A UV EPROM that already holds other data cannot take the file: the log says
// where programming failed, what was expected and what was read.
TEST(QuarnApp, AFailedProgramSaysWhereInTheLog)
{
    withA27C256(
        [](Session& s, const SimParallelChip&) {
            std::vector<uint8_t> data(k27C256.bytes, 0x0F);
            loadThroughTheDialog(s, writeIntelHex(outFile("low.hex"), data));
            s.run(s.window->btHdwAccessProgram);
            ASSERT_TRUE(s.sinceMark().contains("0 Program OK")) << s.dump();

            std::fill(data.begin(), data.end(), 0xF0);
            loadThroughTheDialog(s, writeIntelHex(outFile("high.hex"), data));
            s.run(s.window->btHdwAccessProgram);
            const QStringList failed =
                s.sinceMark().filter(QRegularExpression("^2 Program failed at 0x00000000: expected 0xF0, read 0x00"));
            EXPECT_EQ(failed.size(), 1) << s.dump();
            EXPECT_TRUE(s.sinceMark().filter("Program OK").isEmpty()) << s.dump();
            EXPECT_TRUE(s.window->getSelectedView()->isCloseAllowed());
        },
        "quarnapp-failed-program.png");
}

TEST(QuarnApp, SurvivesSigtrapAndEndsWithStatusZero)
{
    int argc = 1;
    char name[] = "quarnapp";
    char* argv[] = {name, nullptr};
    testing::internal::CaptureStdout();
    bool closed = false;
    const int status = runQuarnApp(argc, argv, [&](gcMainWidget& window) {
        // Without a driver node the program takes the simulated instrument and says so.
        Session s{&window};
        EXPECT_GT(s.lines().filter("simulated instrument").size(), 0) << s.dump();
        const QString shot = QString(QRN_E2E_OUT) + "/quarnapp-start-up.png";
        EXPECT_TRUE(window.grab().save(shot)) << shot.toStdString();
        std::raise(SIGTRAP);
        QTimer::singleShot(0, &window, [&] { closed = window.close(); });
    });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(closed);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("Finish.\n"), std::string::npos);
}

} // namespace
