// A Q4 universal algorithm over a native Q4 hardware object of the simulated programmer, with a
// flash chip in the Q4 socket and the device record the argument loader fills from a
// definition line's argument text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Algostrc.h"
#include "GCLoadArguments.h"
#include "Q4HdwObjects.h"
#include "Q4LinkFixture.h"
#include "Q4UniversalAlgo.h"
#include "RecordHandle.h"
#include "SimFlashChip.h"
#include "SimQ4Socket.h"

// The argument text of a Q4 universal line: adapter, comparator and level voltages, wiring,
// ground, Vcc and Vpp pin words, signature, boot-block flag, Vcc, Vpp, Vcc2, last address,
// empty value, width.
inline std::string Q4UniversalArgs(unsigned adapter, unsigned gnd, unsigned vcc, unsigned vpp, const char* signature,
                                   const char* last, const char* width = "8")
{
    return std::to_string(adapter) + " 2.5 5 0 " + std::to_string(gnd) + " " + std::to_string(vcc) + " " +
           std::to_string(vpp) + " " + signature + " 0 5 12 5 " + last +
           (std::string(width) == "16" ? " FFFF " : " FF ") + width + " \n";
}

class Q4UniversalTest : public Q4LinkTest {
protected:
    void SetUp() override
    {
        Q4LinkTest::SetUp();
        MakeHdwDir({"4TEST1.HDW", "4EP8.HDW", "4EP16.HDW"});
        if (wide)
            MakeQ4<Q4DataReg16Hdw>(1);
        else
            MakeQ4<Q4DataReg8Hdw>(2);
        ASSERT_EQ(q4->LoadFPGA(), -1);
        q4->SetCalcDacPointers(0);
        q4->SetCpdPinsActive(2, 4096, uint32_t{0});
        q4->EndKrnlOperation();
        socket = std::make_unique<SimQ4Socket>(sim.Instrument(), sim.Q4Board());
        dev.CfgStruct = record.data();
    }

    void TearDown() override
    {
        algo.reset();
        if (socket)
            socket->Insert(nullptr);
        socket.reset();
        for (uint32_t h : handles)
            ReleaseRecordPointer(h);
        Q4LinkTest::TearDown();
    }

    void Insert(SimChip& chip, SimQ4Adapter adapter = SimQ4Adapter::Dip)
    {
        socket->SetAdapter(adapter);
        socket->Insert(&chip);
        sim.Instrument().SetDataWidth(static_cast<uint8_t>(chip.Width()));
    }

    // Loads the line's arguments for number; the buffer covers the whole device.
    void Load(unsigned short number, const std::string& args)
    {
        std::string text = args;
        dev.AlgoNumber = number;
        ASSERT_EQ(loader.LoadArguments(number, text.data(), &dev, &ui), 1u) << loader.GetLastError();
        Q4UC_FIELDS& r = Rec();
        const uint32_t bytes = (r.LastAddr + 1) * (r.DataWidth / 8);
        buffer.assign(bytes, 0xFF);
        ui.ActiveRange = 0;
        ui.RangeCount = 1;
        ui.BufSize = static_cast<int32_t>(bytes);
        ui.BufWidth = r.DataWidth;
        ui.Range[0] = {0, 0, bytes - 1, r.LastAddr, r.LastAddr, 0, RegisterRecordPointer(buffer.data())};
        handles.push_back(ui.Range[0].Data);
    }

    Q4UC_FIELDS& Rec() { return *static_cast<Q4UC_FIELDS*>(dev.CfgStruct); }

    // A new algorithm of the loaded number, attached and initialised.
    template <class Algo = q4::Q4UClass>
    Algo& Make(int expectedInit = 1)
    {
        auto made = std::make_unique<Algo>(q4.get(), &dev, &ui);
        Algo& ref = *made;
        algo = std::move(made);
        algo->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(algo->Init(), expectedInit);
        return ref;
    }

    // Runs one action on a fresh algorithm, as the wrapper does; the result.
    // The algorithm of the loaded number, attached and initialised.
    q4::Q4UniversalAlgo& MakeLoaded()
    {
        if (dev.AlgoNumber == 40502)
            return Make<q4::PM16algo>();
        return Make();
    }

    short Run(short (q4::Q4UniversalAlgo::*action)())
    {
        q4::Q4UniversalAlgo& a = MakeLoaded();
        const short result = (a.*action)();
        algo.reset();
        q4->EndKrnlOperation();
        return result;
    }
    short Run(short (q4::Q4UniversalAlgo::*action)(unsigned char*))
    {
        q4::Q4UniversalAlgo& a = MakeLoaded();
        const short result = (a.*action)(buffer.data());
        algo.reset();
        q4->EndKrnlOperation();
        return result;
    }

    // The programmer's 16-bit data register object instead of the 8-bit one (set before SetUp).
    bool wide = false;
    std::unique_ptr<SimQ4Socket> socket;
    std::vector<unsigned char> record = std::vector<unsigned char>(GetMaxCfgStructSize(), 0);
    std::vector<unsigned char> buffer;
    std::vector<uint32_t> handles;
    TAG_DEVICE_PARA dev{};
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    GCLoadArguments loader;
    std::unique_ptr<q4::Q4UniversalAlgo> algo;
};

// A 128K x 8 JEDEC flash with 4K sectors in a 32-pin package: Vcc on pin 32, A9 on pin 26,
// ground on pin 16; socket pins are device pins + 4. With a page size it writes whole pages.
inline SimFlashChip MakeJedecFlash(uint32_t pageSize = 0)
{
    SimFlashOptions o;
    o.style = SimFlashStyle::Embedded;
    o.pageSize = pageSize;
    o.pulseIsWe = true;
    o.sectors.clear();
    for (uint32_t s = 0; s < 0x20000; s += 0x1000)
        o.sectors.push_back(s);
    SimFlashChip chip(0x20000, 8, SimPackage{32, 32, 0, 26}, o);
    chip.SetSignature(0xBF, 0xB5);
    return chip;
}
