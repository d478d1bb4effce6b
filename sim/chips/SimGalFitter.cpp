#include "SimGalFitter.h"

#include <array>
#include <memory>

#include "Algostrc.h"
#include "SimGalChip.h"
#include "SimCyPalceChip.h"
#include "SimPalce22Chip.h"
#include "SimPalceChip.h"
#include "SimSocketStation.h"

namespace {

// The chip each algorithm number gets: geometry, PES, programming and erase voltage, least
// program and erase pulses, the timer tick of the number's hardware object.
constexpr uint64_t kDefaultTickNs = 2000;

struct GalFit {
    uint32_t Number;
    const SimGalGeometry* Geometry;
    std::array<uint8_t, 9> Pes;
    double Vpp;
    double EraseVpp;
    uint32_t ProgramUs;
    uint32_t EraseUs;
    uint64_t TickNs;
    uint32_t MinCount = 0; // least fuse count of the line (0: the geometry's fuses)
};

// GAL PES: b0, algorithm code 2 (16.5 V, 10 ms) or 0 on the 22V10, type code, maker. ATF PES:
// the type words of the device (ATF16V8 type 7, ATF16V8CZ type 2, ATF20V8, ATF22V10 signature
// 4); the ATF22V10CZ signature row shifts out its last character first. The CZ parts' fuse
// counts: 2193 marks an ATF16V8CZ without the power-down fuse; an ATF22V10CZ line gives its
// last fuse (5827 without the user signature, 5892 with the power-down fuse).
const std::array<GalFit, 12> kFits = {{
    {201, &simgal::kGal16v8, {0, 2, 26, 0xA1}, 16.5, 0, 10000, 100000, 2000},
    {202, &simgal::kGal20v8, {0, 2, 58, 0xA1}, 16.5, 0, 10000, 100000, 2000},
    {203, &simgal::kGal22v10, {0, 0, 72, 0xA1}, 16.5, 0, 10000, 100000, 2000},
    {204, &simgal::kGal6001, {0, 2, 64, 0xA1}, 16.5, 0, 10000, 100000, 2000},
    {206, &simgal::kAtf16v8, {0x31, 0x42, 0x38, 0x56, 0x36, 0x31, 0x46, 0x31}, 11.0, 12.5, 10000, 50000, 8000},
    {207, &simgal::kGal20v8, {0x30, 0x42, 0x38, 0x56, 0x30, 0x32, 0x46, 0x31}, 11.0, 12.5, 10000, 50000, 8000},
    {208, &simgal::kAtf22v10, {0x30, 0x42, 0x30, 0x31, 0x56, 0x32, 0x32, 0x46, 0x31}, 12.0, 0, 10000, 50000, 8000},
    {209, &simgal::kAtf16v8cz, {0x30, 0x43, 0x38, 0x56, 0x36, 0x31, 0x46, 0x31}, 11.0, 11.0, 20000, 200000, 8000, 2193},
    {210, &simgal::kGal16v8Std, {0, 2, 0, 0xA1}, 16.5, 0, 10000, 100000, 2000},
    {211, &simgal::kGal20v8Std, {0, 2, 32, 0xA1}, 16.5, 0, 10000, 100000, 2000},
    {217, &simgal::kAtf22v10cz, {'1', 'C', '0', '1', 'V', '2', '2', 'F', '1'}, 12.0, 0, 5000, 50000, 8000, 5827},
    {218, &simgal::kAtf22v10cz, {'1', 'Z', '0', '1', 'V', '2', '2', 'F', '1'}, 12.0, 0, 5000, 50000, 8000, 5827},
}};

// The PALCE devices: one of the three models with its geometry, the identification of the
// parts the shipped lines name, and the timer tick of the number's hardware object.
struct PalceFit {
    uint32_t Number;
    const SimPalceGeometry* Mode;       // mode-line PALCE16V8/20V8/24V10
    const SimPalce22Geometry* Macro;    // PALCE22V10/26V12
    const SimCyPalceGeometry* Register; // register-protocol PALCE16V8/20V8
    uint16_t Id;                        // identification (code of the 22V10 type)
    double Vpp;
    uint64_t TickNs = kDefaultTickNs;
};
// clang-format off
constexpr std::array<PalceFit, 7> kPalceFits = {{
    {200, &simpalce::kPalce16v8, nullptr, nullptr, 0x40, 9.25},
    {205, nullptr, &simpalce::kPalce22v10, nullptr, 2, 9.25},
    {212, &simpalce::kPalce20v8, nullptr, nullptr, 0x40, 9.25},
    {213, nullptr, nullptr, &simcypalce::kPalce16v8, 0, 12.0, 16000},
    {214, nullptr, nullptr, &simcypalce::kPalce20v8, 0, 12.0, 16000},
    {215, nullptr, &simpalce::kPalce26v12, nullptr, 12, 9.25, 8000},
    {216, &simpalce::kPalce24v10, nullptr, nullptr, 7, 12.0},
}};
// clang-format on

std::optional<std::string> Refuse(const SelectedDevice& device, SimSocketStation& station, uint32_t count,
                                  uint32_t least)
{
    station.Place(nullptr);
    return "Simulated socket: " + device.name + ": the fuse count " + std::to_string(count) +
           " does not hold the device's " + std::to_string(least) + " fuses; the socket stays empty";
}

std::optional<std::string> FitPalceChip(const SelectedDevice& device, SimSocketStation& station, const PalceFit& fit)
{
    const auto* record = CfgRecordAs<BASE_PARAM_STRUCT>(device.record);
    const uint32_t count = record != nullptr ? record->LastAddr : 0;
    const uint32_t least = fit.Mode != nullptr    ? fit.Mode->Fuses
                           : fit.Macro != nullptr ? fit.Macro->Fuses
                                                  : fit.Register->Fuses;
    if (count < least)
        return Refuse(device, station, count, least);
    station.Instrument().SetTimerTickNs(fit.TickNs);
    const char* name = nullptr;
    if (fit.Mode != nullptr) {
        SimPalceParams p;
        p.Id = fit.Id;
        p.Vpp = fit.Vpp;
        station.Place(std::make_unique<SimPalceChip>(*fit.Mode, p));
        name = fit.Mode->Name;
    } else if (fit.Macro != nullptr) {
        SimPalce22Params p;
        p.IdCode = static_cast<uint8_t>(fit.Id);
        p.Vpp = fit.Vpp;
        station.Place(std::make_unique<SimPalce22Chip>(*fit.Macro, p));
        name = fit.Macro->Name;
    } else {
        SimCyPalceParams p;
        p.Vpp = fit.Vpp;
        station.Place(std::make_unique<SimCyPalceChip>(station.Instrument(), *fit.Register, p));
        name = fit.Register->Name;
    }
    return "Simulated socket: a blank " + std::string(name) + " for " + device.name;
}

} // namespace

