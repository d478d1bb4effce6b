// The paged memory over its three memory models.
#include "gcvmemorymodell.h"
#include "gcvmmbase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

class PageLog : public gcVMMPageHandler {
public:
    bool handlePage(gcVMMPage* page) override
    {
        bases.push_back(page->getVAddr());
        return true;
    }
    void finish() override { ++finished; }
    std::vector<vmm_int> bases;
    int finished = 0;
};

// A memory with one model, its table lines kept off the test output.
template <class Model>
std::unique_ptr<gcVMM> makeMemory()
{
    auto vmm = std::make_unique<gcVMM>();
    testing::internal::CaptureStderr();
    vmm->setMemoryModell(new Model);
    testing::internal::GetCapturedStderr();
    return vmm;
}

std::vector<vmm_int> walk(gcVMM& vmm)
{
    PageLog log;
    EXPECT_TRUE(vmm.forAllMappedPages(&log, false));
    EXPECT_EQ(log.finished, 1);
    return log.bases;
}

template <class Model>
class MemoryModel : public testing::Test {
protected:
    void SetUp() override
    {
        memory = makeMemory<Model>();
        pageSize = memory->getPageSize();
    }
    void TearDown() override
    {
        testing::internal::CaptureStderr();
        memory.reset();
        testing::internal::GetCapturedStderr();
    }
    std::unique_ptr<gcVMM> memory;
    vmm_int pageSize = 0;
};

using Models = testing::Types<gcVMM32BitCompact, gcVMM32BitFast, gcVMM32BitSmall>;
TYPED_TEST_SUITE(MemoryModel, Models);

TYPED_TEST(MemoryModel, BytesAtTheEdgesOfPagesRegionsAndAddressSpace)
{
    gcVMM& vmm = *this->memory;
    // clang-format off
    const vmm_int addrs[] = {0,          1,          0xFFF,      0x1000,     0xFFFF,     0x10000,
                             0x00FFFFFF, 0x01000000, 0x12345678, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE,
                             0xFFFFFFFF};
    // clang-format on
    testing::internal::CaptureStderr();
    for (vmm_int a : addrs)
        vmm.setByte(a, static_cast<char>(a * 7 + 3));
    for (vmm_int a : addrs) {
        EXPECT_EQ(vmm.getByte(a), static_cast<char>(a * 7 + 3)) << std::hex << a;
        EXPECT_TRUE(vmm.isByteMapped(a)) << std::hex << a;
    }
    const vmm_int unwritten[] = {2, 0xFFE, 0x1001, 0x00FFFFFE, 0x12345677, 0x12345679, 0xFFFFFFFD};
    for (vmm_int a : unwritten) {
        EXPECT_FALSE(vmm.isByteMapped(a)) << std::hex << a;
        EXPECT_EQ(vmm.getByte(a), 0) << std::hex << a;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("gcVMMBase"), std::string::npos);
}

TYPED_TEST(MemoryModel, UnknownAddressReadsZeroAndCreatesNothing)
{
    gcVMM& vmm = *this->memory;
    const vmm_int before = vmm.getUsedPhysicalMemory();
    EXPECT_EQ(vmm.getByte(0x40000000), 0);
    EXPECT_FALSE(vmm.isByteMapped(0x40000000));
    EXPECT_EQ(vmm.getPage(0x40000000), nullptr);
    EXPECT_EQ(vmm.getUsedPhysicalMemory(), before);
    // An unwritten byte of the prototype page gives that page its data.
    EXPECT_EQ(vmm.getByte(5), 0);
    EXPECT_EQ(vmm.getUsedPhysicalMemory() - before, this->pageSize + this->pageSize / 8);
}

TYPED_TEST(MemoryModel, BlockAcrossAPageBoundaryMarksExactlyItsBytes)
{
    gcVMM& vmm = *this->memory;
    const vmm_int P = this->pageSize;
    const char src[4] = {'a', 'b', 'c', 'd'};
    vmm.setBlock(P - 2, src, 4);
    for (vmm_int a = P - 4; a < P + 4; ++a) {
        const bool inside = a >= P - 2 && a < P + 2;
        EXPECT_EQ(vmm.isByteMapped(a), inside) << std::hex << a;
        if (inside) {
            EXPECT_EQ(vmm.getByte(a), src[a - (P - 2)]);
        }
    }
}

