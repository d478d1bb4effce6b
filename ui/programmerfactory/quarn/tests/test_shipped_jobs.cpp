// Every device of the definition file the program ships runs its jobs through the plug-in, as
// the user runs them: selected (the simulated socket takes a blank chip for it), blank checked
// and read, the selection's buffer with a pattern over its code area programmed, verified, read
// back, blank checked and erased. A device with a Q3 line runs on a simulated Q3, one with only a
// Q4 line on a simulated Q4. One test case a device, so that ctest spreads them. AVRs of each line
// with a fuse cell that does not program fail their Program job with a line that names the fuse
// step's address and both values.
#include "QuarnFixture.h"

#include "DeviceSelected.h"
#include "GCAlgoQrn3UiControl.h"
#include "MicCntrl.h"
#include "PinDefArrays.h"
#include "SimAvrChip.h"
#include "SimChipFitters.h"
#include "SimMcu8051DirectChip.h"
#include "SimSocketStation.h"
#include "gcQuarnJobResult.h"
#include "gctextcontent.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <span>
#include <sstream>
#include <string_view>
#include <thread>
#include <variant>

namespace {

struct ShippedDevice {
    std::string name;
    std::string category;   // of the device tree, "EPROM" or "Flash"
    int programmerType = 1; // 1: a Q3, 2: a Q4
};

void PrintTo(const ShippedDevice& d, std::ostream* out) { *out << d.name << (d.programmerType == 2 ? " on a Q4" : ""); }

// Devices left out of the sweep, each with the reason.
struct NotSwept {
    std::string_view device;
    std::string_view reason;
};
// The simulated jobs cost real time by the byte: the main range of a memory (one array of like
// cells) longer than this many words runs over its first kWindowWords words; the test's output
// names the devices so limited. A controller's range runs whole: its algorithm checks it.
constexpr uint64_t kWindowWords = 0x800;
constexpr std::string_view kMemoryCategories[] = {
    "EPROM",           "EEPROM-EPROM",       "MTP-EPROM",     "PROM",        "Flash",
    "Flash-Universal", "Flash-Q4-Universal", "Serial-EEPROM", "Serial-PROM", "NV-RAM"};

constexpr std::string_view kWholeRangeTooSlow =
    "its whole range (128 KB to 384K words; controller ranges are not narrowed) takes one and a half to three "
    "minutes under the sanitizers; its family's own tests run its jobs";
constexpr NotSwept kNotSwept[] = {
    {"ATmega103 (serial)", kWholeRangeTooSlow},
    {"MB91F109", kWholeRangeTooSlow},
    {"MB91F376", kWholeRangeTooSlow},
    {"MB91F361", kWholeRangeTooSlow},
    {"MB91F361 (EPROM line)", kWholeRangeTooSlow},
    {"M5M28F101", kWholeRangeTooSlow},
};

// Devices whose algorithm reads, verifies and blank-checks only: Program and Erase fail and
// leave the part as it was.
constexpr std::string_view kReadOnly[] = {"PROM 1K x 8"};

const NotSwept* notSwept(const std::string& device)
{
    for (const NotSwept& n : kNotSwept)
        if (!n.device.empty() && n.device == device)
            return &n;
    return nullptr;
}

// Every device of the shipped file, in file order, read as the device tree reads it.
std::vector<ShippedDevice> shippedDevices()
{
    std::vector<ShippedDevice> devices;
    gcDefInterpreter def;
    if (!def.loadFile(QRN_SHIPPED_DEF))
        return devices;
    def.getHousingArray();
    def.getBufferLayoutNameArray();
    def.getBufferLayoutArray();
    gcTextContent* main = def.getMainContext();
    if (main == nullptr || main->getChilds() == nullptr)
        return devices;
    const gcTextContentList& entries = *main->getChilds();
    std::string category;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        auto* s = dynamic_cast<gcTextStringContent*>(it->get());
        auto next = std::next(it);
        if (s != nullptr && s->getString().size() > 1 && s->getString().back() == ':')
            category = s->getString().substr(0, s->getString().size() - 1);
        if (s == nullptr || next == entries.end())
            continue;
        auto* block = dynamic_cast<gcTextBlockContent*>(next->get());
        if (block == nullptr)
            continue;
        gcDefDeviceInfo info;
        if (!def.getDeviceInformation(s->getString(), block, &info, true))
            continue;
        const std::vector<int> housings = info.getHousingIdList();
        const int housing = housings.empty() ? 0 : housings.front();
        gcDeviceQRNXItem line;
        if (info.applyDeviceInformation("QRN3DEF", housing, &line))
            devices.push_back({s->getString(), category, 1});
        else if (info.applyDeviceInformation("QRN4DEF", housing, &line))
            devices.push_back({s->getString(), category, 2});
        it = next;
    }
    return devices;
}

