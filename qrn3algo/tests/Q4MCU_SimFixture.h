// Set-up of the 8051 flash controller tests: the EPROM test set-up with the byte-wide image
// and the XX_Q4CFG_STRUCT record (Vcc pin 40, Vpp pin 31, ground pin 20, the option list
// of the Rx2 loader); an 8051 controller model goes into the socket, and leaves it without
// having driven the data lines against the programmer.
#pragma once

#include <memory>
#include <vector>

#include "EpromAlgoFixture.h"
#include "SimMcu8051Chip.h"

class Q4McuSimTest : public EpromAlgoTest {
protected:
    void SetUp() override
    {
        EpromAlgoTest::SetUp();
        Hardware(8);
    }
    void TearDown() override
    {
        RemoveChip();
        EpromAlgoTest::TearDown();
    }

    // The record of a device with code bytes 0..lastAddr, Vcc 5 V, Vpp 12 V.
    XX_Q4CFG_STRUCT *Record(uint16_t pinVariant, uint32_t lastAddr, uint32_t ident, uint32_t options = 1)
    {
        auto *r = EpromAlgoTest::Record<XX_Q4CFG_STRUCT>(8, lastAddr);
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
        } list[] = {{0x1, 2230, 0}, {0x1000, 2234, 0}, {0x2000, 2235, 0}, {0x4000, 2236, 0},
                    {0x800, 2627, 0}, {0x100, 2257, 1}, {0x200, 2258, 1}};
        size_t i = 0;
        for (const auto &e : list)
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

    OptionEntry &Option(uint32_t bit)
    {
        for (OptionEntry &e : cfg->OptionTable)
            if (e.OptionBit == bit)
                return e;
        ADD_FAILURE() << "no option " << bit;
        return cfg->OptionTable[0];
    }

    // A new chip in the socket in place of the last one.
    void NewChip(const SimMcu8051Config &config)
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
        auto a = std::make_unique<A>(hdwObj.get(), &para, &ui);
        a->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(a->Init(), 1);
        return a;
    }

    // Supplies, reset or crystal still on after what is queued has run.
    bool DeviceLive()
    {
        hdwObj->EndKrnlOperation();
        auto &in = sim.Instrument();
        return in.LatchOutput(2, 1, 0) || in.LatchOutput(2, 2, 0) || in.LatchOutput(1, 6, 1) ||
               in.LatchOutput(2, 5, 1) || in.LatchOutput(2, 3, 1);
    }

    XX_Q4CFG_STRUCT *cfg = nullptr;
    std::unique_ptr<SimMcu8051Chip> chip;
};
