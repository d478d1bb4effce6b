#include "SimTimekeeperFitter.h"

#include <cctype>
#include <memory>

#include "Algostrc.h"
#include "SimSocketStation.h"
#include "SimTimekeeperChip.h"
#include "SimZeropowerChip.h"

namespace {

struct Kind {
    uint32_t number;
    SimTimekeeperKind kind;
    uint32_t bytes; // walk addresses the record must span
};

constexpr Kind kKinds[] = {
    {344, SimTimekeeperKind::DS1286, 64},
    {345, SimTimekeeperKind::DS12887, 128},
    {346, SimTimekeeperKind::DS1687, 400},
};

std::optional<std::string> Refuse(const SelectedDevice& device, SimSocketStation& station, const std::string& why)
{
    station.Place(nullptr);
    return "simulated socket: " + device.name + " left empty (" + why + ")";
}

// The zero-power module: Vcc on the socket pin of its package, the package's fixed lines.
std::optional<std::string> FitZeropower(const SelectedDevice& device, SimSocketStation& station)
{
    const auto* rec = CfgRecordAs<Zeropower_CFG_STRUCT>(device.record);
    if (rec == nullptr || rec->DataWidth != 8 || rec->LastAddr > 0x7FFFF ||
        (rec->ZpWordA != 32 && rec->ZpWordA != 34 && rec->ZpWordA != 36) || (rec->ZpWordB != 29 && rec->ZpWordB != 33))
        return Refuse(device, station, "no usable zero-power record");
    SimZeropowerOptions o;
    o.Bytes = rec->LastAddr + 1;
    o.VccPin = rec->ZpWordA;
    o.WePin = rec->ZpWordB;
    o.FixedLines = rec->ZpWordA == 32 ? 0x2000 : rec->ZpWordA == 34 ? 0x22000 & ~rec->LastAddr : 0;
    station.Place(std::make_unique<SimZeropowerChip>(o));
    return "simulated socket: " + device.name + " inserted (zero-power SRAM, " + std::to_string(o.Bytes) + " bytes)";
}

} // namespace

std::optional<std::string> FitTimekeeperChip(const SelectedDevice& device, SimSocketStation& station)
{
    if (device.number == 37)
        return FitZeropower(device, station);
    const Kind* kind = nullptr;
    for (const Kind& k : kKinds)
        if (k.number == device.number)
            kind = &k;
    if (kind == nullptr)
        return std::nullopt;
    const auto* rec = CfgRecordAs<ST62Txx_Q3CFG_STRUCT>(device.record);
    const char* vcc = rec != nullptr ? rec->Dc.VccPins : nullptr;
    if (rec == nullptr || rec->DataWidth != 8 || rec->LastAddr + 1 != kind->bytes || vcc == nullptr ||
        !std::isdigit(static_cast<unsigned char>(vcc[0])) || !std::isdigit(static_cast<unsigned char>(vcc[1])))
        return Refuse(device, station, "no usable timekeeper record");
    const int pin = (vcc[0] - '0') * 10 + (vcc[1] - '0');
    station.Place(std::make_unique<SimTimekeeperChip>(SimTimekeeperOptions{kind->kind, pin, 0}));
    return "simulated socket: " + device.name + " inserted (timekeeper NV-RAM, " + std::to_string(kind->bytes) +
           " bytes)";
}
