// Motorola S-record format: records, header text, end records and the writers.
#include "gcdfhexmotorola.h"
#include "gcvmemorymodell.h"
#include "gcvmmbase.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace testutil;

namespace {

std::vector<std::pair<uint64_t, uint64_t>> blocksOf(gcDataFile& f)
{
    std::vector<std::pair<uint64_t, uint64_t>> b;
    for (int i = 0; i < f.getNumPatchBlocks(); ++i)
        b.emplace_back(f.getPatchBlock(i)->getStartInBuffer(), f.getPatchBlock(i)->getSizeInBuffer());
    return b;
}

struct ReadCase {
    const char* name;
    std::string file;
    bool check;
    bool ok;
    std::vector<std::pair<size_t, unsigned>> stored;
    std::vector<std::pair<uint64_t, uint64_t>> blocks;
    std::string header;
    std::string messages;
};

TEST(gcDFHexMotorola, ReadsRecords)
{
    // clang-format off
    const std::vector<ReadCase> cases = {
        {"S1 records around an S9", lines({srec(1, 0x10, 2, {1, 2}), "S9030000FC", srec(1, 0x12, 2, {3})}), true,
         true, {{0x10, 1}, {0x12, 3}}, {{0x10, 3}}, "", ""},
        {"S2 and S3 addresses", lines({srec(2, 0x012345, 3, {7}), srec(3, 0x00023456, 4, {8}), "S804000000FB"}),
         true, true, {{0x12345, 7}, {0x23456, 8}}, {{0x12345, 1}, {0x23456, 1}}, "", ""},
        {"header and end only", lines({"S0060000616263D3", "S9030000FC"}), true, false, {}, {}, "abc",
         "Error: no data read\n"},
        {"S9 with a wrong length", lines({srec(1, 0, 2, {1}), "S904000000FB", srec(1, 1, 2, {2})}), true, true,
         {{0, 1}, {1, 2}}, {{0, 2}}, "", "Warning: invalid eof-record (line 2)Byte: 4\n"},
        {"lower-case s is no record", lines({"s1040000010A", "s9030000fc"}), true, false, {}, {}, "",
         "Error: no data read\n"},
        {"S5 and S4 ignored", lines({"S5030001FB", srec(4, 0, 2, {1}), srec(1, 0, 2, {2})}), true, true, {{0, 2}},
         {{0, 1}}, "", ""},
        {"bad checksum, check on", lines({srec(1, 0, 2, {1}), "S2050000010200"}), true, false, {{0, 0xEE}}, {},
         "", "Error: check sum error (line 2)\n"},
        {"bad checksum, check off", lines({srec(1, 0, 2, {1}), "S2050000010200"}), false, true, {{0, 1}, {1, 2}},
         {{0, 2}}, "", "Warning: check sum error (line 2)\n"},
        {"non-hex character", lines({srec(1, 0, 2, {1}), "S1040001Z2F8", srec(1, 2, 2, {3})}), true, false,
         {{0, 0xEE}, {2, 0xEE}}, {}, "", "Error: currupt file (line 2)\n"},
        {"lone S", lines({srec(1, 0, 2, {1}), "S", srec(1, 2, 2, {3})}), true, false, {{0, 0xEE}}, {}, "",
         "Error: currupt file (line 2)\n"},
        {"lone other character skipped", lines({srec(1, 0, 2, {1}), "x", srec(1, 1, 2, {3})}), true, true,
         {{0, 1}, {1, 3}}, {{0, 2}}, "", ""},
        {"outside the window", lines({srec(2, 0x030000, 3, {1}), srec(1, 0x10, 2, {2})}), true, true, {{0x10, 2}},
         {{0x10, 1}}, "", "Warning: hex-data ignored (1 bytes outside the window)\n"},
        {"DOS lines, then Unix lines", srec(1, 0, 2, {1}) + "\r\n" + srec(1, 1, 2, {2}) + "\r\n" + srec(1, 2, 2, {3}) +
         "\n" + srec(1, 3, 2, {4}) + "\n", true, true, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, {{0, 4}}, "", ""},
        {"two records on one line", srec(1, 0, 2, {1}) + "\t" + srec(1, 1, 2, {2}) + "\n", true, true,
         {{0, 1}, {1, 2}}, {{0, 2}}, "", ""},
        {"unix line ends, empty header", "S0030000FC\n" + srec(1, 0x20, 2, {5, 6}) + "\n", true, true,
         {{0x20, 5}, {0x21, 6}}, {{0x20, 2}}, "", ""},
    };
    // clang-format on
    TempDir dir;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("in.s"), c.file);
        std::vector<char> buffer(0x30000, static_cast<char>(0xEE));
        gcDFHexMotorola f;
        f.setCheck4CheckSum(c.check);
        testing::internal::CaptureStderr();
        const bool ok = f.doReadFile(dir.file("in.s"), std::span<char>(buffer), 0, 0x2FFFF, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), named(c.messages, dir.file("in.s")));
        EXPECT_EQ(ok, c.ok);
        for (auto [index, value] : c.stored)
            EXPECT_EQ(static_cast<unsigned char>(buffer[index]), value) << "index " << index;
        EXPECT_EQ(blocksOf(f), c.blocks);
        EXPECT_EQ(f.getHeaderText(), c.header);
    }
}

