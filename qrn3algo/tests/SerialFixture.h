// Serial memory algorithm tests: the EPROM test set-up with the serial adapters' images, a
// serial hardware object and a serial chip model in the bottom eight places of the socket.
#pragma once

#include <memory>

#include "EpromAlgoFixture.h"
#include "SerialHdw.h"

class SerialAlgoTest : public EpromAlgoTest {
protected:
    void SetUp() override
    {
        EpromAlgoTest::SetUp();
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", "SERIAL93.HDW", "SERIAL24.HDW", "SERIAL84.HDW"});
    }

    void TearDown() override
    {
        algo.reset();
        socket->Insert(nullptr);
        chip.reset();
        EpromAlgoTest::TearDown();
    }

    template <class HdwClass>
    void SerialHardware(short fileId)
    {
        hdwObj = std::make_unique<HdwClass>(fileId);
        ASSERT_EQ(hdwObj->LoadFPGA(), -1);
    }

    template <class Chip>
    Chip &Insert(std::unique_ptr<Chip> c)
    {
        Chip &ref = *c;
        chip = std::move(c);
        InsertChip(*chip);
        return ref;
    }

    // With cancel set before they start, Program and Read of the number fail and leave the
    // supplies off.
    void ExpectCancelledActions(uint32_t number)
    {
        ctrl.CancelFlag = 1;
        EXPECT_EQ(Make(number).Program(), -1);
        EXPECT_EQ(Make(number).Read(), -1);
        EXPECT_FALSE(SuppliesOn());
        ctrl.CancelFlag = 0;
    }

    // Programs the pattern over the walk's first bytes, checks the chip's cells (cell(a) is the
    // chip's byte at a), verifies, reads back, erases and blank-checks; the supplies end off.
    template <class Cell>
    void ExpectRoundTrip(uint32_t number, uint32_t first, uint32_t bytes, Cell cell)
    {
        const auto pattern = Pattern(first + bytes);
        std::copy(pattern.begin(), pattern.end(), buffer.begin());
        EXPECT_EQ(Make(number).Program(), 0);
        for (uint32_t a = first; a < first + bytes; ++a)
            ASSERT_EQ(cell(a), pattern[a]) << a;
        EXPECT_EQ(Make(number).Verify(), 0);
        EXPECT_EQ(Make(number).BlankCheck(), -1);
        std::fill(buffer.begin(), buffer.end(), 0);
        EXPECT_EQ(Make(number).Read(), 0);
        EXPECT_TRUE(std::equal(pattern.begin() + first, pattern.end(), buffer.begin() + first));
        EXPECT_EQ(Make(number).Erase(), 0);
        EXPECT_EQ(cell(first), 0xFF);
        EXPECT_EQ(cell(first + bytes - 1), 0xFF);
        EXPECT_EQ(Make(number).BlankCheck(), 1);
        EXPECT_FALSE(SuppliesOn());
    }

    std::unique_ptr<SimChip> chip;
};
