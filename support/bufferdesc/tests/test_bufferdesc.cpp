#include "gcBufferDesc.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(BufferDesc, BytesPerAddressByOrganisation)
{
    const std::array<std::pair<int, unsigned>, 8> cases{
        {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 4}, {5, 1}, {6, 1}, {-1, 1}}};
    for (auto [org, bytes] : cases) {
        gcBufferDesc d;
        d.setOrganize(static_cast<gcBufferDesc::organize>(org));
        EXPECT_EQ(gcBufferDesc::bytesPerAddress(static_cast<gcBufferDesc::organize>(org)), bytes) << "organize " << org;
        EXPECT_EQ(d.getBytesPerWord(), bytes) << "organize " << org;
    }
}

TEST(BufferDesc, RealBufferReturnsWhatWasSetUp)
{
    std::array<unsigned char, 64> block{};
    gcBufferDesc d;
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.getData(), nullptr);

    d.setRealBuffer("Code", block.data(), block.size(), 48, gcBufferDesc::org16Bit);
    EXPECT_EQ(d.getName(), QString("Code"));
    EXPECT_FALSE(d.isVirtual());
    EXPECT_EQ(d.getPhysicalDependsOn(), nullptr);
    EXPECT_EQ(d.getData(), block.data());
    EXPECT_EQ(d.getByteSize(), 64u);
    EXPECT_EQ(d.getUsedByteSize(), 48u);
    EXPECT_EQ(d.getUsedByteStartAddr(), 0u);
    EXPECT_EQ(d.getUsedByteEndAddr(), 47u);
    EXPECT_EQ(d.getVisibleByteStartAddr(), 0u);
    EXPECT_EQ(d.getOrganize(), gcBufferDesc::org16Bit);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.isMerged());

    d.setUsedByteStartAddr(8);
    d.setUsedByteSize(16);
    EXPECT_EQ(d.getUsedByteStartAddr(), 8u);
    EXPECT_EQ(d.getUsedByteEndAddr(), 23u);
}

TEST(BufferDesc, VirtualBufferIsAWindowOnTheRealBlock)
{
    std::array<unsigned char, 0x100> block{};
    gcBufferDesc real;
    real.setRealBuffer("Memory", block.data(), block.size(), block.size(), gcBufferDesc::org8Bit);
    gcBufferDesc win;
    win.setVirtualBuffer("EEPROM", &real, 0x80, 0x2100, 0x40, gcBufferDesc::org16Bit);

    EXPECT_TRUE(win.isVirtual());
    EXPECT_EQ(win.getPhysicalDependsOn(), &real);
    EXPECT_EQ(win.getData(), block.data());
    EXPECT_EQ(win.getByteSize(), 0x100u);
    EXPECT_EQ(win.getUsedByteStartAddr(), 0x80u);
    EXPECT_EQ(win.getUsedByteEndAddr(), 0xBFu);
    EXPECT_EQ(win.getUsedByteSize(), 0x40u);
    EXPECT_EQ(win.getVisibleByteStartAddr(), 0x2100u);
    EXPECT_EQ(win.getOrganize(), gcBufferDesc::org16Bit);
    EXPECT_TRUE(win.isVisible());

    // A window set up on a window lies on the same real block.
    gcBufferDesc inner;
    inner.setVirtualBuffer("Inner", &win, 0x90, 0, 4, gcBufferDesc::org8Bit);
    EXPECT_EQ(inner.getPhysicalDependsOn(), &real);
    EXPECT_EQ(inner.getData(), block.data());

    // Set up again as real, nothing of the window is left.
    win.setRealBuffer("Again", block.data(), 16, 16, gcBufferDesc::org8Bit);
    EXPECT_FALSE(win.isVirtual());
    EXPECT_EQ(win.getPhysicalDependsOn(), nullptr);
    EXPECT_EQ(win.getVisibleByteStartAddr(), 0u);

    gcBufferDesc orphan;
    orphan.setVirtualBuffer("Orphan", nullptr, 0, 0, 4, gcBufferDesc::org8Bit);
    EXPECT_EQ(orphan.getData(), nullptr);
    EXPECT_EQ(orphan.getByteSize(), 0u);
}