TEST(gcDFHexMotorola, InfoCarriesTheHeaderAndKeepsTheUsersSettings)
{
    TempDir dir;
    writeFile(dir.file("in.s"),
              lines({"S0060000616263D3", srec(1, 0x100, 2, {1, 2, 3}), "S1040200FFFF", srec(1, 0x300, 2, {4})}));
    gcDFHexMotorola f;
    f.suppressMessages(true);
    f.setCheck4CheckSum(true);
    std::unique_ptr<gcDFInfo> info(f.doReadFileInfo(dir.file("in.s")));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getId(), "abc");
    EXPECT_EQ(info->getFirstAddr(), 0x100u);
    EXPECT_EQ(info->getLastAddr(), 0x300u);
    EXPECT_EQ(info->getNumSegments(), 3u);
    EXPECT_TRUE(f.isMuted());
    EXPECT_TRUE(f.getCheck4CheckSum());

    writeFile(dir.file("noheader.s"), lines({srec(1, 0x10, 2, {1})}));
    gcDFHexMotorola g;
    info.reset(g.doReadFileInfo(dir.file("noheader.s")));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->hasId());
    EXPECT_EQ(info->getId(), "");
    EXPECT_FALSE(g.isMuted());
}

std::string writeFlat(const std::vector<char>& data, uint64_t bufStart, uint64_t bufEnd, uint64_t fileOffset,
                      const char* signature = nullptr)
{
    TempDir dir;
    gcDFHexMotorola f;
    if (signature)
        f.setSignature(signature);
    EXPECT_TRUE(f.doWriteFile(dir.file("out.s"), std::span<const char>(data), bufStart, bufEnd, fileOffset));
    return readFile(dir.file("out.s"));
}

