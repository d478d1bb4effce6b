#include "SimSocketChips.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "SimEpromChip.h"
#include "SimFlashChip.h"

namespace {

using K = SimChipKind;
using S = SimSignatureFrom;

constexpr SimPackage k24Vpp21{24, 24, 21, 0};
constexpr SimPackage k24VppOe{24, 24, 20, 0};
constexpr SimPackage k24NoVpp{24, 24, 0, 0};
constexpr SimPackage k28Vpp1{28, 28, 1, 24};
constexpr SimPackage k28VppOe{28, 28, 22, 24};
constexpr SimPackage k28NoVpp{28, 28, 0, 0};
constexpr SimPackage k32Vpp1{32, 32, 1, 26};
constexpr SimPackage k32VppOe{32, 32, 24, 26};
constexpr SimPackage k32NoVpp{32, 32, 0, 0};
constexpr SimPackage k40Vpp1{40, 40, 1, 0};
constexpr SimPackage k40Flash{40, 40, 1, 31};

// clang-format off
constexpr SimSocketRow kRows[] = {
    {16, K::Eprom, k24Vpp21},  {15, K::Eprom, k24VppOe}, {30, K::Eprom, k24VppOe},
    {10, K::Eprom, k28Vpp1},   {14, K::Eprom, k28Vpp1},  {9, K::Eprom, k28Vpp1},
    {31, K::Eprom, k28Vpp1},   {32, K::Eprom, k28Vpp1},  {21, K::Eprom, k28Vpp1},
    {17, K::Eprom, k28VppOe},  {3, K::Eprom, k28VppOe},  {19, K::Eprom, k28VppOe},
    {12, K::Eprom, k32Vpp1},   {389, K::Eprom, k32Vpp1}, {11, K::Eprom, k32Vpp1},
    {390, K::Eprom, k32Vpp1},  {13, K::Eprom, k32Vpp1},  {391, K::Eprom, k32Vpp1},
    {22, K::Eprom, k32Vpp1},   {20, K::Eprom, k32Vpp1},  {18, K::Eprom, k32VppOe},
    {27, K::Eprom, k32VppOe},
    {1, K::Eprom, k40Vpp1},    {6, K::Eprom, k40Vpp1},   {5, K::Eprom, k40Vpp1},
    {2, K::Eprom, k40Vpp1},    {7, K::Eprom, k40Vpp1},   {23, K::Eprom, k40Vpp1},
    {24, K::Eprom, k40Vpp1},   {25, K::Eprom, k40Vpp1},  {78, K::Eprom, SimPackage{40, 1, 11, 0}},
    {80, K::Prom, k24NoVpp},
    {35, K::ErasableEprom, k28Vpp1, simlines::A18, 24},
    {36, K::ErasableEprom, k28VppOe, simlines::A18, 24},
    {38, K::ErasableEprom, k32Vpp1, simlines::A18, 26},
    {39, K::ErasableEprom, k32Vpp1, simlines::A18, 26},
    {40, K::ErasableEprom, k40Vpp1, simlines::A18, 31},
    {324, K::LevelEprom, k28Vpp1, simlines::A18, 24, 0, -1, -1, S::DeviceCode},
    {325, K::LevelEprom, k32Vpp1, simlines::A18, 26, 0, -1, -1, S::DeviceCode},
    {50, K::PulseFlash, k32Vpp1, simlines::A18, 0, 0, -1, -1, S::FlashId},
    {54, K::PulseFlash, k32Vpp1, simlines::A18, 0, 0, -1, -1, S::FlashId},
    {51, K::PulseFlash, k40Flash, simlines::A17, 0, 0, -1, -1, S::FlashId},
    {326, K::PulseWeFlash, k32Vpp1},
    {384, K::PulseWeFlash, k32Vpp1, simlines::A18, 0, 0, -1, -1, S::DeviceCode},
    {62, K::EmbeddedFlash, k24NoVpp, simlines::L2Q40, 0, 0x40},
    {63, K::EmbeddedFlash, k28NoVpp, simlines::L2Q41, 0, 0x40, 15, 14},
    {65, K::EmbeddedFlash, k28NoVpp, simlines::L2Q31, 0, 0x40},
    {79, K::EmbeddedFlash, k28NoVpp, simlines::L2Q31, 0, 0x40},
    {64, K::EmbeddedFlash, k32NoVpp, simlines::A18, 0, 0x100, 19, 18},
    {71, K::EmbeddedFlash, k32NoVpp, simlines::A18, 0, 0x100, 19, 18},
    {77, K::EmbeddedFlash, k32NoVpp, simlines::A18, 0, 0x100, 19, 18},
    {52, K::EmbeddedFlash, SimPackage{40, 40, 0, 0}, simlines::A17, 0, 0x40},
    {66, K::EmbeddedFlash, k24NoVpp, simlines::L2Q40},
    {67, K::EmbeddedFlash, k28NoVpp, simlines::L2Q41, 0, 0, 15, 14},
    {68, K::EmbeddedFlash, k32NoVpp, simlines::A18, 0, 0, 19, 18},
    {69, K::EmbeddedFlash, k32NoVpp},
    {74, K::EmbeddedFlash, k32NoVpp},
    {75, K::EmbeddedFlash, k32NoVpp},
    {81, K::PageEeprom, SimPackage{28, 28, 0, 24}, simlines::A18, 0, 0x40, 15, 14},
    {323, K::BootFlash, k32Vpp1, simlines::A18, 0, 0, -1, -1, S::DeviceCode},
    {70, K::BlockFlash, k32Vpp1},
};

// The pulse output wired to an EPROM's program pin, and its polarity, by algorithm number.
struct PulseWiring {
    uint16_t number;
    int8_t output;
    bool highActive = false;
};
constexpr PulseWiring kPulseWiring[] = {
    {16, 3, true}, {15, 3}, {30, 3}, {10, 1}, {14, 1}, {31, 1}, {32, 1}, {9, 3}, {21, 3}, {17, 3}, {3, 3},
    {27, 3}, {19, 3}, {12, 2}, {389, 2}, {22, 2}, {11, 2}, {390, 2}, {13, 3}, {391, 3}, {20, 3}, {18, 3},
    {1, 1}, {6, 1}, {23, 1}, {5, 1}, {24, 1}, {2, 3}, {7, 3}, {25, 3}, {35, 3}, {36, 3}, {38, 2}, {39, 3},
    {40, 3},
};
// clang-format on

// The OE pin of an EPROM package of this many pins.
int OePin(int pins) { return pins == 24 ? 20 : pins == 28 ? 22 : pins == 32 ? 24 : 20; }

constexpr bool NumbersAreUnique()
{
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        for (std::size_t j = i + 1; j < std::size(kRows); ++j)
            if (kRows[i].number == kRows[j].number)
                return false;
    return true;
}
static_assert(NumbersAreUnique());

bool IsFlash(SimChipKind kind) { return kind >= SimChipKind::PulseFlash; }

} // namespace

