#include "gcdefparse.h"
#include "gctextparse.h"
#include "tempdir.h"
#include "treedump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingParse : public gcDefParse {
public:
    std::vector<std::string> errors;
    std::vector<unsigned long> lines;
    void handleError(std::string text) override { errors.push_back(text); }
    void handleLineChange(unsigned long line) override { lines.push_back(line); }
};

struct TokenCase {
    const char* label;
    std::string text;
    bool loads;
    std::string tree; // dump of the root; "-" when the root is not available
    std::vector<std::string> errors;
    friend void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.label; }
};

class DefTokenize : public ::testing::TestWithParam<TokenCase> {};

TEST_P(DefTokenize, BuildsTreeAndReportsErrors)
{
    const TokenCase& c = GetParam();
    TempDir dir;
    RecordingParse p;
    EXPECT_EQ(p.loadFile(dir.write("t.def", c.text)), c.loads);
    EXPECT_EQ(p.errors, c.errors);
    gcTextContent* root = p.getMainContext();
    if (c.tree == "-")
        EXPECT_EQ(root, nullptr);
    else
        EXPECT_EQ(dumpTree(root), c.tree);
}

const std::string longLine(16383, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, DefTokenize,
    ::testing::Values(
        TokenCase{"empty_file", "", true, "", {}}, TokenCase{"no_line_end", "abc", true, "", {}},
        TokenCase{"block_after_word", "a{b c}\n", true, "^a {b c}", {}},
        TokenCase{"last_of_line", "x y\n", true, "^x y$", {}},
        TokenCase{"comment_and_blank_lines", "   \n// only comment\n; also\n\t\n", true, "", {}},
        TokenCase{"comment_ends_line", "x ; y\n", true, "^x$", {}},
        TokenCase{"quoted_name_and_block", "\"PIC 16F84\" {\n}\n", true, "^<PIC 16F84> {}", {}},
        TokenCase{"line_quote_keeps_rest", "QRN3DEF: 1 2 ; note\n", true, "^QRN3DEF: 1 2 ; note$", {}},
        TokenCase{"line_quote_in_block",
                  "dev {\n  QRN4DEF: 1,2 : a \"q\" (b)\n}\n",
                  true,
                  "^dev {^QRN4DEF: 1,2 : a \"q\" (b)$}",
                  {}},
        TokenCase{"line_quote_inside_word", "AQRN3DEFB c\n", true, "^A QRN3DEFB c$", {}},
        TokenCase{"line_quote_lower_case_is_a_word", "qrn3def: 1\n", true, "^qrn3def: 1$", {}},
        TokenCase{"quoted_keyword_is_text", "\"QRN3DEF x\" y\n", true, "^<QRN3DEF x> y$", {}},
        TokenCase{"comma_list", "housing_list { \"A\", \"B\" }\n", true, "^housing_list {<A> , <B>}", {}},
        TokenCase{"specials_split_words", "x(1) a,b\n", true, "^x (1) a , b$", {}},
        TokenCase{"address_starts_comment", "http://x.y\n", true, "^http:$", {}},
        TokenCase{"escaped_quote_inside", "\"a\\\"b\"\n", true, "^<a\"b>$", {}},
        TokenCase{"escaped_backslash_inside", "\"a\\\\b\"\n", true, "^<a\\b>$", {}},
        TokenCase{"escaped_quote_outside", "a\\\"b \"c\"\n", true, "^a \" b <c>$", {}},
        TokenCase{"backslash_without_quote", "a\\b\n", true, "^a \\ b$", {}},
        TokenCase{"glued_quotes", "a\"b c\"d \"\" \"x\"\"y\"\n", true, "^<ab cd> <> <xy>$", {}},
        TokenCase{"specials_inside_quotes", "\"{a}(b);//,\"\n", true, "^<{a}(b);//,>$", {}},
        TokenCase{"tab_inside_quotes", "\"a\tb\"\n", true, "^<a\tb>$", {}},
        TokenCase{"latin1_bytes_exact",
                  "\"Gr\xf6\xdf"
                  "e \xfc\xf0\xfc\xfd\xff\" \xf6\xf3\n",
                  true,
                  "^<Gr\xf6\xdf"
                  "e \xfc\xf0\xfc\xfd\xff> \xf6\xf3$",
                  {}},
        TokenCase{"dos_lines", "a b\r\nc\r\n", true, "^a b$ ^c$", {}},
        TokenCase{"nested_blocks_span_lines", "a (\n b { c }\n)\n", true, "^a (^b {c})", {}},
        TokenCase{"missing_quote",
                  "a\nb\nc\nd\ne\nf\n\"g\n",
                  false,
                  "^a$ ^b$ ^c$ ^d$ ^e$ ^f$",
                  {"parse error - missing quote (first quote in line 7)"}},
        TokenCase{"wrong_close",
                  "a\n{ )\n",
                  false,
                  "-",
                  {"syntax error - invqlid block-close sequence (line 2)",
                   "parse error - missing close block sequence (block opened in line 2)"}},
        TokenCase{"surplus_close_fails_the_load",
                  "a\nb }\nc {\n}\n",
                  false,
                  "^a$ ^b",
                  {"syntax error - unexpected context close [no parent context] (line 2)"}},
        TokenCase{"unclosed_block",
                  "x { a\n",
                  false,
                  "-",
                  {"parse error - missing close block sequence (block opened in line 1)"}},
        TokenCase{"unclosed_block_names_its_line",
                  "a {\n}\nb {\n c {\n }\n",
                  false,
                  "-",
                  {"parse error - missing close block sequence (block opened in line 3)"}},
        TokenCase{"zero_byte_names_its_line",
                  std::string("a\nb\0 c\n", 7),
                  false,
                  "^a$",
                  {"parse error - zero byte in line 2"}},
        TokenCase{"mixed_line_ends_keep_every_line", "a {\r\n b\r\n}\nc {\n d\n}\n", true, "^a {^b$} ^c {^d$}", {}},
        TokenCase{"over_long_line",
                  "a\nb\n" + longLine + "\nc\n",
                  false,
                  "^a$ ^b$",
                  {"parse error - line 3 too long (more than 16382 characters)"}},
        TokenCase{"over_long_first_line",
                  std::string(20000, 'y') + "\n",
                  false,
                  "",
                  {"parse error - line 1 too long (more than 16382 characters)"}},
        TokenCase{"over_long_quoted_text",
                  "a\n\"" + longLine + "\"\n",
                  false,
                  "^a$",
                  {"parse error - line 2 too long (more than 16382 characters)"}}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(DefTokenize, LastErrorIsKeptForTheCaller)
{
    TempDir dir;
    RecordingParse p;
    EXPECT_FALSE(p.loadFile(dir.write("t.def", "a }\n")));
    EXPECT_EQ(p.getLastError(), "syntax error - unexpected context close [no parent context] (line 1)");
    EXPECT_TRUE(p.loadFile(dir.write("u.def", "a\n")));
    EXPECT_EQ(p.getLastError(), "");
    EXPECT_FALSE(p.loadFile(dir.path().string()));
}

TEST(DefTokenize, LongestLineStillLoads)
{
    TempDir dir;
    RecordingParse p;
    const std::string quoted = "\"" + std::string(16380, 'q') + "\"";
    ASSERT_TRUE(p.loadFile(dir.write("t.def", "a\n" + quoted + "\n")));
    EXPECT_EQ(dumpTree(p.getMainContext()), "^a$ ^<" + std::string(16380, 'q') + ">$");
}

TEST(DefTokenize, MissingFileAndLineHook)
{
    TempDir dir;
    RecordingParse p;
    EXPECT_FALSE(p.loadFile((dir.path() / "none.def").string()));
    EXPECT_TRUE(p.errors.empty()) << "a missing file is reported by the result only";
    EXPECT_EQ(p.getMainContext(), nullptr);

    ASSERT_TRUE(p.loadFile(dir.write("t.def", "a\n\nb\n")));
    EXPECT_EQ(p.lines, (std::vector<unsigned long>{1, 2, 3}));
    // A second load replaces the tree.
    ASSERT_TRUE(p.loadFile(dir.write("u.def", "z\n")));
    EXPECT_EQ(dumpTree(p.getMainContext()), "^z$");
    p.cleanUp();
    EXPECT_EQ(p.getMainContext(), nullptr);
}

TEST(DefTokenize, DeepNestingIsReleasedWithoutRecursion)
{
    TempDir dir;
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += std::string(8000, '{') + "\n";
    text += "key\n";
    for (int i = 0; i < 200; ++i)
        text += std::string(8000, '}') + "\n";
    RecordingParse p;
    ASSERT_TRUE(p.loadFile(dir.write("deep.def", text)));
    gcTextPosition pos;
    gcTextContent* key = p.findKey("key", &pos, nullptr, 0);
    ASSERT_NE(key, nullptr);
    EXPECT_FALSE(pos.isNull());
}

TEST(DefDialect, SpecialListAndMarkers)
{
    gcDefParse p;
    p.allocateSpecialStrings();
    const auto* specials = p.getSpecials();
    ASSERT_NE(specials, nullptr);
    const char* expected[] = {" ", "\"", "{", "}", "(", ")", "QRN3DEF", "QRN4DEF", "//", ";", "\\", ","};
    ASSERT_EQ(specials->size(), std::size(expected));
    for (size_t i = 0; i < specials->size(); ++i)
        EXPECT_EQ((*specials)[i]->getSpecialString(), expected[i]);

    EXPECT_EQ(p.isNewContextBegin("{", false), 1);
    EXPECT_EQ(p.isNewContextBegin("(", true), 2);
    EXPECT_EQ(p.isNewContextBegin("}", false), 0);
    EXPECT_EQ(p.isContextEnd(")"), 2);
    EXPECT_EQ(p.isComment("//"), 1);
    EXPECT_EQ(p.isComment("///"), 0);
    EXPECT_EQ(p.isLineQuote("QRN4DEF"), 1);
    EXPECT_EQ(p.isLineQuote("Qrn4def"), 0);
    EXPECT_TRUE(p.hasQuote("a\"b"));
    EXPECT_FALSE(p.hasQuote("ab"));
    // The generic list lookup gives the same answers as the dialect's direct comparisons.
    EXPECT_EQ(p.isSpecial("(", gcTextParseSpecial::BlockOpen), 2);
    EXPECT_EQ(p.isSpecial(",", 7), 1);
    EXPECT_EQ(p.isSpecial(",", gcTextParseSpecial::LineComment), 0);
}

TEST(TextParse, UserDialectThroughSpecialList)
{
    // A dialect given only by its list: <> blocks, # comments, kind 0 reported as 1.
    struct Angle : gcTextParse {
        void allocateUserSpecialStrings() override
        {
            addSpecial(std::make_unique<gcTextParseSpecial>("<", gcTextParseSpecial::BlockOpen, 0));
            addSpecial(std::make_unique<gcTextParseSpecial>(">", gcTextParseSpecial::BlockClose, 0));
            addSpecial(std::make_unique<gcTextParseSpecial>("#", gcTextParseSpecial::LineComment, 3));
            addSpecial(std::make_unique<gcTextParseSpecial>("'", gcTextParseSpecial::Quote, 1));
            addSpecial(nullptr);
        }
    };
    TempDir dir;
    Angle p;
    ASSERT_TRUE(p.loadFile(dir.write("t.txt", "a<b 'c d'> # e\n")));
    EXPECT_EQ(dumpTree(p.getMainContext()), "^a {b <c d>}");
    EXPECT_EQ(p.isSpecial("<", gcTextParseSpecial::BlockOpen), 1);
    EXPECT_EQ(p.isComment("#"), 3);

    gcTextParse plain;
    ASSERT_TRUE(plain.loadFile(dir.write("p.txt", "{ a } \"b c\"\n")));
    EXPECT_EQ(dumpTree(plain.getMainContext()), "^{ a } \"b c\"$");
}

TEST(TextParse, SpecialsAreSetApartInListOrder)
{
    // Specials that share bytes, or a blank special, split the line as the list sets them apart
    // one after the other.
    struct Case {
        std::vector<std::string> specials;
        std::string text;
        std::string tree;
    };
    const Case cases[] = {
        {{"-", "->"}, "a->b-c\n", "^a - >b - c$"}, {{"->", "-"}, "a->b-c\n", "^a - > b - c$"},
        {{"=", "=="}, "p==q\n", "^p = = q$"},      {{"\t", ","}, "a\tb,c\n", "^a b , c$"},
        {{",", "QQ"}, "xQQy,z\n", "^x QQ y , z$"},
    };
    struct Listed : gcTextParse {
        std::vector<std::string> list;
        void allocateUserSpecialStrings() override
        {
            for (const std::string& s : list)
                addSpecial(std::make_unique<gcTextParseSpecial>(s, 7, 1));
        }
    };
    TempDir dir;
    for (const Case& c : cases) {
        Listed p;
        p.list = c.specials;
        ASSERT_TRUE(p.loadFile(dir.write("s.txt", c.text))) << c.text;
        EXPECT_EQ(dumpTree(p.getMainContext()), c.tree) << c.text;
    }
}

class TreeQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            p.loadFile(dir.write("q.def", "Housing_List { \"A\" , \"B\" }\nouter { inner ( 1 ) last }\nx y\n")));
        root = p.getMainContext();
        ASSERT_NE(root, nullptr);
    }
    TempDir dir;
    RecordingParse p;
    gcTextContent* root = nullptr;
};

