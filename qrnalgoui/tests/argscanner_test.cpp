#include "ArgScanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct CountCase {
    const char* text;
    const char* format;
    int expected;
};

TEST(ArgScanner, ItemCountsCommentsAndLineEnds)
{
    // clang-format off
    const CountCase cases[] = {
        {"", "%d", -1},
        {"", "", 0},
        {"5 6", "", 0},
        {" \n", "%d\n", 0},                    // the newline belongs to the number token
        {"5 6 ; a comment \n", "%d %d\n", 2},
        {"5 6 // a comment \n", "%d %d\n", 2},
        {"5 ; note\n 6 \n", "%d %d\n", 1},    // comment in front of an item
        {"5 \n", "%d %d\n", 1},
        {"5", "%d %d", -1},                   // text ended
        {"5 6 7 \n", "%d %d\n", -1},          // extra item
        {"5 6 7 \n", "%d %d", 2},             // rest ignored
        {"5\n", "%d\n", 0},                    // number directly followed by newline fails
        {"5 \n", "%d\n", 1},
        {"5 \n", "%d \n", 1},
        {"%5 \n", "%%d\n", 1},                 // '%' before a non-letter is a literal
    };
    // clang-format on
    for (const CountCase& c : cases) {
        int16_t a = 0;
        int16_t b = 0;
        SCOPED_TRACE(std::string("text '") + c.text + "' format '" + c.format + "'");
        EXPECT_EQ(new_sscanf(c.text, c.format, &a, &b), c.expected);
    }
    // A literal of the format must stand in the text.
    uint32_t v = 0;
    EXPECT_EQ(new_sscanf("-150 \n", "-%uld\n", &v), 1);
    EXPECT_EQ(v, 150u);
    EXPECT_EQ(new_sscanf("150 \n", "-%uld\n", &v), -1);
}

TEST(ArgScanner, IntegerConversionsAndWidths)
{
    uint16_t u16 = 0;
    int16_t s16 = 0;
    uint8_t u8 = 0;
    int32_t s32 = 0;
    uint32_t u32 = 0;
    EXPECT_EQ(new_sscanf("0x1F ", "%d", &s16), 1);
    EXPECT_EQ(s16, 31);
    EXPECT_EQ(new_sscanf("1F ", "%ux", &u16), 1);
    EXPECT_EQ(u16, 0x1F);
    EXPECT_EQ(new_sscanf("0x1F ", "%ux", &u16), 0);
    EXPECT_EQ(new_sscanf("1F ", "%d", &s16), 0);
    EXPECT_EQ(new_sscanf("-0x1F ", "%d", &s16), 0);
    EXPECT_EQ(new_sscanf("-5 ", "%ld", &s32), 1);
    EXPECT_EQ(s32, -5);
    EXPECT_EQ(new_sscanf("-5 ", "%d", &u16), 1);
    EXPECT_EQ(u16, 0xFFFB);
    EXPECT_EQ(new_sscanf("-5 ", "%bd", &u8), 1);
    EXPECT_EQ(u8, 0xFB);
    EXPECT_EQ(new_sscanf("+5 ", "%d", &s16), 1);
    EXPECT_EQ(s16, 5);
    EXPECT_EQ(new_sscanf("-5 ", "%ud", &u16), 0);
    EXPECT_EQ(new_sscanf("+5 ", "%uld", &u32), 0);
    EXPECT_EQ(new_sscanf("-5 ", "%ulx", &u32), 0);
    EXPECT_EQ(new_sscanf("65536 ", "%ud", &u16), 1);
    EXPECT_EQ(u16, 0);
    EXPECT_EQ(new_sscanf("7 ", "%D", &u16), 1);
    EXPECT_EQ(u16, 7);
    EXPECT_EQ(new_sscanf("7 ", "%lud", &u32), 1); // modifier order does not matter
    EXPECT_EQ(u32, 7u);
    EXPECT_EQ(new_sscanf("0x ", "%d", &s16), 0); // nothing after the prefix
    EXPECT_EQ(new_sscanf("- ", "%d", &s16), 0);  // nothing after the sign
    // A tab before an item fails it; a tab after a number ends it.
    EXPECT_EQ(new_sscanf("\t5 ", "%d", &s16), 0);
    EXPECT_EQ(new_sscanf("6\t", "%d", &s16), 1);
    EXPECT_EQ(s16, 6);
}

