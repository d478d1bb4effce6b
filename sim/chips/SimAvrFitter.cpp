#include "SimAvrFitter.h"

#include <array>
#include <memory>

#include "Algostrc.h"
#include "SimAvrChip.h"
#include "SimSocketStation.h"

namespace {

// The algorithm numbers of the AVR lines and whether they program in serial mode.
struct AvrNumber {
    uint32_t number;
    bool serial;
};
constexpr std::array<AvrNumber, 13> kNumbers{{{370, false},
                                              {371, false},
                                              {374, false},
                                              {375, false},
                                              {376, false},
                                              {40050, false},
                                              {40055, true},
                                              {40071, false},
                                              {40072, true},
                                              {40073, false},
                                              {40074, true},
                                              {40075, false},
                                              {40076, true}}};

// Datasheet state of each part as shipped: fuses (low | high << 8), the fuse that keeps the
// EEPROM on erase, and the lock bits it has.
struct AvrPart {
    uint32_t signature;
    uint16_t fuses;
    uint16_t eesave;
    uint8_t lockBits;
};
constexpr std::array<AvrPart, 8> kParts{{{0x1E9307, 0xD9E1, 0x800, 0x3F},
                                         {0x1E9306, 0xD9E1, 0x800, 0x3F},
                                         {0x1E9308, 0xD9E1, 0x800, 0x3F},
                                         {0x1E9403, 0x99E1, 0x800, 0x3F},
                                         {0x1E9109, 0xF7E1, 0x400, 0x03},
                                         {0x1E9401, 0xFFDA, 0, 0x3F},
                                         {0x1E9501, 0x9FF2, 0x800, 0x3F},
                                         {0x1E9107, 0xFFF2, 0, 0x06}}};

// The AT90S parts the serial algorithm serves, by signature: FLASH and EEPROM bytes.
struct At90sPart {
    uint32_t signature;
    uint32_t flashBytes;
    uint32_t eepromBytes;
};
constexpr std::array<At90sPart, 6> kAt90sParts{{{0x1E9101, 0x800, 0x80},
                                                {0x1E9102, 0x800, 0x80},
                                                {0x1E9103, 0x800, 0x80},
                                                {0x1E9201, 0x1000, 0x100},
                                                {0x1E9301, 0x2000, 0x200},
                                                {0x1E9303, 0x2000, 0x200}}};

// The first socket pin of a pin list of two-digit numbers, 0 when there is none.
int FirstPin(const char* list)
{
    const bool digits = list[0] >= '0' && list[0] <= '9' && list[1] >= '0' && list[1] <= '9';
    const int pin = digits ? (list[0] - '0') * 10 + (list[1] - '0') : 0;
    return pin <= 40 ? pin : 0;
}

bool PageSizeOk(uint32_t n) { return n == 0 || (n <= 256 && (n & (n - 1)) == 0); }

} // namespace

std::optional<std::string> FitAvrChip(const SelectedDevice& device, SimSocketStation& station)
{
    const AvrNumber* number = nullptr;
    for (const AvrNumber& n : kNumbers)
        if (n.number == device.number)
            number = &n;
    if (number == nullptr)
        return std::nullopt;
    const auto* record = CfgRecordAs<AVR_CFG_STRUCT>(device.record);
    const AvrPart* part = nullptr;
    for (const AvrPart& p : kParts)
        if (record != nullptr && p.signature == (record->DeviceCode & 0xFFFFFF))
            part = &p;
    auto refuse = [&](const std::string& why) -> std::string {
        station.Place(nullptr);
        return "Simulated socket: " + device.name + ": " + why + "; the socket stays empty";
    };
    if (record == nullptr)
        return refuse("no AVR configuration record");
    if (part == nullptr)
        return refuse("no AVR part has the signature " + std::to_string(record->DeviceCode));
    if (record->FlashLastAddr == 0 || record->FlashLastAddr >= 0x20000 || (record->FlashLastAddr & 1) == 0)
        return refuse("the FLASH end " + std::to_string(record->FlashLastAddr) + " is no word-organised FLASH");
    if (!PageSizeOk(record->FlashPageSize) || !PageSizeOk(record->EepromPageSize))
        return refuse("a page size is no power of two up to 256");
    SimAvrVariant v;
    v.signature = record->DeviceCode & 0xFFFFFF;
    v.flashBytes = record->FlashLastAddr + 1;
    v.flashPageBytes = record->FlashPageSize;
    v.eepromBytes = record->EepromLastAddr != 0 ? record->EepromLastAddr + 1 : 0;
    v.eepromPageBytes = record->EepromPageSize;
    v.fuseLow = static_cast<uint8_t>(part->fuses & 0xFF);
    v.fuseHigh = static_cast<uint8_t>(part->fuses >> 8);
    v.eesaveFuse = part->eesave;
    v.lockBits = part->lockBits;
    SimAvrWiring w;
    w.vccPin = static_cast<int>(record->Hdw.PinsVcc & 0x3F);
    w.resetPin = static_cast<int>(record->Hdw.PinsVpp & 0x3F);
    w.serial = number->serial;
    station.Place(nullptr); // the old model lets go of the read-back channels first
    station.Place(std::make_unique<SimAvrChip>(station.Instrument(), v, w));
    return "Simulated socket: a blank AVR (" + std::string(number->serial ? "serial" : "parallel") + " mode) for " +
           device.name + (station.InQ4Socket() ? " (Q4 socket)" : "");
}