TEST(gcDFHexMotorola, WrittenRecordsAreByteExact)
{
    const std::vector<char> d123 = {1, 2, 3};
    EXPECT_EQ(writeFlat(d123, 0, 2, 0x100, "abc"), lines({"S0060000616263D3", "S1060100010203F2", "S9030000FC"}));
    EXPECT_EQ(writeFlat(d123, 0, 2, 0x100, ""), lines({"S0030000FC", "S1060100010203F2", "S9030000FC"}));

    // The header picks S2 or S3 from the end address; the worked records.
    std::vector<char> big(0x10000, 0);
    big[0x100] = 1, big[0x101] = 2, big[0x102] = 3;
    const std::string s2 = writeFlat(big, 0, 0xFFFF, 0, "");
    std::vector<unsigned> rec(16, 0);
    rec[0] = 1, rec[1] = 2, rec[2] = 3;
    EXPECT_NE(s2.find("\r\n" + srec(2, 0x100, 3, rec) + "\r\n"), std::string::npos);
    EXPECT_EQ(s2.substr(s2.size() - 14), "S804000000FB\r\n");
    const std::vector<char> d3 = {1, 2, 3};
    const std::string s3 = writeFlat(d3, 0, 2, 0x100, "");
    EXPECT_EQ(s3.find("S2"), std::string::npos);
    TempDir dir;
    gcDFHexMotorola f;
    ASSERT_TRUE(f.tryOpenWrite(dir.file("t.s"), gcTextFile::ftDos, 2));
    ASSERT_TRUE(f.writeHexHeader(0x01000000));
    ASSERT_TRUE(f.writeHexLines(0x100, d3.data(), 3));
    ASSERT_TRUE(f.writeHexTrailor());
    f.closeCurrentFile();
    EXPECT_EQ(readFile(dir.file("t.s")),
              lines({srec(0, 0, 2, {'V', 'a', 'n', 't', 'r', 'e', 'l'}), "S30800000100010203F0", "S70500000000FA"}));
    ASSERT_TRUE(f.tryOpenWrite(dir.file("t.s"), gcTextFile::ftDos, 2));
    ASSERT_TRUE(f.writeHexHeader(0x10000));
    ASSERT_TRUE(f.writeHexLines(0x100, d3.data(), 3));
    f.closeCurrentFile();
    EXPECT_NE(readFile(dir.file("t.s")).find("S207000100010203F1"), std::string::npos);
}

TEST(gcDFHexMotorola, RecordTypeFollowsTheEndAddress)
{
    struct Case {
        uint64_t start, count;
        std::string dataType, endRecord;
    };
    const Case cases[] = {
        {0, 0xFFFD, "S1", "S9030000FC"},
        {0, 0xFFFF, "S2", "S804000000FB"},
        {0, 0x10000, "S2", "S804000000FB"},
        {0xFFF000, 0xFFD, "S2", "S804000000FB"},
        {0xFFF000, 0x1000, "S3", "S70500000000FA"},
    };
    for (const Case& c : cases) {
        std::vector<char> d(c.count, 'q');
        const std::string out = writeFlat(d, 0, c.count - 1, c.start);
        EXPECT_EQ(out.substr(0, 2), "S0");
        const size_t second = out.find("\r\n") + 2;
        EXPECT_EQ(out.substr(second, 2), c.dataType) << std::hex << c.start << " " << c.count;
        EXPECT_EQ(out.substr(out.size() - c.endRecord.size() - 2), c.endRecord + "\r\n");
    }
}

TEST(gcDFHexMotorola, TopOfTheAddressSpace)
{
    std::vector<char> d(0x20, 'x');
    TempDir dir;
    gcDFHexMotorola f;
    // Ends at 0xFFFFFFFF: the header has no type, the records choose S3 themselves.
    ASSERT_TRUE(f.doWriteFile(dir.file("top.s"), std::span<const char>(d), 0, 0x1F, 0xFFFFFFE0u));
    const std::string out = readFile(dir.file("top.s"));
    EXPECT_NE(out.find("\r\nS315FFFFFFE0"), std::string::npos);
    EXPECT_NE(out.find("\r\nS315FFFFFFF0"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 16), "S70500000000FA\r\n");
    std::vector<char> back(0x20, 0);
    ASSERT_TRUE(f.doReadFile(dir.file("top.s"), std::span<char>(back), 0, 0x1F, 0xFFFFFFE0u));
    EXPECT_EQ(back, d);
    // A record starting at 4 GiB cannot be written.
    EXPECT_FALSE(f.doWriteFile(dir.file("over.s"), std::span<const char>(d), 0, 0x1F, 0xFFFFFFF0u));

    // A byte at the very last address, on its own, is written as S3.
    gcVMM vmm;
    testing::internal::CaptureStderr();
    vmm.setMemoryModell(new gcVMM32BitCompact);
    vmm.setByte(0x10, 'a');
    vmm.setByte(0xFFFFFF20, 'y');
    vmm.setByte(0xFFFFFFFF, 'z');
    ASSERT_TRUE(f.doWriteFile(dir.file("last.s"), &vmm, 0, 0xFFFFFFFF, 0));
    gcVMM again;
    again.setMemoryModell(new gcVMM32BitFast);
    ASSERT_TRUE(f.doReadFile(dir.file("last.s"), &again, 0, 0xFFFFFFFF, 0));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(again.getByte(0xFFFFFFFF), 'z');
    EXPECT_EQ(again.getByte(0xFFFFFF20), 'y');
    EXPECT_EQ(again.getByte(0x10), 'a');
    EXPECT_NE(readFile(dir.file("last.s")).find("\r\nS306FFFFFFFF7A"), std::string::npos);
}