TYPED_TEST(MemoryModel, OnePageBlockMapsOnlyItsPage)
{
    gcVMM& vmm = *this->memory;
    const vmm_int P = this->pageSize;
    std::vector<char> src(P, 'x');
    vmm.setBlock(P, src.data(), P);
    EXPECT_NE(vmm.getPage(P), nullptr);
    EXPECT_EQ(vmm.getPage(2 * P), nullptr);
    EXPECT_TRUE(vmm.getPage(P)->isAllPageDataMapped());
}

TYPED_TEST(MemoryModel, TopPageBlockAndBlocksPastTheEnd)
{
    gcVMM& vmm = *this->memory;
    const vmm_int P = this->pageSize;
    std::vector<char> src(P);
    for (vmm_int i = 0; i < P; ++i)
        src[i] = static_cast<char>(i * 13);
    vmm.setBlock(0u - P, src.data(), P);
    ASSERT_NE(vmm.getPage(0xFFFFFFFF), nullptr);
    EXPECT_TRUE(vmm.getPage(0xFFFFFFFF)->isAllPageDataMapped());
    EXPECT_EQ(vmm.getByte(0xFFFFFFFF), src[P - 1]);

    // A block running past 0xFFFFFFFF keeps to the address space and the caller's buffer.
    std::vector<char> big(64, 'z');
    vmm.setBlock(0xFFFFFFF0, big.data(), 64);
    EXPECT_EQ(vmm.getByte(0xFFFFFFFF), 'z');
    EXPECT_EQ(vmm.isByteMapped(0), false);
    std::vector<char> back(64, 0x55);
    vmm.getBlock(0xFFFFFFF0, back.data(), 64);
    EXPECT_EQ(std::vector<char>(back.begin(), back.begin() + 16), std::vector<char>(16, 'z'));
    EXPECT_EQ(std::vector<char>(back.begin() + 16, back.end()), std::vector<char>(48, 0));
}

TYPED_TEST(MemoryModel, EmptyBlockMakesThePageAndStoresNothing)
{
    gcVMM& vmm = *this->memory;
    const char c = 1;
    testing::internal::CaptureStderr();
    vmm.setBlock(0x00300010, &c, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "gcVMMPage::putBlockPart(...): Invalid Destination for this Block!\n");
    ASSERT_NE(vmm.getPage(0x00300010), nullptr);
    EXPECT_FALSE(vmm.isByteMapped(0x00300010));
}

TYPED_TEST(MemoryModel, RandomBlocksReadBackAndGapsStayUnmapped)
{
    gcVMM& vmm = *this->memory;
    std::mt19937 rng(7);
    struct Block {
        vmm_int addr;
        std::vector<char> data;
    };
    std::vector<Block> blocks = {{0x00000100, {}}, {0x0001FFF0, {}}, {0x0AFFFF00, {}}, {0xFFFE0000, {}}};
    const size_t sizes[] = {5000, 0x30000, 0x200, 0x1FFFF};
    for (size_t i = 0; i < blocks.size(); ++i) {
        blocks[i].data.resize(sizes[i]);
        for (char& c : blocks[i].data)
            c = static_cast<char>(rng());
        testing::internal::CaptureStderr();
        vmm.setBlock(blocks[i].addr, blocks[i].data.data(), static_cast<vmm_int>(sizes[i]));
        testing::internal::GetCapturedStderr();
    }
    for (const Block& b : blocks) {
        std::vector<char> back(b.data.size() + 2);
        vmm.getBlock(b.addr - 1, back.data(), static_cast<vmm_int>(back.size()));
        EXPECT_EQ(back[0], 0);
        EXPECT_EQ(back.back(), 0);
        EXPECT_TRUE(std::equal(b.data.begin(), b.data.end(), back.begin() + 1)) << std::hex << b.addr;
        EXPECT_FALSE(vmm.isByteMapped(b.addr - 1));
        EXPECT_FALSE(vmm.isByteMapped(static_cast<vmm_int>(b.addr + b.data.size())));
        EXPECT_TRUE(vmm.isByteMapped(static_cast<vmm_int>(b.addr + b.data.size() - 1)));
    }
}

