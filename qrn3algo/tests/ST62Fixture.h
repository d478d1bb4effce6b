// ST62 algorithm tests: the simulated programmer of the generation (Q3 or Q4) with an ST62 in
// its socket (Vcc on pin 40 through VCP1, Vpp on pin 1 through VCP2, ground on pin 20), the
// device's records and the handshake record.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "AlgoCtrlData.h"
#include "Algostrc.h"
#include "McuGenerationFixture.h"
#include "Q4MCU_ST62Leaves.h"
#include "SimSt62Chip.h"

inline constexpr int kSt62VccPin = 40;
inline constexpr int kSt62VppPin = 1;
inline constexpr int kSt62GndPin = 20;

// The chip variant that fits each leaf class.
inline constexpr SimSt62Variant kSt62T00Chip{true, 0x80, 0, 0};
inline constexpr SimSt62Variant kSt62T18Chip{true, 0x40, 0, 0};
inline constexpr SimSt62Variant kSt62T30Chip{true, 0x40, 0xCB, 0xDF};
inline constexpr SimSt62Variant kSt62T52Chip{false, 0x04, 0xE8, 0xEA};
inline constexpr SimSt62Variant kSt62T52CChip{true, 0x04, 0xE8, 0xEA};

class St62Test : public McuGenerationTest {
protected:
    void SetUp() override
    {
        McuGenerationTest::SetUp();
        StartDevice<Hdw>(80);
        record.assign(GetMaxCfgStructSize(), 0);
        cfg = reinterpret_cast<ST62Txx_Q4CFG_STRUCT*>(record.data());
        AlgoStrC<ST62Txx_Q4CFG_STRUCT>(cfg).SetIdent();
        cfg->PinClassSelect = 0;
        cfg->Hdw.DriverSelect = 0;
        cfg->Hdw.PinsVcc = kSt62VccPin;
        cfg->Hdw.PinsVpp = kSt62VppPin;
        cfg->Hdw.PinsGnd = kSt62GndPin;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 13.0f;
        cfg->BlankValue = 0x00;
        cfg->DataWidth = 8;
        cfg->OptAvail = cfg->OptDefault = cfg->OptSelected = 0x80000;
        ui = {};
        SetArray(0x800, 0x7F, 0);
        para = {};
        para.AlgoNumber = 336;
        para.CfgStruct = cfg;
    }

    void TearDown() override
    {
        socket->Insert(nullptr);
        chip.reset();
        McuGenerationTest::TearDown();
    }

    // Array start, last offset and EEPROM extent; the buffer covers the device from address 0.
    void SetArray(uint32_t start, uint32_t lastOffset, uint32_t eeprom)
    {
        cfg->St62Start = start;
        cfg->St62Span = lastOffset;
        cfg->St62ExtraSize = eeprom;
        cfg->LastAddr = start + lastOffset + (eeprom != 0 ? eeprom + 1 : 0);
        if (eeprom != 0)
            cfg->OptAvail |= 0x40000;
        buffer.assign(cfg->LastAddr + 1, 0x00);
        ui.BufSize = static_cast<int32_t>(buffer.size());
        ui.BufWidth = 8;
        ui.RangeCount = 1;
        ui.ActiveRange = 0;
        ui.Range[0] = {};
        ui.Range[0].BufEnd = static_cast<uint32_t>(buffer.size() - 1);
        ui.Range[0].DevEnd = cfg->LastAddr;
    }

    // A chip of the variant in the socket, with the record's EEPROM.
    SimSt62Chip& Insert(SimSt62Variant variant)
    {
        socket->Insert(nullptr);
        chip.reset(); // before the new one takes the read-back channel
        const uint32_t eepromSize = cfg->St62ExtraSize != 0 ? cfg->St62ExtraSize + 1 : 0;
        chip = std::make_unique<SimSt62Chip>(sim.Instrument(), variant, kSt62VccPin, kSt62VppPin, 0x2000, eepromSize);
        socket->Insert(chip.get());
        return *chip;
    }

    template <class Leaf = Q4MCU_ST62T00>
    std::unique_ptr<Leaf> MakeAlgo()
    {
        PrepareJob();
        auto a = std::make_unique<Leaf>(hdwObj.get(), &para, &ui);
        a->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(a->Init(), 1);
        return a;
    }

    // Supplies and lines the device sees now.
    bool DevicePowered() const { return socket->PinVolts(kSt62VccPin) > 1.0; }
    bool VppOn() const { return socket->PinVolts(kSt62VppPin) > 6.0; }

    std::unique_ptr<SimSt62Chip> chip;
    std::vector<uint8_t> record;
    ST62Txx_Q4CFG_STRUCT* cfg = nullptr;
    TAG_DEVICE_PARA para{};
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    std::vector<uint8_t> buffer;
};

// Option bytes at 0xFF0-0xFF3 (low, its complement, high, its complement) and a table of
// four options: protection (bit 0x80), two low-byte options and one high-byte option.
inline void SetSt62Options(ST62Txx_Q4CFG_STRUCT* cfg, uint16_t lowAddr = 0xFF0)
{
    cfg->St62Word1 = lowAddr;
    cfg->St62Word2 = static_cast<uint16_t>(lowAddr + 1);
    cfg->St62Word3 = static_cast<uint16_t>(lowAddr + 2);
    cfg->St62Word4 = static_cast<uint16_t>(lowAddr + 3);
    const OptionByteEntry table[] = {{0x2000, 0x80, 0}, {0x80, 0x40, 0}, {0x8, 0x08, 0}, {0x400, 0x200, 1}, {0, 0, 0}};
    std::copy(std::begin(table), std::end(table), cfg->OptionByteTable);
    cfg->OptAvail |= 0x20000 | 0x2000 | 0x80 | 0x8 | 0x400;
}
