#include "SimGalFitter.h"

#include <array>
#include <memory>

#include "Algostrc.h"
#include "SimGalChip.h"
#include "SimSocketStation.h"

namespace {

// The chip each algorithm number gets: geometry, PES type code, algorithm code and its
// programming voltage and pulse, the timer tick of the number's hardware object.
struct GalFit {
    uint32_t Number;
    const SimGalGeometry *Geometry;
    uint8_t Type;
    uint8_t Algo;
    double Vpp;
    uint32_t ProgramUs;
    uint64_t TickNs;
};

const std::array<GalFit, 4> kFits = {{
    {201, &simgal::kGal16v8, 26, 2, 16.5, 10000, 2000},
    {202, &simgal::kGal20v8, 58, 2, 16.5, 10000, 2000},
    {210, &simgal::kGal16v8Std, 0, 2, 16.5, 10000, 2000},
    {211, &simgal::kGal20v8Std, 32, 2, 16.5, 10000, 2000},
}};

}  // namespace

std::optional<std::string> FitGalChip(const SelectedDevice &device, SimSocketStation &station)
{
    const GalFit *fit = nullptr;
    for (const GalFit &f : kFits)
        if (f.Number == device.number)
            fit = &f;
    if (fit == nullptr)
        return std::nullopt;
    const auto *record = CfgRecordAs<GalBC_CFG_STRUCT>(device.record);
    if (record == nullptr || record->LastAddr < fit->Geometry->Fuses) {
        station.Place(nullptr);
        return "Simulated socket: " + device.name + ": the fuse count " +
               std::to_string(record != nullptr ? record->LastAddr : 0) + " does not hold the device's " +
               std::to_string(fit->Geometry->Fuses) + " fuses; the socket stays empty";
    }
    SimGalParams params;
    params.Pes = {0x00, fit->Algo, fit->Type, 0xA1, 0x00, 0x00, 0x00, 0x00};
    params.Vpp = fit->Vpp;
    params.ProgramUs = fit->ProgramUs;
    station.Instrument().SetTimerTickNs(fit->TickNs);
    station.Place(std::make_unique<SimGalChip>(station.Instrument(), *fit->Geometry, std::move(params)));
    return "Simulated socket: a blank " + std::string(fit->Geometry->Name) + " for " + device.name;
}