std::string testName(const testing::TestParamInfo<ShippedDevice>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + (info.param.programmerType == 2 ? "_Q4" : "");
}

class ShippedDeviceJobs : public QuarnTest, public testing::WithParamInterface<ShippedDevice> {
protected:
    void SetUp() override
    {
        QuarnTest::SetUp();
        Connected(GetParam().programmerType);
        sim.SetQuiet(true);
        if (GetParam().programmerType == 2) {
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
    void Select()
    {
        gcDefInterpreter def;
        ASSERT_TRUE(def.loadFile(QRN_SHIPPED_DEF));
        def.getHousingArray();
        def.getBufferLayoutNameArray();
        def.getBufferLayoutArray();
        gcDefDeviceInfo info;
        ASSERT_TRUE(def.getDeviceInformation(GetParam().name, &info));
        const std::vector<int> housings = info.getHousingIdList();
        dev.reset();
        const size_t from = quarn_test::logLines().size();
        ::testing::internal::CaptureStdout();
        gcDeviceAccess* d = programmer->createDevice(&info, housings.empty() ? 0 : housings.front());
        ::testing::internal::GetCapturedStdout();
        dev.reset(dynamic_cast<gcQuarnDeviceAccess*>(d));
        ASSERT_NE(dev, nullptr);
        ASSERT_NE(station.Chip(), nullptr) << "no chip in the socket: " << dump(from);
    }

    static std::string dump(size_t from)
    {
        std::string out;
        for (size_t i = from; i < quarn_test::logLines().size(); ++i)
            out += quarn_test::logLines()[i].text.toStdString() + "\n";
        return out;
    }

    bool PollToEnd()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
        while (programmer->isActionInProgress()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return programmer->isFinished();
    }

    // A read, program or erase job of the plug-in; the line the log gets.
    std::string Job(bool (gcQuarnHdwAccess::*init)(gcDeviceAccess*))
    {
        if (!(programmer.get()->*init)(dev.get()))
            return "not prepared: " + std::string(programmer->facade()->GetLastError()) + " / creation error " +
                   std::to_string(dev->getQuarnDeviceAlgoData()->CreateError);
        if (!programmer->doStartAction())
            return "not started";
        if (!PollToEnd())
            return "did not end";
        return programmer->pendingJobResult().toStdString();
    }

    // Verify or blank check, which the facade runs on the device's records.
    std::string FacadeJob(const char* action, int (GCAlgoQrn3UiControl::*pre)(), int (GCAlgoQrn3UiControl::*start)())
    {
        if (!programmer->internalASetupDeviceDataBeforeAction(dev.get()))
            return "not prepared";
        GCAlgoQrn3UiControl* f = programmer->facade();
        f->CancelAlgoExecution();
        if ((f->*pre)() == 0 || (f->*start)() == 0)
            return "not started: " + std::string(f->GetLastError());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
        while (f->GetAlgoTerminationFlag() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool ended = f->GetAlgoTerminationFlag() != 0;
        f->CancelAlgoExecution();
        f->GetAlgo3UIData();
        f->DeleteAlgo();
        if (!ended)
            return "did not end";
        return quarnJobResult(action, *dev->getQuarnDeviceAlgoData(), false).text.toStdString();
    }
    std::string Verify()
    {
        return FacadeJob("Verify", &GCAlgoQrn3UiControl::PreStartVerify, &GCAlgoQrn3UiControl::StartVerify);
    }
    std::string BlankCheck()
    {
        return FacadeJob("Blank check", &GCAlgoQrn3UiControl::PreStartBlank, &GCAlgoQrn3UiControl::StartBlank);
    }

    using Bytes = std::vector<std::vector<uint8_t>>;

    // The bytes of a buffer the device's jobs reach: its used part and the ranges in it (the
    // buffers themselves are megabytes).
    size_t Tracked(unsigned i)
    {
        gcDeviceBufferDesc* b = dev->getBuffer(i);
        uint64_t bytes = b->getUsedByteSize();
        const TAG_UI_ALGODATA_QRN3& record = *dev->getQuarnDeviceAlgoData();
        for (const TAG_BUFFER_RANGE& r : record.Range)
            if (r.BufferId == static_cast<int32_t>(b->getId()) && r.BufStart <= r.BufEnd && r.BufEnd != 0xFFFFFFFFu)
                bytes = std::max<uint64_t>(bytes, uint64_t{r.BufEnd} + 1);
        return static_cast<size_t>(std::min<uint64_t>(bytes, b->getByteSize()));
    }
    uint8_t* Data(unsigned i) { return static_cast<uint8_t*>(dev->getBuffer(i)->getData()); }
    Bytes Buffers()
    {
        Bytes out;
        for (unsigned i = 0; i < dev->getNumBuffers(); ++i)
            out.emplace_back(Data(i), Data(i) + Tracked(i));
        return out;
    }
    void SetBuffers(const Bytes& bytes)
    {
        for (unsigned i = 0; i < dev->getNumBuffers() && i < bytes.size(); ++i)
            std::copy_n(bytes[i].begin(), std::min(bytes[i].size(), Tracked(i)), Data(i));
    }
    void FillBuffers(uint8_t value)
    {
        for (unsigned i = 0; i < dev->getNumBuffers(); ++i)
            std::memset(Data(i), value, Tracked(i));
    }

    // Narrows the main range to its first kWindowWords words; the words it had, or 0 when it
    // stays whole.
    uint64_t LimitRange()
    {
        if (std::ranges::find(kMemoryCategories, GetParam().category) == std::end(kMemoryCategories))
            return 0;
        TAG_BUFFER_RANGE& r = dev->getQuarnDeviceAlgoData()->Range[0];
        if (r.DevStart > r.DevEnd || r.BufStart > r.BufEnd || r.BufEnd == 0xFFFFFFFFu)
            return 0;
        const uint64_t words = uint64_t{r.DevEnd} - r.DevStart + 1;
        const uint64_t bytes = uint64_t{r.BufEnd} - r.BufStart + 1;
        if (words <= kWindowWords || bytes % words != 0)
            return 0;
        r.DevEnd = static_cast<uint32_t>(r.DevStart + kWindowWords - 1);
        r.ViewDevEnd = std::min(r.ViewDevEnd, r.DevEnd);
        r.BufEnd = static_cast<uint32_t>(r.BufStart + kWindowWords * (bytes / words) - 1);
        return words;
    }

    // The main range: its buffer's index and its bytes there.
    std::pair<size_t, std::span<uint8_t>> MainRange()
    {
        const TAG_BUFFER_RANGE& r = dev->getQuarnDeviceAlgoData()->Range[0];
        for (unsigned i = 0; i < dev->getNumBuffers(); ++i) {
            gcDeviceBufferDesc* b = dev->getBuffer(i);
            if (b->getId() != r.BufferId || r.BufStart > r.BufEnd || r.BufEnd >= Tracked(i))
                continue;
            return {i, {Data(i) + r.BufStart, size_t{r.BufEnd} - r.BufStart + 1}};
        }
        return {0, {}};
    }

    // Reads the chip twice, over buffers of 00 and of FF bytes: what it reads is its blank (or
    // erased) image; the bits a read fills and reads as 1 are the device's bits (its word width),
    // a byte the read leaves alone (00 and FF again) has none. A RAM holds whatever it holds:
    // all its bits are the device's.
    void LearnBlankImage(bool ram)
    {
        FillBuffers(0x00);
        ASSERT_EQ(Job(&gcQuarnHdwAccess::doInitReadDevice), "Read OK") << "a blank chip";
        blank = Buffers();
        FillBuffers(0xFF);
        ASSERT_EQ(Job(&gcQuarnHdwAccess::doInitReadDevice), "Read OK") << "a blank chip";
        bits = Buffers();
        touched.assign(bits.size(), {});
        for (size_t b = 0; b < bits.size(); ++b) {
            touched[b].assign(bits[b].size(), false);
            for (size_t i = 0; i < bits[b].size(); ++i) {
                const bool untouched = blank[b][i] == 0x00 && bits[b][i] == 0xFF;
                ASSERT_TRUE(untouched || blank[b][i] == bits[b][i])
                    << "buffer " << b << " byte 0x" << std::hex << i << " reads 0x" << int(blank[b][i]) << " and 0x"
                    << int(bits[b][i]);
                touched[b][i] = !untouched;
                if (untouched)
                    bits[b][i] = 0;
                else if (ram)
                    bits[b][i] = 0xFF;
            }
        }
    }

    // A RAM's bits are those that take what is written (a read-only register keeps its own):
    // the complement of its image programmed and read back.
    void LearnWritableBits()
    {
        Bytes inverse = blank;
        for (auto& buffer : inverse)
            for (uint8_t& byte : buffer)
                byte = static_cast<uint8_t>(~byte);
        SetBuffers(inverse);
        ASSERT_EQ(Job(&gcQuarnHdwAccess::doInitWriteDevice), "Program OK") << "the complement of the RAM's image";
        const auto read = ReadBack(inverse);
        ASSERT_TRUE(std::holds_alternative<Bytes>(read)) << std::get<std::string>(read);
        const Bytes& got = std::get<Bytes>(read);
        for (size_t b = 0; b < bits.size(); ++b)
            for (size_t i = 0; i < bits[b].size(); ++i)
                if (touched[b][i])
                    bits[b][i] = static_cast<uint8_t>(~(got[b][i] ^ inverse[b][i]));
    }

    // Where the code area of got differs from expected ("" where they agree): in the device's
    // bits, or in whole bytes.
    std::string Difference(const Bytes& got, const Bytes& expected, bool deviceBitsOnly = true)
    {
        for (size_t i = code.begin; i < code.end; ++i) {
            const uint8_t g = got[code.buffer][i], e = expected[code.buffer][i];
            const uint8_t mask = deviceBitsOnly ? bits[code.buffer][i] : 0xFF;
            if (((g ^ e) & mask) != 0) {
                std::ostringstream out;
                out << "buffer " << code.buffer << " byte 0x" << std::hex << i << " read 0x" << int(g)
                    << ", expected 0x" << int(e) << " (device bits 0x" << int(mask) << ")";
                return out.str();
            }
        }
        return "";
    }

    // Reads the device over buffers filled with other bytes; what it read, or the job's line
    // when the read fails.
    std::variant<Bytes, std::string> ReadBack(const Bytes& over)
    {
        Bytes other = over;
        for (auto& buffer : other)
            for (uint8_t& byte : buffer)
                byte = static_cast<uint8_t>(~byte);
        SetBuffers(other);
        const std::string read = Job(&gcQuarnHdwAccess::doInitReadDevice);
        if (read != "Read OK")
            return read;
        return Buffers();
    }

    SimSocketStation station{sim.Instrument(), std::span<const uint32_t, 41>(PinVCP1DefArray),
                             std::span<const uint32_t, 41>(PinVCP2DefArray),
                             std::span<const uint32_t, 41>(PinGNDDefArray)};
    std::unique_ptr<gcQuarnDeviceAccess> dev;
    // The first half of the main range's leading run of bytes a read fills: code memory, not
    // the identification or configuration words behind it, whose bits the algorithms may take
    // from elsewhere (their own verify compares them).
    struct {
        size_t buffer = 0, begin = 0, end = 0;
    } code;
    std::vector<std::vector<bool>> touched; // per byte, whether a read fills it
    Bytes blank;                            // what the blank (a RAM: erased) device reads
    Bytes bits;                             // per byte, the bits the device holds
};

// A failed compare names the address and how the data differs: "expected X, read Y" with X and Y
// the same says nothing.
void ExpectNamesADifference(const std::string& line)
{
    const size_t e = line.find("expected 0x"), r = line.find(", read 0x");
    if (e == std::string::npos || r == std::string::npos)
        return;
    EXPECT_NE(line.substr(e + 9, r - e - 9), line.substr(r + 7, line.find_first_of(" (", r + 7) - r - 7)) << line;
}

TEST_P(ShippedDeviceJobs, RunsItsJobs)
{
    if (const NotSwept* n = notSwept(GetParam().name))
        GTEST_SKIP() << n->reason;
    ASSERT_NO_FATAL_FAILURE(Select());
    if (const uint64_t words = LimitRange())
        std::cout << GetParam().name << ": the jobs run over the first 0x" << std::hex << kWindowWords << " of 0x"
                  << words << std::dec << " words\n";
    const Bytes selected = Buffers();
    // A RAM's blank image is what its erase leaves; a new chip of any other kind is blank.
    const bool ram = GetParam().category == "NV-RAM";
    if (ram) {
        ASSERT_EQ(Job(&gcQuarnHdwAccess::doInitEraseDevice), "Erase OK");
    }
    EXPECT_EQ(BlankCheck(), "Blank check OK") << (ram ? "an erased RAM" : "a new chip");
    ASSERT_NO_FATAL_FAILURE(LearnBlankImage(ram));
    if (ram) {
        ASSERT_NO_FATAL_FAILURE(LearnWritableBits());
    }

    // The buffer as the selection leaves it, with a pattern over the device bits of the code
    // area.
    SetBuffers(selected);
    if (std::ranges::find(kReadOnly, GetParam().name) != std::end(kReadOnly)) {
        const std::string program = Job(&gcQuarnHdwAccess::doInitWriteDevice);
        EXPECT_TRUE(program.starts_with("Program failed")) << program;
        const std::string erase = Job(&gcQuarnHdwAccess::doInitEraseDevice);
        EXPECT_TRUE(erase.starts_with("Erase failed")) << erase;
        EXPECT_EQ(BlankCheck(), "Blank check OK") << "after the refused jobs";
        return;
    }
    auto [index, range] = MainRange();
    ASSERT_FALSE(range.empty());
    code.buffer = index;
    code.begin = static_cast<size_t>(range.data() - Data(static_cast<unsigned>(index)));
    const size_t rangeEnd = code.begin + range.size();
    while (code.begin < rangeEnd && !touched[index][code.begin])
        ++code.begin;
    code.end = code.begin;
    while (code.end < rangeEnd && touched[index][code.end])
        ++code.end;
    code.end = code.begin + (code.end - code.begin + 1) / 2;
    ASSERT_GT(code.end, code.begin) << "a read fills no byte of the main range";
    uint8_t* data = Data(static_cast<unsigned>(index));
    for (size_t i = code.begin; i < code.end; ++i) {
        const uint8_t device = bits[index][i];
        const auto value = static_cast<uint8_t>(i * 37 + (i >> 8) + 0x29);
        data[i] = static_cast<uint8_t>((data[i] & ~device) | (value & device));
    }
    const Bytes programmed = Buffers();
    ASSERT_EQ(Job(&gcQuarnHdwAccess::doInitWriteDevice), "Program OK");
    EXPECT_EQ(Verify(), "Verify OK");
    const auto read = ReadBack(programmed);
    ASSERT_TRUE(std::holds_alternative<Bytes>(read)) << std::get<std::string>(read);
    EXPECT_EQ(Difference(std::get<Bytes>(read), programmed), "");
    // The blank check judges what the device holds: whatever of its code area reads other
    // than blank.
    SetBuffers(programmed);
    const std::string blankCheck = BlankCheck();
    if (Difference(std::get<Bytes>(read), blank, false).empty()) {
        EXPECT_EQ(blankCheck, "Blank check OK");
    } else {
        EXPECT_TRUE(blankCheck.starts_with("Blank check failed")) << blankCheck;
        ExpectNamesADifference(blankCheck);
    }

    // Erase leaves a blank chip where the device has an electrical erase, and nothing changed
    // where it has none.
    const std::string erase = Job(&gcQuarnHdwAccess::doInitEraseDevice);
    if (erase == "Erase OK") {
        EXPECT_EQ(BlankCheck(), "Blank check OK") << "after the erase";
        const auto erased = ReadBack(blank);
        ASSERT_TRUE(std::holds_alternative<Bytes>(erased)) << std::get<std::string>(erased);
        EXPECT_EQ(Difference(std::get<Bytes>(erased), blank, false), "") << "after the erase";
    } else {
        EXPECT_TRUE(erase.starts_with("Erase failed")) << erase;
        ExpectNamesADifference(erase);
        SetBuffers(programmed);
        EXPECT_EQ(Verify(), "Verify OK") << "after " << erase;
    }
    std::cout << GetParam().category << " / " << GetParam().name << ": " << erase << "\n";
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedDeviceJobs, testing::ValuesIn(shippedDevices()), testName);

// AVRs of each line whose fuse cell does not take what Program writes (it stays unprogrammed):
// the job's line names the fuse step's address with the fuse value expected and the one read.
struct AvrFuseFaultJob {
    std::string_view device;
    uint16_t stuckFuse;
    std::string_view line;
};
// clang-format off
constexpr AvrFuseFaultJob kAvrFuseFaults[] = {
    {"AT90S2333",          0x0020, "Program failed at 0x00000880: expected 0x1A, read 0x3A"},
    {"ATmega163 (serial)", 0x0001, "Program failed at 0x00004200: expected 0xF2, read 0xF3"},
    {"ATmega8",            0x0002, "Program failed at 0x00002200: expected 0xD9E1, read 0xD9E3"},
};
// clang-format on

class ShippedAvrFuseFault : public ShippedDeviceJobs {};

TEST_P(ShippedAvrFuseFault, AFuseThatDoesNotProgramFailsTheProgramJobWithBothValues)
{
    const auto* fault = std::ranges::find(kAvrFuseFaults, GetParam().name, &AvrFuseFaultJob::device);
    ASSERT_NE(fault, std::end(kAvrFuseFaults));
    ASSERT_NO_FATAL_FAILURE(Select());
    auto* chip = dynamic_cast<SimAvrChip*>(station.Chip());
    ASSERT_NE(chip, nullptr);
    chip->SetFuses(chip->Fuses() | fault->stuckFuse);
    chip->SetStuckFuseBits(fault->stuckFuse);
    EXPECT_EQ(Job(&gcQuarnHdwAccess::doInitWriteDevice), fault->line);
}

INSTANTIATE_TEST_SUITE_P(AvrFuseFault, ShippedAvrFuseFault,
                         testing::Values(ShippedDevice{"AT90S2333", "MCU-AVR"},
                                         ShippedDevice{"ATmega163 (serial)", "MCU-AVR"},
                                         ShippedDevice{"ATmega8", "MCU-AVR"}),
                         testName);

// A shipped 8051 (its line with lock bits that read back) whose lock bit 2 does not program: the
// job's log line names the lock byte behind the code memory, the byte expected and the byte read
// (it read "the device did not complete the action").
class ShippedMcu8051LockJob : public ShippedDeviceJobs {};

TEST_P(ShippedMcu8051LockJob, ALockBitThatDoesNotProgramIsNamed)
{
    ASSERT_NO_FATAL_FAILURE(Select());
    auto* cfg = CfgRecordAs<MicCntrl_CFG_STRUCT>(dev->getQuarnDeviceParam()->CfgStruct);
    ASSERT_NE(cfg, nullptr);
    // The shipped line's lock bits do not read back; the part of a line whose do.
    cfg->FeatureCode |= kMicLockReadable;
    FitChipForDevice(SelectedDevice{.name = "AT89C51", .number = 302, .lastAddr = cfg->LastAddr, .record = cfg},
                     station);
    auto* chip = dynamic_cast<SimMcu8051DirectChip*>(station.Chip());
    ASSERT_NE(chip, nullptr);
    chip->SetLocksStuck(0x2);
    cfg->SelectedOptions = kMicLock1 | kMicLock2;
    EXPECT_EQ(Job(&gcQuarnHdwAccess::doInitWriteDevice), "Program failed at 0x00001000: expected 0x3F, read 0x7F");
    EXPECT_EQ(chip->Locks(), 0x1);
}

INSTANTIATE_TEST_SUITE_P(Lock, ShippedMcu8051LockJob, testing::Values(ShippedDevice{"AT89C51", "MCU-8051", 1}),
                         testName);

} // namespace
