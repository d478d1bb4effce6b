// Serial configuration PROM tests: the kinds (37LVxx, XC17xx, XC17xxE, XC17Sxx), their records and
// hardware, and the serial PROM chip model of eight rows of eight bytes with the fuse row behind.
#pragma once

#include <algorithm>
#include <cstring>

#include "SerialFixture.h"
#include "Ser37LVxx.h"
#include "SimSerialPromChip.h"

namespace promtest {

inline constexpr uint32_t kRowBytes = 8;
inline constexpr uint32_t kRows = 8;
inline constexpr uint32_t kBytes = kRowBytes * kRows;
inline constexpr uint32_t kFuseRow = kBytes;
inline constexpr uint16_t kId = 0x51A3;

struct PromKind {
    const char* name;
    uint32_t algo;
    short hdwFile;
    bool idMsbFirst;
};

const PromKind k37LV{"Ser37LVxx", 405, 32, false};
const PromKind kXC17{"SerXC17xx", 409, 39, true};
const PromKind kXC17E{"SerXC17xxE", 412, 39, true};
const PromKind kXC17S{"SerXC17Sxx", 413, 60, true};

class SerialPromTest : public SerialAlgoTest {
protected:
    void Use(const PromKind& k, SimSerialPromOptions o = {})
    {
        kind = k;
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", "37LV36.HDW", "XC17XX.HDW", "XC17SXX.HDW"});
        if (k.algo == 413)
            SerialHardware<Xc17sxxHdw>(k.hdwFile);
        else
            SerialHardware<Ep8Hdw>(k.hdwFile);
        rec = Record<Ser37LVxx_CFG_STRUCT>(8, kBytes - 1);
        rec->Voltage0 = 5.0f;
        rec->Voltage1 = 4.5f;
        rec->VerifyLevel = 5.5f;
        rec->Voltage2 = 12.5f;
        rec->XcIdMode = kId;
        rec->XcPulseTime = 1000;
        rec->XcCount = 3;
        rec->XcMode = kRowBytes;
        rec->XcLimitA = kRows;
        rec->XcLimitB = 2 * kRows;
        rec->XcBlock = 0xFF;
        o.RowBytes = kRowBytes;
        o.RowCount = kRows;
        o.IdClocks = 2 * kRows;
        o.Id = kId;
        o.IdMsbFirst = k.idMsbFirst;
        prom = &Insert(std::make_unique<SimSerialPromChip>(sim.Instrument(), o));
        SetBuffer(kBytes + kRowBytes, 8);
    }

    AlgoBaseEp& New() { return Make(kind.algo); }

    // A pattern with one row left blank and the fuse row left unprogrammed.
    void FillPattern()
    {
        const auto p = Pattern(kBytes);
        std::copy(p.begin(), p.end(), buffer.begin());
        std::fill_n(buffer.begin() + 2 * kRowBytes, kRowBytes, 0xFF);
    }

    Ser37LVxx_CFG_STRUCT* rec = nullptr;
    SimSerialPromChip* prom = nullptr;
    PromKind kind{};
};

} // namespace promtest
