// The simulated Q3 programmer with the program's socket station, for tests that select a
// device of the shipped definition file and let the family fitters place its chip.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "HdwFileData.h"
#include "PinDefArrays.h"
#include "Q3HdwFixture.h"
#include "SimQ3Board.h"
#include "SimSocketStation.h"

class ShippedDeviceStationTest : public Q3HdwTest {
protected:
    void StartStation(const std::vector<std::string>& images)
    {
        Start(0);
        sim.Q4Board().Detach();
        q3board = std::make_unique<SimQ3Board>(sim.Instrument());
        station = std::make_unique<SimSocketStation>(sim.Instrument(), std::span<const uint32_t, 41>(PinVCP1DefArray),
                                                     std::span<const uint32_t, 41>(PinVCP2DefArray),
                                                     std::span<const uint32_t, 41>(PinGNDDefArray));
        MakeHdwDir(images);
        sim.SetQuiet(true);
    }
    // The test images and every Q3 image of the hardware-file table.
    static std::vector<std::string> EveryQ3Image()
    {
        std::vector<std::string> images{"4TEST1.HDW", "TEST1.HDW"};
        for (int id = 1; id <= kHdwFileCount; ++id)
            if (hdwFileData[id].Name3 != nullptr && hdwFileData[id].Name3[0] != '\0')
                images.emplace_back(hdwFileData[id].Name3);
        return images;
    }
    void TearDown() override
    {
        station.reset();
        q3board.reset();
        Q3HdwTest::TearDown();
    }

    std::unique_ptr<SimQ3Board> q3board;
    std::unique_ptr<SimSocketStation> station;
};
