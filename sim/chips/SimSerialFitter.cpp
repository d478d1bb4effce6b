#include "SimSerialFitter.h"

#include <memory>

#include "Algostrc.h"
#include "SimI2cEepromChip.h"
#include "SimMicrowireChip.h"
#include "SimSpiEepromChip.h"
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
    } else if (device.number == 410) {
        // Command sets 0 and 5 address two bytes (0 with the protect register at FFFF), 7 sends
        // three block bits; the others speak to device types the model does not have.
        if (rec->SeqLimit == 0 || rec->SeqLimit == 5) {
            o.AddressBytes = 2;
            o.PageSize = 32;
            o.ProtectRegister = rec->SeqLimit == 0 && rec->ExtraAreaWord != 0;
        } else if (rec->SeqLimit == 7 && o.Bytes <= 2048) {
            o.BlockBits = 3;
            o.PageSize = 16;
        } else {
            return Refuse(device, station, "no model for its command set");
        }
    } else {
        const uint32_t block = rec->SerAddrWord2 >> 24;
        o.BlockBits = block >= 4 ? 3 : block >= 2 ? 2 : block >= 1 ? 1 : 0;
        o.NoControlByte = (rec->SerAddrWord >> 24) == 1;
        o.PageSize = o.Bytes <= 128 ? 4 : o.Bytes <= 256 ? 8 : 16;
    }
    station.Place(std::make_unique<SimI2cEepromChip>(station.Instrument(), o));
    return "simulated socket: " + device.name + " inserted (I2C EEPROM, " + std::to_string(o.Bytes) + " bytes)";
}

bool PowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

// The 25xxx model: 407 carries address bits 8-10 in the instruction and writes pages of the
// record's page length; 411 sends two address bytes and writes the pages of its command set.
std::optional<std::string> FitSpi(const SelectedDevice& device, SimSocketStation& station)
{
    const auto* rec = CfgRecordAs<St93_CFG_STRUCT>(device.record);
    if (rec == nullptr || rec->DataWidth != 8 || rec->LastAddr > 0xFFFF)
        return Refuse(device, station, "no usable SPI record");
    SimSpiOptions o;
    o.Bytes = rec->LastAddr + 1;
    if (device.number == 407) {
        if (o.Bytes > 2048)
            return Refuse(device, station, "more than eleven address bits");
        o.AddressBytes = 1;
        o.PageSize = rec->ProgramBlock;
        while (o.Bytes > (256u << o.InstructionAddressBits))
            ++o.InstructionAddressBits;
    } else {
        constexpr uint32_t kPages[] = {32, 16};
        o.PageSize = rec->SeqLimit < 2 ? kPages[rec->SeqLimit] : rec->SeqLimit == 2 ? rec->SeqWord : 0;
    }
    if (!PowerOfTwo(o.PageSize) || o.PageSize > o.Bytes || !PowerOfTwo(o.Bytes))
        return Refuse(device, station, "page or memory size out of range");
    station.Place(std::make_unique<SimSpiEepromChip>(station.Instrument(), o));
    return "simulated socket: " + device.name + " inserted (SPI EEPROM, " + std::to_string(o.Bytes) + " bytes)";
}

// The AT59Cxx kind of the Microwire model, 8-bit organised, 7 to 9 address bits by command set.
std::optional<std::string> FitAt59(const SelectedDevice& device, SimSocketStation& station)
{
    const auto* rec = CfgRecordAs<St93_CFG_STRUCT>(device.record);
    if (rec == nullptr || rec->DataWidth != 8 || rec->SeqLimit > 2)
        return Refuse(device, station, "no usable AT59Cxx record");
    SimMicrowireOptions o;
    o.At59Opcodes = true;
    o.AddressBits16 = 6 + rec->SeqLimit;
    const uint32_t bytes = 128u << rec->SeqLimit;
    if (rec->LastAddr + 1 != bytes)
        return Refuse(device, station, "size does not match the command set");
    o.Words16 = bytes / 2;
    station.Place(std::make_unique<SimMicrowireChip>(station.Instrument(), o));
    return "simulated socket: " + device.name + " inserted (AT59Cxx EEPROM, " + std::to_string(bytes) + " bytes)";
}

// The 24C65 kind of the I2C model: memory and page from the record's memory end and page mask.
std::optional<std::string> Fit24C65(const SelectedDevice& device, SimSocketStation& station)
{
    const auto* rec = CfgRecordAs<Ser24C65_CFG_STRUCT>(device.record);
    if (rec == nullptr || rec->DataWidth != 8 || rec->C65Area0 > 0xFFFF)
        return Refuse(device, station, "no usable 24C65 record");
    SimI2cOptions o;
    o.Bytes = rec->C65Area0 + 1;
    o.PageSize = rec->ProgramBlock + 1u;
    o.AddressBytes = 2;
    o.Settings24C65 = true;
    if (!PowerOfTwo(o.Bytes) || o.Bytes < 16 || !PowerOfTwo(o.PageSize) || o.PageSize > o.Bytes)
        return Refuse(device, station, "memory or page size out of range");
    station.Place(std::make_unique<SimI2cEepromChip>(station.Instrument(), o));
    return "simulated socket: " + device.name + " inserted (I2C EEPROM with settings, " + std::to_string(o.Bytes) +
           " bytes)";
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
    case 410:
        return FitI2c(device, station);
    case 407:
    case 411:
        return FitSpi(device, station);
    case 408:
        return FitAt59(device, station);
    case 414:
        return Fit24C65(device, station);
    default:
        return std::nullopt;
    }
}
