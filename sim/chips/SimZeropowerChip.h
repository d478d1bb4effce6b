// A zero-power SRAM module: battery-backed static RAM that keeps its bytes without Vcc. Vcc on
// the package's socket pin; the module is selected only while its fixed address lines are high;
// the device address comes from the programmer's lines with bits 14, 15 and 18 on lines 0x8000,
// 0x40000 and 0x80000; a write takes the data register at the rising edge of the write-enable
// line (L2 Q40 for pin 29, L2 Q41 for pin 33) while CE is low; CE and OE low read.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "SimChip.h"

struct SimZeropowerOptions {
    uint32_t Bytes = 0x2000;
    int VccPin = 34;
    int WePin = 29;
    uint32_t FixedLines = 0; // lines that must be high to select the module
};

class SimZeropowerChip final : public SimChip {
public:
    explicit SimZeropowerChip(SimZeropowerOptions options);

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 8; }

    uint8_t Byte(uint32_t address) const { return mMem[address % mMem.size()]; }
    void SetByte(uint32_t address, uint8_t value) { mMem[address % mMem.size()] = value; }
    int Writes() const { return mWrites; }
    // Accesses while the fixed lines were not all high.
    int Deselected() const { return mDeselected; }

private:
    bool Selected(const SimSocket& s) const;
    uint32_t DeviceAddress(const SimSocket& s) const;

    SimZeropowerOptions mOpt;
    std::vector<uint8_t> mMem;
    bool mWe = true;
    int mWrites = 0;
    int mDeselected = 0;
};
