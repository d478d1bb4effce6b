#include "gcdefinterpreter.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class RecordingInterpreter : public gcDefInterpreter {
public:
    std::vector<std::string> messages; // "E: ..." errors, "W: ..." warnings
    void handleInterpreterError(std::string text) override { messages.push_back("E: " + text); }
    void handleInterpreterWarning(std::string text) override { messages.push_back("W: " + text); }
    void handleError(std::string text) override { messages.push_back("P: " + text); }
};

class SampleFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(def.loadFile("data/sample.def"));
        EXPECT_TRUE(def.messages.empty());
    }
    RecordingInterpreter def;
};

TEST_F(SampleFile, ListsVersionHousingsNamesAdapters)
{
    EXPECT_FLOAT_EQ(def.getVersion(), 1.2f);
    ASSERT_NE(def.getHousingArray(), nullptr);
    EXPECT_EQ(*def.getHousingArray(), (gcStringList{"DIP28", "PLCC32", "SOIC8", "TSOP48"}));
    ASSERT_NE(def.getBufferLayoutNameArray(), nullptr);
    EXPECT_EQ(*def.getBufferLayoutNameArray(), (gcStringList{"Memory", "Config", "Fuses", "Shadow"}));

    gcDefAdapterList* adapters = def.getAdapterArray();
    ASSERT_NE(adapters, nullptr);
    ASSERT_EQ(adapters->size(), 2u);
    EXPECT_EQ((*adapters)[1]->getId(), 3);
    EXPECT_EQ((*adapters)[1]->getType(), 28);
    EXPECT_EQ((*adapters)[1]->getName(), "PLCC32");
    EXPECT_EQ((*adapters)[1]->getManufacture(), "Arlen");
    EXPECT_EQ((*adapters)[0]->getManufacture(), "");
    // A second call rebuilds the list (the first one's entries are released).
    adapters = def.getAdapterArray();
    ASSERT_NE(adapters, nullptr);
    EXPECT_EQ(adapters->size(), 2u);
    EXPECT_TRUE(def.messages.empty());
}

TEST_F(SampleFile, ReadsLayoutsInFileOrder)
{
    gcDefBufferLayoutList* layouts = def.getBufferLayoutArray();
    ASSERT_NE(layouts, nullptr);
    std::vector<std::string> names;
    std::vector<int> buffers;
    for (const auto& l : *layouts) {
        names.push_back(l->getName());
        buffers.push_back(l->getNumBuffers());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"BLYT_MEM", "BLYT_MCU", "BLYT_PLD", "BLYT_SHADOW"}));
    EXPECT_EQ(buffers, (std::vector<int>{1, 3, 1, 2}));
    EXPECT_EQ((*layouts)[1]->getNumArguments(), 3) << "parameters with their comma";
}

TEST_F(SampleFile, FillsDeviceRecords)
{
    def.getHousingArray();
    def.getBufferLayoutNameArray();
    def.getBufferLayoutArray();

    gcDefDeviceInfo info;
    ASSERT_TRUE(def.getDeviceInformation("kv51", &info)) << "device names are found ignoring case";
    EXPECT_EQ(info.getDeviceName(), "kv51");
    EXPECT_EQ(info.getHousingEntries(), std::vector<int>{0});
    gcDefBufferLayoutInfo* layout = info.getBufferLayout();
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->getNumBuffers(), 3);
    EXPECT_EQ(layout->getBuffer(0)->getName(), "Memory");
    EXPECT_EQ(layout->getBuffer(0)->getByteSize(), 0x1000);
    EXPECT_EQ(layout->getBuffer(1)->getName(), "Config");
    EXPECT_EQ(layout->getBuffer(1)->getByteStartAddr(), 0x10000);
    EXPECT_TRUE(layout->getBuffer(2)->isVirtual());
    EXPECT_EQ(layout->getBuffer(2)->getVisibleByteStartAddr(), 0);
    EXPECT_EQ(layout->getBuffer(2)->getName(), "Shadow");
    ASSERT_EQ(info.getDefLines().size(), 1u);
    EXPECT_EQ(info.getDefLines()[0], "QRN3DEF: 1 0,2 0 0 8 2 0 30 0 0 0 8 51 0 0 : LOCK=3");

    ASSERT_TRUE(def.getDeviceInformation("27C256 (Gr\"un)", &info)) << "quoted name with brackets and quote";
    EXPECT_EQ(info.getBufferLayout()->getBuffer(0)->getByteSize(), 0x8000);

    ASSERT_TRUE(def.getDeviceInformation("27C64", &info));
    EXPECT_EQ(info.getHousingEntries(), (std::vector<int>{0, 1}));
    ASSERT_EQ(info.getDefLines().size(), 2u);
    gcDeviceQRNXItem item;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(info.applyDeviceInformation("QRN4DEF", 0, &item));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(item.programmerGeneration, 4);
    EXPECT_EQ(item.algoNumber, 10);
    std::unique_ptr<char[]> args(item.getQRNXArguments());
    EXPECT_STREQ(args.get(), " VPP=12.5 \n");
    EXPECT_TRUE(def.messages.empty());
}

