// Intel hex format: records, reading windows, failures and the writers.
#include "gcdfhexintel.h"
#include "gcdfhexmotorola.h"
#include "gcvmemorymodell.h"
#include "gcvmmbase.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace testutil;

namespace {

struct ReadCase {
    const char* name;
    std::string file;
    uint64_t bufStart, bufEnd, fileOffset;
    bool check;
    bool ok;
    // (buffer index, byte) pairs expected in the buffer
    std::vector<std::pair<size_t, unsigned>> stored;
    std::vector<std::pair<uint64_t, uint64_t>> blocks;
    std::string messages;
};

std::vector<std::pair<uint64_t, uint64_t>> blocksOf(gcDataFile& f)
{
    std::vector<std::pair<uint64_t, uint64_t>> b;
    for (int i = 0; i < f.getNumPatchBlocks(); ++i)
        b.emplace_back(f.getPatchBlock(i)->getStartInBuffer(), f.getPatchBlock(i)->getSizeInBuffer());
    return b;
}

const std::string eof = ":00000001FF";

TEST(gcDFHexIntel, ReadsRecordsIntoTheWindow)
{
    // clang-format off
    const std::vector<ReadCase> cases = {
        {"no end record", lines({ihex(0, 0x10, {1, 2, 3})}), 0, 0xFF, 0, true, true, {{0x10, 1}, {0x12, 3}},
         {{0x10, 3}}, ""},
        {"end record only", lines({eof}), 0, 0xFF, 0, true, true, {}, {}, ""},
        {"no record at all", "hello\nworld\n", 0, 0xFF, 0, true, false, {}, {}, "Error: no data read\n"},
        {"records after the end are not read", lines({ihex(0, 0, {9}), eof, ihex(0, 1, {8})}), 0, 0xFF, 0, true,
         true, {{0, 9}, {1, 0xEE}}, {{0, 1}}, ""},
        {"window with offset", lines({ihex(0, 0x8000, {1, 2, 3}), eof}), 0x100, 0x1FF, 0x8000, true, true,
         {{0x100, 1}, {0x102, 3}}, {{0x100, 3}}, ""},
        {"record partly outside", lines({ihex(0, 0xFE, {1, 2, 3, 4}), eof}), 0, 0xFF, 0, true, true,
         {{0xFE, 1}, {0xFF, 2}}, {{0xFE, 2}}, "Warning: hex-data ignored (2 bytes outside the window)\n"},
        {"record before the window", lines({ihex(0, 0x10, {1}), ihex(0, 0x20, {2}), eof}), 0, 0xFF, 0x20, true, true,
         {{0, 2}}, {{0, 1}}, "Warning: hex-data ignored (1 bytes outside the window)\n"},
        {"bad checksum, check on", lines({ihex(0, 0, {1}), ":0100010002FF", eof}), 0, 0xFF, 0, true, false,
         {{0, 0xEE}, {1, 0xEE}}, {}, "Error: check sum error (line 2)\n"},
        {"bad checksum, check off", lines({ihex(0, 0, {1}), ":0100010002FF", eof}), 0, 0xFF, 0, false, true,
         {{0, 1}, {1, 2}}, {{0, 2}}, "Warning: check sum error (line 2)\n"},
        {"segment base and no wrap at 64 KiB", lines({ihex(2, 0, {0x10, 0x00}), ihex(0, 0xFFFF, {5, 6}), eof}),
         0, 0x3FFFF, 0, true, true, {{0x1FFFF, 5}, {0x20000, 6}}, {{0x1FFFF, 2}}, ""},
        {"linear base", lines({ihex(4, 0, {0x00, 0x02}), ihex(0, 0x0010, {7}), eof}), 0, 0x3FFFF, 0, true, true,
         {{0x20010, 7}}, {{0x20010, 1}}, ""},
        {"lower-case digits, DOS lines, trailing words",
         ":0300000001020Af0 comment\r\n   :00000001ff\r\n", 0, 0xFF, 0, true, true, {{2, 0x0A}}, {{0, 3}}, ""},
        {"unix lines and blank lines", "\n\n" + ihex(0, 4, {0xAB}) + "\n\n" + eof + "\n", 0, 0xFF, 0, true, true,
         {{4, 0xAB}}, {{4, 1}}, ""},
        {"start segment and unknown types ignored",
         lines({ihex(3, 0, {0, 0, 0, 0}), ihex(5, 0, {0, 0, 0, 0}), ihex(0x11, 0, {1}), ihex(0, 1, {2}), eof}), 0,
         0xFF, 0, true, true, {{1, 2}}, {{1, 1}}, ""},
        {"non-hex character stops with an error", lines({ihex(0, 0, {1}), ":01000100G2FC", ihex(0, 2, {3}), eof}), 0,
         0xFF, 0, true, false, {{0, 0xEE}, {2, 0xEE}}, {}, "Error: corrupt file\n"},
        {"lone character lines are skipped", lines({ihex(0, 0, {1}), "x", "S", ihex(0, 1, {2}), eof}), 0, 0xFF, 0,
         true, true, {{0, 1}, {1, 2}}, {{0, 2}}, ""},
        {"lone colon is a broken record", lines({ihex(0, 0, {1}), ":", ihex(0, 1, {2}), eof}), 0, 0xFF, 0, true,
         false, {{0, 0xEE}, {1, 0xEE}}, {}, "Error: corrupt file\n"},
        {"end record with data", lines({ihex(0, 0, {1}), ihex(1, 0, {0}), eof}), 0, 0xFF, 0, true, false, {{0, 0xEE}},
         {}, "Error: file corrupt\n"},
        {"extended record with an offset", lines({ihex(4, 1, {0, 1}), ihex(0, 0, {1}), eof}), 0, 0xFF, 0, true,
         false, {{0, 0xEE}}, {}, "Error: file corrupt\n"},
        {"extended record of three bytes", lines({ihex(2, 0, {0, 1, 0})}), 0, 0xFF, 0, true, false, {}, {},
         "Error: file corrupt\n"},
        {"all bytes outside the window", lines({ihex(0, 0x200, {1}), eof}), 0, 0xFF, 0, true, true, {}, {},
         "Warning: hex-data ignored (1 bytes outside the window)\nWarning: no data read\n"},
        {"all bytes outside and no end record", lines({ihex(0, 0x200, {1})}), 0, 0xFF, 0, true, false, {}, {},
         "Warning: hex-data ignored (1 bytes outside the window)\nError: no data read\n"},
        {"later record wins where records overlap", lines({ihex(0, 0, {1, 2, 3}), ihex(0, 1, {7, 8}), eof}), 0, 0xFF,
         0, true, true, {{0, 1}, {1, 7}, {2, 8}}, {{0, 3}, {1, 2}},
         "Warning: overlapping records (2 bytes given more than once, the later ones kept)\n"},
        {"two records on one line", ihex(0, 0, {1}) + " " + ihex(0, 1, {2}) + "\n" + eof + "\n", 0, 0xFF, 0, true,
         true, {{0, 1}, {1, 2}}, {{0, 2}}, ""},
        {"DOS lines, then Unix lines", ihex(0, 0, {1}) + "\r\n" + ihex(0, 1, {2}) + "\r\n" + ihex(0, 2, {3}) + "\n" +
         ihex(0, 3, {4}) + "\n" + eof + "\n", 0, 0xFF, 0, true, true, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, {{0, 4}}, ""},
        {"Unix lines, then lines ending in CR", ihex(0, 0, {1}) + "\n" + ihex(0, 1, {2}) + "\r" + ihex(0, 2, {3}) +
         "\r" + eof + "\r", 0, 0xFF, 0, true, true, {{0, 1}, {1, 2}, {2, 3}}, {{0, 3}}, ""},
        {"record crossing 4 GiB in a flat read", lines({ihex(4, 0, {0xFF, 0xFF}), ihex(0, 0xFFFF, {5, 6}), eof}), 0,
         0xFF, 0xFFFFFFF0, true, false, {{0x0F, 0xEE}}, {}, "Error: record crosses 4 GiB (line 2)\n"},
        {"zero byte in a line", ihex(0, 0, {1}) + "\n" + std::string(":01000\0", 7) + "\n" + eof + "\n", 0, 0xFF, 0,
         true, false, {{0, 0xEE}}, {}, "Error: zero byte in line (line 2)\n"},
    };
    // clang-format on
    TempDir dir;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("in.hex"), c.file);
        std::vector<char> buffer(0x40000, static_cast<char>(0xEE));
        gcDFHexIntel f;
        f.setCheck4CheckSum(c.check);
        testing::internal::CaptureStderr();
        const bool ok = f.doReadFile(dir.file("in.hex"), std::span<char>(buffer), c.bufStart, c.bufEnd, c.fileOffset);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), named(c.messages, dir.file("in.hex")));
        EXPECT_EQ(ok, c.ok);
        for (auto [index, value] : c.stored)
            EXPECT_EQ(static_cast<unsigned char>(buffer[index]), value) << "index " << index;
        EXPECT_EQ(blocksOf(f), c.blocks);
    }
}