TYPED_TEST(MemoryModel, ReadingABlockMakesItsPagesVisibleToTheWalk)
{
    gcVMM& vmm = *this->memory;
    const vmm_int P = this->pageSize;
    std::vector<char> dst(P * 2, 0x55);
    vmm.getBlock(4 * P, dst.data(), P * 2);
    EXPECT_EQ(dst, std::vector<char>(P * 2, 0));
    EXPECT_EQ(walk(vmm), (std::vector<vmm_int>{0, 4 * P, 5 * P}));
    EXPECT_FALSE(vmm.isByteMapped(4 * P));
}

TYPED_TEST(MemoryModel, FirstWalkVisitsThePrototypePage) { EXPECT_EQ(walk(*this->memory), std::vector<vmm_int>{0}); }

TYPED_TEST(MemoryModel, StopKeepsTheDataAndASecondModelIsRefused)
{
    gcVMM& vmm = *this->memory;
    vmm.setByte(0x123456, 'q');
    vmm.stopVMM();
    EXPECT_EQ(vmm.getMemoryModell(), nullptr);
    EXPECT_EQ(vmm.getByte(0x123456), 'q');
    testing::internal::CaptureStderr();
    vmm.setMemoryModell(new gcVMM32BitFast);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ALREADY INSTALLED"), std::string::npos);
    EXPECT_EQ(vmm.getByte(0x123456), 'q');
    EXPECT_EQ(vmm.getPageSize(), this->pageSize);
}

