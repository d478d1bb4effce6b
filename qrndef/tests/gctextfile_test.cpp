#include "gctextfile.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

struct ReadCase {
    const char* label;
    std::string bytes;
    gcTextFile::tFileType type;
    std::vector<std::string> lines;
    unsigned long maxLength;
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }
};

std::vector<std::string> readAll(gcTextFile& f)
{
    std::vector<std::string> lines;
    std::string line;
    while (f.readTextLine(line))
        lines.push_back(line);
    return lines;
}

class TextFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TextFileRead, DetectsLineEndsCountsAndDeliversLines)
{
    const ReadCase& c = GetParam();
    TempDir dir;
    gcTextFile f;
    ASSERT_TRUE(f.tryOpenRead(dir.write("in.txt", c.bytes)));
    EXPECT_EQ(f.isDosText(), c.type == gcTextFile::ftDos);
    EXPECT_EQ(f.isUnixText(), c.type == gcTextFile::ftUnix);
    EXPECT_EQ(f.getNumLines(), c.lines.size());
    EXPECT_EQ(f.getMaxLineLength(), c.maxLength);
    EXPECT_EQ(f.getCurrentLine(), 0u);
    EXPECT_EQ(readAll(f), c.lines);
    EXPECT_EQ(f.getCurrentLine(), c.lines.size());
    EXPECT_FALSE(f.lastLineTooLong());
    // A rewind delivers the same lines again.
    f.reset();
    EXPECT_EQ(f.getCurrentLine(), 0u);
    EXPECT_EQ(readAll(f), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextFileRead,
    ::testing::Values(
        ReadCase{"empty", "", gcTextFile::ftNone, {}, 0}, ReadCase{"one_line_no_end", "abc", gcTextFile::ftNone, {}, 0},
        ReadCase{"no_end_in_first_16383", std::string(16383, 'x'), gcTextFile::ftNone, {}, 0},
        ReadCase{"unix", "a\nb", gcTextFile::ftUnix, {"a", "b"}, 1},
        ReadCase{"unix_final_lf", "a\nb\n", gcTextFile::ftUnix, {"a", "b"}, 1},
        ReadCase{"unix_empty_lines", "\n\nabc\n", gcTextFile::ftUnix, {"", "", "abc"}, 3},
        ReadCase{"unix_crlf_line_keeps_cr_as_space", "a\nb\r\nc\n", gcTextFile::ftUnix, {"a", "b ", "c"}, 2},
        ReadCase{"unix_then_cr_only_lines", "a\nb\rc\rd", gcTextFile::ftUnix, {"a", "b", "c", "d"}, 1},
        ReadCase{"dos", "a\r\nb\r\n", gcTextFile::ftDos, {"a", " b", " "}, 2},
        ReadCase{"dos_bare_lf_ends_line", "a\rb\nc\rd", gcTextFile::ftDos, {"a", "b", "c", "d"}, 1},
        ReadCase{"dos_then_lf_only_lines", "a\r\nb\r\nc\nd\ne\n", gcTextFile::ftDos, {"a", " b", " c", "d", "e"}, 2},
        ReadCase{"dos_cr_only_lines", "a\rb\rc\r", gcTextFile::ftDos, {"a", "b", "c"}, 1},
        ReadCase{"high_bytes_kept", "\xf0\xfc\xff\n", gcTextFile::ftUnix, {"\xf0\xfc\xff"}, 3}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(TextFile, LongestReadableLineAndOverLongLine)
{
    TempDir dir;
    const std::string fits(16382, 'a');
    const std::string tooLong(16383, 'b');
    gcTextFile f;
    ASSERT_TRUE(f.tryOpenRead(dir.write("long.txt", "x\n" + fits + "\n" + tooLong + "\nafter\n")));
    EXPECT_EQ(f.getNumLines(), 2u); // counting stops at the over-long line
    EXPECT_EQ(f.getMaxLineLength(), 16382u);

    std::string line;
    ASSERT_TRUE(f.readTextLine(line));
    ASSERT_TRUE(f.readTextLine(line));
    EXPECT_EQ(line, fits);
    EXPECT_FALSE(f.readTextLine(line));
    EXPECT_EQ(line, fits) << "a failed read leaves the string unchanged";
    EXPECT_TRUE(f.lastLineTooLong());
    EXPECT_EQ(f.getCurrentLine(), 2u) << "the failing line is the next one";
    EXPECT_FALSE(f.readTextLine(line)) << "the stream stays failed until reset";

    f.reset();
    EXPECT_FALSE(f.lastLineTooLong());
    EXPECT_TRUE(f.readTextLine(line));
    EXPECT_EQ(line, "x");
}

TEST(TextFile, NoLineEndInScannedStartMeansFirstLineTooLong)
{
    TempDir dir;
    gcTextFile f;
    ASSERT_TRUE(f.tryOpenRead(dir.write("t.txt", std::string(16384, 'x') + "\nab\n")));
    EXPECT_FALSE(f.isDosText());
    EXPECT_FALSE(f.isUnixText());
    EXPECT_EQ(f.getNumLines(), 0u);
    std::string line;
    EXPECT_FALSE(f.readTextLine(line));
    EXPECT_TRUE(f.lastLineTooLong());
}

TEST(TextFile, LastLineWithoutEndAtBufferSizeIsDelivered)
{
    TempDir dir;
    const std::string last(16382, 'c');
    gcTextFile f;
    ASSERT_TRUE(f.tryOpenRead(dir.write("t.txt", "x\n" + last)));
    std::string line;
    ASSERT_TRUE(f.readTextLine(line));
    ASSERT_TRUE(f.readTextLine(line));
    EXPECT_EQ(line, last);
    EXPECT_TRUE(f.eof());
    EXPECT_FALSE(f.readTextLine(line));
    EXPECT_FALSE(f.lastLineTooLong());
}

TEST(TextFile, BufferVariantStoresAtMostSizeMinusOne)
{
    TempDir dir;
    gcTextFile f;
    ASSERT_TRUE(f.tryOpenRead(dir.write("t.txt", "abcd\nabcde\n")));
    char buffer[8];
    ASSERT_TRUE(f.readTextLine(buffer, 5));
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_FALSE(f.readTextLine(buffer, 5));
    EXPECT_TRUE(f.lastLineTooLong());
    EXPECT_FALSE(f.readTextLine(buffer, 0));
}

TEST(TextFile, OpenFailuresLeaveObjectClosed)
{
    TempDir dir;
    gcTextFile f;
    const std::string missing = (dir.path() / "missing.txt").string();
    EXPECT_FALSE(f.tryOpenRead(missing));
    EXPECT_EQ(f.getFileName(), missing);
    EXPECT_TRUE(f.eof());
    std::string line = "keep";
    EXPECT_FALSE(f.readTextLine(line));
    EXPECT_EQ(line, "keep");
    EXPECT_FALSE(f.tryOpenRead(""));
    EXPECT_FALSE(f.tryOpenWrite((dir.path() / "no" / "such" / "dir.txt").string(), gcTextFile::ftUnix, 2));
    EXPECT_FALSE(f.writeTextLine("x", 0));
}

// A carriage return and its line feed on either side of a 64 KiB read boundary
// still make one line end.
TEST(TextFile, LineEndAcrossReadBoundary)
{
    for (bool dos : {true, false}) {
        SCOPED_TRACE(dos ? "dos" : "unix file with CR LF lines");
        std::string bytes = dos ? "" : "x\n";
        while (bytes.size() + 101 <= 65536 - 88)
            bytes += std::string(99, 'a') + "\r\n";
        // The filler line's carriage return is the last byte before 64 KiB.
        const std::string filler(65535 - bytes.size(), 'b');
        bytes += filler + "\r\nz\r\n";
        ASSERT_EQ(bytes[65535], '\r');
        TempDir dir;
        gcTextFile f;
        ASSERT_TRUE(f.tryOpenRead(dir.write("b.txt", bytes)));
        const std::vector<std::string> lines = readAll(f);
        // DOS: the line feed starts the next line as a space, and a last line of one space follows.
        const std::vector<std::string> tail =
            dos ? std::vector<std::string>{" " + filler, " z", " "} : std::vector<std::string>{filler + " ", "z "};
        ASSERT_GE(lines.size(), tail.size());
        EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(tail.size()), lines.end()), tail);
    }
}

TEST(TextFile, FolderDoesNotOpen)
{
    TempDir dir;
    gcTextFile f;
    EXPECT_FALSE(f.tryOpenRead(dir.path().string()));
    EXPECT_TRUE(f.eof());
}

// A zero byte fails the read of its line instead of cutting it short.
TEST(TextFile, ZeroByteFailsItsLine)
{
    TempDir dir;
    gcTextFile f;
    ASSERT_TRUE(f.tryOpenRead(dir.write("nul.txt", std::string("a\nb\0c\nd\n", 8))));
    std::string line;
    ASSERT_TRUE(f.readTextLine(line));
    EXPECT_EQ(line, "a");
    EXPECT_FALSE(f.readTextLine(line));
    EXPECT_TRUE(f.lastLineHasNul());
    EXPECT_FALSE(f.lastLineTooLong());
    EXPECT_EQ(f.getCurrentLine() + 1, 2u);
    f.reset();
    EXPECT_FALSE(f.lastLineHasNul());
}

TEST(TextFile, WritesIndentedLinesByteExact)
{
    TempDir dir;
    const std::string name = (dir.path() / "out.txt").string();
    gcTextFile f;
    ASSERT_TRUE(f.tryOpenWrite(name, gcTextFile::ftDos, 2));
    EXPECT_EQ(f.getCurrentLine(), 1u);
    EXPECT_TRUE(f.writeTextLine("x", 2));
    EXPECT_EQ(f.getMaxLineLength(), 7u);
    EXPECT_TRUE(f.writeTextLine("yz", 0));
    EXPECT_EQ(f.getNumLines(), 2u);
    EXPECT_EQ(f.getCurrentLine(), 3u);
    f.closeCurrentFile();
    EXPECT_EQ(TempDir::read(name), "    x\r\nyz\r\n");

    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0002, 0u) << "never world-writable";
}