TEST(BufferDesc, CopiesCarryEverySettingAndClearEmpties)
{
    std::array<unsigned char, 32> block{};
    gcBufferDesc real;
    real.setRealBuffer("Memory", block.data(), block.size(), 20, gcBufferDesc::orgJedec);
    real.setMerged(true);
    real.setVisible(false);
    real.setUsedByteStartAddr(4);

    gcBufferDesc copy(real);
    gcBufferDesc other;
    other.copyFrom(&real);
    for (gcBufferDesc* d : {&copy, &other}) {
        EXPECT_EQ(d->getName(), QString("Memory"));
        EXPECT_EQ(d->getData(), block.data());
        EXPECT_EQ(d->getByteSize(), 32u);
        EXPECT_EQ(d->getUsedByteStartAddr(), 4u);
        EXPECT_EQ(d->getUsedByteSize(), 20u);
        EXPECT_EQ(d->getOrganize(), gcBufferDesc::orgJedec);
        EXPECT_TRUE(d->isMerged());
        EXPECT_FALSE(d->isVisible());
    }
    other.copyFrom(nullptr);
    EXPECT_EQ(other.getName(), QString("Memory"));

    other.clear();
    EXPECT_TRUE(other.getName().isEmpty());
    EXPECT_EQ(other.getData(), nullptr);
    EXPECT_EQ(other.getByteSize(), 0u);
    EXPECT_FALSE(other.isMerged());
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(block.data(), real.getData()) << "clearing a copy leaves the original";
}

struct BufferDescMerge : ::testing::Test {
    std::array<unsigned char, 0x100> block{};
    std::array<unsigned char, 0x100> otherBlock{};
    gcBufferDesc real, realOther, winA, winB, winOther, outside;
    void SetUp() override
    {
        real.setRealBuffer("Memory", block.data(), block.size(), block.size(), gcBufferDesc::org8Bit);
        realOther.setRealBuffer("Other", otherBlock.data(), otherBlock.size(), otherBlock.size(),
                                gcBufferDesc::org8Bit);
        winA.setVirtualBuffer("A", &real, 0x00, 0x0000, 0x80, gcBufferDesc::org8Bit);
        winB.setVirtualBuffer("B", &real, 0x80, 0x2100, 0x80, gcBufferDesc::org8Bit);
        winOther.setVirtualBuffer("O", &realOther, 0, 0, 0x10, gcBufferDesc::org8Bit);
        outside.setVirtualBuffer("X", &real, 0xF0, 0, 0x20, gcBufferDesc::org8Bit);
    }
};

TEST_F(BufferDescMerge, MergedCopyTakesTheWindowsOfItsBlock)
{
    gcBufferDesc copy(real);
    EXPECT_FALSE(copy.mergeAddressSpace(&real, &winA)) << "only a merged copy merges";
    copy.setMerged(true);

    EXPECT_TRUE(copy.mergeAddressSpace(&real, &winA));
    EXPECT_TRUE(copy.isVisible());
    EXPECT_FALSE(real.isVisible()) << "the merged copy stands for its block";
    EXPECT_TRUE(copy.mergeAddressSpace(&real, &winB));
    EXPECT_FALSE(copy.mergeAddressSpace(&real, &winA)) << "a window is merged once";

    EXPECT_FALSE(copy.mergeAddressSpace(&real, &winOther)) << "window of another block";
    EXPECT_FALSE(copy.mergeAddressSpace(&realOther, &winOther)) << "copy of another block";
    EXPECT_FALSE(copy.mergeAddressSpace(&real, &realOther)) << "not a window";
    EXPECT_FALSE(copy.mergeAddressSpace(&real, &outside)) << "window past the block's end";
    EXPECT_FALSE(copy.mergeAddressSpace(nullptr, &winA));
    EXPECT_FALSE(copy.mergeAddressSpace(&real, nullptr));

    // The merged windows travel with a copy.
    gcBufferDesc second(copy);
    EXPECT_FALSE(second.mergeAddressSpace(&real, &winB));
}

} // namespace
