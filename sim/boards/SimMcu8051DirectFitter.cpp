#include "SimMcu8051DirectFitter.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "Algostrc.h"
#include "SimAt89C1051Chip.h"
#include "SimMcu8051DirectChip.h"
#include "SimMcu87C748Chip.h"
#include "SimI8748Chip.h"
#include "SimMcuXChip.h"
#include "SimP87LPC762Chip.h"
#include "SimPh89C51RxChip.h"
#include "SimPh89CxxPChip.h"
#include "SimSocketStation.h"
#include "SimW78C51Chip.h"
#include "SimW78ExxxChip.h"

namespace {

// The code size as a power of two at least the device's last address + 1; 0 when too large.
uint32_t CodeSize(uint32_t lastAddr)
{
    uint32_t size = 0x100;
    while (size <= lastAddr && size < 0x10000)
        size <<= 1;
    return size > lastAddr ? size : 0;
}

// The last n bytes of v, the highest first.
template <std::size_t N>
std::array<uint8_t, N> HighFirst(uint32_t v)
{
    std::array<uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i)
        bytes[i] = static_cast<uint8_t>(v >> (8 * (N - 1 - i)));
    return bytes;
}

// The device's record when it is a Rec, and the code size its last address needs; no record
// when it is of another type or the size is too large.
template <class Rec>
std::pair<const Rec*, uint32_t> SizedRecord(const SelectedDevice& d)
{
    const auto* r = CfgRecordAs<Rec>(d.record);
    const uint32_t size = r ? CodeSize(r->LastAddr) : 0;
    return {size != 0 ? r : nullptr, size};
}

std::unique_ptr<SimChip> DirectPin(uint32_t number, const MicCntrl_CFG_STRUCT& r, uint32_t size)
{
    const std::array<uint8_t, 3> sig{static_cast<uint8_t>(r.ExpectedSignature >> 8),
                                     static_cast<uint8_t>(r.ExpectedSignature), 0xFF};
    const bool flash = number == 302 || number == 313 || number == 355;
    SimMcu8051DirectConfig c = flash ? SimDirectAt89C51Config(size, sig) : SimDirect8751Config(size, sig);
    c.vppMin = r.Voltage2 - 0.5;
    c.vppMax = r.Voltage2 + 0.5;
    c.encTableSize = ((r.FeatureCode >> 8) & 0xF) == 2 ? 64 : 32;
    c.lockReadable = (r.FeatureCode & 0x100000) != 0;
    c.hasWatchdog = (r.AvailOptions & 0x40000) != 0;
    return std::make_unique<SimMcu8051DirectChip>(c);
}

// The first socket pin of a pin list ("40", "40 31"), or 0.
int FirstPin(const char* pins)
{
    if (pins == nullptr || pins[0] < '0' || pins[0] > '9' || pins[1] < '0' || pins[1] > '9')
        return 0;
    return (pins[0] - '0') * 10 + (pins[1] - '0');
}

