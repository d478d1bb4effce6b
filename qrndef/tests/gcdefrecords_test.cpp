#include "gcdefrecords.h"
#include "treebuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct BufferCase {
    const char* label;
    const char* definition;
    const char* parameters; // null: no parameter block
    const char* arguments;  // null: no argument block
    gcStringList names;
    bool ok;
    std::string name;
    long start, visible, size, byteSize, org;
    bool isVirtual;
    friend void PrintTo(const BufferCase& c, std::ostream* os) { *os << c.label; }
};

class BufferResolve : public ::testing::TestWithParam<BufferCase> {};

TEST_P(BufferResolve, ResolvesDefinitionAgainstArguments)
{
    const BufferCase& c = GetParam();
    auto definition = makeBlock(c.definition, 1);
    auto parameters = c.parameters ? makeBlock(c.parameters) : nullptr;
    auto arguments = c.arguments ? makeBlock(c.arguments) : nullptr;
    gcDefBufferInfo buffer;
    buffer.setDefinitionBlock(definition.get());
    ASSERT_EQ(buffer.tryUse(arguments.get(), parameters.get(), &c.names), c.ok);
    if (!c.ok)
        return;
    EXPECT_EQ(buffer.getName(), c.name);
    EXPECT_EQ(buffer.getByteStartAddr(), c.start);
    EXPECT_EQ(buffer.getVisibleByteStartAddr(), c.visible);
    EXPECT_EQ(buffer.getSize(), c.size);
    EXPECT_EQ(buffer.getByteSize(), c.byteSize);
    EXPECT_EQ(buffer.getPreferredOrg(), c.org);
    EXPECT_EQ(buffer.isVirtual(), c.isVirtual);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BufferResolve,
    ::testing::Values(
        BufferCase{"physical_8bit",
                   "\"P\" , 0 , 0 , 256 , 0",
                   nullptr,
                   nullptr,
                   {"Code"},
                   true,
                   "Code",
                   0,
                   0,
                   256,
                   256,
                   0,
                   false},
        BufferCase{"physical_16bit",
                   "\"P\" , 0 , 0 , 256 , 1",
                   nullptr,
                   nullptr,
                   {"Code"},
                   true,
                   "Code",
                   0,
                   0,
                   256,
                   512,
                   1,
                   false},
        BufferCase{
            "fuse_map", "\"P\" , 0 , 0 , 10 , 2", nullptr, nullptr, {"Fuses"}, true, "Fuses", 0, 0, 10, 20, 2, false},
        BufferCase{"four_bytes", "\"P\" , 0 , 4 , 10 , 3", nullptr, nullptr, {"W"}, true, "W", 4, 4, 10, 40, 3, false},
        BufferCase{"unknown_org", "\"P\" , 0 , 0 , 10 , 9", nullptr, nullptr, {"W"}, true, "W", 0, 0, 10, 10, 9, false},
        BufferCase{"image_virtual",
                   "\"IM\" , 1 , 0x400 , 8 , 1",
                   nullptr,
                   nullptr,
                   {"A", "B"},
                   true,
                   "B",
                   1024,
                   0,
                   8,
                   16,
                   1,
                   true},
        BufferCase{
            "mapped_virtual", "\"M\" , 0 , 0X10 , 4 , 0", nullptr, nullptr, {"A"}, true, "A", 16, 16, 4, 4, 0, true},
        BufferCase{"parameters",
                   "\"P\" , 0 , 0 , size , org",
                   "size , org",
                   "0x100 , 1",
                   {"A"},
                   true,
                   "A",
                   0,
                   0,
                   256,
                   512,
                   1,
                   false},
        BufferCase{"kind_parameter",
                   "kind , 0 , start , 2 , 0",
                   "start , kind",
                   "0x20 , \"IM\"",
                   {"A"},
                   true,
                   "A",
                   32,
                   0,
                   2,
                   2,
                   0,
                   true},
        BufferCase{"byte_size_overflows",
                   "\"P\" , 0 , 0 , 0x7FFFFFFFFFFFFFFF , 3",
                   nullptr,
                   nullptr,
                   {"W"},
                   true,
                   "W",
                   0,
                   0,
                   0x7FFFFFFFFFFFFFFF,
                   -1,
                   3,
                   false},
        BufferCase{
            "name_index_beyond", "\"P\" , 3 , 0 , 1 , 0", nullptr, nullptr, {"A"}, true, "???", 0, 0, 1, 1, 0, false},
        BufferCase{"sign_makes_a_variable",
                   "\"P\" , -1 , 0 , 1 , 0",
                   nullptr,
                   nullptr,
                   {"A"},
                   false,
                   "",
                   0,
                   0,
                   0,
                   0,
                   0,
                   false},
        BufferCase{
            "quoted_number", "\"P\" , 0 , 0 , \"256\" , 0", nullptr, nullptr, {"A"}, false, "", 0, 0, 0, 0, 0, false},
        BufferCase{"bad_hex", "\"P\" , 0 , 0xZZ , 1 , 0", nullptr, nullptr, {"A"}, false, "", 0, 0, 0, 0, 0, false},
        BufferCase{"unbound_variable", "\"P\" , 0 , 0 , size , 0", "org", "1", {"A"}, false, "", 0, 0, 0, 0, 0, false},
        BufferCase{"parameter_without_arguments",
                   "\"P\" , 0 , 0 , size , 0",
                   "size",
                   nullptr,
                   {"A"},
                   false,
                   "",
                   0,
                   0,
                   0,
                   0,
                   0,
                   false},
        BufferCase{"unquoted_kind", "M , 0 , 0 , 1 , 0", nullptr, nullptr, {"A"}, false, "", 0, 0, 0, 0, 0, false}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(BufferInfo, ItemWalkStopsAtNestedBlocks)
{
    auto block = makeBlock("a , b , c");
    gcDefBufferInfo b;
    EXPECT_EQ(b.getNumArguments(block.get()), 3);
    EXPECT_EQ(b.searchStringInBlock(block.get(), "c"), 2);
    EXPECT_EQ(b.searchStringInBlock(block.get(), "x"), -1);
    ASSERT_NE(b.getPrm(block.get(), 1), nullptr);
    EXPECT_EQ(b.getPrm(block.get(), 1)->getString(), "b");
    EXPECT_EQ(b.getPrm(block.get(), 3), nullptr);

    block->addContent(std::make_unique<gcTextBlockContent>(1), block->getChilds());
    EXPECT_EQ(b.getNumArguments(block.get()), 0);
    EXPECT_EQ(b.searchStringInBlock(block.get(), "x"), -1);
    EXPECT_EQ(b.getPrm(block.get(), 3), nullptr);
    EXPECT_EQ(b.getNumArguments(nullptr), 0);
    EXPECT_EQ(b.getPrm(nullptr, 0), nullptr);

    gcDefBufferInfo unbound;
    EXPECT_FALSE(unbound.tryUse(nullptr, nullptr, nullptr)) << "no definition block";
}

struct CheckCase {
    const char* label;
    std::vector<const char*> buffers;
    const char* parameters;
    std::string expected;
    friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.label; }
};

class LayoutCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(LayoutCheck, ReportsFirstProblem)
{
    const CheckCase& c = GetParam();
    auto parameters = makeBlock(c.parameters);
    std::vector<std::unique_ptr<gcTextBlockContent>> blocks;
    gcDefBufferLayoutInfo layout("BLYT_T", parameters.get());
    for (const char* b : c.buffers) {
        blocks.push_back(makeBlock(b, 1));
        layout.addBufferDesc(blocks.back().get());
    }
    EXPECT_EQ(layout.checkArguments(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutCheck,
    ::testing::Values(CheckCase{"fine", {"\"P\" , 0 , 0 , size , 0", "\"M\" , 1 , 0 , 4 , 0 , 9"}, "size", ""},
                      CheckCase{"undefined_variable",
                                {"\"P\" , 0 , 0 , size , orgx"},
                                "size , org",
                                "In Layout BLYT_T : undefined variable orgx"},
                      CheckCase{"too_few",
                                {"\"P\" , 0 , 0 , 1 , 0", "\"P\" , 0 , 0 , 1"},
                                "",
                                "In Layout BLYT_T / 2. bufferdef: too few parameters"},
                      CheckCase{"no_commas", {"\"P\" 0 0 1 0"}, "", "internal 1"}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(BufferLayout, ApplyStopsAtFirstFailureAndCopiesAreResolvedOnly)
{
    auto parameters = makeBlock("size");
    auto good = makeBlock("\"P\" , 0 , 0 , size , 0", 1);
    auto bad = makeBlock("\"P\" , 0 , 0 , \"x\" , 0", 1);
    gcDefBufferLayoutInfo layout("L", parameters.get());
    layout.addBufferDesc(good.get());
    layout.addBufferDesc(bad.get());
    EXPECT_EQ(layout.getNumArguments(), 1);
    auto arguments = makeBlock("64");
    gcStringList names{"N"};
    EXPECT_FALSE(layout.applyArguments(arguments.get(), &names));
    EXPECT_EQ(layout.getBuffer(0)->getSize(), 64) << "buffers before the failure keep their values";
    EXPECT_EQ(layout.getBuffer(2), nullptr);
    EXPECT_EQ(layout.getBuffer(-1), nullptr);

    gcDefBufferLayoutInfo copy(&layout);
    EXPECT_EQ(copy.getName(), "L");
    ASSERT_EQ(copy.getNumBuffers(), 2);
    EXPECT_EQ(copy.getBuffer(0)->getSize(), 64);
    EXPECT_EQ(copy.getBuffer(0)->getName(), "N");
    EXPECT_EQ(copy.getBuffer(0)->getDefinitionBlock(), nullptr);
    EXPECT_EQ(copy.getNumArguments(), 0) << "parameter block is not copied";
    EXPECT_FALSE(copy.applyArguments(arguments.get(), &names)) << "a copy cannot be applied again";
}

TEST(DeviceInfo, CopyAndClearOwnTheirLayout)
{
    auto parameters = makeBlock("");
    auto definition = makeBlock("\"P\" , 0 , 0 , 16 , 0", 1);
    gcDefBufferLayoutInfo layout("L", parameters.get());
    layout.addBufferDesc(definition.get());
    ASSERT_TRUE(layout.applyArguments(nullptr, nullptr));

    auto source = std::make_unique<gcDefDeviceInfo>();
    source->setDeviceName("27C64");
    source->addHousingEntry(2);
    source->addDefLine("QRN3DEF: x");
    source->setBufferLayout(&layout);
    ASSERT_NE(source->getBufferLayout(), nullptr);
    EXPECT_NE(source->getBufferLayout(), &layout);

    gcDefDeviceInfo copy;
    copy.copyFrom(source.get());
    source.reset();
    EXPECT_EQ(copy.getDeviceName(), "27C64");
    EXPECT_EQ(copy.getHousingEntries(), std::vector<int>{2});
    EXPECT_EQ(copy.getDefLines(), std::vector<std::string>{"QRN3DEF: x"});
    ASSERT_NE(copy.getBufferLayout(), nullptr);
    EXPECT_EQ(copy.getBufferLayout()->getBuffer(0)->getByteSize(), 16);

    copy.copyFrom(&copy);
    EXPECT_EQ(copy.getDeviceName(), "27C64") << "copy from itself keeps the record";
    copy.clear();
    EXPECT_EQ(copy.getBufferLayout(), nullptr);
    EXPECT_TRUE(copy.getDefLines().empty());
    EXPECT_EQ(copy.getDeviceName(), "");
    copy.setBufferLayout(nullptr);
    EXPECT_EQ(copy.getBufferLayout(), nullptr);
}

struct AdapterCase {
    const char* entry;
    long id, type;
    std::string name, maker;
};

TEST(AdapterInfo, SplitsEntryIntoIdTypeNameMaker)
{
    const AdapterCase cases[] = {
        {"3 ADP028 Socket NULL", 3, 28, "Socket", ""},
        {"12 ADP5 PLCC44 Vantrel", 12, 5, "PLCC44", "Vantrel"},
        {"7 ADP", 7, 0, "", ""},
        {"x ADPz NULLA BNULLC", 0, 0, "A", "BC"},
        {"", 0, 0, "", ""},
    };
    for (const AdapterCase& c : cases) {
        SCOPED_TRACE(c.entry);
        gcDefAdapterInfo a(c.entry);
        EXPECT_EQ(a.getId(), c.id);
        EXPECT_EQ(a.getType(), c.type);
        EXPECT_EQ(a.getName(), c.name);
        EXPECT_EQ(a.getManufacture(), c.maker);
        EXPECT_FALSE(a.isValid());
    }
}

TEST(StringNode, NumberConversions)
{
    struct Case {
        const char* text;
        long dec;
        long hex;
        bool hexOk;
    };
    // clang-format off
    const Case cases[] = {
        {"123abc", 123, 0x123abc, true}, {"  -42", -42, 0, false}, {"0x1F", 0, 0x1f, true},
        {"ff", 0, 0xff, true},           {"zz", 0, 0, false},     {"", 0, 0, false},
        {"0x", 0, 0, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        gcTextStringContent s;
        s.setString(c.text, false, false, false);
        bool ok = false;
        EXPECT_EQ(s.toLong(ok), c.dec);
        EXPECT_TRUE(ok);
        EXPECT_EQ(s.toLongFromHex(ok), c.hex);
        EXPECT_EQ(ok, c.hexOk);
        EXPECT_EQ(s.toDouble(ok), static_cast<double>(c.dec));
        EXPECT_EQ(s.getChilds(), nullptr);
    }
    gcTextStringContent s;
    s.setString("2.5", false, false, false);
    bool ok = false;
    EXPECT_DOUBLE_EQ(s.toDouble(ok), 2.5);
    EXPECT_TRUE(s == "2.5");
    EXPECT_TRUE("2.5" == s);
    EXPECT_TRUE(s != "2");
    EXPECT_TRUE("2" != s);
}

} // namespace
