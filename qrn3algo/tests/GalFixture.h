// GAL algorithm tests: the simulated original Q3 board with a GAL model in its socket, the
// GAL hardware object, the device's records and the handshake record, and fuse maps built from
// the datasheets' JEDEC numbering.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "AlgoCtrlData.h"
#include "Algostrc.h"
#include "GalBC.h"
#include "PinDefArrays.h"
#include "PldHdw.h"
#include "Q3HdwFixture.h"
#include "RecordHandle.h"
#include "SimGalChip.h"
#include "SimQ3Board.h"
#include "SimQ3Socket.h"

// PES bytes: b0, algorithm code, type code, maker, then the algorithm-5 fields.
inline std::vector<uint8_t> GalPes(uint8_t algo, uint8_t type, uint8_t maker = 0xA1)
{
    return {0x00, algo, type, maker, 0x00, 0x00, 0x00, 0x00};
}

// A map with a pattern across the array, the signature and the architecture fuses: every
// seventh fuse programmed (0), the rest blank.
inline std::vector<uint8_t> GalPattern(uint32_t fuses)
{
    std::vector<uint8_t> f(fuses, 1);
    for (uint32_t i = 0; i < fuses; i += 7)
        f[i] = 0;
    return f;
}

class GalTest : public Q3HdwTest {
protected:
    void SetUp() override
    {
        Q3HdwTest::SetUp();
        Start(0);
        sim.Q4Board().Detach();
        board = std::make_unique<SimQ3Board>(sim.Instrument());
        socket = std::make_unique<SimQ3Socket>(sim.Instrument(), std::span<const uint32_t, 41>(PinVCP1DefArray),
                                               std::span<const uint32_t, 41>(PinVCP2DefArray),
                                               std::span<const uint32_t, 41>(PinGNDDefArray));
        // clang-format off
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", "GAL16V8.HDW", "GAL20V8.HDW", "GAL22V10.HDW", "GAL6000.HDW", "ATF16V8C.HDW",
                    "ATF22V10.HDW", "PCE16V8.HDW", "PCE20V8.HDW", "PCE22V10.HDW", "PCE24V10.HDW", "PCE26V12.HDW",
                    "CYP16V8.HDW", "CYP20V8.HDW"});
        // clang-format on
        record.assign(GetMaxCfgStructSize(), 0);
        cfg = reinterpret_cast<GalBC_CFG_STRUCT*>(record.data());
        AlgoStrC<GalBC_CFG_STRUCT>(cfg).SetIdent();
        cfg->Voltage0 = 5.0f;
        cfg->Voltage1 = 5.0f;  // edit-mode Vcc
        cfg->Voltage2 = 12.0f; // base of the programming supply
        cfg->Voltage3 = 5.0f;  // read Vcc
        cfg->PldPulseTime = 100;
        cfg->PldParam = 2000;
        cfg->PldMilliValue = 0;
        cfg->EmptyFuse = 1;
        cfg->AvailOptions = 3;
        cfg->SelectedOptions = 1;
        para = {};
        para.CfgStruct = cfg;
        ui = {};
    }

    void TearDown() override
    {
        socket.reset();
        chip.reset();
        hdw.reset();
        board.reset();
        for (uint32_t h : handles)
            ReleaseRecordPointer(h);
        Q3HdwTest::TearDown();
    }

    // The hardware object of the device's class on its image; the timer tick follows the class.
    template <class HdwClass>
    void UseHdw(short fileId, uint64_t tickNs = 2000)
    {
        hdw = std::make_unique<HdwClass>(fileId);
        ASSERT_EQ(hdw->LoadFPGA(), -1);
        sim.Instrument().SetTimerTickNs(tickNs);
    }

    SimGalChip& Insert(const SimGalGeometry& g, SimGalParams p)
    {
        socket->Insert(nullptr);
        chip.reset();
        chip = std::make_unique<SimGalChip>(sim.Instrument(), g, std::move(p));
        socket->Insert(chip.get());
        return *chip;
    }

    // The device buffer: fuses bytes filled with fill, bound as the current range.
    void SetMap(uint32_t number, uint32_t fuses, uint8_t fill = 1)
    {
        para.AlgoNumber = number;
        cfg->LastAddr = fuses;
        map.assign(fuses, fill);
        ui.BufSize = static_cast<int32_t>(map.size());
        ui.BufWidth = 8;
        ui.RangeCount = 1;
        ui.ActiveRange = 0;
        ui.Range[0] = {};
        ui.Range[0].BufEnd = static_cast<uint32_t>(map.size() - 1);
        const uint32_t h = RegisterRecordPointer(map.data());
        handles.push_back(h);
        ui.Range[0].Data = h;
    }