std::unique_ptr<SimChip> MakeChip(const SelectedDevice& d, SimSocketStation& station, std::string& kind)
{
    const uint32_t number = d.number & 0xFFFF;
    switch (number) {
    case 301:
    case 302:
    case 304:
    case 307:
    case 313:
    case 321:
    case 355: {
        const auto* r = CfgRecordAs<MicCntrl_CFG_STRUCT>(d.record);
        const uint32_t size = r ? CodeSize(r->LastAddr) : 0;
        kind = "8051, direct pins";
        return size != 0 ? DirectPin(number, *r, size) : nullptr;
    }
    case 303: {
        const auto [r, size] = SizedRecord<MicCntrl_CFG_STRUCT>(d);
        if (r == nullptr)
            return nullptr;
        SimAt89C1051Config c;
        c.codeSize = size;
        c.signature = HighFirst<2>(r->ExpectedSignature);
        kind = "8051, 20 pins";
        return std::make_unique<SimAt89C1051Chip>(c);
    }
    case 306:
    case 308: {
        const auto [r, size] = SizedRecord<MicCntrl_CFG_STRUCT>(d);
        if (r == nullptr)
            return nullptr;
        SimMcu87C748Config c;
        c.codeSize = size;
        if (number == 308) {
            c.vccPin = 36;
            c.vppPin = 10;
            c.gndPin = 16;
        }
        kind = "8051, mode register";
        return std::make_unique<SimMcu87C748Chip>(station.Instrument(), c);
    }
    case 334: {
        const auto* r = CfgRecordAs<PHILIPS_CFG_STRUCT>(d.record);
        const uint32_t size = r ? CodeSize(r->CodeLast) : 0;
        const int vcc = r ? FirstPin(r->Dc.VccPins) : 0, vpp = r ? FirstPin(r->Dc.VppPins) : 0;
        const int gnd = r ? FirstPin(r->Dc.GndPins) : 0;
        if (size == 0 || vcc == 0 || vpp == 0 || gnd == 0)
            return nullptr;
        SimP87LPC762Config c;
        c.codeSize = size;
        c.vccPin = vcc;
        c.vppPin = vpp;
        c.gndPin = gnd;
        kind = "8051, serial programming";
        return std::make_unique<SimP87LPC762Chip>(station.Instrument(), c);
    }
    case 347: {
        const auto* r = CfgRecordAs<W78Exxx_CFG_STRUCT>(d.record);
        const uint32_t size = r ? CodeSize(r->MainSpan) : 0;
        const int vcc = r ? FirstPin(r->Dc.VccPins) : 0, gnd = r ? FirstPin(r->Dc.GndPins) : 0;
        if (size == 0 || vcc == 0 || gnd == 0)
            return nullptr;
        SimW78ExxxConfig c;
        c.mainSize = size;
        c.ldromSize = r->ExtraSize != 0 ? CodeSize(r->ExtraSize) : 0;
        c.signature = HighFirst<2>(r->DeviceId);
        c.vccPin = vcc;
        c.gndPin = gnd;
        kind = "8051, flash with boot array";
        return std::make_unique<SimW78ExxxChip>(c);
    }
    case 312: {
        const auto [r, size] = SizedRecord<MicCntrl_CFG_STRUCT>(d);
        if (r == nullptr)
            return nullptr;
        SimW78C51Config c;
        c.codeSize = size;
        c.id = {static_cast<uint8_t>(r->ExpectedSignature), static_cast<uint8_t>(r->ExpectedSignature >> 8)};
        kind = "8051, electrically erasable";
        return std::make_unique<SimW78C51Chip>(c);
    }
    case 320: {
        const auto [r, size] = SizedRecord<PH89CxxP_CFG_STRUCT>(d);
        if (r == nullptr)
            return nullptr;
        SimPh89CxxPConfig c;
        c.codeSize = size;
        kind = "8051, command flash";
        return std::make_unique<SimPh89CxxPChip>(c);
    }
    case 327: {
        const auto [r, size] = SizedRecord<PH89C51RX_CFG_STRUCT>(d);
        if (r == nullptr)
            return nullptr;
        SimPh89C51RxConfig c;
        c.codeSize = size;
        c.signature = HighFirst<3>(r->DeviceCode >> 8);
        kind = "8051, flash with boot vector";
        return std::make_unique<SimPh89C51RxChip>(c);
    }
    case 351: {
        const auto [r, size] = SizedRecord<AT89C51RC_CFG_STRUCT>(d);
        if (r == nullptr)
            return nullptr;
        // The adapter's pulse timer counts 250 ns.
        station.Instrument().SetTimerTickNs(250);
        kind = "8051, self-timed writes";
        return std::make_unique<SimMcuXChip>(station.Instrument(), SimAt89C51RcConfig(size, HighFirst<3>(r->DeviceId)));
    }
    case 364:
    case 383:
    case 369: {
        const auto [r, size] = SizedRecord<AT89C51RC_CFG_STRUCT>(d);
        if (r == nullptr)
            return nullptr;
        const std::array<uint8_t, 3> sig = HighFirst<3>(r->DeviceId);
        if (number == 369) {
            kind = "8051, command bytes";
            return std::make_unique<SimMcuXChip>(station.Instrument(), SimIs89C51Config(size, sig));
        }
        kind = "8051, comparator-programmed";
        return std::make_unique<SimMcuXChip>(station.Instrument(), SimP89C5xBConfig(size, sig, number == 383));
    }
    case 40017: {
        const auto [r, size] = SizedRecord<XX_Q4CFG_STRUCT>(d);
        if (r == nullptr)
            return nullptr;
        SimI8748Config c;
        c.codeSize = size;
        kind = "8748, EPROM";
        return std::make_unique<SimI8748Chip>(c);
    }
    case 40058: {
        const auto* r = CfgRecordAs<T87C5101_CFG_STRUCT>(d.record);
        const uint32_t size = r ? CodeSize(r->Area.AreaLast) : 0;
        if (size == 0)
            return nullptr;
        // The write-pulse pin counts 250 ns ticks.
        station.Instrument().SetTimerTickNs(250);
        const uint32_t id = r->Mcu.ExpectedSignature;
        kind = "8051, flash in parallel mode";
        return std::make_unique<SimMcuXChip>(station.Instrument(), SimAt89SxxConfig(size, HighFirst<3>(id)));
    }
    case 367:
    case 368: {
        const auto [r, size] = SizedRecord<AT89C51RC_CFG_STRUCT>(d);
        if (r == nullptr)
            return nullptr;
        const std::array<uint8_t, 3> sig = HighFirst<3>(r->DeviceId);
        kind = "8051, device-timed writes";
        return std::make_unique<SimMcuXChip>(station.Instrument(), number == 367 ? SimDs89C420Config(size, sig)
                                                                                 : SimIs89C54Config(size, sig));
    }
    case 357: {
        const auto [r, size] = SizedRecord<XX_CFG_STRUCT>(d);
        if (r == nullptr)
            return nullptr;
        kind = "8051, counted address";
        return std::make_unique<SimMcuXChip>(station.Instrument(),
                                             SimGms97C1051Config(size, HighFirst<2>(r->DeviceId)));
    }
    case 40026:
    case 40051: {
        const auto [r, size] = SizedRecord<P8xCxxx_CFG_STRUCT>(d);
        if (r == nullptr)
            return nullptr;
        kind = "8051, one-time programmable";
        if (number == 40051)
            return std::make_unique<SimMcuXChip>(station.Instrument(),
                                                 SimMx10FmaxdConfig(size, HighFirst<2>(r->DeviceCode)));
        const auto table = static_cast<uint32_t>(static_cast<uint16_t>(r->HalfWord));
        return std::make_unique<SimMcuXChip>(station.Instrument(),
                                             SimP87C51Ra2Config(size, HighFirst<3>(r->DeviceCode), table));
    }
    default:
        return nullptr;
    }
}

// clang-format off
constexpr uint32_t kOurNumbers[] = {301, 302, 303, 304, 306, 307, 308, 312, 313, 320, 321, 327, 334,
                                    347, 351, 355, 357, 364, 367, 368, 369, 383, 40017, 40026, 40051, 40058};
// clang-format on

bool OurNumber(uint32_t number) { return std::ranges::find(kOurNumbers, number & 0xFFFF) != std::end(kOurNumbers); }

} // namespace

std::optional<std::string> FitMcu8051Direct(const SelectedDevice& device, SimSocketStation& station)
{
    if (!OurNumber(device.number))
        return std::nullopt;
    std::string kind;
    std::unique_ptr<SimChip> chip = MakeChip(device, station, kind);
    if (!chip) {
        station.Place(nullptr);
        return "simulated socket: no chip model for " + device.name + " (its record does not fit)";
    }
    station.Place(std::move(chip));
    return "simulated socket: " + device.name + " inserted (" + kind + ")";
}
