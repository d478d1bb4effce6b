#include "SimSerialPromFitter.h"

#include <memory>

#include "Algostrc.h"
#include "SimSerialPromChip.h"
#include "SimSocketStation.h"

namespace {

// Memories above this are no configuration PROM.
constexpr uint64_t kMaxBytes = 0x100000;

} // namespace

std::optional<std::string> FitSerialPromChip(const SelectedDevice& device, SimSocketStation& station)
{
    if (device.number != 405 && device.number != 409 && device.number != 412 && device.number != 413)
        return std::nullopt;
    const auto* rec = CfgRecordAs<Ser37LVxx_CFG_STRUCT>(device.record);
    const uint64_t bytes = rec != nullptr ? uint64_t{rec->XcMode} * rec->XcLimitA : 0;
    if (rec == nullptr || rec->DataWidth != 8 || bytes == 0 || bytes > kMaxBytes || bytes != uint64_t{rec->LastAddr} + 1 ||
        rec->XcLimitB <= rec->XcLimitA) {
        station.Place(nullptr);
        return "simulated socket: " + device.name + " left empty (rows, size and identification clocks do not fit)";
    }
    SimSerialPromOptions o;
    o.RowBytes = rec->XcMode;
    o.RowCount = rec->XcLimitA;
    o.IdClocks = rec->XcLimitB;
    o.Id = static_cast<uint16_t>(rec->XcIdMode);
    o.IdMsbFirst = device.number != 405;
    station.Place(std::make_unique<SimSerialPromChip>(station.Instrument(), o));
    return "simulated socket: " + device.name + " inserted (serial configuration PROM, " + std::to_string(bytes) + " bytes)";
}
