#include "BufferControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "RecordHandle.h"

namespace {

TEST(BufferControl, IdsCountUpAndNewBuffersAreNotCurrent)
{
    GCBufferControl bc;
    EXPECT_EQ(bc.GetMdiActiveBufferId(), -1);
    EXPECT_EQ(bc.CreateBuffer(16), 1);
    EXPECT_EQ(bc.CreateBuffer(16), 2);
    EXPECT_EQ(bc.GetSize(), 0);
    EXPECT_TRUE(bc.ChooseBuffer(1));
    EXPECT_EQ(bc.GetSize(), 16);
    EXPECT_FALSE(bc.ChooseBuffer(7));
    EXPECT_EQ(bc.GetSize(), 16); // the current buffer stays
}

TEST(BufferControl, DefaultBufferIsFourMebibytesOfZeros)
{
    GCBufferControl bc;
    const int id = bc.CreateBuffer();
    ASSERT_TRUE(bc.ChooseBuffer(id));
    ASSERT_EQ(bc.GetSize(), 0x400000);
    const unsigned char* p = bc.GetPointer();
    EXPECT_TRUE(std::all_of(p, p + 0x400000, [](unsigned char b) { return b == 0; }));
}

TEST(BufferControl, DeletedIdsAreNotReusedAndTheDeletedCurrentBufferIsGone)
{
    GCBufferControl bc;
    bc.CreateBuffer(8);
    bc.CreateBuffer(8);
    ASSERT_TRUE(bc.ChooseBuffer(1));
    const uint32_t handle = bc.GetPointerHandle();
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(RecordPointer(handle), bc.GetPointer());
    EXPECT_EQ(bc.DeleteBuffer(1), 1);
    EXPECT_EQ(bc.DeleteBuffer(1), 0);
    // No current array is left behind to be read or written through.
    EXPECT_EQ(bc.GetPointer(), nullptr);
    EXPECT_EQ(bc.GetSize(), 0);
    EXPECT_EQ(bc.GetData(0), 0);
    bc.SetData(1, 0);
    EXPECT_EQ(RecordPointer(handle), nullptr);
    EXPECT_FALSE(bc.ChooseBuffer(1));
    EXPECT_EQ(bc.CreateBuffer(8), 3);
    EXPECT_TRUE(bc.ChooseBuffer(2));
}

TEST(BufferControl, The32768thBufferGetsANegativeId)
{
    GCBufferControl bc;
    for (int i = 1; i < 32768; ++i)
        ASSERT_EQ(bc.DeleteBuffer(bc.CreateBuffer(0)), 1);
    EXPECT_EQ(bc.CreateBuffer(4), -32768);
    EXPECT_TRUE(bc.ChooseBuffer(-32768));
    EXPECT_EQ(bc.GetSize(), 4);
}

TEST(BufferControl, FillWritesTheLowByteOrNothing)
{
    GCBufferControl bc;
    bc.ChooseBuffer(bc.CreateBuffer(32));
    EXPECT_EQ(bc.FillBuffer(0, bc.GetSize() - 1, 0x1FF), 1);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(bc.GetData(i), 0xFF) << i;
    EXPECT_EQ(bc.FillBuffer(0, bc.GetSize(), 0), 0);
    EXPECT_EQ(bc.GetData(0), 0xFF);
    EXPECT_EQ(bc.FillBuffer(10, 5, 0), 1); // empty range
    EXPECT_EQ(bc.GetData(5), 0xFF);
    EXPECT_EQ(bc.FillBuffer(-1000, 1, 0x12), 1);
    EXPECT_EQ(bc.GetData(0), 0x12);
    EXPECT_EQ(bc.GetData(2), 0xFF);
}

TEST(BufferControl, AccessBeyondTheEndIsIgnored)
{
    GCBufferControl bc;
    bc.ChooseBuffer(bc.CreateBuffer(4));
    bc.SetData(0x55, 4);
    bc.SetData(0x55, -1);
    EXPECT_EQ(bc.GetData(bc.GetSize()), 0);
    EXPECT_EQ(bc.GetData(-1), 0);
    EXPECT_EQ(bc.GetSize(), 4);
    bc.SetData(0x66, 3);
    EXPECT_EQ(bc.GetData(3), 0x66);
}

TEST(BufferControl, SetDataBufferGrowsTheArrayFirst)
{
    GCBufferControl bc;
    bc.ChooseBuffer(bc.CreateBuffer(2));
    std::vector<unsigned char> data = {1, 2, 3, 4, 5, 6};
    bc.SetDataBuffer(data.data(), 6);
    unsigned char* p = nullptr;
    ASSERT_EQ(bc.GetDataBuffer(&p), 6);
    EXPECT_EQ(p, bc.GetPointer());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), p));
    // A shorter copy keeps the size.
    bc.SetDataBuffer(data.data() + 4, 2);
    EXPECT_EQ(bc.GetSize(), 6);
    EXPECT_EQ(bc.GetData(0), 5);
    EXPECT_EQ(bc.GetData(5), 6);
}

TEST(BufferControl, WithoutACurrentArrayNothingHappens)
{
    GCBufferControl bc;
    bc.CreateBuffer(4);
    unsigned char byte = 9;
    unsigned char* p = &byte;
    EXPECT_EQ(bc.GetPointer(), nullptr);
    EXPECT_EQ(bc.GetPointerHandle(), 0u);
    EXPECT_EQ(bc.GetDataBuffer(&p), 0);
    EXPECT_EQ(p, nullptr);
    bc.SetDataBuffer(&byte, 1);
    bc.SetSize(10);
    EXPECT_EQ(bc.GetSize(), 0);
    EXPECT_EQ(bc.FillBuffer(0, 0, 1), 0);
    ASSERT_TRUE(bc.ChooseBuffer(1));
    EXPECT_EQ(bc.GetSize(), 4);
}

TEST(BufferControl, HandleFollowsTheArrayWhenItMoves)
{
    tByteArray a;
    EXPECT_EQ(a.GetDataHandle(), 0u);
    a.SetSize(4);
    const uint32_t first = a.GetDataHandle();
    EXPECT_EQ(RecordPointer(first), a.GetData());
    a.SetSize(1 << 20);
    // The old handle no longer reaches the freed bytes.
    EXPECT_EQ(RecordPointer(first), nullptr);
    const uint32_t second = a.GetDataHandle();
    EXPECT_EQ(RecordPointer(second), a.GetData());
    EXPECT_EQ(a.GetUpperBound(), (1 << 20) - 1);
    a.Add(7);
    EXPECT_EQ(a.GetAt(1 << 20), 7);
    a.RemoveAll();
    EXPECT_EQ(a.GetSize(), 0u);
    EXPECT_EQ(a.GetAt(0), 0);
}

} // namespace
