// The programmer generation the microcontroller tests run on. The Q3 library's test build
// runs them on the simulated original Q3 (its board, the Q3 socket, the family's Q3 hardware
// object); the same sources compiled with QRN_MCU_GENERATION=4 run them on the simulated Q4
// (its board, DAC and CPD01 pin drivers, the Q4 socket, the Q4 data-register object on the
// image's Q4 file) against the Q4 build of the families.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "AlgoData.h"
#include "HdwFileData.h"
#include "McuGeneration.h"
#include "McuGenerationHdw.h"
#include "PinDefArrays.h"
#include "RecordHandle.h"
#include "Q3HdwFixture.h"
#include "SimQ3Board.h"
#include "SimQ3Socket.h"
#include "SimQ4Socket.h"

#if QRN_MCU_GENERATION == 4
#include "Q4HdwObjects.h"
using namespace q4;
using McuSimSocket = SimQ4Socket;
#else
using McuSimSocket = SimQ3Socket;
#endif

inline constexpr bool kMcuOnQ4 = QRN_MCU_GENERATION == 4;

class McuGenerationTest : public Q3HdwTest {
protected:
    // The programmer of the generation with the device image of fileId loaded on a new hardware
    // object: Q3Object on the Q3, the Q4 data-register object of the width on the Q4.
    template <class Q3Object>
    void StartDevice(short fileId, int width = 8)
    {
#if QRN_MCU_GENERATION == 4
        Start(1);
        socket = std::make_unique<SimQ4Socket>(sim.Instrument(), sim.Q4Board());
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", hdwFileData[fileId].Name4});
        if (width == 16)
            hdwObj = std::make_unique<Q4DataReg16Hdw>(fileId);
        else
            hdwObj = std::make_unique<Q4DataReg8Hdw>(fileId);
#else
        (void)width;
        Start(0);
        sim.Q4Board().Detach();
        q3board = std::make_unique<SimQ3Board>(sim.Instrument());
        socket = std::make_unique<SimQ3Socket>(sim.Instrument(), std::span<const uint32_t, 41>(PinVCP1DefArray),
                                               std::span<const uint32_t, 41>(PinVCP2DefArray),
                                               std::span<const uint32_t, 41>(PinGNDDefArray));
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", hdwFileData[fileId].Name3});
        hdwObj = std::make_unique<Q3Object>(fileId);
#endif
        ASSERT_EQ(hdwObj->LoadFPGA(), -1);
        PrepareJob();
    }

    // What the programmer control does on the Q4 when it switches to a job's hardware object:
    // comparator direction and a new, empty pin-driver configuration (an algorithm's pin
    // interface that went before disabled the drivers). Nothing on the Q3.
    void PrepareJob()
    {
#if QRN_MCU_GENERATION == 4
        hdwObj->EnableDirComp();
        hdwObj->SetCpdPinsActive(2, 4096, uint32_t{0});
#endif
    }

    // One buffer range of size bytes filled with 0xFF over device addresses 0 to last, registered
    // for the algorithms until the test ends.
    void SetOneRange(TAG_UI_ALGODATA_QRN3& ui, std::vector<uint8_t>& buffer, size_t size, uint32_t last)
    {
        buffer.assign(size, 0xFF);
        ui.BufSize = static_cast<int32_t>(size);
        ui.BufWidth = 8;
        ui.RangeCount = 1;
        ui.ActiveRange = 0;
        ui.Range[0] = {};
        ui.Range[0].BufEnd = last;
        handles.push_back(RegisterRecordPointer(buffer.data()));
        ui.Range[0].Data = handles.back();
    }

    void TearDown() override
    {
        for (uint32_t h : handles)
            ReleaseRecordPointer(h);
        handles.clear();
        if (socket)
            socket->Insert(nullptr);
        socket.reset();
        hdwObj.reset();
        q3board.reset();
        Q3HdwTest::TearDown();
    }

    // The supplies' output enables (VCP1, VCP2) after what is queued has run: the same latch
    // outputs on both generations.
    bool SupplyOutputsOn()
    {
        hdwObj->EndKrnlOperation();
        return sim.Instrument().LatchOutput(2, 1, 0) || sim.Instrument().LatchOutput(2, 2, 0);
    }

    std::unique_ptr<SimQ3Board> q3board;
    std::unique_ptr<McuSimSocket> socket;
    std::unique_ptr<McuHdw> hdwObj;
    std::vector<uint32_t> handles;
};
