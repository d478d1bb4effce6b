#include "SimGalFitter.h"

#include <array>
#include <memory>

#include "Algostrc.h"
#include "SimGalChip.h"
#include "SimSocketStation.h"

namespace {

// The chip each algorithm number gets: geometry, PES, programming and erase voltage, least
// program and erase pulses, the timer tick of the number's hardware object.
constexpr uint64_t kDefaultTickNs = 2000;

struct GalFit {
    uint32_t Number;
    const SimGalGeometry *Geometry;
    std::array<uint8_t, 9> Pes;
    double Vpp;
    double EraseVpp;
    uint32_t ProgramUs;
    uint32_t EraseUs;
    uint64_t TickNs;
    uint32_t MinCount = 0;  // least fuse count of the line (0: the geometry's fuses)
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

}  // namespace

std::optional<std::string> FitGalChip(const SelectedDevice &device, SimSocketStation &station)
{
    const GalFit *fit = nullptr;
    for (const GalFit &f : kFits)
        if (f.Number == device.number)
            fit = &f;
    if (fit == nullptr) {
        // The ATF images count the pulse timer in 8 µs: another device gets the 2 µs timer back.
        station.Instrument().SetTimerTickNs(kDefaultTickNs);
        return std::nullopt;
    }
    const auto *record = CfgRecordAs<GalBC_CFG_STRUCT>(device.record);
    const uint32_t least = fit->MinCount != 0 ? fit->MinCount : fit->Geometry->Fuses;
    if (record == nullptr || record->LastAddr < least) {
        station.Place(nullptr);
        return "Simulated socket: " + device.name + ": the fuse count " +
               std::to_string(record != nullptr ? record->LastAddr : 0) + " does not hold the device's " +
               std::to_string(least) + " fuses; the socket stays empty";
    }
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