std::optional<std::string> FitAt90sSerialChip(const SelectedDevice& device, SimSocketStation& station)
{
    if (device.number != 316)
        return std::nullopt;
    auto refuse = [&](const std::string& why) -> std::string {
        station.Place(nullptr);
        return "Simulated socket: " + device.name + ": " + why + "; the socket stays empty";
    };
    const auto* record = CfgRecordAs<St93_CFG_STRUCT>(device.record);
    if (record == nullptr)
        return refuse("no AT90S configuration record");
    // The record keeps the identity with signature byte 0 in its low byte.
    const uint32_t id = record->SerDeviceId;
    const uint32_t signature = (id & 0xFF) << 16 | (id & 0xFF00) | (id >> 16 & 0xFF);
    const At90sPart* part = nullptr;
    for (const At90sPart& p : kAt90sParts)
        if (p.signature == signature)
            part = &p;
    if (part == nullptr)
        return refuse("no AT90S part has the identity " + std::to_string(id));
    if (record->LastAddr + 1 != part->flashBytes || record->ExtraMemWord != part->eepromBytes)
        return refuse("the FLASH end or EEPROM size is not the part's");
    const int vccPin = FirstPin(record->PinListText);
    if (vccPin == 0)
        return refuse("the supply pin list does not start with a socket pin");
    station.Place(nullptr);
    station.Place(std::make_unique<SimAvrChip>(station.Instrument(),
                                               SimAt90sVariant(signature, part->flashBytes, part->eepromBytes),
                                               SimAt90sSerialWiring(vccPin)));
    return "Simulated socket: a blank AT90S (serial mode) for " + device.name +
           (station.InQ4Socket() ? " (Q4 socket)" : "");
}

namespace {

// The parallel parts of the older line by number and signature: FLASH and EEPROM bytes, fuse
// layout and the fuse byte as shipped.
struct OldAvrPart {
    uint32_t number;
    uint32_t signature;
    uint32_t flashBytes;
    uint32_t eepromBytes;
    SimAvrFuseLayout layout;
    uint16_t fuses;
    uint16_t pageBytes; // 0: byte-wise FLASH
};
constexpr std::array<OldAvrPart, 4> kOldAvrParts{{{317, 0x1E9001, 0x400, 0x40, SimAvrFuseLayout::At90s1200, 0xDF, 0},
                                                  {317, 0x1E9101, 0x800, 0x80, SimAvrFuseLayout::At90s1200, 0xDF, 0},
                                                  {328, 0x1E9105, 0x800, 0x80, SimAvrFuseLayout::At90s2333, 0xDA, 0},
                                                  {354, 0x1E9402, 0x4000, 0x200, SimAvrFuseLayout::Mega, 0xFFD2, 128}}};

} // namespace

