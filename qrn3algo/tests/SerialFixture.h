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

    std::unique_ptr<SimChip> chip;
};
