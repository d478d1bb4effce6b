// Devices of the definition file the program ships, selected as the user selects them (the
// simulated socket takes a blank chip for each): parallel EEPROMs program a whole part, each
// 16-bit memory's buffer is as large as its part, a Read of a logic device or serial memory
// defines every byte of the buffer it covers, and a Program whose actions leave out an area the
// buffer holds data in says so in the log.
#include "QuarnFixture.h"

#include "DeviceSelected.h"
#include "GCAlgoQrn3UiControl.h"
#include "PinDefArrays.h"
#include "SimChipFitters.h"
#include "SimFlashChip.h"
#include "SimSocketStation.h"

#include <chrono>
#include <cstring>
#include <random>
#include <span>
#include <sstream>
#include <string_view>
#include <thread>

namespace {

struct ShippedLine {
    std::string name;
    int programmerType = 1; // 1: a Q3, 2: a Q4
};

void PrintTo(const ShippedLine& d, std::ostream* out) { *out << d.name; }

constexpr std::string_view kLogicAndSerial[] = {"GAL", "GAL-Q4", "Serial-EEPROM", "Serial-PROM"};
// Parallel memories: one array, nothing behind it in the buffer.
constexpr std::string_view kMemories[] = {"EPROM", "EEPROM-EPROM",    "MTP-EPROM",          "PROM",
                                          "Flash", "Flash-Universal", "Flash-Q4-Universal", "NV-RAM"};

// The devices of the shipped file in these categories, in file order.
std::vector<ShippedLine> shippedLines(std::span<const std::string_view> categories)
{
    std::vector<ShippedLine> lines;
    for (const ShippedDefLine& l : shippedDefLines())
        if (std::ranges::find(categories, l.category) != categories.end())
            lines.push_back({l.name, l.q3 ? 1 : 2});
    return lines;
}

std::string testName(const testing::TestParamInfo<ShippedLine>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class ShippedSelection : public QuarnTest {
protected:
    void Start(int programmerType)
    {
        Connected(programmerType);
        sim.SetQuiet(true);
        if (programmerType == 2) {
            sim.Q4Board().Attach();
            station.UseQ4Socket(&sim.Q4Board());
        }
        SetDeviceSelectedHook([this](const SelectedDevice& d) { return FitChipForDevice(d, station); });
    }
    void TearDown() override
    {
        if (programmer)
            programmer->doCancelAction();
        dev.reset();
        SetDeviceSelectedHook(nullptr);
        QuarnTest::TearDown();
    }

    // Selects the device: a blank chip for it goes into the socket.
    void Select(const std::string& name)
    {
        dev.reset();
        dev = CreateShipped(name);
        ASSERT_NE(dev, nullptr);
        ASSERT_NE(station.Chip(), nullptr) << name << ": no chip in the socket";
    }

    // A read, program or erase job of the plug-in; the line the log gets.
    std::string Job(bool (gcQuarnHdwAccess::*init)(gcDeviceAccess*))
    {
        if (!(programmer.get()->*init)(dev.get()))
            return "not prepared: " + std::string(programmer->facade()->GetLastError());
        if (!programmer->doStartAction())
            return "not started";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (programmer->isActionInProgress()) {
            if (std::chrono::steady_clock::now() > deadline)
                return "did not end";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!programmer->isFinished())
            return "did not finish";
        return programmer->pendingJobResult().toStdString();
    }

    // The bytes of buffer i the device's buffer layout gives it.
    std::span<uint8_t> Used(unsigned i)
    {
        gcDeviceBufferDesc* b = dev->getBuffer(i);
        return {static_cast<uint8_t*>(b->getData()), static_cast<size_t>(b->getUsedByteSize())};
    }
    void Fill(std::mt19937& random)
    {
        for (unsigned i = 0; i < dev->getNumBuffers(); ++i)
            for (uint8_t& byte : Used(i))
                byte = static_cast<uint8_t>(random());
    }
    std::vector<std::vector<uint8_t>> Buffers()
    {
        std::vector<std::vector<uint8_t>> out;
        for (unsigned i = 0; i < dev->getNumBuffers(); ++i)
            out.emplace_back(Used(i).begin(), Used(i).end());
        return out;
    }

    SimSocketStation station{sim.Instrument(), std::span<const uint32_t, 41>(PinVCP1DefArray),
                             std::span<const uint32_t, 41>(PinVCP2DefArray),
                             std::span<const uint32_t, 41>(PinGNDDefArray)};
    std::unique_ptr<gcQuarnDeviceAccess> dev;
};

// A whole part of random data, with pages whose last byte holds what the blank part holds
// (the poll of such a page read the old cell and the next page was lost).
TEST_F(ShippedSelection, ParallelEepromsProgramAWholePart)
{
    Start(1);
    for (const char* name : {"28C256 (parallel EEPROM)", "28C256 (page write)"}) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(Select(name));
        auto* chip = dynamic_cast<SimFlashChip*>(station.Chip());
        ASSERT_NE(chip, nullptr);
        std::mt19937 random(11);
        Fill(random);
        std::span<uint8_t> data = Used(0);
        ASSERT_EQ(data.size(), 0x8000u);
        for (size_t page = 0; page < data.size(); page += 0x1000)
            data[page + 0x3F] = 0xFF;
        ASSERT_EQ(Job(&gcQuarnHdwAccess::doInitWriteDevice), "Program OK");
        size_t wrong = 0;
        for (uint32_t a = 0; a < data.size(); ++a)
            if (chip->Cell(a) != data[a] && wrong++ == 0)
                ADD_FAILURE() << "first wrong cell 0x" << std::hex << a;
        EXPECT_EQ(wrong, 0u);
        const std::vector<uint8_t> programmed(data.begin(), data.end());
        std::ranges::fill(data, 0x00);
        ASSERT_EQ(Job(&gcQuarnHdwAccess::doInitReadDevice), "Read OK");
        EXPECT_TRUE(std::ranges::equal(data, programmed));
    }
}

// A page that never completes fails the Program with its last byte, the byte written and the
// byte read (it failed without a place).
TEST_F(ShippedSelection, AParallelEepromThatStaysBusyNamesThePlace)
{
    Start(1);
    ASSERT_NO_FATAL_FAILURE(Select("28C256 (parallel EEPROM)"));
    auto* chip = dynamic_cast<SimFlashChip*>(station.Chip());
    ASSERT_NE(chip, nullptr);
    chip->SetStuckBusy(true);
    std::ranges::fill(Used(0), 0x12);
    EXPECT_EQ(Job(&gcQuarnHdwAccess::doInitWriteDevice), "Program failed at 0x0000003F: expected 0x12, read 0xD2");
}

class ShippedRead : public ShippedSelection, public testing::WithParamInterface<ShippedLine> {};

// Two reads of the same chip over buffers of different random bytes: every byte of the buffer
// reads the same both times (none keeps what the buffer held).
TEST_P(ShippedRead, DefinesEveryByteOfItsBuffer)
{
    Start(GetParam().programmerType);
    ASSERT_NO_FATAL_FAILURE(Select(GetParam().name));
    std::mt19937 random(7);
    Fill(random);
    ASSERT_EQ(Job(&gcQuarnHdwAccess::doInitReadDevice), "Read OK");
    const auto first = Buffers();
    Fill(random);
    ASSERT_EQ(Job(&gcQuarnHdwAccess::doInitReadDevice), "Read OK");
    const auto second = Buffers();
    for (size_t b = 0; b < first.size(); ++b) {
        std::ostringstream kept;
        for (size_t i = 0; i < first[b].size(); ++i)
            if (first[b][i] != second[b][i])
                kept << " 0x" << std::hex << i;
        EXPECT_EQ(kept.str(), "") << "buffer " << b << ": bytes the read left as they were";
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedRead, testing::ValuesIn(shippedLines(kLogicAndSerial)), testName);

// A Program whose actions leave out an area where the buffer asks for other than a blank part
// holds says so, one line per area before its result; an area as the blank part read it is no
// data and gets no line.
struct LeftOutCase {
    ShippedLine device;
    uint32_t offset;
    uint8_t value;
    std::string_view line;
};
void PrintTo(const LeftOutCase& c, std::ostream* out) { *out << c.device.name << " 0x" << std::hex << c.offset; }

// clang-format off
const LeftOutCase kLeftOutCases[] = {
    {{"GAL22V10"}, 0x1704, 0x00, "Program: Security fuse (0x1704 - 0x1704) left out: not selected in the device's actions"},
    {{"PALCE20V8R"}, 0xA92, 0x01, "Program: Security fuse (0x0A92 - 0x0A92) left out: not selected in the device's actions"},
    {{"GAL22LV10 (Q4)", 2}, 0x1704, 0x00, "Program: Security fuse (0x1704 - 0x1704) left out: not selected in the device's actions"},
    {{"PA7024 (Q4)", 2}, 0x3708, 0x00, "Program: Security fuse (0x3708 - 0x3708) left out: not selected in the device's actions"},
    {{"24C65 (security, high endurance)"}, 0x2000, 0x12, "Program: Security setting (0x2000 - 0x2000) left out: not selected in the device's actions"},
    {{"24C65 (security, high endurance)"}, 0x2001, 0x03, "Program: High-endurance setting (0x2001 - 0x2001) left out: not selected in the device's actions"},
    {{"37LV36"}, 0x11BC, 0x00, "Program: Reset-polarity row (0x11B8 - 0x11BF) left out: not selected in the device's actions"},
    {{"XC17S05"}, 0x1A5D, 0x00, "Program: Reset-polarity row (0x1A5C - 0x1A5F) left out: not selected in the device's actions"},
    {{"AT17C65"}, 0x2000, 0x01, "Program: Reset option (0x2000 - 0x2000) left out: not selected in the device's actions"},
};
// clang-format on

class ShippedLeftOut : public ShippedSelection, public testing::WithParamInterface<LeftOutCase> {
protected:
    // Runs a Program and reports its lines as the main window does; the lines it logged.
    std::vector<QString> Program()
    {
        const size_t from = quarn_test::logLines().size();
        EXPECT_EQ(Job(&gcQuarnHdwAccess::doInitWriteDevice), "Program OK");
        programmer->reportJobResult();
        std::vector<QString> lines;
        for (size_t i = from; i < quarn_test::logLines().size(); ++i)
            lines.push_back(quarn_test::logLines()[i].text);
        return lines;
    }
};

TEST_P(ShippedLeftOut, AProgramSaysWhichAreaItLeftOut)
{
    const LeftOutCase& c = GetParam();
    Start(c.device.programmerType);
    ASSERT_NO_FATAL_FAILURE(Select(c.device.name));
    ASSERT_EQ(Job(&gcQuarnHdwAccess::doInitReadDevice), "Read OK");
    for (const QString& line : Program())
        EXPECT_FALSE(line.contains("left out")) << line.toStdString();
    Used(0)[c.offset] = c.value;
    const std::vector<QString> lines = Program();
    const auto line = std::ranges::find(lines, QString::fromUtf8(c.line.data(), static_cast<int>(c.line.size())));
    ASSERT_NE(line, lines.end()) << "no line " << c.line;
    EXPECT_NE(std::find(line, lines.end(), QString("Program OK")), lines.end()) << "the line comes before the result";
    EXPECT_EQ(std::ranges::count_if(lines, [](const QString& l) { return l.contains("left out"); }), 1);
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedLeftOut, testing::ValuesIn(kLeftOutCases),
                         [](const testing::TestParamInfo<LeftOutCase>& p) {
                             std::string name = p.param.device.name + "_" + std::to_string(p.param.offset);
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

class ShippedMemoryBuffer : public ShippedSelection, public testing::WithParamInterface<ShippedLine> {};

// A memory's buffer holds its part and no more: the bytes of its range (last address and width
// of its line). A buffer twice the part read "doReadFile (0x0 - 0x3fffff)" for a part of 2 MiB
// and saved an upper half that never came from the part.
TEST_P(ShippedMemoryBuffer, IsAsLargeAsItsPart)
{
    Start(GetParam().programmerType);
    ASSERT_NO_FATAL_FAILURE(Select(GetParam().name));
    const TAG_BUFFER_RANGE& r = dev->getQuarnDeviceAlgoData()->Range[0];
    ASSERT_LE(r.BufStart, r.BufEnd);
    ASSERT_NE(r.BufEnd, 0xFFFFFFFFu);
    gcDeviceBufferDesc* b = nullptr;
    for (unsigned i = 0; i < dev->getNumBuffers(); ++i)
        if (dev->getBuffer(i)->getId() == r.BufferId)
            b = dev->getBuffer(i);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getUsedByteSize(), uint64_t{r.BufEnd} - r.BufStart + 1)
        << "the part's last address 0x" << std::hex << r.DevEnd;
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedMemoryBuffer, testing::ValuesIn(shippedLines(kMemories)), testName);

} // namespace
