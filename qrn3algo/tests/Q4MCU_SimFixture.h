// Set-up of the 8051 flash controller tests on the programmer of the generation (Q3 or Q4)
// with the byte-wide image and the XX_Q4CFG_STRUCT record (Vcc pin 40, Vpp pin 31, ground pin
// 20, the option list of the Rx2 loader); an 8051 controller model goes into the socket, and
// leaves it without having driven the data lines against the programmer.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "AlgoCtrlData.h"
#include "Algostrc.h"
#include "EpHdw.h"
#include "HdwCtrl.h"
#include "McuGenerationFixture.h"
#include "RecordHandle.h"
#include "SimMcu8051Chip.h"

class Q4McuSimTest : public McuGenerationTest {
protected:
    void SetUp() override
    {
        StartDevice<Ep8Hdw>(2);
        record.assign(GetMaxCfgStructSize(), 0);
        para = {};
        std::memset(&ui, 0, sizeof ui);
    }
    void TearDown() override
    {
        RemoveChip();
        for (uint32_t h : handles)
            ReleaseRecordPointer(h);
        McuGenerationTest::TearDown();
    }

    // The record of a device with code bytes 0..lastAddr, Vcc 5 V, Vpp 12 V.
    XX_Q4CFG_STRUCT* Record(uint16_t pinVariant, uint32_t lastAddr, uint32_t ident, uint32_t options = 1)
    {
        auto* r = reinterpret_cast<XX_Q4CFG_STRUCT*>(record.data());
        AlgoStrC<XX_Q4CFG_STRUCT>(r).SetIdent();
        r->DataWidth = 8;
        r->LastAddr = lastAddr;
        r->Voltage0 = 5.0f;
        r->Voltage1 = 5.0f;
        r->Voltage3 = 6.25f;
        r->AvailOptions = 1;
        r->SelectedOptions = 1;
        para.CfgStruct = r;
        r->Voltage2 = 12.0f;
        r->PinClassSelect = pinVariant;
        r->DeviceId = ident;
        r->BlankValue = 0xFF;
        r->OptAvail = 0x7B01;
        r->OptSelected = options;
        const struct {
            uint32_t bit;
            uint16_t text;
            uint16_t kind;
            // clang-format off
        } list[] = {{0x1, 2230, 0}, {0x1000, 2234, 0}, {0x2000, 2235, 0}, {0x4000, 2236, 0},
                    {0x800, 2627, 0}, {0x100, 2257, 1}, {0x200, 2258, 1}};
        // clang-format on
        size_t i = 0;
        for (const auto& e : list)
            r->OptionTable[i++] = {e.bit, e.text, e.kind, 0, 0, 0};
        r->OptionTable[i] = {};
        r->Hdw.DriverSelect = 0;
        r->Hdw.PinsVcc = 40;
        r->Hdw.PinsVpp = 31;
        r->Hdw.PinsGnd = 20;
        cfg = r;
        SetBuffer(lastAddr + 1, 8);
        return r;
    }

    OptionEntry& Option(uint32_t bit)
    {
        for (OptionEntry& e : cfg->OptionTable)
            if (e.OptionBit == bit)
                return e;
        ADD_FAILURE() << "no option " << bit;
        return cfg->OptionTable[0];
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

    void InsertChip(SimChip& c)
    {
        socket->Insert(&c);
        sim.Instrument().SetDataWidth(static_cast<uint8_t>(c.Width()));
    }

    // Buffer bytes of a test pattern.
    static std::vector<uint8_t> Pattern(size_t n)
    {
        std::vector<uint8_t> p(n);
        for (size_t i = 0; i < n; ++i)
            p[i] = static_cast<uint8_t>((i * 37 + 11) ^ (i >> 8));
        return p;
    }

    // A new chip in the socket in place of the last one.
    void NewChip(const SimMcu8051Config& config)
    {
        RemoveChip();
        chip = std::make_unique<SimMcu8051Chip>(config);
        InsertChip(*chip);
    }
    void RemoveChip()
    {
        if (chip == nullptr)
            return;
        EXPECT_EQ(chip->Contentions(), 0) << "outputs on while the data lines were driven";
        socket->Insert(nullptr);
        chip.reset();
    }

    // A new algorithm object, attached to the handshake record and initialised.
    template <class A>
    std::unique_ptr<A> Make()
    {
        PrepareJob();
        auto a = std::make_unique<A>(hdwObj.get(), &para, &ui);
        a->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(a->Init(), 1);
        return a;
    }

    // Supplies, reset or crystal still on after what is queued has run.
    bool DeviceLive()
    {
        hdwObj->EndKrnlOperation();
        auto& in = sim.Instrument();
        return in.LatchOutput(2, 1, 0) || in.LatchOutput(2, 2, 0) || in.LatchOutput(1, 6, 1) ||
               in.LatchOutput(2, 5, 1) || in.LatchOutput(2, 3, 1);
    }

    XX_Q4CFG_STRUCT* cfg = nullptr;
    std::unique_ptr<SimMcu8051Chip> chip;
    std::vector<uint8_t> record;
    TAG_DEVICE_PARA para{};
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    std::vector<uint8_t> buffer;
    std::vector<uint32_t> handles;
};
