// PIC17 tests (311): the record as its loader fills it, the PIC17 chip model in the socket of
// the PIC17 image in two supply wirings, and a buffer up to the configuration word.
#pragma once

#include <algorithm>
#include <cstring>

#include "PicFixture.h"
#include "Pic17.h"
#include "SimPic17Chip.h"

namespace pic17test {

// The configuration bits the 17C4x parts have: oscillator 0-1, watchdog 2-3, memory mode 4, 6, 15.
inline constexpr uint16_t kConfigMask = 0x805F;
inline constexpr size_t kBufferBytes = kPic17ConfigByte + 2;

struct P17Case {
    const char* name;
    uint32_t lastAddr; // program words - 1 of the test part
    uint16_t wiring;   // 1: Vcc on VCP2, Vpp on VCP1
    const char* gnd;
    const char* vcc;
    const char* vpp;
    int vddPin, vppPin;
    uint16_t config; // the configuration word programmed
};

// A 40-pin part at the top of the socket: Vdd pin 1, MCLR/Vpp pin 32, Vss 10 and 31; and the
// same part with its supplies on the other drivers (Vdd on 40, Vpp on 26).
inline const P17Case kParts[] = {
    {"40-pin wiring 1", 0x3F, 1, "1031", "01", "32", 1, 32, 0xFFB2},
    {"40-pin wiring 0", 0x7F, 0, "1031", "40", "26", 40, 26, 0x7FAF},
};

inline void PrintTo(const P17Case& c, std::ostream* os) { *os << c.name; }

class Pic17Test : public PicTest {
protected:
    void SetUp() override
    {
        PicTest::SetUp();
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", "PIC3.HDW", "PIC17CXX.HDW"});
        hdw17 = std::make_unique<PIC17CXXHdw>(33);
        ASSERT_EQ(hdw17->LoadFPGA(), -1);
        sim.Instrument().SetDataWidth(16);
    }
    void TearDown() override
    {
        algo17.reset();
        socket->Insert(nullptr);
        chip17.reset();
        hdw17.reset();
        PicTest::TearDown();
    }

    // The record as the loader of 311 fills it, the chip in the socket and a buffer up to the
    // configuration word.
    Pic16C6x_CFG_STRUCT* Part(const P17Case& c, SimPic17Variant variant = {})
    {
        std::fill(record.begin(), record.end(), 0);
        auto* r = Record<Pic16C6x_CFG_STRUCT>(c.lastAddr);
        r->DataMask = 0xFFFF;
        r->ConfigMask = kConfigMask;
        r->DriverSelect = c.wiring;
        std::strcpy(r->GndPins, c.gnd);
        std::strcpy(r->VccPins, c.vcc);
        std::strcpy(r->VppPins, c.vpp);
        r->AvailOptions = r->DefaultOptions = r->SelectedOptions = kPicAreaProgram | kPicAreaIdConfig;
        rec = r;
        SetBuffer(kBufferBytes, 0, 0, 2 * c.lastAddr + 1);
        vddPin = c.vddPin;
        vppPin = c.vppPin;
        socket->Insert(nullptr);
        variant.programWords = c.lastAddr + 1;
        chip17 = std::make_unique<SimPic17Chip>(variant, c.vddPin, c.vppPin);
        socket->Insert(chip17.get());
        return r;
    }

    Pic17Cxx& Make17()
    {
        para.AlgoNumber = 311;
        algo17.reset(dynamic_cast<Pic17Cxx*>(CreateQrn3Algo(hdw17.get(), &para, &ui)));
        EXPECT_NE(algo17, nullptr);
        algo17->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(algo17->Init(), 1);
        EXPECT_EQ(algo17->Config(), 1);
        EXPECT_EQ(algo17->CheckProcess(), 0);
        return *algo17;
    }

    void FillPattern(uint32_t lastAddr, uint16_t config)
    {
        for (uint32_t a = 0; a <= lastAddr; ++a)
            Word(2 * a, static_cast<uint16_t>(a * 0x0101 ^ 0x5A3C));
        Word(kPic17ConfigByte, config);
    }

    bool Off()
    {
        hdw17->Busy();
        return socket->PinVolts(vddPin) < 1.0 && socket->PinVolts(vppPin) < 1.0 && !chip17->InProgramMode();
    }

    unsigned Faults() const
    {
        return chip17->RefusedEntries() + chip17->BadPulses() + chip17->BusFights() + chip17->BadLatches();
    }

    std::unique_ptr<PIC17CXXHdw> hdw17;
    std::unique_ptr<SimPic17Chip> chip17;
    std::unique_ptr<Pic17Cxx> algo17;
    Pic16C6x_CFG_STRUCT* rec = nullptr;
};

} // namespace pic17test