TEST_F(TreeQueries, FindKeyDepthFirstWithCase)
{
    gcTextPosition pos;
    EXPECT_EQ(p.findKey("housing_list", &pos, nullptr, 0), nullptr);
    EXPECT_TRUE(pos.isNull());
    gcTextContent* key = p.findKeyNoCaseSensitive("housing_list", &pos, nullptr, 0);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(p.getStringContent(&pos), key);

    gcTextContent* inner = p.findKey("inner", &pos, root, 0);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(p.isStringContent(inner)->getString(), "inner");
    EXPECT_NE(p.findKey("nne", &pos, root, 1), nullptr) << "mode 1 finds a text that contains the key";
    EXPECT_EQ(p.findKey("inner", &pos, root, 2), nullptr);
    EXPECT_EQ(p.findKey("anything", nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(p.findKeyRecursive("A", nullptr, true, &pos, 0), nullptr);
}

TEST_F(TreeQueries, WalkingNextElements)
{
    gcTextPosition pos;
    gcTextContent* key = p.findKey("outer", &pos, root, 0);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(p.getNextStringContent(key, &pos), nullptr) << "a block follows";
    EXPECT_EQ(p.getStringContent(&pos), key) << "position put back";
    gcTextBlockContent* block = p.getNextSubBlockContent(key, &pos);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->getKind(), 1);
    EXPECT_EQ(p.getStringContent(&pos)->getString(), "inner") << "position on the block's first child";

    gcTextStringContent* x = p.isStringContent(p.findKey("x", &pos, root, 0));
    ASSERT_NE(x, nullptr);
    gcTextStringContent* y = p.getNextStringContent(x, &pos);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->getString(), "y");
    EXPECT_EQ(p.getNextStringContent(y, &pos), nullptr) << "last element of the list";
    EXPECT_EQ(p.getStringContent(&pos), y) << "position unchanged";
    EXPECT_EQ(p.getNextSubBlockContent(y, &pos), nullptr);

    gcTextPosition null;
    EXPECT_EQ(p.getNextStringContent(y, &null), nullptr);
    EXPECT_EQ(p.getNextStringContent(y, nullptr), nullptr);
    EXPECT_FALSE(p.isStringContent(&null));
    EXPECT_FALSE(p.isSubBlockContent(static_cast<gcTextPosition*>(nullptr)));

    // An empty block leaves the position at the end of its (empty) list.
    ASSERT_TRUE(p.loadFile(dir.write("e.def", "k { }\n")));
    key = p.findKey("k", &pos, nullptr, 0);
    ASSERT_NE(p.getNextSubBlockContent(key, &pos), nullptr);
    EXPECT_TRUE(pos.atEnd());
    EXPECT_FALSE(pos.isNull());
    EXPECT_EQ(p.getStringContent(&pos), nullptr);
}

