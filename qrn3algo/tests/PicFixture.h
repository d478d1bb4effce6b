// PIC algorithm tests: the simulated original Q3 board with the PIC serial image, a PIC16 chip
// model in the socket (an 18-pin part at the bottom of the socket: Vdd on socket pin 25 through
// VCP1, MCLR/Vpp on pin 15 through VCP2, Vss on pin 16), the device's records, a buffer laid
// out as the PIC buffers are (program words, IDs at 0x4000, configuration word at 0x400E,
// data EEPROM at 0x4200) and the handshake record.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "AlgoCtrlData.h"
#include "Algostrc.h"
#include "Makealgo.h"
#include "PicHdw.h"
#include "PinDefArrays.h"
#include "Pic16C6x.h"
#include "Q3HdwFixture.h"
#include "RecordHandle.h"
#include "SimPic16Chip.h"
#include "SimQ3Board.h"
#include "SimQ3Socket.h"

inline constexpr int kPicVddPin = 25;
inline constexpr int kPicVppPin = 15;
inline constexpr int kPicGndPin = 16;

class PicTest : public Q3HdwTest {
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
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", "PIC3.HDW"});
        picHdw = std::make_unique<Pic3Hdw>(27);
        ASSERT_EQ(picHdw->LoadFPGA(), -1);
        record.assign(GetMaxCfgStructSize(), 0);
        cfg = reinterpret_cast<Pic16C8x_CFG_STRUCT*>(record.data());
        std::memset(&ui, 0, sizeof ui);
        para = {};
        para.CfgStruct = cfg;
    }

    void TearDown() override
    {
        algo.reset();
        socket.reset();
        chip.reset();
        picHdw.reset();
        for (uint32_t h : handles)
            ReleaseRecordPointer(h);
        board.reset();
        Q3HdwTest::TearDown();
    }

    // The record of a 14-bit part as the loader of 309/310 fills it: 100 us program cycles,
    // 25 tries, over-programming factor 3, verify at 4.5 and 5.5 V, data writes of 4 ms.
    template <class T = Pic16C8x_CFG_STRUCT>
    T* Record(uint32_t lastAddr, uint32_t dataLast = 0, uint16_t cfgMask = 0x3FFF)
    {
        auto* r = reinterpret_cast<T*>(record.data());
        AlgoStrC<T>(r).SetIdent();
        r->Voltage0 = 5.0f;
        r->Voltage1 = 4.5f;
        r->Voltage2 = 13.0f;
        r->HighVerifyLevel = 5.5f;
        r->PulseTime = 100;
        r->MaxPulses = 25;
        r->LastAddr = lastAddr;
        r->DataMask = 0x3FFF;
        r->DataWidth = 16;
        r->DataLastAddr = dataLast;
        r->OverFactor = 3;
        r->IdAddr = 0x3FFF;
        r->ConfigMask = cfgMask;
        r->DriverSelect = 0;
        std::strcpy(r->GndPins, "16");
        std::strcpy(r->VccPins, "25");
        std::strcpy(r->VppPins, "15");
        const uint32_t areas = dataLast != 0 ? 0xE00 : 0x600;
        r->AvailOptions = r->DefaultOptions = r->SelectedOptions = areas;
        if constexpr (std::is_base_of_v<Pic16C8x_CFG_STRUCT, T>)
            r->DataPulseTime = 4000;
        return r;
    }

    // The buffer of the record's part: up to the configuration word, or to the last data byte.
    size_t PartBufferBytes() const
    {
        return cfg->DataLastAddr != 0 ? kPicDataByte + 2 * (cfg->DataLastAddr + 1) : kPicConfigByte + 2;
    }

    // One buffer range from device address 0 over the whole buffer (the part's buffer when
    // size is 0).
    void SetBuffer(size_t size = 0, uint32_t devStart = 0, uint32_t bufStart = 0, uint32_t bufEnd = 0xFFFFFFFF)
    {
        if (size == 0)
            size = PartBufferBytes();
        buffer.assign(size, 0xFF);
        ui.BufSize = static_cast<int32_t>(size);
        ui.BufWidth = 16;
        ui.RangeCount = 1;
        ui.ActiveRange = 0;
        ui.Range[0] = {};
        ui.Range[0].DevStart = devStart;
        ui.Range[0].BufStart = bufStart;
        ui.Range[0].BufEnd = bufEnd == 0xFFFFFFFF ? static_cast<uint32_t>(size - 1) : bufEnd;
        const uint32_t h = RegisterRecordPointer(buffer.data());
        handles.push_back(h);
        ui.Range[0].Data = h;
    }

    SimPic16Chip& Insert(SimPic16Variant variant, int vdd = kPicVddPin, int vpp = kPicVppPin)
    {
        socket->Insert(nullptr);
        chip.reset();
        vddPin = vdd;
        vppPin = vpp;
        chip = std::make_unique<SimPic16Chip>(sim.Instrument(), variant, vdd, vpp);
        socket->Insert(chip.get());
        return *chip;
    }

    // The algorithm of the number, with Init and Config run.
    Pic16C6x& Make(uint32_t number)
    {
        para.AlgoNumber = number;
        algo.reset(static_cast<Pic16C6x*>(CreateQrn3Algo(picHdw.get(), &para, &ui)));
        EXPECT_NE(algo, nullptr) << number;
        algo->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(algo->Init(), 1);
        EXPECT_EQ(algo->Config(), 1);
        EXPECT_EQ(algo->CheckProcess(), 0);
        return *algo;
    }

    void Word(uint32_t byte, uint16_t w)
    {
        buffer[byte] = static_cast<uint8_t>(w);
        buffer[byte + 1] = static_cast<uint8_t>(w >> 8);
    }
    uint16_t WordAt(uint32_t byte) const { return static_cast<uint16_t>(buffer[byte] | buffer[byte + 1] << 8); }

    // After the queued commands have run.
    bool SuppliesOff()
    {
        picHdw->Busy();
        return socket->PinVolts(vddPin) < 1.0 && socket->PinVolts(vppPin) < 1.0;
    }

    std::unique_ptr<SimQ3Board> board;
    std::unique_ptr<SimQ3Socket> socket;
    std::unique_ptr<SimPic16Chip> chip;
    int vddPin = kPicVddPin;
    int vppPin = kPicVppPin;
    std::unique_ptr<Pic3Hdw> picHdw;
    std::unique_ptr<Pic16C6x> algo;
    std::vector<uint8_t> record;
    Pic16C8x_CFG_STRUCT* cfg = nullptr;
    TAG_DEVICE_PARA para{};
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    std::vector<uint8_t> buffer;
    std::vector<uint32_t> handles;
};