std::optional<std::string> FitOldAvrParallelChip(const SelectedDevice& device, SimSocketStation& station)
{
    if (device.number != 317 && device.number != 328 && device.number != 354)
        return std::nullopt;
    auto refuse = [&](const std::string& why) -> std::string {
        station.Place(nullptr);
        return "Simulated socket: " + device.name + ": " + why + "; the socket stays empty";
    };
    const auto* record = CfgRecordAs<AVR_CFG_STRUCT>(device.record);
    if (record == nullptr)
        return refuse("no AVR configuration record");
    const OldAvrPart* part = nullptr;
    for (const OldAvrPart& p : kOldAvrParts)
        if (p.number == device.number && p.signature == (record->DeviceCode & 0xFFFFFF))
            part = &p;
    if (part == nullptr)
        return refuse("no part of this number has the signature " + std::to_string(record->DeviceCode));
    if (record->LastAddr + 1 != part->flashBytes + part->eepromBytes || record->EepromLastAddr != part->eepromBytes)
        return refuse("the FLASH and EEPROM sizes are not the part's");
    const int vccPin = FirstPin(record->VccPins), resetPin = FirstPin(record->VppPins);
    if (vccPin == 0 || resetPin == 0)
        return refuse("the Vcc or Vpp pin list does not start with a socket pin");
    const SimAvrVariant v =
        part->pageBytes != 0
            ? SimOldMegaVariant(part->signature, part->flashBytes, part->pageBytes, part->eepromBytes, part->fuses)
            : SimAt90sParallelVariant(part->signature, part->flashBytes, part->eepromBytes, part->layout,
                                      static_cast<uint8_t>(part->fuses));
    station.Place(nullptr);
    station.Place(std::make_unique<SimAvrChip>(station.Instrument(), v, SimAvrAtWiring(vccPin, resetPin)));
    return "Simulated socket: a blank AVR (parallel mode, older line) for " + device.name +
           (station.InQ4Socket() ? " (Q4 socket)" : "");
}

namespace {

// The serial parts of the older line by number and signature (the AT89 type has none): FLASH
// and EEPROM bytes.
struct OldAvrSerialPart {
    uint32_t number;
    uint32_t signature;
    uint32_t flashBytes;
    uint32_t eepromBytes;
};
// clang-format off
constexpr std::array<OldAvrSerialPart, 10> kOldAvrSerialParts{{
    {329, 0x1E9003, 0x400, 0},      {329, 0x1E9004, 0x400, 0},      {330, 0x1E9005, 0x400, 0x40},
    {352, 0x1E9006, 0x400, 0x40},   {331, 0x1E9106, 0x800, 0x80},   {332, 0x1E9102, 0x800, 0x80},
    {333, 0x1E9103, 0x800, 0x80},   {335, 0, 0x2000, 0x800},        {349, 0x1E9701, 0x20000, 0x1000},
    {353, 0x1E9402, 0x4000, 0x200},
}};
// clang-format on

} // namespace

std::optional<std::string> FitOldAvrSerialChip(const SelectedDevice& device, SimSocketStation& station)
{
    bool ours = false;
    for (const OldAvrSerialPart& p : kOldAvrSerialParts)
        ours = ours || p.number == device.number;
    if (!ours)
        return std::nullopt;
    auto refuse = [&](const std::string& why) -> std::string {
        station.Place(nullptr);
        return "Simulated socket: " + device.name + ": " + why + "; the socket stays empty";
    };
    const auto* record = CfgRecordAs<AVR_CFG_STRUCT>(device.record);
    if (record == nullptr)
        return refuse("no AVR configuration record");
    const OldAvrSerialPart* part = nullptr;
    for (const OldAvrSerialPart& p : kOldAvrSerialParts)
        if (p.number == device.number && p.signature == record->DeviceCode && record->EepromLastAddr == p.eepromBytes)
            part = &p;
    if (part == nullptr)
        return refuse("no part of this number has the signature " + std::to_string(record->DeviceCode) +
                      " and that EEPROM");
    if (record->LastAddr + 1 != part->flashBytes + part->eepromBytes)
        return refuse("the FLASH and EEPROM sizes are not the part's");
    const int vccPin = FirstPin(record->VccPins), resetPin = FirstPin(record->VppPins);
    if (vccPin == 0 || resetPin == 0)
        return refuse("the Vcc or Vpp pin list does not start with a socket pin");
    station.Place(nullptr);
    station.Place(std::make_unique<SimAvrChip>(
        station.Instrument(),
        SimOldAvrSerialVariant(part->number, part->signature, part->flashBytes, part->eepromBytes),
        SimOldAvrSerialWiring(part->number, vccPin, resetPin)));
    const bool hv = SimOldAvrSerialWiring(part->number, vccPin, resetPin).hvSerial;
    return "Simulated socket: a blank AVR (" + std::string(hv ? "high-voltage serial" : "serial") +
           " mode, older line) for " + device.name + (station.InQ4Socket() ? " (Q4 socket)" : "");
}