TEST_F(TreeQueries, GetContextIgnoresCase)
{
    gcTextBlockContent* b = p.getContext("OUTER", nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(dumpTree(b), "inner (1) last");
    EXPECT_EQ(p.getContext("x", nullptr), nullptr) << "a string follows";
    EXPECT_EQ(p.getContext("nothing", nullptr), nullptr);
}

TEST(TextParse, CompareStrings)
{
    struct Case {
        const char* a;
        const char* b;
        bool caseSensitive;
        int mode;
        bool match;
    };
    const Case cases[] = {
        {"Housing_List", "housing_list", false, 0, true},
        {"Housing_List", "housing_list", true, 0, false},
        {"QRN3DEF: 1", "def:", false, 1, true},
        {"QRN3DEF: 1", "def:", true, 1, false},
        {"abc", "abc", false, 2, false},
        {"abc", "abcd", false, 0, false},
        {"", "", true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(gcTextParse::compareStrings(c.a, c.b, c.caseSensitive, c.mode), c.match);
    }
    std::string s = "a,b,,c";
    gcTextParse::replace(s, ",", " , ");
    EXPECT_EQ(s, "a , b ,  , c");
    std::string t = "aa";
    gcTextParse::replace(t, "a", "aa");
    EXPECT_EQ(t, "aaaa") << "continues after each inserted text";
}

} // namespace
