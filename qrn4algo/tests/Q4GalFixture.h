// A Q4 GAL algorithm over the Q4 8-bit hardware object of the simulated programmer, with a GAL
// model in the Q4 socket and the device record the argument loader fills from a definition
// line's argument text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Algostrc.h"
#include "GCLoadArguments.h"
#include "Q4HdwObjects.h"
#include "Q4LinkFixture.h"
#include "Q4Makealgo.h"
#include "Qrn4gal.h"
#include "RecordHandle.h"
#include "SimGalChip.h"
#include "SimQ4PldFitter.h"
#include "SimQ4Socket.h"

// The PES fields of a chip (SimQ4PldFitter.h).
using Q4PesFields = SimQ4GalPes;

// The chip parameters that go with a PES: its program voltage and its least pulses.
inline SimGalParams Q4GalParams(const Q4PesFields& f, size_t pesBytes = 8)
{
    SimGalParams p;
    p.Pes = PackQ4GalPes(f, pesBytes);
    p.Vpp = q4::kGalEditVolts[f.ProgramVolts];
    p.EditMin = 10.0;
    p.ProgramUs = q4::kGalProgramPulsesUs[f.ProgramPulse];
    p.EraseUs = q4::kGalErasePulsesMs[f.ErasePulse] * 1000;
    p.VccMin = 3.0;
    return p;
}

// Argument text of a Q4 GAL line: Vcc, read-end Vcc, base edit voltage, two unused voltages,
// erase time, TD time (µs), power-up time (µs), fuse count, empty fuse.
inline std::string Q4GalArgs(unsigned fuses, const char* vcc = "3.3")
{
    return std::string(vcc) + " " + vcc + " 12 0 0 100 100 10000 " + std::to_string(fuses) + " 1 \n";
}

class Q4GalTest : public Q4LinkTest {
protected:
    void SetUp() override
    {
        Q4LinkTest::SetUp();
        MakeHdwDir({"4TEST1.HDW", "4EP8.HDW"});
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
        chip.reset();
        model.reset();
        socket.reset();
        for (uint32_t h : handles)
            ReleaseRecordPointer(h);
        Q4LinkTest::TearDown();
    }

    SimGalChip& Insert(const SimGalGeometry& geometry, SimGalParams params)
    {
        socket->Insert(nullptr);
        model.reset();
        chip.reset(); // its read-back line goes with it
        chip = std::make_unique<SimGalChip>(sim.Instrument(), geometry, std::move(params));
        socket->Insert(chip.get());
        return *chip;
    }

    // Another chip model in the socket.
    template <class Chip>
    Chip& InsertModel(std::unique_ptr<Chip> made)
    {
        socket->Insert(nullptr);
        chip.reset();
        model = std::move(made);
        socket->Insert(model.get());
        return static_cast<Chip&>(*model);
    }

    // Loads the line's arguments for number; the buffer holds bufferBytes (0: the fuse count).
    void Load(unsigned short number, const std::string& args, size_t bufferBytes = 0)
    {
        std::string text = args;
        dev.AlgoNumber = number;
        ASSERT_EQ(loader.LoadArguments(number, text.data(), &dev, &ui), 1u) << loader.GetLastError();
        const uint32_t bytes = bufferBytes != 0 ? static_cast<uint32_t>(bufferBytes) : Rec().LastAddr;
        buffer.assign(bytes, 1);
        ui.ActiveRange = 0;
        ui.RangeCount = 1;
        ui.BufSize = static_cast<int32_t>(bytes);
        ui.BufWidth = 8;
        ui.Range[0] = {0, 0, bytes - 1, bytes - 1, bytes - 1, 0, RegisterRecordPointer(buffer.data())};
        handles.push_back(ui.Range[0].Data);
    }

    Gal4_GAL_CFG_STRUCT& Rec() { return *static_cast<Gal4_GAL_CFG_STRUCT*>(dev.CfgStruct); }

    // The algorithm an action runs on: the Q4 factory's for the loaded number.
    virtual AbstractAlgoBase* Create() { return CreateQrn4Algo(q4.get(), &dev, &ui); }

    // A new algorithm, attached, initialised and configured as the wrapper does.
    template <class Algo = q4::Gal4_GALAlgo>
    Algo& Make(int expectedInit = 1)
    {
        algo.reset();
        algo.reset(Create());
        auto* made = dynamic_cast<Algo*>(algo.get());
        EXPECT_NE(made, nullptr);
        algo->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(algo->Init(), expectedInit);
        algo->Config();
        return *made;
    }

    // Runs one action on a fresh algorithm, then deletes it as the wrapper does.
    template <class Algo = q4::Gal4_GALAlgo, class Action>
    short Run(Action action)
    {
        Algo& a = Make<Algo>();
        const short result = action(a);
        algo.reset();
        q4->EndKrnlOperation();
        return result;
    }
    short ReadInto(std::vector<unsigned char>& map)
    {
        return Run<AlgoBaseStdBuf>([&](AlgoBaseStdBuf& a) { return a.Read(map.data()); });
    }
    short ProgramFrom(std::vector<unsigned char>& map, uint32_t flags = 1)
    {
        Rec().SelectedOptions = flags;
        return Run<AlgoBaseStdBuf>([&](AlgoBaseStdBuf& a) { return a.Program(map.data()); });
    }
    // The read action as the wrapper runs it: into the buffer of the current range.
    short ReadAction()
    {
        return Run<AbstractAlgoBase>([](AbstractAlgoBase& a) { return a.Read(); });
    }
    short VerifyWith(std::vector<unsigned char>& map)
    {
        return Run<AlgoBaseStdBuf>([&](AlgoBaseStdBuf& a) { return a.Verify(map.data()); });
    }

    std::unique_ptr<SimQ4Socket> socket;
    std::unique_ptr<SimGalChip> chip;
    std::unique_ptr<SimChip> model;
    std::vector<unsigned char> record = std::vector<unsigned char>(GetMaxCfgStructSize(), 0);
    std::vector<unsigned char> buffer;
    std::vector<uint32_t> handles;
    TAG_DEVICE_PARA dev{};
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    GCLoadArguments loader;
    std::unique_ptr<AbstractAlgoBase> algo;
};
