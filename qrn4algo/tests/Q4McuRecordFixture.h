// Set-up shared by the Q4 controller tests: the simulated Q4 with the 8-bit data-register
// object, a configuration record of type Cfg, one buffer range over a registered buffer and
// algorithms made by the Q4 factory on the handshake record.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AlgoCtrlData.h"
#include "Algostrc.h"
#include "McuGenerationFixture.h"
#include "Q4Makealgo.h"
#include "RecordHandle.h"

template <class Cfg>
class Q4McuRecordTest : public McuGenerationTest {
protected:
    // The programmer with the image of fileId, a zeroed record of Cfg for algorithm number.
    void StartRecord(short fileId, int32_t number)
    {
        StartDevice<Q4DataReg8Hdw>(fileId);
        sim.Instrument().SetDataWidth(8);
        record.assign(GetMaxCfgStructSize(), 0);
        cfg = reinterpret_cast<Cfg*>(record.data());
        AlgoStrC<Cfg>(cfg).SetIdent();
        para = {};
        para.AlgoNumber = number;
        para.CfgStruct = cfg;
    }

    void TearDown() override
    {
        socket->Insert(nullptr);
        if (handle != 0)
            ReleaseRecordPointer(handle);
        McuGenerationTest::TearDown();
    }

    // A buffer of size bytes filled with fill; the range covers device addresses 0 to last.
    void SetBuffer(size_t size, uint32_t last, uint8_t fill = 0xFF)
    {
        if (handle != 0)
            ReleaseRecordPointer(handle);
        buffer.assign(size, fill);
        ui.BufSize = static_cast<int32_t>(size);
        ui.BufWidth = 8;
        ui.RangeCount = 1;
        ui.ActiveRange = 0;
        ui.Range[0] = {};
        ui.Range[0].BufEnd = last;
        ui.Range[0].DevEnd = last;
        handle = RegisterRecordPointer(buffer.data());
        ui.Range[0].Data = handle;
    }

    // The factory's algorithm for the record's number as class T, on the handshake record,
    // after an Init that answered expectInit.
    template <class T>
    std::unique_ptr<T> MakeAlgo(int expectInit)
    {
        PrepareJob();
        std::unique_ptr<AbstractAlgoBase> a(CreateQrn4Algo(hdwObj.get(), &para, &ui));
        std::unique_ptr<T> algo(dynamic_cast<T*>(a.get()));
        EXPECT_NE(algo, nullptr);
        if (!algo)
            return nullptr;
        a.release();
        algo->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(algo->Init(), expectInit);
        return algo;
    }

    // The framework block of a 40-pin socket part: Vcc on pin 40, Vpp on 31, ground on 20,
    // pin variant 1, 100 us pulses, blank 0xFF.
    static void SetFrameworkBlock(McuFrameworkBlock& mcu)
    {
        mcu.AdapterSelect = 1;
        mcu.Hdw.Vcomp = 2.5f;
        mcu.Hdw.Vls = 5.0f;
        mcu.Hdw.PinsVcc = 40;
        mcu.Hdw.PinsVpp = 31;
        mcu.Hdw.PinsGnd = 20;
        mcu.ImpulseLength = 100;
        mcu.BlankValue = 0xFF;
    }

    std::vector<uint8_t> record;
    Cfg* cfg = nullptr;
    TAG_DEVICE_PARA para{};
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    std::vector<uint8_t> buffer;
    uint32_t handle = 0;
};