TEST_F(SampleFile, DestructorTrace)
{
    auto other = std::make_unique<gcDefInterpreter>();
    ::testing::internal::CaptureStdout();
    other.reset();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "~gcDefInterpreter\n");
}

// One case: a definition text, what to do with it, the expected result and messages.
struct InterpCase {
    const char* label;
    std::string text;
    std::function<bool(RecordingInterpreter&, gcDefDeviceInfo&)> action;
    bool result;
    std::vector<std::string> messages;
};

void PrintTo(const InterpCase& c, std::ostream* os) { *os << c.label; }

// Reads every list, then the device "D".
bool readDevice(RecordingInterpreter& d, gcDefDeviceInfo& info)
{
    d.getHousingArray();
    d.getBufferLayoutNameArray();
    d.getBufferLayoutArray();
    return d.getDeviceInformation("D", &info);
}

const std::string lists = "housing_list { \"H0\", \"H1\", \"H2\" }\n"
                          "buffer_names { \"Mem\", \"Cfg\" }\n"
                          "buffer_layouts {\n"
                          "  L ( a, b ) { { \"P\", 0, 0, a, b } }\n"
                          "  FIX ( ) { { \"P\", 1, 0, 4, 0 } }\n"
                          "}\n";
const std::string defLine = "  QRN3DEF: 1 0 0 0 8 1 0 10 0 0 0 8 FF 0 0 : X\n";

class InterpreterMessages : public ::testing::TestWithParam<InterpCase> {};

TEST_P(InterpreterMessages, ResultAndMessages)
{
    const InterpCase& c = GetParam();
    TempDir dir;
    RecordingInterpreter d;
    ASSERT_TRUE(d.loadFile(dir.write("t.def", c.text)));
    gcDefDeviceInfo info;
    EXPECT_EQ(c.action(d, info), c.result);
    EXPECT_EQ(d.messages, c.messages);
}

auto housings = [](RecordingInterpreter& d, gcDefDeviceInfo&) {
    gcStringList* l = d.getHousingArray();
    return l != nullptr && l->size() == 2;
};
auto version = [](RecordingInterpreter& d, gcDefDeviceInfo&) { return d.getVersion() != 0; };
auto adapters = [](RecordingInterpreter& d, gcDefDeviceInfo&) { return d.getAdapterArray() != nullptr; };
auto layoutCount = [](size_t n) {
    return [n](RecordingInterpreter& d, gcDefDeviceInfo&) {
        gcDefBufferLayoutList* l = d.getBufferLayoutArray();
        return l != nullptr && l->size() == n;
    };
};
// The device reads, but its layout is not applied.
auto layoutRefused = [](RecordingInterpreter& d, gcDefDeviceInfo& info) {
    return readDevice(d, info) && info.getBufferLayout() == nullptr;
};
auto sizedDevice = [](const std::string& arguments) {
    return lists + "D {\n BL { L ( " + arguments + " ) }\n" + defLine + "}\n";
};
auto deviceWithoutLists = [](RecordingInterpreter& d, gcDefDeviceInfo& info) {
    return d.getDeviceInformation("D", &info);
};

