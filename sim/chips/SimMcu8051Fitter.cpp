#include "SimMcu8051Fitter.h"

#include <array>
#include <memory>

#include "Algostrc.h"
#include "SimMcu8051Chip.h"
#include "SimSocketStation.h"

namespace {

enum class Line : uint8_t { Generic, P89C51B, P89C51Rx2 };

// The chip model each algorithm number gets, and the byte an erased Rx2 part reads at 0x2003.
struct Mcu8051Fit {
    uint32_t Number;
    Line Kind;
    uint8_t ErasedConfig;
    const char* Model;
};

constexpr std::array<Mcu8051Fit, 6> kFits = {{
    {40003, Line::Generic, 0, "8051 flash controller"},
    {40004, Line::P89C51B, 0, "P89C51B"},
    {40040, Line::P89C51Rx2, 0x5D, "P89C51RA2"},
    {40041, Line::P89C51Rx2, 0x59, "P89C51RB2"},
    {40042, Line::P89C51Rx2, 0x55, "P89C51RC2"},
    {40043, Line::P89C51Rx2, 0x50, "P89C51RD2"},
}};

bool PowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

} // namespace

std::optional<std::string> FitMcu8051Chip(const SelectedDevice& device, SimSocketStation& station)
{
    const Mcu8051Fit* fit = nullptr;
    for (const Mcu8051Fit& f : kFits)
        if (f.Number == device.number)
            fit = &f;
    if (fit == nullptr)
        return std::nullopt;
    const auto* record = CfgRecordAs<XX_Q4CFG_STRUCT>(device.record);
    const uint32_t size = record != nullptr ? record->LastAddr + 1 : 0;
    if (record == nullptr || !PowerOfTwo(size) || size > 0x10000) {
        station.Place(nullptr);
        return "Simulated socket: " + device.name + ": the code size " + std::to_string(size) +
               " is no power of two up to 64 KB; the socket stays empty";
    }
    SimMcu8051Config config;
    switch (fit->Kind) {
    case Line::Generic:
        config = SimGeneric8051Config(size);
        break;
    case Line::P89C51B:
        config = SimP89C51BConfig(size, record->DeviceId);
        break;
    case Line::P89C51Rx2:
        config = SimP89C51Rx2Config(size, record->DeviceId, fit->ErasedConfig);
        break;
    }
    station.Place(std::make_unique<SimMcu8051Chip>(config));
    return "Simulated socket: a blank " + std::string(fit->Model) + " for " + device.name +
           (station.InQ4Socket() ? " (Q4 socket)" : "");
}
