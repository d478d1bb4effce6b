// Set-up of the EPROM and flash algorithm tests: the simulated original Q3 programmer with the
// device's hardware image loaded, a simulated chip in its socket, the device's records with a
// buffer range over the whole buffer, and the handshake record.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "AlgoBaseEp.h"
#include "AlgoCtrlData.h"
#include "EpHdw.h"
#include "Makealgo.h"
#include "HdwCtrl.h"
#include "PinDefArrays.h"
#include "Q3HdwFixture.h"
#include "RecordHandle.h"
#include "SimQ3Board.h"
#include "SimQ3Socket.h"

class EpromAlgoTest : public Q3HdwTest {
protected:
    void SetUp() override
    {
        Start(0);
        sim.Q4Board().Detach();
        q3board = std::make_unique<SimQ3Board>(sim.Instrument());
        socket = std::make_unique<SimQ3Socket>(sim.Instrument(), std::span<const uint32_t, 41>(PinVCP1DefArray),
                                               std::span<const uint32_t, 41>(PinVCP2DefArray),
                                               std::span<const uint32_t, 41>(PinGNDDefArray));
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", "EP8.HDW", "EP16.HDW", "FLASH8.HDW"});
        record.assign(GetMaxCfgStructSize(), 0);
        para = {};
        std::memset(&ui, 0, sizeof ui);
    }

    void TearDown() override
    {
        algo.reset();
        socket.reset();
        hdwObj.reset();
        for (uint32_t h : handles)
            ReleaseRecordPointer(h);
        q3board.reset();
        Q3HdwTest::TearDown();
    }

    // The record as type T, stamped, with the fields every EPROM record has.
    template <class T>
    T* Record(uint8_t width, uint32_t lastAddr)
    {
        auto* r = reinterpret_cast<T*>(record.data());
        AlgoStrC<T>(r).SetIdent();
        r->DataWidth = width;
        r->LastAddr = lastAddr;
        r->Voltage0 = 5.0f;
        r->Voltage1 = 5.0f;
        r->Voltage2 = 12.75f;
        r->Voltage3 = 6.25f;
        r->AvailOptions = 1;
        r->SelectedOptions = 1;
        para.CfgStruct = r;
        return r;
    }

    // The hardware object of the device's width, with its image loaded.
    void Hardware(int width)
    {
        if (width == 16)
            hdwObj = std::make_unique<Ep16Hdw>(1);
        else
            hdwObj = std::make_unique<Ep8Hdw>(2);
        ASSERT_EQ(hdwObj->LoadFPGA(), -1);
    }

    void InsertChip(SimChip& chip)
    {
        socket->Insert(&chip);
        sim.Instrument().SetDataWidth(static_cast<uint8_t>(chip.Width()));
    }

    // One buffer range over the whole buffer from device address 0.
    void SetBuffer(size_t size, uint16_t width, uint8_t fill = 0xFF)
    {
        buffer.assign(size, fill);
        ui.BufSize = static_cast<int32_t>(size);
        ui.BufWidth = width;
        ui.RangeCount = 1;
        ui.ActiveRange = 0;
        ui.Range[0] = {};
        ui.Range[0].BufEnd = static_cast<uint32_t>(size - 1);
        const uint32_t h = RegisterRecordPointer(buffer.data());
        handles.push_back(h);
        ui.Range[0].Data = h;
    }

    // A new algorithm object of the number, attached to the handshake record.
    AlgoBaseEp& Make(uint32_t number)
    {
        para.AlgoNumber = number;
        algo.reset(static_cast<AlgoBaseEp*>(CreateQrn3Algo(hdwObj.get(), &para, &ui)));
        EXPECT_NE(algo, nullptr) << number;
        algo->SetAlgoCtrlData(&ctrl);
        algo->Config();
        return *algo;
    }

    // A new object of a class that no algorithm number creates, attached like Make's.
    template <class T>
    T& MakeOf()
    {
        algo = std::make_unique<T>(hdwObj.get(), &para, &ui);
        algo->SetAlgoCtrlData(&ctrl);
        algo->Config();
        return static_cast<T&>(*algo);
    }

    // Buffer bytes of a test pattern.
    static std::vector<uint8_t> Pattern(size_t n)
    {
        std::vector<uint8_t> p(n);
        for (size_t i = 0; i < n; ++i)
            p[i] = static_cast<uint8_t>((i * 37 + 11) ^ (i >> 8));
        return p;
    }

    // VCP1 or VCP2 pin drivers enabled, after running what is queued.
    bool SuppliesOn()
    {
        hdwObj->EndKrnlOperation();
        return sim.Instrument().LatchOutput(2, 1, 0) || sim.Instrument().LatchOutput(2, 2, 0);
    }

    std::unique_ptr<SimQ3Board> q3board;
    std::unique_ptr<SimQ3Socket> socket;
    std::unique_ptr<Hdw> hdwObj;
    std::unique_ptr<AlgoBaseEp> algo;
    std::vector<uint8_t> record;
    TAG_DEVICE_PARA para{};
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    std::vector<uint8_t> buffer;
    std::vector<uint32_t> handles;
};