TEST(gcDFHexMotorola, LongSignatureIsCutToFitTheHeader)
{
    gcDFHexMotorola f;
    EXPECT_TRUE(f.hasSignature());
    EXPECT_EQ(f.getSignature(), "Vantrel");
    testing::internal::CaptureStderr();
    f.setSignature(std::string(300, 'k'));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: signature cut to 252 characters\n");
    EXPECT_EQ(f.getSignature(), std::string(252, 'k'));
    TempDir dir;
    const std::vector<char> d = {1};
    ASSERT_TRUE(f.doWriteFile(dir.file("sig.s"), std::span<const char>(d), 0, 0, 0));
    std::unique_ptr<gcDFInfo> info(f.doReadFileInfo(dir.file("sig.s")));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getId(), std::string(252, 'k'));
    EXPECT_EQ(readFile(dir.file("sig.s")).substr(0, 4), "S0FF");
}

TEST(gcDFHexMotorola, PagedRoundTripWithTypeChanges)
{
    auto vmm = std::make_unique<gcVMM>();
    testing::internal::CaptureStderr();
    vmm->setMemoryModell(new gcVMM32BitCompact);
    const vmm_int addrs[] = {0xFFFFFF00, 0x00000100, 0x00ABCDEF, 0x0000FFF8};
    for (vmm_int a : addrs)
        for (vmm_int i = 0; i < 24 && a + i >= a; ++i)
            vmm->setByte(a + i, static_cast<char>(a ^ i));
    TempDir dir;
    gcDFHexMotorola f;
    ASSERT_TRUE(f.doWriteFile(dir.file("p.s"), vmm.get(), 0, 0xFFFFFFFE, 0));
    gcVMM back;
    back.setMemoryModell(new gcVMM32BitFast);
    ASSERT_TRUE(f.doReadFile(dir.file("p.s"), &back, 0, 0xFFFFFFFF, 0));
    testing::internal::GetCapturedStderr();
    for (vmm_int a : addrs)
        for (vmm_int i = 0; i < 24 && a + i >= a; ++i) {
            EXPECT_TRUE(back.isByteMapped(a + i)) << std::hex << a + i;
            EXPECT_EQ(back.getByte(a + i), static_cast<char>(a ^ i));
        }
    EXPECT_FALSE(back.isByteMapped(0x0000FFF8 + 24));
}

TEST(gcDFHexMotorola, RunsOfFullRecordsAreWrittenAsOneRecordAtATime)
{
    RunCases cases;
    // S1, S2 and S3 by the end address; no header type near the top (the records choose S3);
    // odd offsets; a last record that would pass 0xFFFFFFFF.
    cases.flat = {
        {0, 0x40, true},
        {3, 0x2FFD, true},
        {0xEFF0, 0x2000, true},
        {0xFFEFFD, 0x1003, true},
        {0xFFFFD000, 0x3000, true},
        {0xFFFFDFF9, 0x2007, true},
        {0xFFFFE000, 0x1FF8, true},
        {0xFFFFDFF9, 0x2008, false},
    };
    // Runs whose records outgrow the header's type part-way.
    cases.runs = {{0xFF08, 0x200, true}, {0xFFFE08, 0x300, true}, {0xFFFFD003, 0x2FF0, true}};
    // Whole pages across every type change.
    cases.pages = {0x0, 0xF000, 0x10000, 0xFFF000, 0x1000000, 0xFFFFE000, 0xFFFFF000};
    expectRunsWrittenRecordByRecord<gcDFHexMotorola>(cases);
}
} // namespace
