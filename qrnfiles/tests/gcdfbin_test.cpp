// Binary format: windows, offsets, failures and the paged writer.
#include "gcdfbin.h"
#include "gcvmemorymodell.h"
#include "gcvmmbase.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <memory>

using namespace testutil;

namespace {

std::string pattern(size_t n)
{
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 7 + i / 256);
    return s;
}

TEST(gcDFBin, ReadsTheWindowFromTheOffset)
{
    struct Case {
        const char* name;
        size_t fileSize;
        uint64_t bufStart, bufEnd, fileOffset;
        bool ok;
        uint64_t stored; // bytes placed at bufStart
        std::string messages;
    };
    const Case cases[] = {
        {"short file", 100, 0, 0xFF, 0, true, 100, ""},
        {"window inside a long file", 1000, 0x10, 0x1F, 0x20, true, 16, ""},
        {"window up to the last byte", 1000, 0, 0xFF, 999, true, 1, ""},
        {"offset at the end", 1000, 0, 0xFF, 1000, false, 0, "Error: invalid buffer size or offset\n"},
        {"offset past the end", 1000, 0, 0xFF, 5000, false, 0, "Error: invalid buffer size or offset\n"},
        {"offset far past the end", 1000, 0, 0xFF, UINT64_MAX, false, 0, "Error: invalid buffer size or offset\n"},
        {"empty file", 0, 0, 0xFF, 0, false, 0, "Error: invalid buffer size or offset\n"},
        {"window upside down", 100, 5, 4, 0, false, 0, "Error: invalid buffer settings\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = pattern(c.fileSize);
        writeFile(dir.file("in.bin"), content);
        std::vector<char> buffer(0x200, 'U');
        gcDFBin f;
        testing::internal::CaptureStderr();
        EXPECT_EQ(f.doReadFile(dir.file("in.bin"), std::span<char>(buffer), c.bufStart, c.bufEnd, c.fileOffset), c.ok);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), named(c.messages, dir.file("in.bin")));
        for (size_t i = 0; i < buffer.size(); ++i) {
            const bool inside = i >= c.bufStart && i < c.bufStart + c.stored;
            const char expected = inside ? content[i - c.bufStart + c.fileOffset] : 'U';
            ASSERT_EQ(buffer[i], expected) << "index " << i;
        }
        if (c.ok) {
            ASSERT_EQ(f.getNumPatchBlocks(), 1);
            EXPECT_EQ(f.getPatchBlock(0)->getStartInBuffer(), c.bufStart);
            EXPECT_EQ(f.getPatchBlock(0)->getSizeInBuffer(), c.stored);
        } else {
            EXPECT_EQ(f.getNumPatchBlocks(), 0);
        }
    }
    gcDFBin f;
    char b[4];
    testing::internal::CaptureStderr();
    EXPECT_FALSE(f.doReadFile(dir.file("missing.bin"), static_cast<void*>(b), 0, 3, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: unable to open file (" + dir.file("missing.bin") + ")\n");
}

TEST(gcDFBin, InfoAndProbe)
{
    TempDir dir;
    writeFile(dir.file("k.bin"), pattern(1000));
    writeFile(dir.file("empty.bin"), "");
    gcDFBin f;
    std::unique_ptr<gcDFInfo> info(f.doReadFileInfo(dir.file("k.bin")));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getFirstAddr(), 0u);
    EXPECT_EQ(info->getLastAddr(), 999u);
    EXPECT_FALSE(info->hasSegments() || info->hasId() || info->hasFileOffset());
    testing::internal::CaptureStderr();
    EXPECT_EQ(f.doReadFileInfo(dir.file("empty.bin")), nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(f.doProbeFileType(dir.file("missing")));
    EXPECT_EQ(f.getShortDesc(), "Binaray file");
    EXPECT_FALSE(f.hasCheck4CheckSum() || f.hasSignature());
}

TEST(gcDFBin, WritesTheWindowAfterZeros)
{
    TempDir dir;
    const std::string data = pattern(0x40);
    gcDFBin f;
    ASSERT_TRUE(f.doWriteFile(dir.file("o.bin"), std::span<const char>(data.data(), data.size()), 0x10, 0x1F, 4));
    EXPECT_EQ(readFile(dir.file("o.bin")), std::string(4, '\0') + data.substr(0x10, 16));

    testing::internal::CaptureStderr();
    EXPECT_FALSE(f.doWriteFile(dir.file("bad.bin"), std::span<const char>(data.data(), data.size()), 5, 4, 0));
    EXPECT_FALSE(f.doWriteFile(dir.file("all.bin"), static_cast<void*>(nullptr), 0, UINT64_MAX, 0));
    EXPECT_FALSE(f.doWriteFile(dir.file("big.bin"), std::span<const char>(data.data(), data.size()), 0, 0x40, 0));
    EXPECT_FALSE(f.doWriteFile(dir.file("no/dir.bin"), std::span<const char>(data.data(), data.size()), 0, 1, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              named("Error: invalid buffer settings\n", dir.file("bad.bin")) +
                  named("Error: invalid buffer settings\n", dir.file("all.bin")) +
                  named("Error: invalid buffer settings\n", dir.file("big.bin")) +
                  named("Error: unable to open file for writing\n", dir.file("no/dir.bin")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.bin")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("big.bin")));
}

std::unique_ptr<gcVMM> memoryOf(gcVMemoryModell* model)
{
    auto vmm = std::make_unique<gcVMM>();
    testing::internal::CaptureStderr();
    vmm->setMemoryModell(model);
    testing::internal::GetCapturedStderr();
    return vmm;
}

TEST(gcDFBin, PagedWriteFillsGapsAndCutsToTheWindow)
{
    auto vmm = memoryOf(new gcVMM32BitFast);
    const std::string page = pattern(0x1000);
    vmm->setBlock(0x2000, page.data(), 0x1000);
    TempDir dir;
    gcDFBin f;
    ASSERT_TRUE(f.doWriteFile(dir.file("p.bin"), vmm.get(), 0, 0x2FFF, 0));
    EXPECT_EQ(readFile(dir.file("p.bin")), std::string(0x2000, '\0') + page);

    // Window inside one page, with a file offset.
    ASSERT_TRUE(f.doWriteFile(dir.file("q.bin"), vmm.get(), 0x2010, 0x201F, 3));
    EXPECT_EQ(readFile(dir.file("q.bin")), std::string(3, '\0') + page.substr(0x10, 16));

    // Window reaching past every page: the tail reads 0.
    ASSERT_TRUE(f.doWriteFile(dir.file("r.bin"), vmm.get(), 0x2F00, 0x4FFF, 0));
    EXPECT_EQ(readFile(dir.file("r.bin")), page.substr(0xF00) + std::string(0x2000, '\0'));
}

TEST(gcDFBin, PagedWriteEqualsFlatWriteOverEveryModel)
{
    // Regions touched from the top down: the sparse models hand the pages over
    // out of address order.
    const vmm_int addrs[] = {0x02000FF0, 0x01FFFFF0, 0x00010000, 0x00000005};
    const uint64_t bufStart = 0x3, bufEnd = 0x02001010, fileOffset = 7;
    std::string flat(bufEnd + 1, '\0');
    const std::string chunk = pattern(0x30);
    for (vmm_int a : addrs)
        flat.replace(a, chunk.size(), chunk);
    TempDir dir;
    gcDFBin f;
    ASSERT_TRUE(f.doWriteFile(dir.file("flat.bin"), std::span<const char>(flat.data(), flat.size()), bufStart, bufEnd,
                              fileOffset));
    const std::string expected = readFile(dir.file("flat.bin"));
    ASSERT_EQ(expected.size(), fileOffset + bufEnd - bufStart + 1);
    for (gcVMemoryModell* model :
         {static_cast<gcVMemoryModell*>(new gcVMM32BitCompact), static_cast<gcVMemoryModell*>(new gcVMM32BitFast),
          static_cast<gcVMemoryModell*>(new gcVMM32BitSmall)}) {
        auto vmm = memoryOf(model);
        testing::internal::CaptureStderr();
        for (vmm_int a : addrs)
            vmm->setBlock(a, chunk.data(), static_cast<vmm_int>(chunk.size()));
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(f.doWriteFile(dir.file("paged.bin"), vmm.get(), bufStart, bufEnd, fileOffset));
        EXPECT_TRUE(readFile(dir.file("paged.bin")) == expected) << vmm->getPageSize();
    }
}

TEST(gcDFBin, PagedReadStoresPiecesAndKeepsToTheMemory)
{
    TempDir dir;
    const std::string content = pattern(40000);
    writeFile(dir.file("in.bin"), content);
    auto vmm = memoryOf(new gcVMM32BitCompact);
    gcDFBin f;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(f.doReadFile(dir.file("in.bin"), vmm.get(), 0x0FFFF000, UINT64_MAX, 100));
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(f.getNumPatchBlocks(), 1);
    EXPECT_EQ(f.getPatchBlock(0)->getSizeInBuffer(), 39900u);
    std::string back(39900, 0);
    vmm->getBlock(0x0FFFF000, back.data(), 39900);
    EXPECT_EQ(back, content.substr(100));
    EXPECT_FALSE(vmm->isByteMapped(0x0FFFF000 + 39900));

    // Near the top of the memory only what fits is read; nothing wraps to 0.
    ASSERT_TRUE(f.doReadFile(dir.file("in.bin"), vmm.get(), 0xFFFFFF00, UINT64_MAX, 0));
    EXPECT_EQ(f.getPatchBlock(0)->getSizeInBuffer(), 0x100u);
    EXPECT_EQ(vmm->getByte(0xFFFFFFFF), content[0xFF]);
    EXPECT_FALSE(vmm->isByteMapped(0));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(f.doReadFile(dir.file("in.bin"), vmm.get(), uint64_t{1} << 32, UINT64_MAX, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), named("Error: invalid buffer settings\n", dir.file("in.bin")));
}

} // namespace
