#include "SimSxFitter.h"

#include <memory>

#include "Algostrc.h"
#include "SimSocketStation.h"

std::optional<SimSxVariant> SxChipForDevice(const SelectedDevice& device)
{
    const auto* rec = CfgRecordAs<SXx8AC_CFG_STRUCT>(device.record);
    if (device.number != 501 || rec == nullptr)
        return std::nullopt;
    // Program memory ends below the three configuration words at last - 2 .. last.
    if (rec->LastAddr < 3 || rec->SxWord >= rec->LastAddr - 2 || rec->SxWord >= 0x10000)
        return std::nullopt;
    SimSxVariant v = SimSxVariant::ForImage(62, rec->SxWord + 1, rec->MaxPulses);
    // A pulse of at least 80 % of the record's width programs.
    v.minPulseNs = uint64_t{rec->PulseTime < rec->FusePulseTime ? rec->PulseTime : rec->FusePulseTime} * 800;
    return v;
}

std::optional<std::string> FitSxChip(const SelectedDevice& device, SimSocketStation& station)
{
    const std::optional<SimSxVariant> v = SxChipForDevice(device);
    if (!v)
        return std::nullopt;
    station.Instrument().SetTimerTickNs(32'000);
    station.Place(std::make_unique<SimSxChip>(*v));
    return "simulated socket: " + device.name + " inserted (SX parallel programming, " +
           std::to_string(v->programWords) + " words)";
}
