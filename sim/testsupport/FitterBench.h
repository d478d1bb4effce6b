// Set-up of the chip fitters' tests: a socket station without drivers and a device selection
// whose record is a zeroed configuration record of type Record with its ident set.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "Algostrc.h"
#include "DeviceSelected.h"
#include "SimProgrammer.h"
#include "SimSocketStation.h"

template <class Record>
struct FitterBench {
    static constexpr std::array<uint32_t, 41> kNoDrivers{};

    SimProgrammer sim;
    SimSocketStation station{sim.Instrument(), kNoDrivers, kNoDrivers, kNoDrivers};
    std::vector<uint8_t> record = std::vector<uint8_t>(GetMaxCfgStructSize(), 0);
    SelectedDevice device;
    Record* cfg = Reset<Record>();

    explicit FitterBench(uint32_t number = 0)
    {
        device.name = "dev";
        device.number = number;
    }

    // The record zeroed again and made the selection's record of type Other.
    template <class Other>
    Other* Reset()
    {
        std::fill(record.begin(), record.end(), 0);
        auto* r = reinterpret_cast<Other*>(record.data());
        AlgoStrC<Other>(r).SetIdent();
        device.record = r;
        return r;
    }
};
