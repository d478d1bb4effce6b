#include "SimQ4PldFitter.h"

#include <array>
#include <memory>

#include "Algostrc.h"
#include "SimGalChip.h"
#include "SimPeelChip.h"
#include "SimSocketStation.h"

namespace {

// The chip each Q4 GAL number gets: its geometry, the fuses its map needs, the codes of its PES.
struct Q4GalFit {
    uint32_t Number;
    const SimGalGeometry* Geometry;
    uint32_t MapFuses;
    uint8_t AlgoCode;
    uint8_t DeviceCode;
};

// clang-format off
const std::array<Q4GalFit, 11> kFits = {{
    {40032, &simgal::kGal16v8,   2194, 21, 26},
    {40033, &simgal::kGal20v8,   2706, 21, 58},
    {40036, &simgal::kGal18v10,  3476, 21, 0x50},
    {40044, &simgal::kGal18v10,  3540, 21, 0x50},
    {40037, &simgal::kGal22v10,  5828, 21, 0x48},
    {40038, &simgal::kGal22v10,  5892, 21, 0x48},
    {40048, &simgal::kGal20ra10, 3210,  0, 0x60},
    {40049, &simgal::kGal20ra10, 3274,  0, 0x60},
    {40053, &simgal::kGal20xv10, 1671,  0, 0x65},
    {40052, &simgal::kGal26cv12, 6432, 21, 0x58},
    {40046, &simgal::kGal26v12,  7912, 21, 0x5C},
}};
// clang-format on

// The PEEL devices: geometry and the fuses the map of the number needs.
struct Q4PeelFit {
    uint32_t Number;
    const SimPeelGeometry* Geometry;
    uint32_t MapFuses;
};

// clang-format off
const std::array<Q4PeelFit, 6> kPeelFits = {{
    {40047, &simpeel::kPeel18cv8,  4166}, {40056, &simpeel::kPeel18cv8, 4102},
    {40059, &simpeel::kPeel22cv10, 5958}, {40060, &simpeel::kPeel22cv10, 5873},
    {40057, &simpeel::kPeel22cv10, 5828}, {40063, &simpeel::kPa7024,   14088},
}};
// clang-format on

std::optional<std::string> Refuse(const SelectedDevice& device, SimSocketStation& station, uint32_t count,
                                  uint32_t need)
{
    station.Place(nullptr);
    return "Simulated socket: " + device.name + ": the fuse count " + std::to_string(count) +
           " does not hold the device's " + std::to_string(need) + " fuses; the socket stays empty";
}

std::string Placed(const char* model, const SelectedDevice& device, const SimSocketStation& station)
{
    return "Simulated socket: a blank " + std::string(model) + " for " + device.name +
           (station.InQ4Socket() ? " in the Q4 socket" : "");
}

// The timing the PES names (and the fixed codes 0 use): 16.5 V, 10 ms program, 100 ms erase.
constexpr double kProgramVolts = 16.5;
constexpr uint32_t kProgramUs = 10000;
constexpr uint32_t kEraseUs = 100000;

} // namespace

std::vector<uint8_t> PackQ4GalPes(const SimQ4GalPes& pes, std::size_t bytes)
{
    std::vector<uint8_t> row(std::max<std::size_t>(bytes, 4), 0);
    row[1] = pes.AlgoCode;
    row[2] = pes.DeviceCode;
    row[3] = pes.Maker;
    const uint64_t timing = uint64_t{pes.ReadPulse} | uint64_t{pes.ErasePulse} << 2 | uint64_t{pes.ProgramPulse} << 5 |
                            uint64_t{pes.ProgramVolts} << 9 | uint64_t{pes.ReadVolts} << 14;
    for (std::size_t i = 4; i < row.size() && i < 12; ++i)
        row[i] = static_cast<uint8_t>(timing >> (8 * (i - 4)));
    row.resize(bytes);
    return row;
}

std::optional<std::string> FitQ4PldChip(const SelectedDevice& device, SimSocketStation& station)
{
    const auto* record = CfgRecordAs<Gal4_GAL_CFG_STRUCT>(device.record);
    const uint32_t count = record != nullptr ? record->LastAddr : 0;
    for (const Q4PeelFit& f : kPeelFits) {
        if (f.Number != device.number)
            continue;
        if (count < f.MapFuses)
            return Refuse(device, station, count, f.MapFuses);
        station.Place(std::make_unique<SimPeelChip>(*f.Geometry, SimPeelParams{}));
        return Placed(f.Geometry->Name, device, station);
    }
    const Q4GalFit* fit = nullptr;
    for (const Q4GalFit& f : kFits)
        if (f.Number == device.number)
            fit = &f;
    if (fit == nullptr)
        return std::nullopt;
    if (count < fit->MapFuses)
        return Refuse(device, station, count, fit->MapFuses);
    SimQ4GalPes pes;
    pes.AlgoCode = fit->AlgoCode;
    pes.DeviceCode = fit->DeviceCode;
    SimGalParams params;
    params.Pes = PackQ4GalPes(pes, (fit->Geometry->PesBits + 7u) / 8u);
    params.Vpp = kProgramVolts;
    params.ProgramUs = kProgramUs;
    params.EraseUs = kEraseUs;
    params.VccMin = 3.0;
    station.Place(std::make_unique<SimGalChip>(station.Instrument(), *fit->Geometry, std::move(params)));
    return Placed(fit->Geometry->Name, device, station);
}
