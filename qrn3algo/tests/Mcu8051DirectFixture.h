// Set-up of the direct-pin 8051 tests: the simulated original Q3 programmer with the device's
// adapter image, a chip model in the 40-pin socket, the device's record and a buffer range,
// and programs built by the 8051 tools (sdcc, as31) loaded through the Intel hex reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "AlgoCtrlData.h"
#include "AlgoData.h"
#include "Algostrc.h"
#include "HdwCtrl.h"
#include "PinDefArrays.h"
#include "Q3HdwFixture.h"
#include "RecordHandle.h"
#include "SimQ3Board.h"
#include "SimQ3Socket.h"
#include "TraceDigest.h"
#include "gcdfhexintel.h"

#include "Mcu8051Programs.h"

// The error block of a control byte (lock, security, option, configuration) that reads other than
// expected: where, the byte expected and the byte read.
inline void ExpectControlByteNamed(const TAG_ALGO_ERRORINFO& e, uint32_t address, uint32_t expected, uint32_t read)
{
    EXPECT_EQ(e.ErrCode, 1);
    EXPECT_EQ(e.ErrKind, 10);
    EXPECT_EQ(e.ErrAddr, address);
    EXPECT_EQ(e.ErrExpected, expected);
    EXPECT_EQ(e.ErrRead, read);
}

// The programmer, a chip of type Chip in the socket and a record of type Rec, driven through
// a hardware object of type HdwT loaded from the named image.
template <class HdwT, class Rec>
class Mcu8051DirectTest : public Q3HdwTest {
public:
    void StartProgrammer(short hdwFileId, const char* image)
    {
        Start(0);
        sim.Q4Board().Detach();
        q3board = std::make_unique<SimQ3Board>(sim.Instrument());
        socket = std::make_unique<SimQ3Socket>(sim.Instrument(), std::span<const uint32_t, 41>(PinVCP1DefArray),
                                               std::span<const uint32_t, 41>(PinVCP2DefArray),
                                               std::span<const uint32_t, 41>(PinGNDDefArray));
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", image});
        hdwObj = std::make_unique<HdwT>(hdwFileId);
        ASSERT_EQ(hdwObj->LoadFPGA(), -1);
        record.assign(GetMaxCfgStructSize(), 0);
        cfg = reinterpret_cast<Rec*>(record.data());
        AlgoStrC<Rec>(cfg).SetIdent();
        cfg->DataWidth = 8;
        para = {};
        para.CfgStruct = cfg;
        std::memset(&ui.ErrorInfo, 0, sizeof ui.ErrorInfo);
    }

    void TearDown() override
    {
        socket.reset();
        hdwObj.reset();
        for (uint32_t h : handles)
            ReleaseRecordPointer(h);
        q3board.reset();
        Q3HdwTest::TearDown();
    }

    void InsertChip(SimChip* chip)
    {
        socket->Insert(nullptr);
        socket->Insert(chip);
        sim.Instrument().SetDataWidth(8);
    }

    // One buffer range of size bytes over device addresses 0 to devEnd.
    void SetBuffer(size_t size, uint32_t devEnd, uint8_t fill = 0xFF)
    {
        buffer.assign(size, fill);
        ui.BufSize = static_cast<int32_t>(size);
        ui.BufWidth = 8;
        ui.RangeCount = 1;
        ui.ActiveRange = 0;
        ui.Range[0] = {};
        ui.Range[0].BufEnd = static_cast<uint32_t>(std::min<size_t>(size - 1, devEnd));
        ui.Range[0].DevEnd = devEnd;
        const uint32_t h = RegisterRecordPointer(buffer.data());
        handles.push_back(h);
        ui.Range[0].Data = h;
    }

    template <class T>
    std::unique_ptr<T> Make()
    {
        auto a = std::make_unique<T>(hdwObj.get(), &para, &ui);
        a->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(a->Init(), 1);
        return a;
    }

    // What one action of a new object of class T sends to the instrument, from its Init to its
    // end; the action must succeed.
    template <class T>
    TraceDigest DigestOfAction(const std::function<short(T&)>& action)
    {
        sim.SetQuiet(false);
        hdwObj->EndKrnlOperation();
        sim.Instrument().ClearTrace();
        std::unique_ptr<T> a = Make<T>();
        EXPECT_EQ(action(*a), 0);
        a.reset();
        hdwObj->EndKrnlOperation();
        return DigestOf(sim.Instrument());
    }

    // What one call sends to the instrument; the caller checks its result.
    TraceDigest DigestOfCall(const std::function<void()>& call)
    {
        hdwObj->EndKrnlOperation();
        sim.Instrument().ClearTrace();
        call();
        hdwObj->EndKrnlOperation();
        return DigestOf(sim.Instrument());
    }

    bool SuppliesOn()
    {
        hdwObj->EndKrnlOperation();
        return sim.Instrument().LatchOutput(2, 1, 0) || sim.Instrument().LatchOutput(2, 2, 0);
    }

    std::unique_ptr<SimQ3Board> q3board;
    std::unique_ptr<SimQ3Socket> socket;
    std::unique_ptr<Hdw> hdwObj;
    std::vector<uint8_t> record;
    Rec* cfg = nullptr;
    TAG_DEVICE_PARA para{};
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    std::vector<uint8_t> buffer;
    std::vector<uint32_t> handles;
};
