// 24C65 tests (414): the Serial24 adapter, the 24Cxx chip model in its 24C65 kind and a buffer
// of the data memory with the security and high-endurance settings behind it.
#pragma once

#include <algorithm>
#include <cstring>

#include "Ser24C65.h"
#include "SerialFixture.h"
#include "SimI2cEepromChip.h"

namespace ser24c65test {

inline constexpr uint32_t kMemoryEnd = 0x1FFF;
inline constexpr uint32_t kSecurityAt = 0x2000;
inline constexpr uint32_t kHighEnduranceAt = 0x2001;
inline constexpr uint32_t kWalkBytes = 0x180;

class Ser24C65Test : public SerialAlgoTest {
protected:
    void SetUp() override
    {
        SerialAlgoTest::SetUp();
        SerialHardware<Serial24Hdw>(16);
        rec = Record<Ser24C65_CFG_STRUCT>(8, kHighEnduranceAt);
        rec->BlankValue = 0xFF;
        rec->WriteTime = 10.0f;
        rec->SetupWord = 0x3030;
        rec->I2cOption = 1;
        rec->ProgramBlock = 0x3F;
        rec->C65Area0 = kMemoryEnd;
        rec->C65Area1 = kSecurityAt;
        rec->C65Area2 = kHighEnduranceAt;
        rec->C65Value0 = 0xF0; // block 15, no block secured
        rec->C65Value1 = 0x0F;
        rec->AvailOptions = 0x13;
        SimI2cOptions o;
        o.Bytes = 8192;
        o.PageSize = 64;
        o.AddressBytes = 2;
        o.Settings24C65 = true;
        i2c = &Insert(std::make_unique<SimI2cEepromChip>(sim.Instrument(), o));
        SetBuffer(kHighEnduranceAt + 1, 8);
        ui.Range[0].BufEnd = kWalkBytes - 1;
    }

    AlgoBaseEp& New() { return Make(414); }

    Ser24C65_CFG_STRUCT* rec = nullptr;
    SimI2cEepromChip* i2c = nullptr;
};

} // namespace ser24c65test
