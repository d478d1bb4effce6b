// Areas of the logic devices and serial memories that the device's selected actions leave out of
// a Program job while the buffer holds other than a blank part there: a logic device's security
// fuse (the byte behind its fuses, bit 0 as a fuse's), the 24C65's security and high-endurance
// settings, a serial PROM's reset-polarity row and an AT17's reset option.
#include "QuarnLeftOut.h"

#include "AlgoData.h"
#include "Algostrc.h"
#include "AlgostrcMem.h"

#include <algorithm>

namespace {

constexpr uint32_t kPldSecurity = 0x2;
constexpr uint32_t kC65Security = 0x2;
constexpr uint32_t kC65HighEndurance = 0x10;
constexpr uint32_t kResetArea = 0x200;
constexpr uint32_t kAt17Number = 406;
constexpr uint32_t kSerialPromNumbers[] = {405, 409, 412, 413};
// Logic devices whose record gives their last fuse: no byte behind the fuses.
constexpr uint32_t kLastFuseNumbers[] = {217, 218};

// Whether the record is one of a logic device, and the empty value of its fuses.
bool pldRecord(void* record, unsigned char& empty)
{
    const bool q4 = CfgRecordAs<Gal4_GAL_CFG_STRUCT>(record) != nullptr;
    if (!q4 && CfgRecordAs<GalBC_CFG_STRUCT>(record) == nullptr && CfgRecordAs<PALCE_CFG_STRUCT>(record) == nullptr &&
        CfgRecordAs<CyPalce_CFG_STRUCT>(record) == nullptr)
        return false;
    empty = PldEmptyValue(*CfgRecordAs<BASE_PARAM_STRUCT>(record), q4);
    return true;
}

void addIfHeld(const QuarnJobView& job, std::vector<QuarnLeftOutArea>& areas, bool selected, const QString& name,
               uint32_t first, uint32_t last, uint8_t blank)
{
    if (!selected && quarnAreaHoldsData(job.buffer, first, last, blank))
        areas.push_back({name, first, last, kQuarnNotSelected});
}

} // namespace

void quarnMemoryLeftOut(const QString& action, const QuarnJobView& job, std::vector<QuarnLeftOutArea>& areas)
{
    void* record = job.parameters.CfgStruct;
    const auto* base = CfgRecordAs<BASE_PARAM_STRUCT>(record);
    if (action != "Program" || base == nullptr)
        return;
    const uint32_t selected = base->SelectedOptions;
    const uint32_t number = job.parameters.AlgoNumber;
    unsigned char empty = 0;
    if (pldRecord(record, empty) && std::ranges::find(kLastFuseNumbers, number) == std::end(kLastFuseNumbers)) {
        // Bit 0 counts, as in a fuse's byte.
        const uint32_t fuse = base->LastAddr;
        if ((selected & kPldSecurity) == 0 && fuse < job.buffer.size() && ((job.buffer[fuse] ^ empty) & 1) != 0)
            areas.push_back({"Security fuse", fuse, fuse, kQuarnNotSelected});
    }
    if (const auto* c65 = CfgRecordAs<Ser24C65_CFG_STRUCT>(record)) {
        addIfHeld(job, areas, (selected & kC65Security) != 0, "Security setting", c65->C65Area1, c65->C65Area1,
                  static_cast<uint8_t>(c65->C65Value0));
        // Only the low four bits are written.
        const uint32_t he = c65->C65Area2;
        if ((selected & kC65HighEndurance) == 0 && he < job.buffer.size() &&
            ((job.buffer[he] ^ c65->C65Value1) & 0x0F) != 0)
            areas.push_back({"High-endurance setting", he, he, kQuarnNotSelected});
    }
    if (const auto* prom = CfgRecordAs<Ser37LVxx_CFG_STRUCT>(record);
        prom != nullptr && std::ranges::find(kSerialPromNumbers, number) != std::end(kSerialPromNumbers) &&
        prom->XcMode != 0)
        addIfHeld(job, areas, (selected & kResetArea) != 0, "Reset-polarity row", prom->LastAddr + 1,
                  prom->LastAddr + prom->XcMode, 0xFF);
    if (number == kAt17Number)
        addIfHeld(job, areas, (selected & kResetArea) != 0, "Reset option", base->LastAddr + 1, base->LastAddr + 1, 0);
}