TEST(TextFile, WriteIndentationWidthAndTypeChecks)
{
    TempDir dir;
    const std::string name = (dir.path() / "out.txt").string();
    gcTextFile f;
    ASSERT_TRUE(f.tryOpenWrite(name, gcTextFile::ftUnix, 0));
    EXPECT_TRUE(f.writeTextLine("a", 3));
    // Type 0 fails at once and leaves the open file alone.
    EXPECT_FALSE(f.tryOpenWrite((dir.path() / "other.txt").string(), gcTextFile::ftNone, 2));
    EXPECT_TRUE(f.writeTextLine("b", 1));
    f.close();
    EXPECT_EQ(TempDir::read(name), "   a\n b\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "other.txt"));

    ASSERT_TRUE(f.tryOpenWrite(name, gcTextFile::ftUnix, -4));
    EXPECT_TRUE(f.writeTextLine("c", 2));
    f.close();
    EXPECT_EQ(TempDir::read(name), "  c\n");
}

TEST(TextFile, LineDelimiterFollowsType)
{
    struct Probe : gcTextFile {
        std::string delimited()
        {
            std::string s = "q";
            addLineDelimiter(s);
            return s;
        }
    };
    TempDir dir;
    Probe p;
    EXPECT_EQ(p.delimited(), "q") << "no type, nothing appended";
    std::string s;
    EXPECT_FALSE(p.addLineDelimiter(s));
    ASSERT_TRUE(p.tryOpenWrite((dir.path() / "a").string(), gcTextFile::ftUnix, 2));
    EXPECT_EQ(p.delimited(), "q\n");
    ASSERT_TRUE(p.tryOpenWrite((dir.path() / "b").string(), gcTextFile::ftDos, 2));
    EXPECT_EQ(p.delimited(), "q\r\n");
}

TEST(TextFile, HookSeesEveryLineNumber)
{
    struct Recorder : gcTextFile {
        std::vector<unsigned long> seen;
        void handleTextLineRead(unsigned long line) override { seen.push_back(line); }
    };
    TempDir dir;
    Recorder r;
    ASSERT_TRUE(r.tryOpenRead(dir.write("t.txt", "a\nb\nc\n")));
    EXPECT_EQ(r.seen, (std::vector<unsigned long>{1, 2, 3})) << "counted while analysing";
    r.seen.clear();
    std::string line;
    while (r.readTextLine(line)) {
    }
    EXPECT_EQ(r.seen, (std::vector<unsigned long>{1, 2, 3}));
}

} // namespace
