// PIC18 tests: the record of 372 and 378 as their loaders fill it, the PIC18 chip model in the
// socket of a 40-pin part, and a byte-wide buffer with the IDs, configuration words and data
// EEPROM behind program memory (the OTP part: at their device addresses).
#pragma once

#include <algorithm>
#include <cstring>

#include "PicFixture.h"
#include "Pic18.h"
#include "SimPic18Chip.h"

namespace pic18test {

// A 40-pin part at the top of the socket: Vdd 11 and 32 on VCP1, MCLR/Vpp 1 on VCP2, Vss 12, 31.
inline constexpr int kVdd = 11;
inline constexpr int kVpp = 1;
inline constexpr uint32_t kLast = 0xFF; // program memory bytes of the test parts
inline constexpr uint32_t kDataLast = 0xF;
inline constexpr unsigned kConfigWords = 7;
// Implemented bits of the seven configuration words.
inline constexpr uint16_t kMasks[8] = {0x2700, 0x0F0F, 0x0100, 0x0085, 0xC00F, 0xE00F, 0x400F, 0};
inline constexpr uint16_t kDeviceId = 0x0420;

struct P18Case {
    const char* name;
    uint32_t number;
    SimPic18Variant chip;
};

inline const P18Case kParts[] = {
    {"18C452 OTP", 372, {.otp = true, .programBytes = kLast + 1, .dataBytes = 0, .programNs = 80'000}},
    {"18F452 flash", 378, {.programBytes = kLast + 1, .dataBytes = kDataLast + 1, .dataWriteNs = 4'000'000}},
};

inline void PrintTo(const P18Case& c, std::ostream* os) { *os << c.name; }

class Pic18Test : public PicTest {
protected:
    // The record as the loader of 372 or 378 fills it (stamped as the serial PIC16 record). The
    // flash part keeps its IDs, configuration and data EEPROM behind program memory in the
    // buffer; the OTP part at their device addresses.
    Pic18Fxxx_CFG_STRUCT* Part(uint32_t number, uint32_t idBuf = 0x100, uint32_t cfgBuf = 0x108,
                               uint32_t dataBuf = 0x120)
    {
        auto* r = reinterpret_cast<Pic18Fxxx_CFG_STRUCT*>(record.data());
        std::fill(record.begin(), record.end(), 0);
        AlgoStrC<Pic16C6x_CFG_STRUCT>(r).SetIdent();
        r->Voltage0 = r->Voltage3 = 5.0f;
        r->Voltage2 = 13.0f;
        r->PulseTime = number == 372 ? 100 : 1000;
        r->MaxPulses = 25;
        r->LastAddr = kLast;
        r->DataMask = 0xFFFF;
        r->DataWidth = 8;
        r->DataLastAddr = number == 378 ? kDataLast : 0;
        r->OverFactor = 3;
        r->IdAddr = 0xFFFF;
        r->ConfigMask = kConfigWords;
        r->DriverSelect = 0;
        std::strcpy(r->GndPins, "1231");
        std::strcpy(r->VccPins, "1132");
        std::strcpy(r->VppPins, "01");
        r->P18EraseWord = 5;
        r->P18WordA = kDeviceId;
        r->P18WordB = 0x001F; // revision bits
        r->P18WordC = 3;
        r->P18UserIdCount = 8;
        std::copy(std::begin(kMasks), std::end(kMasks), r->P18Masks);
        r->P18UserIdStart = kPic18UserIds;
        r->P18UserIdEnd = idBuf;
        r->P18ConfigStart = kPic18Config;
        r->P18ConfigEnd = cfgBuf;
        r->P18DataStart = 0xF00000;
        r->P18DataEnd = dataBuf;
        r->P18ConfigLimit = 0x30000A;
        const uint32_t areas = number == 378 ? 0xE08 : 0x608;
        r->AvailOptions = r->DefaultOptions = r->SelectedOptions = areas;
        cfg = reinterpret_cast<Pic16C8x_CFG_STRUCT*>(r);
        p18 = r;
        // The job's range is program memory.
        Bytes(number == 372 ? kPic18Config + 0x10 : 0x130, kLast);
        return r;
    }
    // A byte-wide buffer; the job's range from 0 to last.
    void Bytes(size_t size, uint32_t last)
    {
        SetBuffer(size, 0, 0, last);
        ui.BufWidth = 8;
    }

    SimPic18Chip& Insert18(SimPic18Variant v)
    {
        socket->Insert(nullptr);
        chip18.reset();
        chip.reset();
        vddPin = kVdd;
        vppPin = kVpp;
        chip18 = std::make_unique<SimPic18Chip>(sim.Instrument(), v, kVdd, kVpp);
        socket->Insert(chip18.get());
        return *chip18;
    }

    uint32_t IdBuf(uint32_t number) const { return number == 372 ? kPic18UserIds : p18->P18UserIdEnd; }
    uint32_t CfgBuf(uint32_t number) const { return number == 372 ? kPic18Config : p18->P18ConfigEnd; }

    void FillPattern(uint32_t number)
    {
        for (uint32_t a = 0; a <= kLast; ++a)
            buffer[a] = static_cast<uint8_t>(a * 7 + 1);
        for (uint32_t i = 0; i < 8; ++i)
            buffer[IdBuf(number) + i] = static_cast<uint8_t>(0x10 + i);
        for (unsigned i = 0; i < kConfigWords; ++i)
            Word(CfgBuf(number) + 2 * i, static_cast<uint16_t>(0x5A5A & kMasks[i]));
        for (uint32_t k = 0; number == 378 && k <= kDataLast; ++k)
            buffer[p18->P18DataEnd + k] = static_cast<uint8_t>(0xA0 + k);
    }

    // Each area of the part's buffer: program memory, IDs, configuration, data EEPROM.
    template <class F>
    void ForAreas(uint32_t number, F f)
    {
        f(0, kLast + 1);
        f(IdBuf(number), 8);
        f(CfgBuf(number), 2 * kConfigWords);
        if (number == 378)
            f(p18->P18DataEnd, kDataLast + 1);
    }

    void TearDown() override
    {
        algo.reset();
        socket->Insert(nullptr);
        chip18.reset();
        PicTest::TearDown();
    }

    std::unique_ptr<SimPic18Chip> chip18;
    Pic18Fxxx_CFG_STRUCT* p18 = nullptr;
};

} // namespace pic18test
