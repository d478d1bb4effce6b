#include "SimSerialFitter.h"

#include <memory>

#include "Algostrc.h"
#include "SimI2cEepromChip.h"
#include "SimMicrowireChip.h"
#include "SimSocketStation.h"

namespace {

std::optional<std::string> Refuse(const SelectedDevice& device, SimSocketStation& station, const std::string& why)
{
    station.Place(nullptr);
    return "simulated socket: " + device.name + " left empty (" + why + ")";
}

std::optional<std::string> FitMicrowire(const SelectedDevice& device, SimSocketStation& station)
{
    const auto* rec = CfgRecordAs<St93_CFG_STRUCT>(device.record);
    if (rec == nullptr || (rec->DataWidth != 8 && rec->DataWidth != 16) || rec->LastAddr > 0x7FF)
        return Refuse(device, station, "no usable Microwire record");
    SimMicrowireOptions o;
    const uint32_t bytes = (rec->LastAddr + 1) * rec->DataWidth / 8;
    o.Words16 = bytes / 2 == 0 ? 1 : bytes / 2;
    if (device.number == 404) {
        // The command set names the address bits; the 93CS kind carries the protect register.
        o.AddressBits16 = rec->SeqLimit == 1 ? 8 : 6;
        o.ProtectRegister = true;
        o.ProtectBits = o.AddressBits16;
    } else {
        const int bits = rec->MwCommandBits;
        if (bits < 2 || bits > 12)
            return Refuse(device, station, "address bits out of range");
        o.AddressBits16 = rec->DataWidth == 16 ? bits : bits - 1;
        o.ProtectBits = o.AddressBits16;
    }
    station.Place(std::make_unique<SimMicrowireChip>(station.Instrument(), o));
    return "simulated socket: " + device.name + " inserted (Microwire EEPROM, " + std::to_string(bytes) + " bytes)";
}

std::optional<std::string> FitI2c(const SelectedDevice& device, SimSocketStation& station)
{
    const auto* rec = CfgRecordAs<St24_25_CFG_STRUCT>(device.record);
    if (rec == nullptr || rec->DataWidth != 8 || rec->LastAddr > 0xFFFF)
        return Refuse(device, station, "no usable I2C record");
    SimI2cOptions o;
    o.Bytes = rec->LastAddr + 1;
    if (device.number == 403) {
        o.AddressBytes = o.Bytes > 2048 ? 2 : 1;
        o.PageSize = o.Bytes > 2048 ? 32 : 16;
        o.BlockBits = o.AddressBytes == 1 && o.Bytes > 256 ? (o.Bytes > 1024 ? 3 : o.Bytes > 512 ? 2 : 1) : 0;
    } else {
        const uint32_t block = rec->SerAddrWord2 >> 24;
        o.BlockBits = block >= 4 ? 3 : block >= 2 ? 2 : block >= 1 ? 1 : 0;
        o.NoControlByte = (rec->SerAddrWord >> 24) == 1;
        o.PageSize = o.Bytes <= 128 ? 4 : o.Bytes <= 256 ? 8 : 16;
    }
    station.Place(std::make_unique<SimI2cEepromChip>(station.Instrument(), o));
    return "simulated socket: " + device.name + " inserted (I2C EEPROM, " + std::to_string(o.Bytes) + " bytes)";
}

} // namespace

std::optional<std::string> FitSerialChip(const SelectedDevice& device, SimSocketStation& station)
{
    switch (device.number) {
    case 401:
    case 404:
        return FitMicrowire(device, station);
    case 402:
    case 403:
        return FitI2c(device, station);
    default:
        return std::nullopt;
    }
}