public:
    template <class Algo>
    std::unique_ptr<Algo> MakeAlgo()
    {
        auto a = std::make_unique<Algo>(hdw.get(), &para, &ui);
        a->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(a->Init(), 1);
        a->Config();
        return a;
    }

protected:
    // Times the pulse line out once, at the first pulse of width us: the wait for it ends after
    // 2000 ms, later pulses run again.
    void TimeOutFirstPulseOf(uint32_t us)
    {
        sim.Instrument().AddListener([this, us](const SimEvent& e) {
            SimInstrument& in = sim.Instrument();
            if (!armed)
                return;
            if (e.kind == SimEvent::PulseStart && stuckSince == 0 &&
                in.PulseEndNs() - e.timeNs == uint64_t{us} * 1000) {
                in.SetChannelStuck(6, true);
                stuckSince = e.timeNs;
            } else if (stuckSince != 0 && e.timeNs > stuckSince + 2'100'000'000ull) {
                in.SetChannelStuck(6, std::nullopt);
                armed = false;
            }
        });
    }
    // Ends a pulse line left stuck by TimeOutFirstPulseOf (no later event may come to end it);
    // the time-out is spent.
    void Unstick()
    {
        sim.Instrument().SetChannelStuck(6, std::nullopt);
        armed = false;
    }
    bool armed = true;
    uint64_t stuckSince = 0;

    // New contents for the bound buffer (it stays where the range's handle points).
    void Load(const std::vector<uint8_t>& fuses)
    {
        std::copy_n(fuses.begin(), std::min(fuses.size(), map.size()), map.begin());
    }
    std::vector<uint8_t> ChipFuses() const { return {chip->Fuses().begin(), chip->Fuses().end()}; }

    std::unique_ptr<SimQ3Board> board;
    std::unique_ptr<SimQ3Socket> socket;
    std::unique_ptr<SimGalChip> chip;
    std::unique_ptr<Hdw> hdw;
    std::vector<uint8_t> record;
    GalBC_CFG_STRUCT* cfg = nullptr;
    TAG_DEVICE_PARA para{};
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    std::vector<uint8_t> map;
    std::vector<uint32_t> handles;
};

// A GAL16V8 fuse map from the datasheet's JEDEC numbering: array fuse = 32 × product term +
// input; output XOR n at 2048 + n; signature byte k at 2056 + 8k (bit 0 first); AC1 n at 2120 + n;
// product-term disable t at 2128 + t; SYN 2192; AC0 2193. Starts blank (1) and clears what the
// design uses (0 = programmed).
inline std::vector<uint8_t> Gal16v8DatasheetMap()
{
    std::vector<uint8_t> f(2194, 1);
    // Product term 0 of output 19: input 0 true and input 5 complemented; term 9 uses input 31.
    f[32 * 0 + 0] = 0;
    f[32 * 0 + 5] = 0;
    f[32 * 9 + 31] = 0;
    f[32 * 63 + 17] = 0; // last term, an inner input
    f[2048 + 0] = 0;     // XOR of OLMC 0
    f[2048 + 7] = 0;     // XOR of OLMC 7
    const uint8_t ues[8] = {'G', 'A', 'L', '1', '6', 'V', '8', '!'};
    for (int k = 0; k < 8; ++k)
        for (int b = 0; b < 8; ++b)
            f[2056 + 8 * k + b] = (ues[k] >> b) & 1;
    f[2120 + 3] = 0;  // AC1 of OLMC 3
    f[2120 + 4] = 0;  // AC1 of OLMC 4
    f[2128 + 0] = 0;  // PTD of term 0
    f[2128 + 63] = 0; // PTD of term 63
    f[2192] = 0;      // SYN
    f[2193] = 0;      // AC0
    return f;
}

// A GAL22V10 fuse map from the datasheet's JEDEC numbering: array fuse = 44 × product term +
// input (terms 0-131); OLMC n has S0 at 5808 + 2n and S1 at 5809 + 2n; signature 5828-5891.
inline std::vector<uint8_t> Gal22v10DatasheetMap()
{
    std::vector<uint8_t> f(5892, 1);
    f[44 * 0 + 0] = 0;
    f[44 * 1 + 43] = 0;
    f[44 * 100 + 7] = 0;
    f[44 * 131 + 20] = 0;
    f[5808 + 2 * 0] = 0; // S0 of OLMC 0
    f[5809 + 2 * 9] = 0; // S1 of OLMC 9
    f[5809 + 2 * 4] = 0; // S1 of OLMC 4
    const uint8_t ues[8] = {'G', 'A', 'L', '2', '2', 'V', '1', '0'};
    for (int k = 0; k < 8; ++k)
        for (int b = 0; b < 8; ++b)
            f[5828 + 8 * k + b] = (ues[k] >> b) & 1;
    return f;
}
