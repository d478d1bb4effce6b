// Pages and translation levels of the paged memory.
#include "gcvmmbase.h"
#include "gcvmmpage.h"
#include "gcvmmpagebase.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

std::vector<char> counting(size_t n)
{
    std::vector<char> v(n);
    std::iota(v.begin(), v.end(), char(1));
    return v;
}

unsigned bitmapByte(gcVMMPage& page, vmm_int i)
{
    return static_cast<unsigned char>(page.getPageBuffer()[page.getMaxSize() + i]);
}

struct BlockCase {
    vmm_int pageBase;
    vmm_int start;
    vmm_int length;
    // (bitmap byte index, expected value) pairs; every other bitmap byte stays 0
    std::vector<std::pair<vmm_int, unsigned>> bitmap;
    // (page offset, index into the source) pairs of stored bytes
    std::vector<std::pair<vmm_int, size_t>> data;
};

TEST(gcVMMPage, BlockPartStoresBytesAndMarksBitmap)
{
    const std::vector<BlockCase> cases = {
        {0x1000, 0x1FFE, 4, {{511, 0x03}}, {{0xFFE, 0}, {0xFFF, 1}}},
        {0x2000, 0x1FFE, 4, {{0, 0xC0}}, {{0, 2}, {1, 3}}},
        {0x0000, 5, 1, {{0, 0x04}}, {{5, 0}}},
        {0x0000, 3, 18, {{0, 0x1F}, {1, 0xFF}, {2, 0xF8}}, {{3, 0}, {20, 17}}},
        {0x0000, 0, 16, {{0, 0xFF}, {1, 0xFF}}, {{0, 0}, {15, 15}}},
        {0x3000, 0x3007, 2, {{0, 0x01}, {1, 0x80}}, {{7, 0}, {8, 1}}},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "page 0x" << c.pageBase << " block 0x" << c.start);
        gcVMMPage page(nullptr, 0xFFF, c.pageBase);
        const auto src = counting(c.length);
        page.putBlockPart(c.start, src.data(), c.length);
        for (vmm_int i = 0; i < page.getPageBitmapSize(); ++i) {
            unsigned expected = 0;
            for (auto [idx, v] : c.bitmap)
                if (idx == i)
                    expected = v;
            ASSERT_EQ(bitmapByte(page, i), expected) << "bitmap byte " << i;
        }
        for (auto [offset, srcIndex] : c.data) {
            EXPECT_EQ(page.getByte(offset), src[srcIndex]);
            EXPECT_TRUE(page.isByteMapped(offset));
        }
        // Reading the part back gives the same bytes at the same source positions.
        std::vector<char> back(c.length, 0x55);
        page.getBlockPart(c.start, back.data(), c.length);
        for (auto [offset, srcIndex] : c.data)
            EXPECT_EQ(back[srcIndex], src[srcIndex]);
    }
}

TEST(gcVMMPage, MarksAreOredIntoExistingBits)
{
    gcVMMPage page(nullptr, 0xFFF, 0);
    const char b[2] = {7, 8};
    page.putBlockPart(0, b, 1);
    page.putBlockPart(7, b, 2);
    EXPECT_EQ(bitmapByte(page, 0), 0x81u);
    EXPECT_EQ(bitmapByte(page, 1), 0x80u);
    EXPECT_FALSE(page.isByteMapped(1));
}

TEST(gcVMMPage, ReadingAllocatesDataButMarksNothing)
{
    gcVMMBase vmm;
    gcVMMPage page(&vmm, 0xFFF, 0x5000);
    const vmm_int before = vmm.getPageBytes();
    EXPECT_FALSE(page.isPhysical());
    EXPECT_EQ(page.getByte(0x5123), 0);
    EXPECT_TRUE(page.isPhysical());
    EXPECT_EQ(vmm.getPageBytes() - before, 4096u + 512u);
    EXPECT_FALSE(page.isByteMapped(0x123));
    EXPECT_FALSE(page.isAllPageDataMapped());
    EXPECT_FALSE(page.swap());
    EXPECT_FALSE(page.unswap());
    EXPECT_FALSE(page.isSwapped());
}

TEST(gcVMMPage, IsInPageAtTheEdges)
{
    struct Case {
        vmm_int base, start, end;
        bool in;
    };
    const Case cases[] = {
        {0xFFFFF000, 0xFFFFF800, 0xFFFFF900, true},
        {0xFFFFF000, 0xFFFFFFFF, 0xFFFFFFFF, true},
        {0x2000, 0x3000, 0x3FFF, false},
        {0x2000, 0x1000, 0x1FFF, false},
        {0x2000, 0x1000, 0x2000, true},
        {0x2000, 0x2FFF, 0x3000, true},
        {0x2000, 0x1000, 0x5000, true},
    };
    for (const Case& c : cases) {
        gcVMMPage page(nullptr, 0xFFF, c.base);
        EXPECT_EQ(page.isInPage(c.start, c.end), c.in) << std::hex << c.base << " " << c.start << " " << c.end;
    }
}

