#include "SimCy7c63Fitter.h"

#include <memory>

#include "Algostrc.h"
#include "SimCy7c63Chip.h"
#include "SimSocketStation.h"

std::optional<std::string> FitCy7c63Chip(const SelectedDevice& device, SimSocketStation& station)
{
    if (device.number != 373 && device.number != 40021)
        return std::nullopt;
    const auto* r = CfgRecordAs<CY7C63xxx_CFG_STRUCT>(device.record);
    SimCy7c63Config c;
    if (r != nullptr) {
        c.vccPin = static_cast<int>(r->Mcu.Hdw.PinsVcc & 0x3F);
        c.vppPin = static_cast<int>(r->Mcu.Hdw.PinsVpp & 0x3F);
        c.gndPin = static_cast<int>(r->Mcu.Hdw.PinsGnd & 0x3F);
    }
    // The EPROM sits behind 16-bit address registers from address 0 on.
    if (r == nullptr || r->Area.AreaStart > r->Area.AreaLast || r->Area.AreaLast > 0xFFFF || c.vccPin == 0 ||
        c.vppPin == 0 || c.gndPin == 0 || c.vccPin > 40 || c.vppPin > 40 || c.gndPin > 40) {
        station.Place(nullptr);
        return "Simulated socket: " + device.name + ": its EPROM range or supply pins do not fit a CY7C63; the " +
               "socket stays empty";
    }
    c.size = r->Area.AreaLast + 1;
    station.Place(std::make_unique<SimCy7c63Chip>(c));
    return "Simulated socket: a blank CY7C63 for " + device.name + (station.InQ4Socket() ? " (Q4 socket)" : "");
}
