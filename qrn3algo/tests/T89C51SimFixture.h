// Set-up of the T89C51 tests: the simulated programmer of the generation (Q3 or Q4) with the
// device's image on the 8051 adapter class (Q3) or the Q4 data-register object, a simulated
// T89C51 in the socket with its ready line on read-back
// channel 14, a T89C51AC2-like record (FLASH 0-7FF, EEPROM 800-8FF, boot area 900-9FF, pages
// of 128 bytes) and a buffer range over all three areas.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "AlgoCtrlData.h"
#include "Algostrc.h"
#include "HdwCtrl.h"
#include "McuGenerationFixture.h"
#include "McuHdw.h"
#include "RecordHandle.h"
#include "SimT89C51Chip.h"
#include "T89C51.h"

// A family class that keeps every message it posts, in order.
template <class Base>
class T89C51Recording : public Base {
public:
    using Base::Base;
    void PostMessage(int id, std::optional<long> param) override
    {
        messages.emplace_back(id, param);
        Base::PostMessage(id, param);
    }
    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (const auto& m : messages)
            ids.push_back(m.first);
        return ids;
    }
    bool Posted(int id) const
    {
        for (const auto& m : messages)
            if (m.first == id)
                return true;
        return false;
    }
    std::vector<std::pair<int, std::optional<long>>> messages;
    using Base::mpCfg;
};

inline constexpr uint32_t kT89C51FlashEnd = 0x7FF;
inline constexpr uint32_t kT89C51EepromStart = 0x800;
inline constexpr uint32_t kT89C51EepromEnd = 0x8FF;
inline constexpr uint32_t kT89C51BootStart = 0x900;
inline constexpr uint32_t kT89C51BootEnd = 0x9FF;
inline constexpr uint32_t kT89C51Signature = 0x58D7F7FF;

inline SimT89C51Options T89C51ChipOptions()
{
    SimT89C51Options o;
    o.flashSize = kT89C51FlashEnd + 1;
    o.eepromSize = kT89C51EepromEnd - kT89C51EepromStart + 1;
    o.bootSize = kT89C51BootEnd - kT89C51BootStart + 1;
    o.pageSize = 128;
    o.signature = kT89C51Signature;
    o.hsb = 0xFF;
    o.pageProgramNs = 200'000;
    o.hsbProgramNs = 200'000;
    o.eraseNs = 1'000'000;
    return o;
}

class T89C51SimTest : public McuGenerationTest {
public:
    void SetUp() override
    {
        StartDevice<Mcu89C53xHdw>(140);
        ResetRecord();
        SetBuffer(kT89C51BootEnd + 1);
        InsertChip(T89C51ChipOptions());
    }

    // The record of the device, the algorithm data without errors.
    void ResetRecord()
    {
        record.assign(GetMaxCfgStructSize(), 0);
        cfg = reinterpret_cast<T89C51_CFG_STRUCT*>(record.data());
        AlgoStrC<T89C51_CFG_STRUCT>(cfg).SetIdent();
        cfg->DataWidth = 8;
        cfg->LastAddr = kT89C51BootEnd;
        cfg->Voltage0 = 5.0f;
        cfg->Mcu.AdapterSelect = 1;
        cfg->Mcu.Hdw.PinsVcc = 40;
        cfg->Mcu.Hdw.PinsGnd = 20;
        cfg->Mcu.ExpectedSignature = kT89C51Signature;
        cfg->Mcu.BlankValue = 0xFF;
        cfg->HalfWord = 128;
        cfg->AreaWord1 = 0;
        cfg->AreaWord2 = kT89C51FlashEnd;
        cfg->AreaWord3 = kT89C51EepromStart;
        cfg->AreaWord4 = kT89C51EepromEnd;
        cfg->AreaWord5 = kT89C51BootStart;
        cfg->AreaWord6 = kT89C51BootEnd;
        cfg->T89Avail = 0x30FF; // XAF bytes 0, 1, 5, 6 and the area bits
        cfg->T89Default = 0x1001;
        cfg->T89Selected = kT89C51AreaFlash | kT89C51AreaEeprom | kT89C51AreaBoot;
        cfg->T89ConfigMask = 0x247;
        for (auto& pair : cfg->ConfigBytes)
            pair[0] = pair[1] = 0xFF;
        cfg->ConfigBytes[0][0] = cfg->ConfigBytes[0][1] = 0xF8; // Xaf1
        cfg->T89ConfigWord = 0xE9C0;
        para = {};
        para.AlgoNumber = 382;
        para.CfgStruct = cfg;
        std::memset(&ui.ErrorInfo, 0, sizeof ui.ErrorInfo);
    }

    void TearDown() override
    {
        sim.Instrument().SetReadbackSource(14, nullptr);
        socket->Insert(nullptr);
        chip.reset();
        for (uint32_t h : handles)
            ReleaseRecordPointer(h);
        McuGenerationTest::TearDown();
    }

    // A new chip in the socket; its ready line on channel 14.
    void InsertChip(const SimT89C51Options& options)
    {
        socket->Insert(nullptr);
        chip = std::make_unique<SimT89C51Chip>(options);
        socket->Insert(chip.get());
        sim.Instrument().SetDataWidth(8);
        SimT89C51Chip* c = chip.get();
        SimInstrument* inst = &sim.Instrument();
        inst->SetReadbackSource(14, [c, inst] { return c->Ready(inst->Now()); });
    }

    void SetBuffer(size_t size, uint8_t fill = 0xFF)
    {
        buffer.assign(size, fill);
        ui.BufSize = static_cast<int32_t>(size);
        ui.BufWidth = 8;
        ui.RangeCount = 1;
        ui.ActiveRange = 0;
        ui.Range[0] = {};
        ui.Range[0].BufEnd = static_cast<uint32_t>(size - 1);
        ui.Range[0].DevEnd = static_cast<uint32_t>(size - 1);
        const uint32_t h = RegisterRecordPointer(buffer.data());
        handles.push_back(h);
        ui.Range[0].Data = h;
    }

    // An initialised algorithm of class T on the handshake record.
    template <class T = T89C51AC2>
    std::unique_ptr<T89C51Recording<T>> Make()
    {
        PrepareJob();
        auto a = std::make_unique<T89C51Recording<T>>(hdwObj.get(), &para, &ui);
        a->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(a->Init(), 1);
        return a;
    }

    static std::vector<uint8_t> Pattern(size_t n, unsigned seed = 0)
    {
        std::vector<uint8_t> p(n);
        for (size_t i = 0; i < n; ++i)
            p[i] = static_cast<uint8_t>((i * 37 + 11 + seed) ^ (i >> 8));
        return p;
    }

    bool SuppliesOn()
    {
        hdwObj->EndKrnlOperation();
        return sim.Instrument().LatchOutput(2, 1, 0) || sim.Instrument().LatchOutput(2, 2, 0);
    }
    bool Latch(int latch, int cell, int output) { return sim.Instrument().LatchOutput(latch, cell, output); }

    std::unique_ptr<SimT89C51Chip> chip;
    std::vector<uint8_t> record;
    T89C51_CFG_STRUCT* cfg = nullptr;
    TAG_DEVICE_PARA para{};
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    std::vector<uint8_t> buffer;
    std::vector<uint32_t> handles;
};
