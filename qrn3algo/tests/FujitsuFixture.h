// Set-up shared by the Fujitsu flash controller tests: the device's hardware object with its
// image loaded, the controller's flash model in the socket, and algorithm objects from the
// factory attached to the handshake record.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EpromAlgoFixture.h"
#include "SimFujitsuFlashChip.h"

class FujitsuAlgoTest : public EpromAlgoTest {
protected:
    void TearDown() override
    {
        mcu.reset();
        chip.reset();
        EpromAlgoTest::TearDown();
    }

    template <class HdwT>
    void LoadHardware(const std::string& image, short fileId)
    {
        MakeHdwDir({image});
        hdwObj = std::make_unique<HdwT>(fileId);
        ASSERT_EQ(hdwObj->LoadFPGA(), -1);
    }

    // A blank flash of so many words in the socket.
    SimFujitsuFlashChip& InsertFlash(uint32_t words, int width, SimFlashOptions options)
    {
        chip = std::make_unique<SimFujitsuFlashChip>(sim.Instrument(), words, width, SimFujitsuFlashChip::Package(),
                                                     std::move(options));
        InsertChip(*chip);
        return *chip;
    }

    // A new object of the number from the factory, as class T.
    template <class T>
    T& MakeMcu(uint32_t number)
    {
        para.AlgoNumber = number;
        mcu.reset(CreateQrn3Algo(hdwObj.get(), &para, &ui));
        EXPECT_NE(mcu, nullptr) << number;
        mcu->SetAlgoCtrlData(&ctrl);
        mcu->Config();
        return dynamic_cast<T&>(*mcu);
    }

    std::unique_ptr<AlgoBase> mcu;
    std::unique_ptr<SimFujitsuFlashChip> chip;
};