TEST(ArgScanner, FloatConversions)
{
    struct Case {
        const char* text;
        int count;
        float value;
    };
    // clang-format off
    const Case cases[] = {
        {"-2.5 ", 1, -2.5f}, {"5. ", 1, 5.0f}, {".5 ", 1, 0.5f}, {". ", 1, 0.0f},
        {"12.75 ", 1, 12.75f}, {"1.2.3 ", 0, 0}, {"1e3 ", 0, 0}, {"+3 ", 1, 3.0f},
    };
    // clang-format on
    for (const Case& c : cases) {
        float f = -99.0f;
        SCOPED_TRACE(c.text);
        EXPECT_EQ(new_sscanf(c.text, "%f", &f), c.count);
        if (c.count == 1)
            EXPECT_FLOAT_EQ(f, c.value);
        else
            EXPECT_EQ(f, -99.0f); // a failed conversion stores nothing
    }
    float f = 0;
    EXPECT_EQ(new_sscanf("-1 ", "%uf", &f), 0);
}

TEST(ArgScanner, WordsAreBoundedByTheirField)
{
    int16_t s = 0;
    char word[8];
    std::memset(word, 'x', sizeof word);
    EXPECT_EQ(new_sscanf("abcdefg \n", "%s\n", word), 1);
    EXPECT_STREQ(word, "abcdefg");
    // One more character does not fit: the scan stops without writing.
    std::memset(word, 'x', sizeof word);
    ScanReport report;
    const ScanDest dests[] = {ScanDest(word)};
    EXPECT_EQ(ScanText("abcdefgh \n", "%s\n", dests, &report), 0);
    EXPECT_EQ(report.end, ScanReport::End::WordTooLong);
    EXPECT_EQ(word[0], 'x');
    // A word at a newline is empty.
    EXPECT_EQ(new_sscanf("\n", "%s", word), 1);
    EXPECT_STREQ(word, "");
    char c = 0;
    EXPECT_EQ(new_sscanf("  q", "%c", ScanDest::OneChar(&c)), 1);
    EXPECT_EQ(c, 'q');
    // A comment that runs to the end of the text leaves no character to take.
    EXPECT_EQ(new_sscanf("5 ; note", "%d %c %d", &s, ScanDest::OneChar(&c), &s), 1);
}

TEST(ArgScanner, DestinationsMustMatchTheFormat)
{
    uint32_t wide = 0;
    float f = 0;
    // 16-bit conversion into a 32-bit field, a float conversion into an integer,
    // and a conversion without a destination are refused.
    EXPECT_EQ(new_sscanf("5 ", "%d", &wide), -1);
    EXPECT_EQ(new_sscanf("5 ", "%f", &wide), -1);
    EXPECT_EQ(new_sscanf("5 6 ", "%f %f", &f), -1);
}

TEST(ArgScanner, Q4VariantReportsWhereItStopped)
{
    int16_t a = 0;
    int16_t b = 0;
    short count = 0;
    const char* text = "5 6 rest";
    const char* stop = new_sscanf_q4(count, text, "%d %d", &a, &b);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(stop, text + 4);
    // No comments in this variant.
    stop = new_sscanf_q4(count, "5 ; 6", "%d %d", &a, &b);
    EXPECT_EQ(stop, nullptr);
    EXPECT_EQ(count, 1);
    const char* mismatch = "5 x";
    stop = new_sscanf_q4(count, mismatch, "%d y", &a);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(stop, mismatch + 2);
}

TEST(ArgScanner, CutAttachedArgumentsSplitsTrailingItems)
{
    char text[] = "a b c d e \n";
    char dest[256];
    EXPECT_EQ(CutAttachedArguments(dest, sizeof dest, text, 3), 2);
    EXPECT_STREQ(text, "a b \n");
    EXPECT_STREQ(dest, " c d e \n");

    char withComment[] = "a b c d // note \n";
    EXPECT_EQ(CutAttachedArguments(dest, sizeof dest, withComment, 2), 2);
    EXPECT_STREQ(withComment, "a b \n");
    EXPECT_STREQ(dest, " c d \n/ note \n");
}

TEST(ArgScanner, CutAttachedArgumentsRefusesWhatDoesNotFit)
{
    char dest[8] = "keep";
    // Not more items than asked for: nothing changes (no walk before the text).
    char three[] = "a b c \n";
    EXPECT_EQ(CutAttachedArguments(dest, sizeof dest, three, 3), -1);
    EXPECT_STREQ(three, "a b c \n");
    char none[] = "";
    EXPECT_EQ(CutAttachedArguments(dest, sizeof dest, none, 1), -1);
    char blanks[] = "   \n";
    EXPECT_EQ(CutAttachedArguments(dest, sizeof dest, blanks, 1), -1);
    // The cut-off part does not fit the destination.
    char longTail[] = "a bbbbbbbbbbbb \n";
    EXPECT_EQ(CutAttachedArguments(dest, sizeof dest, longTail, 1), -1);
    EXPECT_STREQ(longTail, "a bbbbbbbbbbbb \n");
    EXPECT_STREQ(dest, "keep");
    char some[] = "a b \n";
    EXPECT_EQ(CutAttachedArguments(dest, sizeof dest, some, 0), -1);
}

class LexFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("argscanner_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        CloseLex();
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream out(dir / name, std::ios::binary);
        out << bytes;
    }
    std::filesystem::path dir;
};

TEST_F(LexFile, TokensWordsSeparatorsAndEnd)
{
    write("a.txt", "ab\tcd\n");
    ASSERT_EQ(OpenLex("a.txt", dir.c_str()), 1);
    char buf[16];
    fpos_t start{};
    fpos_t end{};
    std::FILE* probe = std::tmpfile();
    std::fgetpos(probe, &start);
    std::fclose(probe);
    EXPECT_EQ(GetTokenNext(buf, sizeof buf, 0, 0, start, &end), 1);
    EXPECT_STREQ(buf, "AB");
    EXPECT_EQ(GetTokenNext(buf, sizeof buf, 0, 1, start, &end), 1);
    EXPECT_STREQ(buf, "CD");
    EXPECT_EQ(GetTokenNext(buf, sizeof buf, 0, 1, start, &end), 0);
    EXPECT_STREQ(buf, "\n");
    EXPECT_EQ(GetTokenNext(buf, sizeof buf, 0, 1, start, &end), -1);

    write("b.txt", "x,y");
    ASSERT_EQ(OpenLex("b.txt", dir.c_str()), 1);
    EXPECT_EQ(GetTokenNext(buf, sizeof buf, 0, 0, start, nullptr), 1);
    EXPECT_STREQ(buf, "X");
    EXPECT_EQ(GetTokenNext(buf, sizeof buf, 0, 1, start, nullptr), 0);
    EXPECT_STREQ(buf, ",");
    EXPECT_EQ(GetTokenNext(buf, sizeof buf, 0, 1, start, nullptr), 1);
    EXPECT_STREQ(buf, "Y");
    EXPECT_EQ(GetTokenNext(buf, sizeof buf, 0, 1, start, nullptr), -1);
}

TEST_F(LexFile, CommentsLongWordsAndNoFile)
{
    write("c.txt", "a /* block */ b ; line\nc // more\nabcdefgh z");
    ASSERT_EQ(OpenLex("c.txt", dir.c_str()), 1);
    char buf[6];
    fpos_t start{};
    std::FILE* probe = std::tmpfile();
    std::fgetpos(probe, &start);
    std::fclose(probe);
    const char* expected[] = {"A", "B", "\n", "C", "\n"};
    const short kinds[] = {1, 1, 0, 1, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(GetTokenNext(buf, sizeof buf, 0, i == 0 ? 0 : 1, start, nullptr), kinds[i]) << i;
        EXPECT_STREQ(buf, expected[i]) << i;
    }
    // A word of size - 1 characters does not fit.
    EXPECT_EQ(GetTokenNext(buf, sizeof buf, 0, 1, start, nullptr), -2);
    EXPECT_EQ(GetTokenNext(buf, sizeof buf, 0, 1, start, nullptr), 1);
    EXPECT_STREQ(buf, "Z");

    // Mode 2 keeps comment characters.
    write("d.txt", ";#");
    ASSERT_EQ(OpenLex("d.txt", dir.c_str()), 1);
    char c = 0;
    EXPECT_EQ(GetNextChar(&c, 2), 0);
    EXPECT_EQ(c, ';');

    CloseLex();
    buf[0] = 'q';
    EXPECT_EQ(GetTokenNext(buf, sizeof buf, 0, 1, start, nullptr), -1);
    EXPECT_EQ(static_cast<unsigned char>(buf[0]), 0xFDu);
}

TEST_F(LexFile, OpenerJoinsLongPathsAndKeepsAbsoluteNames)
{
    // Longer than the old 128-byte join buffer.
    std::filesystem::path deep = dir / std::string(150, 'd');
    std::filesystem::create_directories(deep);
    std::ofstream(deep / "f.def") << "x";
    std::FILE* f = FOpen("f.def", "rb", deep.c_str());
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    std::string absolute = (deep / "f.def").string();
    f = FOpen(absolute.c_str(), "rb", "/nonexistent");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(OpenLex("missing.def", dir.c_str()), 0);
    short letter = 'q';
    EXPECT_EQ(IsZeichen(&letter), 1);
    EXPECT_EQ(letter, 'Q');
    short digit = '7';
    EXPECT_EQ(IsZeichen(&digit), 0);
}

} // namespace
