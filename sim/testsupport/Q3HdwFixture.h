// Set-up of the Q3 hardware object tests: the simulated programmer with its test image loaded,
// the hardware API chosen, and a small model of the original Q3 DAC on the serial chain.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Hdw.h"
#include "SimLinkFixture.h"
#include "StaticHdwData.h"

using Bytes = std::vector<uint8_t>;

// Decodes the original Q3 DAC words: the serial-chain bits sent while L2_Q00 (DAC chip
// select) is low, taken when it rises.
class Q3DacModel {
public:
    explicit Q3DacModel(SimInstrument& inst)
    {
        inst.AddListener([this](const SimEvent& e) { OnEvent(e); });
    }
    // Last value written to channel 1 (VCP1) or 2 (VCP2); -1 before any.
    int Value(int channel) const { return values[channel & 3]; }
    const std::vector<uint16_t>& Words() const { return words; }
    void Clear() { words.clear(); }

private:
    void OnEvent(const SimEvent& e)
    {
        if (e.kind == SimEvent::Latch && e.latch == 2 && e.cell == 0) {
            if (!e.q0) {
                bits.clear();
            } else if (bits.size() >= 16) {
                uint16_t w = 0;
                for (size_t i = bits.size() - 16; i < bits.size(); ++i)
                    w = static_cast<uint16_t>((w << 1) | bits[i]);
                words.push_back(w);
                values[(w >> 8) & 3] = w & 0xFF;
                bits.clear();
            }
        } else if (e.kind == SimEvent::ChainBit) {
            bits.push_back(static_cast<uint8_t>(e.value & 1));
        }
    }

    std::vector<uint8_t> bits;
    std::vector<uint16_t> words;
    std::array<int, 4> values{-1, -1, -1, -1};
};

class Q3HdwTest : public SimLinkTest {
protected:
    // Loads the test image under hardware API `api` (0 original Q3, 1 Q4) in kernel-driver
    // mode, or direct-port mode when kernel is false.
    void Start(short api, bool kernel = true)
    {
        Wire(kernel);
        // A fresh record leaves the port timing unset: no extra writes or reads.
        InterfaceDat.LptDelay = 0;
        InterfaceDat.BusyDelay = 0;
        InterfaceDat.SetHdwApi(api);
        InterfaceDat.SetQuarnDeviceHdw(api == 1 ? 2 : 0);
        StaticHdwData = {0, 0};
        LoadTestImage();
    }

    void TearDown() override
    {
        StaticHdwData = {0, 0};
        SimLinkTest::TearDown();
    }

    // Delay-command delays (microseconds) the driver ran since the last call.
    std::vector<uint32_t> Delays()
    {
        std::vector<uint32_t> us;
        for (const auto& p : Executed()) {
            if (p.command == quarndrv::kDelay)
                us.push_back(p.argument);
        }
        sim.Driver().ClearExecutions();
        return us;
    }

    // Driver command codes run since the last call, without the end codes.
    std::vector<uint32_t> Codes()
    {
        std::vector<uint32_t> codes;
        for (const auto& p : Executed()) {
            if (p.command != quarndrv::kEnd)
                codes.push_back(p.command);
        }
        sim.Driver().ClearExecutions();
        return codes;
    }

    bool Latch(int latch, int cell, int output) { return sim.Instrument().LatchOutput(latch, cell, output); }
};

// Latch command byte of output o of cell c in latch k, with only that output set.
inline uint8_t LatchByte(int k, int c, int o) { return static_cast<uint8_t>(0x20 * (k - 1) + c + (o ? 0x10 : 0x08)); }