std::optional<std::string> FitGalChip(const SelectedDevice& device, SimSocketStation& station)
{
    for (const PalceFit& f : kPalceFits)
        if (f.Number == device.number)
            return FitPalceChip(device, station, f);
    const GalFit* fit = nullptr;
    for (const GalFit& f : kFits)
        if (f.Number == device.number)
            fit = &f;
    if (fit == nullptr) {
        // The ATF images count the pulse timer in 8 µs: another device gets the 2 µs timer back.
        station.Instrument().SetTimerTickNs(kDefaultTickNs);
        return std::nullopt;
    }
    const auto* record = CfgRecordAs<GalBC_CFG_STRUCT>(device.record);
    const uint32_t least = fit->MinCount != 0 ? fit->MinCount : fit->Geometry->Fuses;
    if (record == nullptr || record->LastAddr < least)
        return Refuse(device, station, record != nullptr ? record->LastAddr : 0, least);
    SimGalParams params;
    params.Pes.assign(fit->Pes.begin(), fit->Pes.end());
    params.Vpp = fit->Vpp;
    params.EraseVpp = fit->EraseVpp;
    params.ProgramUs = fit->ProgramUs;
    params.EraseUs = fit->EraseUs;
    station.Instrument().SetTimerTickNs(fit->TickNs);
    station.Place(std::make_unique<SimGalChip>(station.Instrument(), *fit->Geometry, std::move(params)));
    return "Simulated socket: a blank " + std::string(fit->Geometry->Name) + " for " + device.name;
}
