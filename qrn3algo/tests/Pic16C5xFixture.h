// PIC16C5x tests (500): the record as its loader fills it, the hardware object and the PIC16C5x
// chip model of either socket variant, and a buffer up to the configuration word.
#pragma once

#include <algorithm>
#include <cstring>

#include "PicFixture.h"
#include "Pic16C5x.h"
#include "SimPic16C5xChip.h"

namespace pic5xtest {

inline constexpr uint32_t kLastCode = 0x3F;
inline constexpr uint32_t kConfigAddr = 0xFFF;

struct C5xCase {
    const char* name;
    short fileId; // socket variant
    int vdd, vpp;
    uint16_t fuseWidth; // 0: 4 bits
};

inline const C5xCase kCases[] = {
    {"16C54 18-pin", 3, 25, 15, 0},
    {"16C57 28-pin", 4, 8, 34, 1},
};

inline void PrintTo(const C5xCase& c, std::ostream* os) { *os << c.name; }

class Pic16C5xTest : public PicTest {
protected:
    void SetUp() override
    {
        PicTest::SetUp();
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", "PIC3.HDW", "PIC1.HDW", "PIC2.HDW"});
    }
    void TearDown() override
    {
        algo5x.reset();
        socket->Insert(nullptr);
        chip5x.reset();
        hdw5x.reset();
        PicTest::TearDown();
    }

    // The record as the loader of 500 fills it, the hardware object of the socket variant and
    // a buffer up to the configuration word at byte 0x1FFE.
    void Part(const C5xCase& c, uint32_t actions = 0xDB, uint32_t lastCode = kLastCode)
    {
        // The pulse steering of the hardware object fits its socket variant.
        if (c.fileId == 3)
            hdw5x = std::make_unique<Pic1Hdw>(c.fileId);
        else
            hdw5x = std::make_unique<Pic2Hdw>(c.fileId);
        ASSERT_EQ(hdw5x->LoadFPGA(), -1);
        std::fill(record.begin(), record.end(), 0);
        auto* r = reinterpret_cast<PIC16C5X_CFG_STRUCT*>(record.data());
        AlgoStrC<PIC16C5X_CFG_STRUCT>(r).SetIdent();
        r->Voltage0 = 5.0f;
        r->Voltage1 = 4.5f;
        r->Voltage2 = 13.0f;
        r->Voltage3 = 5.0f;
        r->PulseTime = 100;
        r->MaxPulses = 25;
        r->LastAddr = kConfigAddr;
        r->FuseAddr = lastCode;
        r->BlankValue = 0xFFF;
        r->DataWidth = 16;
        r->PicProgFactor = 5.5f;
        r->FusePulseTime = 1000;
        r->PicValue = 11;
        r->AlgoOptions2 = c.fuseWidth;
        r->PicActions = actions;
        rec = r;
        SetBuffer(2 * (kConfigAddr + 1));
        vddPin = c.vdd;
        vppPin = c.vpp;
        socket->Insert(nullptr);
        chip5x = std::make_unique<SimPic16C5xChip>(SimPic16C5xVariant{.programWords = lastCode + 1}, c.vdd, c.vpp);
        socket->Insert(chip5x.get());
        sim.Instrument().SetDataWidth(16);
    }

    Pic16C5x& Make5x()
    {
        para.AlgoNumber = 500;
        algo5x.reset(static_cast<Pic16C5x*>(CreateQrn3Algo(hdw5x.get(), &para, &ui)));
        EXPECT_NE(algo5x, nullptr);
        algo5x->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(algo5x->Init(), 1);
        EXPECT_EQ(algo5x->Config(), 1);
        EXPECT_EQ(algo5x->CheckProcess(), 0);
        return *algo5x;
    }

    void FillPattern(uint32_t lastCode = kLastCode)
    {
        for (uint32_t a = 0; a <= lastCode; ++a)
            Word(2 * a, static_cast<uint16_t>((a * 37 + 5) & 0xFFF));
        for (uint32_t i = 1; i <= 4; ++i)
            Word(2 * (lastCode + i), static_cast<uint16_t>(i));
        Word(2 * kConfigAddr, 0x0FFA);
    }

    std::unique_ptr<Pic1Hdw> hdw5x;
    std::unique_ptr<SimPic16C5xChip> chip5x;
    std::unique_ptr<Pic16C5x> algo5x;
    PIC16C5X_CFG_STRUCT* rec = nullptr;
};

} // namespace pic5xtest