TYPED_TEST(MemoryModel, DestroyingTheMemoryReleasesEverything)
{
    gcVMM& vmm = *this->memory;
    vmm.setByte(0x01000000, 1);
    vmm.setByte(0x90000000, 1);
    // Counters go back to zero as the tree is torn down.
    struct Watch : gcVMM {
        vmm_int* out;
        ~Watch() override
        {
            unsetMemoryModell();
            destroyTranslators();
            *out = getUsedPhysicalMemory();
        }
    };
    vmm_int left = 1;
    {
        Watch w;
        w.out = &left;
        testing::internal::CaptureStderr();
        w.setMemoryModell(new TypeParam);
        w.setByte(0x01000000, 1);
        w.setByte(0x90000000, 1);
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(left, 0u);
}

TEST(gcVMM, WithoutModelEverythingIsEmpty)
{
    gcVMM vmm;
    EXPECT_EQ(vmm.getPageSize(), 0u);
    EXPECT_EQ(vmm.getAddressSpaceBits(), 32u);
    EXPECT_EQ(vmm.getAddressSpaceEnd(), 0xFFFFFFFFu);
    testing::internal::CaptureStderr();
    vmm.setByte(10, 1);
    EXPECT_EQ(vmm.getByte(10), 0);
    EXPECT_FALSE(vmm.isByteMapped(10));
    PageLog log;
    EXPECT_FALSE(vmm.forAllMappedPages(&log, false));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string rule = "gcVMMBase::translateVirtualAddress(vmm_int iAddr): NO TRANSLATION RULES!\n";
    EXPECT_EQ(err,
              rule + rule + rule + "forAllMappedPages(vmm_page_handler handlePage): NO ADDRESS TRANSLATION RULES!\n");
    EXPECT_TRUE(log.bases.empty());
    EXPECT_TRUE(vmm.forAllMappedPages(nullptr, true));
}

TEST(gcVMM, InstalledModelsCostWhatTheirTablesSay)
{
    const vmm_int ptr = sizeof(void*);
    struct Case {
        std::unique_ptr<gcVMM> (*make)();
        vmm_int pageSize;
        vmm_int staticBytes, dynamicBytes;
    };
    // clang-format off
    const Case cases[] = {
        {makeMemory<gcVMM32BitCompact>, 4096,
         vmm_int(4096 * ptr + sizeof(gcVMMPageTable)), vmm_int(sizeof(gcVMMPageDir) + ptr + 3 * ptr)},
        {makeMemory<gcVMM32BitFast>, 4096,
         vmm_int(256 * ptr + 4096 * ptr + 2 * sizeof(gcVMMPageTable)), 0},
        {makeMemory<gcVMM32BitSmall>, 65536,
         vmm_int(256 * ptr + sizeof(gcVMMPageTable)), vmm_int(sizeof(gcVMMPageDir) + ptr + 3 * ptr)},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto vmm = c.make();
        EXPECT_EQ(vmm->getPageSize(), c.pageSize);
        EXPECT_EQ(vmm->getStaticTableBytes(), c.staticBytes);
        EXPECT_EQ(vmm->getDynamicTableBytes(), c.dynamicBytes);
        EXPECT_EQ(vmm->getPageBytes(), sizeof(gcVMMPage));
        EXPECT_EQ(vmm->getUsedPhysicalMemory(), c.staticBytes + c.dynamicBytes + sizeof(gcVMMPage));
    }
}

TEST(gcVMM, TableLinesPerModel)
{
    struct Case {
        gcVMemoryModell* model;
        const char* lines;
    };
    const Case cases[] = {
        {new gcVMM32BitCompact, "Create space for 4096 base Entrys...\n"},
        {new gcVMM32BitFast, "Create space for 256 base Entrys...\nCreate space for 4096 base Entrys...\n"},
        {new gcVMM32BitSmall, "Create space for 256 base Entrys...\n"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.model->getShortDescription().empty());
        gcVMM vmm;
        testing::internal::CaptureStderr();
        vmm.setMemoryModell(c.model);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.lines);
    }
    testing::internal::CaptureStderr();
    gcVMM32BitFast().initializeAddressConversion(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(gcVMM, SmallModelCostOfOneByte)
{
    auto vmm = makeMemory<gcVMM32BitSmall>();
    const vmm_int s = vmm->getStaticTableBytes(), d = vmm->getDynamicTableBytes(), p = vmm->getPageBytes();
    testing::internal::CaptureStderr();
    vmm->setByte(0x12345678, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Create space for 256 base Entrys...\n");
    EXPECT_EQ(vmm->getStaticTableBytes() - s, 256 * sizeof(void*) + sizeof(gcVMMPageTable));
    EXPECT_EQ(vmm->getDynamicTableBytes() - d, 3 * sizeof(void*));
    EXPECT_EQ(vmm->getPageBytes() - p, sizeof(gcVMMPage) + 73728u);
}

TEST(gcVMM, WalkOrderFollowsTheModel)
{
    auto compact = makeMemory<gcVMM32BitCompact>();
    auto fast = makeMemory<gcVMM32BitFast>();
    testing::internal::CaptureStderr();
    for (gcVMM* vmm : {compact.get(), fast.get()}) {
        vmm->setByte(0x02000000, 1);
        vmm->setByte(0x01000000, 1);
        vmm->setByte(0x00005000, 1);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(walk(*compact), (std::vector<vmm_int>{0, 0x5000, 0x02000000, 0x01000000}));
    EXPECT_EQ(walk(*fast), (std::vector<vmm_int>{0, 0x5000, 0x01000000, 0x02000000}));
}

class StopAtFirst : public gcVMMPageHandler {
public:
    explicit StopAtFirst(int* destroyed) : m_destroyed(destroyed) {}
    ~StopAtFirst() override { ++*m_destroyed; }
    bool handlePage(gcVMMPage*) override
    {
        ++pages;
        return false;
    }
    void finish() override { ++finished; }
    int pages = 0;
    int finished = 0;

private:
    int* m_destroyed;
};

TEST(gcVMM, HandlerThatStopsStaysWithTheCaller)
{
    auto vmm = makeMemory<gcVMM32BitFast>();
    vmm->setByte(0x9000, 1);
    int destroyed = 0;
    auto* h = new StopAtFirst(&destroyed);
    EXPECT_FALSE(vmm->forAllMappedPages(h, true));
    EXPECT_EQ(h->pages, 1);
    EXPECT_EQ(h->finished, 0);
    EXPECT_EQ(destroyed, 0);
    delete h;

    // A complete walk deletes the handler when asked to.
    struct Counting : gcVMMPageHandler {
        int* d;
        ~Counting() override { ++*d; }
    };
    auto* c = new Counting;
    c->d = &destroyed;
    EXPECT_TRUE(vmm->forAllMappedPages(c, true));
    EXPECT_EQ(destroyed, 2);
}

TEST(gcVMM, PlainHandlerGivesNoPageData)
{
    auto vmm = makeMemory<gcVMM32BitCompact>();
    const vmm_int before = vmm->getUsedPhysicalMemory();
    gcVMMPageHandler plain;
    EXPECT_TRUE(vmm->forAllMappedPages(&plain, false));
    EXPECT_EQ(vmm->getUsedPhysicalMemory(), before);
}

} // namespace