INSTANTIATE_TEST_SUITE_P(
    Cases, InterpreterMessages,
    ::testing::Values(
        InterpCase{"string_list", "housing_list { \"A\", \"B\" }\n", housings, true, {}},
        InterpCase{"string_list_unquoted_block",
                   "housing_list { \"A\", B ( x ) }\n",
                   housings,
                   true,
                   {"E: missing quotion for string...B in string list (housing_list)"}},
        InterpCase{"string_list_after_string", "housing_list x { \"A\" }\n", housings, false, {}},
        InterpCase{"string_list_missing_block",
                   "housing_list\n",
                   housings,
                   false,
                   {"E: missing definition list for housing_list"}},
        InterpCase{"version", "DEF_LAYOUT_VERSION = 2.5\n", version, true, {}},
        InterpCase{"version_missing_equals",
                   "def_layout_version { }\n",
                   version,
                   false,
                   {"E: missing \"=\" after def_layout_version"}},
        InterpCase{"version_wrong_equals",
                   "def_layout_version : 1\n",
                   version,
                   false,
                   {"E: no \"=\" after def_layout_version"}},
        InterpCase{"version_missing_value",
                   "def_layout_version =\n",
                   version,
                   false,
                   {"E: missing value in def_layout_version"}},
        InterpCase{"version_absent", "x\n", version, false, {}},
        InterpCase{"adapters_missing", "x\n", adapters, false, {"E: unable to get adapter list"}},
        InterpCase{"layouts_missing_block",
                   "buffer_layouts x\n",
                   layoutCount(0),
                   false,
                   {"E: missing definition for buffer_layouts"}},
        InterpCase{"layouts_absent", "x\n", layoutCount(0), false, {}},
        InterpCase{"layout_cut_short", "buffer_layouts { L1 ( ) }\n", layoutCount(0), true, {}},
        InterpCase{"layout_bad_head_skipped", "buffer_layouts { X L1 ( ) { } L2 ( ) { } }\n", layoutCount(1), true, {}},
        InterpCase{"layout_check_passed_on",
                   "buffer_layouts { L ( a ) { { \"P\", 0, 0, b, 0 } } }\n",
                   layoutCount(1),
                   true,
                   {"E: In Layout L : undefined variable b"}},
        InterpCase{"device_ok",
                   lists + "D {\n device_housing_list { 2 }\n BL { L ( 8, 1 ) }\n" + defLine + "}\n",
                   readDevice,
                   true,
                   {}},
        InterpCase{"device_not_found", lists, readDevice, false, {"E: device not found"}},
        InterpCase{"device_parenthesised",
                   lists + "D ( x )\n",
                   readDevice,
                   false,
                   {"E: invalid device-block-type in device D (do you forget qouting?)"}},
        InterpCase{"housing_out_of_range",
                   lists + "D { device_housing_list { 0, 3 }\n" + defLine + "}\n",
                   [](RecordingInterpreter& d, gcDefDeviceInfo& dev) {
                       bool r = readDevice(d, dev);
                       return r || dev.getHousingEntries() != std::vector<int>{0};
                   },
                   false,
                   {"E: device housing list entry out of range (DEVICE_HOUSING_LIST)"}},
        InterpCase{"housing_before_array",
                   "D { device_housing_list { 0 }\n" + defLine + "}\n",
                   deviceWithoutLists,
                   false,
                   {"E: (internal) gcDefInterpreter::getDeviceInformation(..): you have to call getHousingArray() "
                    "before"}},
        InterpCase{"bl_without_block",
                   lists + "D { BL x\n" + defLine + "}\n",
                   readDevice,
                   true,
                   {"E: Expecting Buffer Layout after the BL-Keyword: BL{BLYT_...}"}},
        InterpCase{"bl_empty_block",
                   lists + "D { BL { }\n" + defLine + "}\n",
                   readDevice,
                   true,
                   {"E: Expecting a string a name for a buffer layout"}},
        InterpCase{"layout_case_differs",
                   lists + "D { BL { fix }\n" + defLine + "}\n",
                   readDevice,
                   true,
                   {"E: Layout (fix) for device D not found!"}},
        InterpCase{"too_many_arguments",
                   lists + "D { BL { L ( 1, 2, 3 ) }\n" + defLine + "}\n",
                   readDevice,
                   true,
                   {"E: Too many arguments for layout (L) in device D"}},
        InterpCase{"too_few_arguments",
                   lists + "D { BL { L ( 1 ) }\n" + defLine + "}\n",
                   readDevice,
                   true,
                   {"E: Too few arguments for layout (L) in device D"}},
        InterpCase{"parameterized_without_arguments",
                   lists + "D { BL { L }\n" + defLine + "}\n",
                   readDevice,
                   true,
                   {"E: Layout (L) is parameterized! (in device D)"}},
        InterpCase{"bad_arguments",
                   lists + "D { BL { L ( \"1\", 2 ) }\n" + defLine + "}\n",
                   readDevice,
                   true,
                   {"E: Unable to use layout (L) for device D with theese parameters!"}},
        InterpCase{"negative_size_refused",
                   sizedDevice("-5, 0"),
                   layoutRefused,
                   true,
                   {"E: Buffer Mem of layout (L) has an unusable size (-5) in device D (line 8)"}},
        InterpCase{"byte_size_overflow_refused",
                   sizedDevice("0x7FFFFFFFFFFFFFFF, 3"),
                   layoutRefused,
                   true,
                   {"E: Buffer Mem of layout (L) has an unusable size (9223372036854775807) in device D (line 8)"}},
        InterpCase{"size_past_32_bits_refused",
                   sizedDevice("0x40000001, 3"),
                   layoutRefused,
                   true,
                   {"E: Buffer Mem of layout (L) has an unusable size (1073741825) in device D (line 8)"}},
        InterpCase{"twenty_digit_size_refused",
                   sizedDevice("99999999999999999999, 0"),
                   layoutRefused,
                   true,
                   {"E: Buffer Mem of layout (L) has an unusable size (9223372036854775807) in device D (line 8)"}},
        InterpCase{"size_of_full_32_bits_kept",
                   sizedDevice("0x40000000, 3"),
                   [](RecordingInterpreter& d, gcDefDeviceInfo& dev) {
                       return readDevice(d, dev) && dev.getBufferLayout() &&
                              dev.getBufferLayout()->getBuffer(0)->getByteSize() == 0x100000000l;
                   },
                   true,
                   {}},
        InterpCase{"no_layouts",
                   "D { BL { L ( 1, 2 ) }\n" + defLine + "}\n",
                   deviceWithoutLists,
                   true,
                   {"E: Unable to apply buffer-layout (no layouts defined)"}},
        InterpCase{"no_buffer_names",
                   "buffer_layouts { F ( ) { { \"P\", 0, 0, 1, 0 } } }\nD { BL { F }\n" + defLine + "}\n",
                   [](RecordingInterpreter& d, gcDefDeviceInfo& dev) {
                       d.getBufferLayoutArray();
                       return d.getDeviceInformation("D", &dev) && dev.getBufferLayout() &&
                              dev.getBufferLayout()->getBuffer(0)->getName() == "???";
                   },
                   true,
                   {"W: No buffer names defined"}},
        InterpCase{"no_def_line",
                   lists + "D { BL { FIX }\n}\n",
                   readDevice,
                   true,
                   {"W: Device (D) has no def-line! [check device-name for special chars]"}},
        InterpCase{"def_lines_up_to_block",
                   lists + "D {\n" + defLine + defLine + " ( x )\n" + defLine + "}\n",
                   [](RecordingInterpreter& d, gcDefDeviceInfo& dev) {
                       return readDevice(d, dev) && dev.getDefLines().size() == 2;
                   },
                   true,
                   {}},
        InterpCase{"check_only",
                   lists + "D { }\n",
                   [](RecordingInterpreter& d, gcDefDeviceInfo&) {
                       return d.getDeviceInformation("D", d.getContext("D", nullptr), nullptr, true);
                   },
                   true,
                   {}}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(Interpreter, ResolvedLayoutIsCopiedIntoEachRecord)
{
    TempDir dir;
    RecordingInterpreter d;
    ASSERT_TRUE(d.loadFile(dir.write("t.def", lists + "D { BL { L ( 8, 1 ) }\n" + defLine + "}\n" +
                                                  "E { BL { L ( 32, 0 ) }\n" + defLine + "}\n")));
    gcDefDeviceInfo first, second;
    ASSERT_TRUE(readDevice(d, first));
    ASSERT_TRUE(d.getDeviceInformation("E", &second));
    EXPECT_EQ(first.getBufferLayout()->getBuffer(0)->getByteSize(), 16);
    EXPECT_EQ(second.getBufferLayout()->getBuffer(0)->getByteSize(), 32);
    // Records stay valid after the interpreter drops its tree.
    d.cleanUp();
    EXPECT_EQ(first.getBufferLayout()->getBuffer(0)->getName(), "Mem");
    EXPECT_EQ(d.getHousingArray(), nullptr);
}

} // namespace
