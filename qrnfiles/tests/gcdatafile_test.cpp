// The data file interface: patch list, file summary, options and message hooks.
#include "gcdatafile.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Blocks = std::vector<std::pair<uint64_t, uint64_t>>;

Blocks blocksOf(gcDataFile& f)
{
    Blocks b;
    for (int i = 0; i < f.getNumPatchBlocks(); ++i)
        b.emplace_back(f.getPatchBlock(i)->getStartInBuffer(), f.getPatchBlock(i)->getSizeInBuffer());
    return b;
}

TEST(gcDataFile, PatchListMergesOnlyBlocksThatContinueAnExistingOne)
{
    struct Case {
        const char* name;
        Blocks added;
        Blocks expected;
    };
    // clang-format off
    const Case cases[] = {
        {"continuation merges", {{0, 16}, {16, 16}}, {{0, 32}}},
        {"block before an existing one stays apart", {{16, 16}, {0, 16}}, {{16, 16}, {0, 16}}},
        {"overlap stays apart", {{0, 16}, {8, 16}}, {{0, 16}, {8, 16}}},
        {"gap filler joins the first only", {{0, 16}, {32, 16}, {16, 16}}, {{0, 32}, {32, 16}}},
        {"first qualifying block in list order wins", {{0, 16}, {100, 4}, {8, 8}, {16, 4}}, {{0, 20}, {100, 4}, {8, 8}}},
        {"merged block keeps growing", {{5, 1}, {6, 1}, {7, 1}, {9, 1}, {8, 1}}, {{5, 4}, {9, 1}}},
        {"equal ends: the earlier block wins over the one added last", {{0, 16}, {10, 6}, {16, 4}},
         {{0, 20}, {10, 6}}},
        {"equal ends: after the winner moves on, the other one is found", {{0, 16}, {10, 6}, {16, 4}, {16, 2}},
         {{0, 20}, {10, 8}}},
        {"blocks taking turns", {{0, 1}, {10, 1}, {1, 1}, {11, 1}, {2, 1}, {12, 1}}, {{0, 3}, {10, 3}}},
        {"block at the top end", {{UINT64_MAX - 1, 1}, {UINT64_MAX, 1}}, {{UINT64_MAX - 1, 2}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        gcDataFile f;
        for (auto [s, n] : c.added)
            f.addPatch(new gcDFPatchEntry(s, n));
        EXPECT_EQ(blocksOf(f), c.expected) << c.name;
    }
}

TEST(gcDataFile, CheapAddLooksAtTheLastBlockOnly)
{
    gcDataFile f;
    f.addPatch_cheap(new gcDFPatchEntry(0, 16));
    f.addPatch_cheap(new gcDFPatchEntry(100, 4));
    f.addPatch_cheap(new gcDFPatchEntry(16, 4));
    f.addPatch_cheap(new gcDFPatchEntry(20, 4));
    EXPECT_EQ(blocksOf(f), (Blocks{{0, 16}, {100, 4}, {16, 8}}));
}

TEST(gcDataFile, FirstAndLastAddressAndBlockAccess)
{
    gcDataFile f;
    EXPECT_EQ(f.getFirstAddr(), 0u);
    EXPECT_EQ(f.getLastAddr(), 0u);
    EXPECT_EQ(f.getNumPatchBlocks(), 0);
    f.addPatch(new gcDFPatchEntry(0x40, 0x10));
    f.addPatch(new gcDFPatchEntry(0x10, 0x08));
    f.addPatch(new gcDFPatchEntry(0x30, 0x08));
    EXPECT_EQ(f.getFirstAddr(), 0x10u);
    EXPECT_EQ(f.getLastAddr(), 0x4Fu);
    EXPECT_EQ(f.getPatchBlock(-1), nullptr);
    EXPECT_EQ(f.getPatchBlock(3), nullptr);
    ASSERT_NE(f.getPatchBlock(2), nullptr);
    EXPECT_EQ(f.getPatchBlock(2)->getBufferEndAddr(), 0x37u);
    f.addPatch(nullptr);
    EXPECT_EQ(f.getNumPatchBlocks(), 3);

    f.clrPatchList();
    EXPECT_EQ(f.getNumPatchBlocks(), 0);
    ASSERT_NE(f.getPatchList(), nullptr);
    // After clearing, old ends no longer attract new blocks.
    f.addPatch(new gcDFPatchEntry(0x50, 1));
    EXPECT_EQ(blocksOf(f), (Blocks{{0x50, 1}}));

    f.noPatchListSupport();
    f.addPatch(new gcDFPatchEntry(0, 1));
    EXPECT_EQ(f.getPatchList(), nullptr);
    EXPECT_EQ(f.getNumPatchBlocks(), 0);
    EXPECT_EQ(f.getPatchBlock(0), nullptr);
    EXPECT_EQ(f.getFirstAddr(), 0u);
}

TEST(gcDataFile, ManyScatteredBlocksStayFast)
{
    // Every other 16-byte block, then the gaps: the list holds 50000 blocks
    // and each gap filler finds its block at once.
    gcDataFile f;
    const uint64_t n = 50000;
    for (uint64_t i = 0; i < n; ++i)
        f.addPatch(new gcDFPatchEntry(i * 32, 16));
    for (uint64_t i = 0; i < n; ++i)
        f.addPatch(new gcDFPatchEntry(i * 32 + 16, 16));
    ASSERT_EQ(f.getNumPatchBlocks(), static_cast<int>(n));
    EXPECT_EQ(f.getPatchBlock(0)->getSizeInBuffer(), 32u);
    EXPECT_EQ(f.getPatchBlock(static_cast<int>(n - 1))->getSizeInBuffer(), 32u);
}

TEST(gcDataFile, BaseClassDefaultsAndOptions)
{
    gcDataFile f;
    EXPECT_EQ(f.getShortDesc(), "template-file-class");
    EXPECT_EQ(f.getFilter(), "*.*");
    EXPECT_EQ(f.createObject(), nullptr);
    EXPECT_FALSE(f.canRead() || f.canWrite() || f.hasCheck4CheckSum() || f.hasSignature());
    EXPECT_FALSE(f.doProbeFileType("x"));
    EXPECT_EQ(f.doReadFileInfo("x"), nullptr);
    char b[4] = {};
    EXPECT_FALSE(f.doReadFile("x", static_cast<void*>(b), 0, 3, 0));
    EXPECT_FALSE(f.doWriteFile("x", static_cast<void*>(b), 0, 3, 0));

    EXPECT_TRUE(f.getCheck4CheckSum());
    f.setCheck4CheckSum(false);
    EXPECT_FALSE(f.getCheck4CheckSum());

    struct Case {
        gcDataFile::tFileWatch mode;
        bool watch, ask;
        const char* name;
    };
    for (const Case& c : {Case{0, false, false, ""}, Case{1, true, false, "a.hex"}, Case{2, true, true, "a.hex"}}) {
        f.setFileWatch("a.hex", c.mode);
        EXPECT_EQ(f.isFileWatch(), c.watch);
        EXPECT_EQ(f.isFileWatchAskBeforeReload(), c.ask);
        EXPECT_EQ(f.getFileWatchName(), c.name);
    }
}

TEST(gcDataFile, HooksPrintUnlessMuted)
{
    gcDataFile f;
    testing::internal::CaptureStderr();
    f.handleError("one");
    f.handleWarning("two");
    f.suppressMessages(true);
    f.handleError("three");
    f.handleWarning("four");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: one\nWarning: two\n");
}

TEST(gcDataFile, InfoRecordFlags)
{
    gcDFInfo info;
    EXPECT_FALSE(info.hasFirstAddr() || info.hasLastAddr() || info.hasSegments() || info.hasId() ||
                 info.hasFileOffset());
    info.setStartAddr(1);
    info.setLastAddr(2);
    info.setNumSegments(3);
    info.setId("abc");
    info.setFileOffset(4);
    EXPECT_TRUE(info.hasFirstAddr() && info.hasLastAddr() && info.hasSegments() && info.hasId() &&
                info.hasFileOffset());
    EXPECT_EQ(info.getFirstAddr() + info.getLastAddr() + info.getNumSegments() + info.getFileOffset(), 10u);
    EXPECT_EQ(info.getId(), "abc");
    info.clear();
    EXPECT_FALSE(info.hasId());
    EXPECT_EQ(info.getId(), "");
    EXPECT_EQ(info.getLastAddr(), 0u);
}

} // namespace