TEST(gcDFHexIntel, ReadFailuresNameTheirCause)
{
    TempDir dir;
    gcDFHexIntel f;
    char b[16];
    testing::internal::CaptureStderr();
    EXPECT_FALSE(f.doReadFile(dir.file("missing.hex"), static_cast<void*>(b), 0, 15, 0));
    // A line longer than a text line can be is not taken for the end of the file.
    writeFile(dir.file("long.hex"), lines({ihex(0, 0, {1}), ":" + std::string(20000, '0'), ihex(0, 1, {2})}));
    EXPECT_FALSE(f.doReadFile(dir.file("long.hex"), static_cast<void*>(b), 0, 15, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              named("Error: unable to open file\n", dir.file("missing.hex")) +
                  named("Error: line too long (line 2)\n", dir.file("long.hex")));
}

TEST(gcDFHexIntel, WindowMustFitTheCallersBuffer)
{
    TempDir dir;
    writeFile(dir.file("in.hex"), lines({ihex(0, 0x20, {1, 2}), eof}));
    gcDFHexIntel f;
    std::vector<char> small(0x10, 0);
    gcDFHexIntel g;
    std::vector<char> big0(0x30, 0);
    ASSERT_TRUE(g.doReadFile(dir.file("in.hex"), std::span<char>(big0), 0, 0x2F, 0));
    testing::internal::CaptureStderr();
    // A refused read leaves no blocks of an earlier read behind.
    EXPECT_FALSE(g.doReadFile(dir.file("in.hex"), std::span<char>(small), 0, 0x2F, 0));
    EXPECT_EQ(g.getNumPatchBlocks(), 0);
    EXPECT_FALSE(f.doReadFile(dir.file("in.hex"), std::span<char>(small), 0, 0xFFFF, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              named("Error: invalid buffer settings\nError: invalid buffer settings\n", dir.file("in.hex")));
    EXPECT_EQ(small, std::vector<char>(0x10, 0));
    std::vector<char> big(0x30, 0);
    EXPECT_TRUE(f.doReadFile(dir.file("in.hex"), std::span<char>(big), 0, 0x2F, 0));
    EXPECT_EQ(big[0x21], 2);
}

TEST(gcDFHexIntel, InfoReadAndProbeKeepTheUsersSettings)
{
    TempDir dir;
    writeFile(dir.file("in.hex"), lines({ihex(0, 0x10, {1, 2}), ":0100200002FF", ihex(0, 0x40, {3}), eof}));
    for (bool mute : {false, true}) {
        for (bool check : {false, true}) {
            gcDFHexIntel f;
            f.suppressMessages(mute);
            f.setCheck4CheckSum(check);
            testing::internal::CaptureStderr();
            std::unique_ptr<gcDFInfo> info(f.doReadFileInfo(dir.file("in.hex")));
            EXPECT_TRUE(f.doProbeFileType(dir.file("in.hex")));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->getFirstAddr(), 0x10u);
            EXPECT_EQ(info->getLastAddr(), 0x40u);
            EXPECT_EQ(info->getNumSegments(), 3u);
            EXPECT_FALSE(info->hasId());
            EXPECT_EQ(f.isMuted(), mute);
            EXPECT_EQ(f.getCheck4CheckSum(), check);
        }
    }
    gcDFHexIntel f;
    EXPECT_EQ(f.doReadFileInfo(dir.file("missing.hex")), nullptr);
}

TEST(gcDFHexIntel, ProbeLooksAtThirtyTokensAtMost)
{
    struct Case {
        const char* name;
        std::string file;
        bool found;
    };
    std::vector<std::string> comments29(29, "; note"), comments30(30, "; note");
    comments29.push_back(ihex(0, 0, {1}));
    comments30.push_back(ihex(0, 0, {1}));
    const std::vector<Case> cases = {
        {"record after 29 other tokens", lines(comments29), true},
        {"record after 30 other tokens", lines(comments30), false},
        {"incomplete record is enough", ":0\n", true},
        {"non-hex character", ":01G0\n", false},
        {"S-record file", lines({srec(1, 0, 2, {1}), "S9030000FC"}), false},
        {"empty file", "", false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        writeFile(dir.file("p.hex"), c.file);
        gcDFHexIntel f;
        EXPECT_EQ(f.doProbeFileType(dir.file("p.hex")), c.found) << c.name;
    }
    gcDFHexIntel f;
    EXPECT_FALSE(f.doProbeFileType(dir.file("missing.hex")));
    // The over-long probe file still reads normally.
    writeFile(dir.file("p.hex"), lines(comments30));
    char b[4] = {};
    EXPECT_TRUE(f.doReadFile(dir.file("p.hex"), static_cast<void*>(b), 0, 3, 0));
    EXPECT_EQ(b[0], 1);
}

std::string writeFlat(const std::vector<char>& data, uint64_t bufStart, uint64_t bufEnd, uint64_t fileOffset,
                      bool expectOk = true)
{
    TempDir dir;
    gcDFHexIntel f;
    EXPECT_EQ(f.doWriteFile(dir.file("out.hex"), std::span<const char>(data), bufStart, bufEnd, fileOffset), expectOk);
    return readFile(dir.file("out.hex"));
}

TEST(gcDFHexIntel, WrittenRecordsAreByteExact)
{
    const std::vector<char> d123 = {1, 2, 3};
    EXPECT_EQ(writeFlat(d123, 0, 2, 0x100), ":03010000010203F6\r\n:00000001FF\r\n");

    std::vector<char> d32(0x20);
    for (size_t i = 0; i < d32.size(); ++i)
        d32[i] = static_cast<char>(i);
    std::string first16, second16;
    for (unsigned i = 0; i < 16; ++i) {
        first16 += hexByte(i);
        second16 += hexByte(i + 16);
    }
    auto rec = [](unsigned addr, unsigned from) {
        std::vector<unsigned> v;
        for (unsigned i = 0; i < 16; ++i)
            v.push_back(from + i);
        return ihex(0, addr, v);
    };
    EXPECT_EQ(writeFlat(d32, 0, 0x1F, 0xFFF0),
              lines({":020000020000FC", rec(0xFFF0, 0), ":020000021000EC", rec(0, 16), eof}));
    EXPECT_EQ(writeFlat(d32, 0, 0x1F, 0xFFFF0),
              lines({":02000004000FEB", rec(0xFFF0, 0), ":020000040010EA", rec(0, 16), eof}));
    // A record is never split across 64 KiB when the start is not aligned:
    // the part past the boundary gets its own record after a new base.
    // clang-format off
    EXPECT_EQ(writeFlat(d32, 0, 0x0F, 0x1FFF8), lines({":020000021000EC", ihex(0, 0xFFF8, {0, 1, 2, 3, 4, 5, 6, 7}),
                                                       ":020000022000DC", ihex(0, 0, {8, 9, 10, 11, 12, 13, 14, 15}),
                                                       eof}));
    // clang-format on
}

TEST(gcDFHexIntel, WriteRecordLengthsAndBadWindows)
{
    std::vector<char> d(40, 'a');
    const std::string out = writeFlat(d, 0, 39, 0);
    EXPECT_EQ(out.substr(0, 3), ":10");
    EXPECT_NE(out.find("\r\n:10001000"), std::string::npos);
    EXPECT_NE(out.find("\r\n:08002000"), std::string::npos);
    EXPECT_EQ(writeFlat(d, 7, 7, 0), lines({ihex(0, 0, {'a'}), eof}));

    TempDir dir;
    gcDFHexIntel f;
    testing::internal::CaptureStderr();
    // A refused write creates nothing.
    EXPECT_FALSE(f.doWriteFile(dir.file("bad.hex"), static_cast<void*>(d.data()), 5, 4, 0));
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.hex")));
    // Intel hex addresses end at 4 GiB.
    EXPECT_FALSE(f.doWriteFile(dir.file("high.hex"), static_cast<void*>(d.data()), 0, 15, 0xFFFFFFF8u));
    EXPECT_TRUE(f.doWriteFile(dir.file("top.hex"), static_cast<void*>(d.data()), 0, 15, 0xFFFFFFF0u));
    EXPECT_FALSE(f.doWriteFile(dir.file("nodir/x.hex"), static_cast<void*>(d.data()), 0, 15, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              named("Error: invalid buffer settings\n", dir.file("bad.hex")) +
                  named("Error: invalid buffer settings\n", dir.file("high.hex")) +
                  named("Error: unable to open file for writing\n", dir.file("nodir/x.hex")));
    EXPECT_EQ(readFile(dir.file("top.hex")),
              lines({":02000004FFFFFC", ihex(0, 0xFFF0, std::vector<unsigned>(16, 'a')), eof}));
}

TEST(gcDFHexIntel, PagedWriteLeavesGapsOut)
{
    auto vmm = fastMemory();
    for (unsigned i = 5; i <= 9; ++i)
        vmm->setByte(0x3000 + i, static_cast<char>(i));
    TempDir dir;
    gcDFHexIntel f;
    EXPECT_TRUE(f.doWriteFile(dir.file("p.hex"), vmm.get(), 0, 0xFFFF, 0));
    EXPECT_EQ(readFile(dir.file("p.hex")), lines({ihex(0, 0x3005, {5, 6, 7, 8, 9}), eof}));
}

TEST(gcDFHexIntel, LineBufferMakesRecordsOfSixteen)
{
    TempDir dir;
    gcDFHexIntel f;
    ASSERT_TRUE(f.tryOpenWrite(dir.file("lb.hex"), gcTextFile::ftDos, 2));
    ASSERT_TRUE(f.writeHexHeader(0x1000));
    f.initHexBytePut();
    std::vector<unsigned> all;
    for (unsigned i = 0; i < 20; ++i) {
        EXPECT_TRUE(f.putHexByte(0x100 + i, static_cast<char>(i)));
        all.push_back(i);
    }
    EXPECT_TRUE(f.putHexByte(0x200, 'z'));
    EXPECT_TRUE(f.putRestHexBytes());
    f.closeCurrentFile();
    EXPECT_EQ(readFile(dir.file("lb.hex")),
              lines({ihex(0, 0x100, std::vector<unsigned>(all.begin(), all.begin() + 16)),
                     ihex(0, 0x110, std::vector<unsigned>(all.begin() + 16, all.end())), ihex(0, 0x200, {'z'})}));
}

// Fails every data record from the given one on.
class FailingIntel : public gcDFHexIntel {
public:
    explicit FailingIntel(int failFrom) : m_failFrom(failFrom) {}
    bool writeHexLines(uint64_t address, const char* data, uint64_t count) override
    {
        if (++m_records >= m_failFrom)
            return false;
        return gcDFHexIntel::writeHexLines(address, data, count);
    }
    // Every record passes writeHexLines, runs of them too.
    int64_t writeFullRecords(uint64_t, const char*, uint64_t) override { return 0; }

private:
    int m_failFrom;
    int m_records = 0;
};

TEST(gcDFHexIntel, FailedRecordFailsThePagedWrite)
{
    auto vmm = fastMemory();
    std::vector<char> page(4096, 'p');
    vmm->setBlock(0x1000, page.data(), 4096); // whole page
    vmm->setBlock(0x2100, page.data(), 100);  // partly written page
    TempDir dir;
    for (int failFrom : {1, 200, 258, 263}) {
        FailingIntel f(failFrom);
        EXPECT_FALSE(f.doWriteFile(dir.file("f.hex"), vmm.get(), 0, 0xFFFF, 0)) << failFrom;
    }
    FailingIntel never(1000);
    EXPECT_TRUE(never.doWriteFile(dir.file("f.hex"), vmm.get(), 0, 0xFFFF, 0));
}

TEST(gcDFHexIntel, PagedRoundTripOverEveryMemoryModelAndOrder)
{
    // Regions first touched from the top down: the sparse models walk them in
    // that order, and the records must still land at their own addresses.
    const vmm_int addrs[] = {0x03000010, 0x01FFFFF8, 0x00012345, 0x00000002};
    for (int m = 0; m < 3; ++m) {
        auto vmm = std::make_unique<gcVMM>();
        testing::internal::CaptureStderr();
        vmm->setMemoryModell(m == 0   ? static_cast<gcVMemoryModell*>(new gcVMM32BitCompact)
                             : m == 1 ? static_cast<gcVMemoryModell*>(new gcVMM32BitFast)
                                      : static_cast<gcVMemoryModell*>(new gcVMM32BitSmall));
        for (vmm_int a : addrs)
            for (vmm_int i = 0; i < 20; ++i)
                vmm->setByte(a + i, static_cast<char>(a + i));
        TempDir dir;
        gcDFHexIntel f;
        ASSERT_TRUE(f.doWriteFile(dir.file("m.hex"), vmm.get(), 0, 0xFFFFFFFF, 0));
        gcVMM back;
        back.setMemoryModell(new gcVMM32BitCompact);
        ASSERT_TRUE(f.doReadFile(dir.file("m.hex"), &back, 0, 0xFFFFFFFF, 0));
        testing::internal::GetCapturedStderr();
        for (vmm_int a : addrs) {
            for (vmm_int i = 0; i < 20; ++i) {
                EXPECT_TRUE(back.isByteMapped(a + i)) << m << " " << std::hex << a + i;
                EXPECT_EQ(back.getByte(a + i), static_cast<char>(a + i));
            }
            EXPECT_FALSE(back.isByteMapped(a + 20));
        }
    }
}

TEST(gcDFHexIntel, PagedReadKeepsToTheMemorysAddresses)
{
    TempDir dir;
    writeFile(dir.file("in.hex"), lines({ihex(4, 0, {0xFF, 0xFF}), ihex(0, 0xFFFE, {1, 2, 3, 4}), eof}));
    auto vmm = fastMemory();
    gcDFHexIntel f;
    testing::internal::CaptureStderr();
    // Window starting at 0x100000000 cannot be held.
    EXPECT_FALSE(f.doReadFile(dir.file("in.hex"), vmm.get(), uint64_t{1} << 32, UINT64_MAX, 0));
    // Bytes past 0xFFFFFFFF are left out, not wrapped to address 0.
    EXPECT_TRUE(f.doReadFile(dir.file("in.hex"), vmm.get(), 0, UINT64_MAX, 0));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(named("Error: invalid buffer settings\n", dir.file("in.hex"))), std::string::npos);
    EXPECT_NE(err.find(named("Warning: hex-data ignored (2 bytes outside the window)\n", dir.file("in.hex"))),
              std::string::npos);
    EXPECT_EQ(vmm->getByte(0xFFFFFFFE), 1);
    EXPECT_EQ(vmm->getByte(0xFFFFFFFF), 2);
    EXPECT_FALSE(vmm->isByteMapped(0));
    EXPECT_FALSE(vmm->isByteMapped(1));
}

// Writes the data as Intel hex and as S-records under a file size limit;
// exit status bit 0: the Intel write succeeded, bit 1: the S-record write.
[[noreturn]] void writeUnderLimit(rlim_t limit, const std::string& name, const std::vector<char>& d)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{limit, limit};
    setrlimit(RLIMIT_FSIZE, &lim);
    gcDFHexIntel intel;
    gcDFHexMotorola moto;
    intel.suppressMessages(true);
    moto.suppressMessages(true);
    const bool a = intel.doWriteFile(name, std::span<const char>(d), 0, d.size() - 1, 0);
    const bool b = moto.doWriteFile(name, std::span<const char>(d), 0, d.size() - 1, 0);
    std::exit((a ? 1 : 0) + (b ? 2 : 0));
}

// A file that cannot take all its lines (a full disk, here a file size
// limit) fails the write, also when the loss happens at the final flush.
TEST(gcDFHexIntel, ShortWrittenFileFailsTheWrite)
{
    TempDir dir;
    const std::vector<char> d(1000, 'x');
    const std::string name = dir.file("full.hex");
    EXPECT_EXIT(writeUnderLimit(1000, name, d), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(writeUnderLimit(1 << 20, name, d), testing::ExitedWithCode(3), "");
}

TEST(gcDFHexIntel, RunsOfFullRecordsAreWrittenAsOneRecordAtATime)
{
    RunCases cases;
    // Segment and linear address records by the end address; records across 64 KiB
    // from odd offsets; the last 64 KiB below 4 GiB; a record that would pass it.
    cases.flat = {
        {0, 0x40, true},
        {3, 0x2FFD, true},
        {0xEFF5, 0x2000, true},
        {0xFDFF8, 0x3000, true},
        {0xFFFFD000, 0x3000, true},
        {0xFFFFDFF9, 0x2007, true},
        {0xFFFFDFF9, 0x2008, false},
    };
    // Runs that cross 64 KiB blocks part-way, with and without an address record already written,
    // and one that passes 4 GiB.
    cases.runs = {{0xFF08, 0x200, true}, {0xFFFE08, 0x300, true}, {0x1FFF0, 0x2FF0, true}, {0xFFFFFF08, 0x200, false}};
    // Whole pages in several 64 KiB blocks, below 1 MiB and above it.
    cases.pages = {0x0, 0xF000, 0x10000, 0xFF000, 0x100000, 0xFFFFE000, 0xFFFFF000};
    expectRunsWrittenRecordByRecord<gcDFHexIntel>(cases);
}

} // namespace