const SimSocketRow* FindSocketRow(uint32_t number)
{
    for (const SimSocketRow& row : kRows)
        if (row.number == number)
            return &row;
    return nullptr;
}

std::unique_ptr<SimParallelChip> MakeSocketChip(const SimSocketRequest& request)
{
    const SimSocketRow* row = FindSocketRow(request.number);
    if (row == nullptr || (request.width != 8 && request.width != 16) || request.lastAddr >= 0x400000)
        return nullptr;
    const uint32_t words = request.lastAddr + 1;
    std::unique_ptr<SimParallelChip> chip;
    if (IsFlash(row->kind)) {
        SimFlashOptions o;
        const bool embedded = row->kind == SimChipKind::EmbeddedFlash || row->kind == SimChipKind::PageEeprom;
        o.style = embedded ? SimFlashStyle::Embedded : SimFlashStyle::PulseCommand;
        // A small part sees only the unlock address bits it has.
        o.unlockMask = std::min<uint32_t>(0x7FFF, words - 1);
        o.unlock1 = 0x5555 & o.unlockMask;
        o.unlock2 = 0x2AAA & o.unlockMask;
        o.we = row->we;
        o.pageSize = row->page;
        o.pulseIsWe = row->kind == SimChipKind::PulseWeFlash || row->kind == SimChipKind::BootFlash ||
                      row->kind == SimChipKind::PageEeprom;
        o.pageErase = row->kind != SimChipKind::PageEeprom;
        if (row->kind == SimChipKind::BootFlash) {
            o.style = SimFlashStyle::StatusRegister;
            o.oe = simlines::L2Q40;
            o.sectors = {0, 0x20000, 0x38000, 0x3A000, 0x3C000};
        } else if (row->kind == SimChipKind::BlockFlash) {
            o.style = SimFlashStyle::StatusRegister;
            o.sectors = {0, 0x1C000, 0x1D000, 0x1E000};
        }
        // Sectors beyond a smaller device than the layout's are left out.
        while (o.sectors.size() > 1 && o.sectors.back() >= words)
            o.sectors.pop_back();
        chip = std::make_unique<SimFlashChip>(words, request.width, row->package, o);
        if (row->remapFrom >= 0)
            chip->SetAddressLine(row->remapFrom, row->remapTo);
    } else {
        SimEpromOptions o;
        o.programmable = row->kind != SimChipKind::Prom;
        o.erasePin = row->erasePin;
        o.eraseByLevel = row->kind == SimChipKind::LevelEprom;
        // A pulse programs only on the device's own pulse output and polarity, with the outputs
        // off (where OE is not the Vpp pin) and no other pin raised.
        for (const PulseWiring& w : kPulseWiring) {
            if (w.number == row->number) {
                o.pulseOutput = w.output;
                o.pulseActiveLow = !w.highActive;
                o.oeHighWhilePulsing = row->package.vppPin != OePin(row->package.pins);
                o.maxOtherVolts = 7.0;
            }
        }
        chip = std::make_unique<SimEpromChip>(words, request.width, row->package, o);
    }
    if (row->signature == SimSignatureFrom::FlashId)
        chip->SetSignature(static_cast<uint16_t>(request.flashId & 0xFF),
                           static_cast<uint16_t>((request.flashId >> 8) & 0xFF));
    else if (row->signature == SimSignatureFrom::DeviceCode)
        chip->SetSignature(static_cast<uint16_t>((request.deviceCode >> 8) & 0xFF),
                           static_cast<uint16_t>(request.deviceCode & 0xFF));
    return chip;
}

std::string DescribeSocketChip(const SimSocketRow& row, const SimSocketRequest& request)
{
    // clang-format off
    static constexpr const char* kNames[] = {"EPROM", "PROM", "electrically erasable EPROM",
                                             "multiple-time programmable EPROM", "flash", "flash",
                                             "embedded-algorithm flash", "page-write EEPROM", "boot-block flash",
                                             "block flash"};
    // clang-format on
    static_assert(std::size(kNames) == static_cast<std::size_t>(SimChipKind::BlockFlash) + 1);
    char text[128];
    std::snprintf(text, sizeof text, "blank %d-bit %s, %u words, %d pins", request.width,
                  kNames[static_cast<int>(row.kind)], static_cast<unsigned>(request.lastAddr + 1), row.package.pins);
    return text;
}
