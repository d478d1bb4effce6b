// AT17Cxx tests (406): the 24-series adapter, the I2C model in its configuration EEPROM kind of
// 256 bytes, and a buffer with the reset option byte behind the data.
#pragma once

#include <algorithm>
#include <cstring>

#include "AT17Cxx.h"
#include "SerialFixture.h"
#include "SimI2cEepromChip.h"

namespace at17test {

inline constexpr uint32_t kBytes = 256;
inline constexpr uint32_t kOption = kBytes;
inline constexpr uint16_t kId = 0x1E0A;

class AT17CxxTest : public SerialAlgoTest {
protected:
    void Use(uint16_t id = kId, uint16_t chipId = kId, uint32_t optionClocks = kBytes * 8)
    {
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", "AT17CXX.HDW"});
        SerialHardware<Serial24Hdw>(35);
        rec = Record<St24_25_CFG_STRUCT>(8, kBytes - 1);
        rec->Voltage0 = 5.0f;
        rec->AccessLevel = 12.0f;
        rec->SerDeviceId = id;
        rec->ProgramBlock = 64;
        rec->BlankValue = 0xFF;
        SimI2cOptions o;
        o.Bytes = kBytes;
        o.PageSize = 64;
        o.AddressBytes = 2;
        o.SdaPin = 11;
        o.VccPin = 30;
        o.CheckSelectPins = false;
        o.LsbFirstData = true;
        o.ResetOption = true;
        o.Id = chipId;
        o.OptionClocks = optionClocks;
        chip = &Insert(std::make_unique<SimI2cEepromChip>(sim.Instrument(), o));
        SetBuffer(kBytes + 1, 8);
    }

    AlgoBaseEp& New() { return Make(406); }

    void FillPattern()
    {
        const auto p = Pattern(kBytes);
        std::copy(p.begin(), p.end(), buffer.begin());
    }

    St24_25_CFG_STRUCT* rec = nullptr;
    SimI2cEepromChip* chip = nullptr;
};

} // namespace at17test
