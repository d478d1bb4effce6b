#include "SimQ4McuFitter.h"

#include <cstring>
#include <memory>

#include "Algostrc.h"
#include "SimSocketStation.h"
#include "SimT87C5101Chip.h"
#include "SimZ86eChip.h"
#include "SimZ8Chip.h"

namespace {

constexpr uint32_t kT87C5101 = 40020;
constexpr uint32_t kZ8 = 40002;
constexpr uint32_t kZ86e = 40068;
constexpr uint32_t kZ8Counter = 1024;
constexpr int kZ8Pins = 18;
// The 18-pin parts sit at the bottom of the socket: device pin n on socket pin n + 11.
constexpr int kZ8Offset = (40 - kZ8Pins) / 2;

std::string Empty(const SelectedDevice& device, SimSocketStation& station, const std::string& why)
{
    station.Place(nullptr);
    return "Simulated socket: " + device.name + ": " + why + "; the socket stays empty";
}

std::string Placed(const std::string& model, const SelectedDevice& device, const SimSocketStation& station)
{
    return "Simulated socket: a blank " + model + " for " + device.name + (station.InQ4Socket() ? " (Q4 socket)" : "");
}

// The first socket pin of a record's pin text (two digits a pin, counted from the end); 0
// for a text that does not start with one.
int FirstPinOfText(const char* text)
{
    const std::size_t n = strnlen(text, kPinListSize);
    int pin = 0;
    for (std::size_t i = n >= 2 ? n - 2 : 0; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        pin = pin * 10 + (text[i] - '0');
    }
    return pin;
}

std::string FitT87C5101(const SelectedDevice& device, SimSocketStation& station)
{
    const auto* r = CfgRecordAs<T87C5101_CFG_STRUCT>(device.record);
    if (r == nullptr || r->Area.AreaLast >= 0x10000 || r->Area.AreaStart > r->Area.AreaLast)
        return Empty(device, station, "the EPROM range does not fit 64 KB");
    SimT87C5101Options o;
    o.size = r->Area.AreaLast + 1;
    const uint32_t s = r->Mcu.ExpectedSignature;
    o.signature = {static_cast<uint8_t>(s >> 16), static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s), 0xFF};
    o.keySize = r->McuWord1 != 0 ? r->McuWord1 : 64;
    o.vccPin = static_cast<int>(r->Mcu.Hdw.PinsVcc & 0x3F);
    o.vppPin = static_cast<int>(r->Mcu.Hdw.PinsVpp & 0x3F);
    o.gndPin = static_cast<int>(r->Mcu.Hdw.PinsGnd & 0x3F);
    station.Place(std::make_unique<SimT87C5101Chip>(o));
    return Placed("T87C5101", device, station);
}

std::string FitZ8(const SelectedDevice& device, SimSocketStation& station)
{
    const auto* r = CfgRecordAs<XX_Q4CFG_STRUCT>(device.record);
    if (r == nullptr || r->LastAddr >= kZ8Counter)
        return Empty(device, station, "the memory goes beyond the 1024-address counter");
    SimZ8Package package;
    package.vccPin = FirstPinOfText(r->Hdw.VccPins) - kZ8Offset;
    package.gndPin = FirstPinOfText(r->Hdw.GndPins) - kZ8Offset;
    package.vppPin = FirstPinOfText(r->Hdw.VppPins) - kZ8Offset;
    if (package.vccPin < 1 || package.gndPin < 1 || package.vppPin < 1)
        return Empty(device, station, "its supply pins lie outside the 18-pin part");
    station.Place(std::make_unique<SimZ8Chip>(r->LastAddr + 1, package));
    return Placed("Z8", device, station);
}

// The EPM and VPP pins are the algorithm's (socket pins 20 and 21); the supplies the record's.
std::string FitZ86e(const SelectedDevice& device, SimSocketStation& station)
{
    const auto* r = CfgRecordAs<XX_Q4CFG_STRUCT>(device.record);
    if (r == nullptr || r->LastAddr >= kZ8Counter)
        return Empty(device, station, "the memory goes beyond the 1024-address counter");
    SimZ86eOptions o;
    o.size = r->LastAddr + 1;
    o.vccPin = FirstPinOfText(r->Hdw.VccPins) - kZ8Offset;
    o.gndPin = FirstPinOfText(r->Hdw.GndPins) - kZ8Offset;
    if (o.vccPin < 1 || o.gndPin < 1)
        return Empty(device, station, "its supply pins lie outside the 18-pin part");
    station.Place(std::make_unique<SimZ86eChip>(o));
    return Placed("Z86E", device, station);
}

} // namespace

std::optional<std::string> FitQ4McuChip(const SelectedDevice& device, SimSocketStation& station)
{
    if (device.number == kT87C5101)
        return FitT87C5101(device, station);
    if (device.number == kZ8)
        return FitZ8(device, station);
    if (device.number == kZ86e)
        return FitZ86e(device, station);
    return std::nullopt;
}
