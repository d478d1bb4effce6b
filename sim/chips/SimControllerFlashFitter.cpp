#include "SimControllerFlashFitter.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Algostrc.h"
#include "SimFujitsuFlashChip.h"
#include "SimSocketStation.h"

namespace {

// Words of the MB91F models: the device regions their walks reach.
constexpr uint32_t kF361Words = 0x40000;
constexpr uint32_t kF376Words = 0x80000;
constexpr uint32_t kF109Bytes = 0x100000;
// The MB90F command addresses reach 0x7AAAA.
constexpr uint32_t kMb90fMinBytes = 0x80000;
constexpr uint32_t kMb90fMaxBytes = 0x100000;

std::string Inserted(const SelectedDevice& device, const std::string& what)
{
    return "simulated socket: " + device.name + " inserted (" + what + ")";
}

std::string Empty(const SelectedDevice& device, SimSocketStation& station, const std::string& why)
{
    station.Place(nullptr);
    return "simulated socket: " + device.name + ": " + why + "; the socket stays empty";
}

std::unique_ptr<SimFujitsuFlashChip> Fujitsu(SimSocketStation& station, uint32_t words, int width,
                                             SimFlashOptions options)
{
    return std::make_unique<SimFujitsuFlashChip>(station.Instrument(), words, width, SimFujitsuFlashChip::Package(),
                                                 std::move(options));
}

std::string FitMb90f(const SelectedDevice& device, SimSocketStation& station, const MB90F_CFG_STRUCT& r)
{
    if (r.SectorCount == 0 || r.SectorCount > kMbSectorMax || r.LastAddr >= kMb90fMaxBytes)
        return Empty(device, station, "its part code gives no sector map inside 1 MB");
    std::vector<uint32_t> starts{0};
    for (uint16_t i = 0; i < r.SectorCount; ++i)
        if (r.SectorMap[i].First > starts.back())
            starts.push_back(r.SectorMap[i].First);
    const uint32_t bytes = std::max(kMb90fMinBytes, r.LastAddr + 1);
    station.Place(Fujitsu(station, bytes, 8, SimFujitsuFlashChip::MB90FOptions(starts)));
    return Inserted(device, "MB90F flash, " + std::to_string(r.SectorCount) + " sectors");
}

std::string FitMb91f(const SelectedDevice& device, SimSocketStation& station, uint16_t pins)
{
    switch (pins) {
    case 1: {
        auto chip = Fujitsu(station, kF376Words, 16, SimFujitsuFlashChip::MB91F376Options({0, 0x40000}));
        chip->SetUpperLatch(SimFujitsuFlashChip::MB91F376Latch());
        station.Place(std::move(chip));
        return Inserted(device, "MB91F376 flash behind its adapter latch");
    }
    case 2:
        station.Place(Fujitsu(station, kF361Words, 16, SimFujitsuFlashChip::MB91F361Options({0, 0x20000})));
        return Inserted(device, "MB91F361 flash, 16-bit");
    case 3:
        station.Place(Fujitsu(station, kF109Bytes, 8, SimFujitsuFlashChip::MB91F109Options({0, 0xC0000, 0xE0000})));
        return Inserted(device, "MB91F109 flash, 8-bit");
    default:
        return Empty(device, station, "its pin-interface kind is none of the MB91F pins");
    }
}

std::string Fit28F(const SelectedDevice& device, SimSocketStation& station, const MB90F_CFG_STRUCT& r)
{
    if (r.AreaLast >= 0x20000 || r.AreaStart > r.AreaLast)
        return Empty(device, station, "its flash does not fit 128 KB");
    SimFlashOptions o;
    o.style = SimFlashStyle::PulseCommand;
    o.pulseIsWe = true;
    o.programPulseUs = r.Mcu.ImpulseLength;
    o.erasePulseUs = r.Mcu.ImpulseLength;
    auto chip = std::make_unique<SimFlashChip>(0x20000, 8, SimPackage{32, 32, 1, 0}, o);
    const uint32_t id = r.Mcu.ExpectedSignature;
    chip->SetSignature(static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id));
    station.Place(std::move(chip));
    return Inserted(device, "28F-type flash, 128 KB");
}

} // namespace

std::optional<std::string> FitControllerFlashChip(const SelectedDevice& device, SimSocketStation& station)
{
    if (device.number == 600) {
        if (CfgRecordAs<XX_Q3CFG_STRUCT>(device.record) == nullptr)
            return std::nullopt;
        station.Place(Fujitsu(station, kF361Words, 16, SimFujitsuFlashChip::MB91F361Options({0})));
        return Inserted(device, "MB91F361 flash, 16-bit");
    }
    const auto* r = CfgRecordAs<MB90F_CFG_STRUCT>(device.record);
    if (r == nullptr)
        return std::nullopt;
    switch (device.number) {
    case 40022:
        return FitMb90f(device, station, *r);
    case 40034:
    case 40035:
    case 40067:
        return FitMb91f(device, station, r->Mcu.AdapterSelect);
    case 40080:
    case 40081:
        return Fit28F(device, station, *r);
    default:
        return std::nullopt;
    }
}
