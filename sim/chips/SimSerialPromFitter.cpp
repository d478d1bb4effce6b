#include "SimSerialPromFitter.h"

#include <memory>

#include "Algostrc.h"
#include "SimI2cEepromChip.h"
#include "SimSerialPromChip.h"
#include "SimSocketStation.h"

namespace {

// Memories above this are no configuration PROM.
constexpr uint64_t kMaxBytes = 0x100000;

// The identification whose part takes twice the clocks before its reset option shows.
constexpr uint32_t kDoubleClockIdent = 0x1E7F;

std::optional<std::string> Refuse(const SelectedDevice& device, SimSocketStation& station, const std::string& why)
{
    station.Place(nullptr);
    return "simulated socket: " + device.name + " left empty (" + why + ")";
}

// The configuration EEPROM kind of the I2C model: data pin 11, Vcc on pin 30.
std::optional<std::string> FitAt17(const SelectedDevice& device, SimSocketStation& station)
{
    const auto* rec = CfgRecordAs<St24_25_CFG_STRUCT>(device.record);
    if (rec == nullptr || rec->DataWidth != 8 || rec->LastAddr > 0xFFFF || rec->ProgramBlock == 0)
        return Refuse(device, station, "no usable configuration EEPROM record");
    SimI2cOptions o;
    o.Bytes = rec->LastAddr + 1;
    o.PageSize = rec->ProgramBlock;
    o.AddressBytes = 2;
    o.SdaPin = 11;
    o.VccPin = 30;
    o.CheckSelectPins = false;
    o.LsbFirstData = true;
    o.ResetOption = true;
    o.Id = static_cast<uint16_t>(rec->SerDeviceId);
    o.OptionClocks = o.Bytes * 8 * (rec->SerDeviceId == kDoubleClockIdent ? 2 : 1);
    station.Place(std::make_unique<SimI2cEepromChip>(station.Instrument(), o));
    return "simulated socket: " + device.name + " inserted (serial configuration EEPROM, " + std::to_string(o.Bytes) +
           " bytes)";
}

} // namespace

std::optional<std::string> FitSerialPromChip(const SelectedDevice& device, SimSocketStation& station)
{
    if (device.number == 406)
        return FitAt17(device, station);
    if (device.number != 405 && device.number != 409 && device.number != 412 && device.number != 413)
        return std::nullopt;
    const auto* rec = CfgRecordAs<Ser37LVxx_CFG_STRUCT>(device.record);
    const uint64_t bytes = rec != nullptr ? uint64_t{rec->XcMode} * rec->XcLimitA : 0;
    if (rec == nullptr || rec->DataWidth != 8 || bytes == 0 || bytes > kMaxBytes ||
        bytes != uint64_t{rec->LastAddr} + 1 || rec->XcLimitB <= rec->XcLimitA)
        return Refuse(device, station, "rows, size and identification clocks do not fit");
    SimSerialPromOptions o;
    o.RowBytes = rec->XcMode;
    o.RowCount = rec->XcLimitA;
    o.IdClocks = rec->XcLimitB;
    o.Id = static_cast<uint16_t>(rec->XcIdMode);
    o.IdMsbFirst = device.number != 405;
    station.Place(std::make_unique<SimSerialPromChip>(station.Instrument(), o));
    return "simulated socket: " + device.name + " inserted (serial configuration PROM, " + std::to_string(bytes) +
           " bytes)";
}