TEST(gcVMMPage, BlockOutsidePageIsRefusedWithoutTouchingData)
{
    gcVMMPage page(nullptr, 0xFFF, 0x2000);
    const auto src = counting(16);
    testing::internal::CaptureStderr();
    page.putBlockPart(0x1000, src.data(), 16);
    std::vector<char> dst(16, 0x55);
    page.getBlockPart(0x3000, dst.data(), 16);
    page.putBlockPart(0x2000, src.data(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "gcVMMPage::putBlockPart(...): Invalid Destination for this Block!\n"
                   "gcVMMPage::getBlockPart(...): Invalid Destination for this Block!\n"
                   "gcVMMPage::putBlockPart(...): Invalid Destination for this Block!\n");
    EXPECT_FALSE(page.isPhysical());
    EXPECT_EQ(dst, std::vector<char>(16, 0x55));
}

TEST(gcVMMPage, WholePageWriteMarksAllData)
{
    gcVMMPage page(nullptr, 0xFFF, 0x7000);
    const auto src = counting(4096);
    page.putBlockPart(0x7001, src.data(), 4095);
    EXPECT_FALSE(page.isAllPageDataMapped());
    page.putBlockPart(0x7000, src.data(), 1);
    EXPECT_TRUE(page.isAllPageDataMapped());
}

TEST(gcVMMPageBase, MaskArithmetic)
{
    struct Case {
        vmm_int mask, shift, size, inverse;
    };
    // clang-format off
    const Case cases[] = {
        {0x00FFF000, 12, 4096, 0xFF000000},
        {0x00FF0000, 16, 256, 0xFF000000},
        {0xFF000000, 24, 256, 0x00000000},
        {0x00000FFF, 0, 4096, 0xFFFFF000},
        {0x0000FFFF, 0, 65536, 0xFFFF0000},
        {0, 0, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        gcVMMPageBase node(nullptr, c.mask, 0);
        EXPECT_EQ(node.getShiftFromMask(c.mask), c.shift) << std::hex << c.mask;
        EXPECT_EQ(node.getSizeFromMask(c.mask), c.size) << std::hex << c.mask;
        EXPECT_EQ(node.getAddrShift(), c.shift);
        EXPECT_EQ(node.getMaxSize(), c.size);
        EXPECT_EQ(node.getInverseAddrMask(), c.inverse) << std::hex << c.mask;
    }
}

TEST(gcVMMPageTable, BuildAndDestroyLeavesCountersBalanced)
{
    gcVMMBase vmm;
    testing::internal::CaptureStderr();
    {
        gcVMMPageTable table(&vmm, 0x00FFF000, 0);
        gcVMMPage proto(&vmm, 0xFFF, 0);
        table.setNextTranslator(&proto);
        EXPECT_EQ(vmm.getStaticTableBytes(), 4096 * sizeof(void*) + sizeof(gcVMMPageTable));
        gcVMMPageBase* a = table.mapPageRecursive(0x00123456);
        gcVMMPageBase* b = table.mapPageRecursive(0x00123FFF);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a, b);
        EXPECT_EQ(a->getVAddr(), 0x00123000u);
        EXPECT_EQ(table.getPageRecursive(0x00124000), nullptr);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Create space for 4096 base Entrys...\n");
    EXPECT_EQ(vmm.getStaticTableBytes(), 0u);
    EXPECT_EQ(vmm.getPageBytes(), 0u);
}

TEST(gcVMMPageDir, FindsEveryChildAndBalancesCounters)
{
    gcVMMBase vmm;
    {
        gcVMMPageDir dir(&vmm, 0xFF000000, 0);
        gcVMMPage proto(&vmm, 0x00FFFFFF, 0);
        dir.setNextTranslator(&proto);
        const vmm_int regions[] = {0x05000000, 0x01000000, 0xFF000000, 0x00000000};
        std::vector<gcVMMPageBase*> made;
        for (vmm_int r : regions)
            made.push_back(dir.mapPageObject(r + 0x10));
        EXPECT_EQ(vmm.getDynamicTableBytes(), sizeof(gcVMMPageDir) + sizeof(void*) + 4 * 3 * sizeof(void*));
        // The first child is found by scanning past the cached last one.
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(dir.getPageObject(regions[i] + 0x123), made[i]);
            EXPECT_EQ(made[i]->getVAddr(), regions[i]);
        }
        EXPECT_EQ(dir.getPageObject(0x02000000), nullptr);
    }
    EXPECT_EQ(vmm.getDynamicTableBytes(), 0u);
    EXPECT_EQ(vmm.getPageBytes(), 0u);
}

} // namespace
