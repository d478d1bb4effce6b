// Set-up shared by the Q4 controller tests: the simulated Q4 with the 8-bit data-register
// object, a configuration record of type Cfg, one buffer range over a registered buffer and
// algorithms made by the Q4 factory on the handshake record.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AlgoCtrlData.h"
#include "Algostrc.h"
#include "McuGenerationFixture.h"
#include "Q4Makealgo.h"
#include "RecordHandle.h"
#include "TraceDigest.h"

template <class Cfg>
class Q4McuRecordTest : public McuGenerationTest {
protected:
    // The programmer with the image of fileId on the data-register object of the width, a
    // zeroed record of Cfg for algorithm number.
    void StartRecord(short fileId, int32_t number, int width = 8)
    {
        StartDevice<Q4DataReg8Hdw>(fileId, width);
        sim.Instrument().SetDataWidth(static_cast<uint8_t>(width));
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

    // What one action of a new object of class T sends to the instrument, from its Init to its
    // end; the action must succeed.
    template <class T>
    TraceDigest DigestOfAction(short (*action)(T&))
    {
        sim.SetQuiet(false);
        hdwObj->EndKrnlOperation();
        sim.Instrument().ClearTrace();
        std::unique_ptr<T> algo = MakeAlgo<T>(1);
        EXPECT_NE(algo, nullptr);
        if (algo) {
            EXPECT_EQ(action(*algo), 0);
        }
        algo.reset();
        hdwObj->EndKrnlOperation();
        return DigestOf(sim.Instrument());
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

    // A record of the Z8 shape (the Z8 and the Z86E): 8 bits up to last, Vcc 5 V, Vpp 12.75 V,
    // programming Vcc 6 V, blank 0xFF, action flags 1, the pin variant and the three pin texts.
    static void SetZ8ShapedRecord(XX_Q4CFG_STRUCT& r, uint32_t last, uint32_t variant, const char* gnd, const char* vcc,
                                  const char* vpp)
    {
        r.DataWidth = 8;
        r.LastAddr = last;
        r.Voltage0 = 5.0f;
        r.Voltage2 = 12.75f;
        r.Voltage3 = 6.0f;
        r.BlankValue = 0xFF;
        r.SelectedOptions = 1;
        r.PinClassSelect = variant;
        r.Hdw.Vcomp = 2.5f;
        r.Hdw.Vls = 5.0f;
        std::strcpy(r.Hdw.GndPins, gnd);
        std::strcpy(r.Hdw.VccPins, vcc);
        std::strcpy(r.Hdw.VppPins, vpp);
    }

    // Z8-shaped records that Init refuses (a good one has pin variant `variant` and the Vcc pin
    // text vcc): the range beyond the 1024-address counter, bad pin texts, the other variant.
    // The actions of each fail, and untouched() holds: nothing reached the part.
    template <class T, class Untouched>
    void ExpectZ8ShapedRefusals(uint32_t last, uint32_t variant, const std::string& vcc, Untouched untouched)
    {
        struct Case {
            const char* what;
            uint32_t last;
            uint32_t variant;
            std::string vcc;
        } const cases[] = {
            {"range beyond the 1024-address counter", 0x400, variant, vcc},
            {"pin above the socket", last, variant, "41"},
            {"pin above a 6-bit field", last, variant, "64"},
            {"not a digit", last, variant, "2x"},
            {"six pins", last, variant, "0102030405" + vcc},
            {"the other pin interface variant", last, variant ^ 1, vcc},
        };
        for (const Case& c : cases) {
            cfg->LastAddr = c.last;
            cfg->PinClassSelect = c.variant;
            std::strcpy(cfg->Hdw.VccPins, c.vcc.c_str());
            auto algo = MakeAlgo<T>(0);
            EXPECT_EQ(algo->Read(), -1) << c.what;
            EXPECT_EQ(algo->Program(), -1) << c.what;
            EXPECT_EQ(algo->BlankCheck(), -1) << c.what;
            EXPECT_TRUE(untouched()) << c.what;
            EXPECT_FALSE(SupplyOutputsOn()) << c.what;
        }
    }

    // The algorithm's pin interface enables the supplies; they are released with the algorithm.
    template <class T>
    void ExpectSuppliesGoWith(std::unique_ptr<T> algo)
    {
        hdwObj->EndKrnlOperation();
        ASSERT_TRUE(sim.Instrument().LatchOutput(3, 5, 0)) << "supplies enabled by the pin interface";
        algo.reset();
        hdwObj->EndKrnlOperation();
        EXPECT_FALSE(sim.Instrument().LatchOutput(3, 5, 0));
    }

    std::vector<uint8_t> record;
    Cfg* cfg = nullptr;
    TAG_DEVICE_PARA para{};
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    std::vector<uint8_t> buffer;
    uint32_t handle = 0;
};
