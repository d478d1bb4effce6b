// Areas of the microcontroller families that the device's selected actions leave out of a
// Program job while the buffer holds data there.
#include "QuarnLeftOut.h"

#include "AlgoData.h"
#include "Algostrc.h"
#include "AlgostrcMcu.h"
#include "AlgostrcMem.h"

#include <algorithm>

namespace {

// Buffer byte of a walk address of the job's range.
uint32_t bufferOf(const TAG_UI_ALGODATA_QRN3& record, uint32_t walk)
{
    const TAG_BUFFER_RANGE& r = record.Range[record.ActiveRange < kBufferRangeCount ? record.ActiveRange : 0];
    return r.BufStart + (walk - r.DevStart);
}

void addIfHeld(const QuarnJobView& job, std::vector<QuarnLeftOutArea>& areas, const QString& name, uint32_t first,
               uint32_t last, uint8_t blank)
{
    if (quarnAreaHoldsData(job.buffer, first, last, blank))
        areas.push_back({name, first, last, kQuarnNotSelected});
}

// Main array and boot array (LDROM) of the W78E-type controllers.
void w78Exxx(const QuarnJobView& job, std::vector<QuarnLeftOutArea>& areas)
{
    const auto* rec = CfgRecordAs<W78Exxx_CFG_STRUCT>(job.parameters.CfgStruct);
    if (rec == nullptr)
        return;
    const auto blank = static_cast<uint8_t>(rec->BlankValue);
    const uint32_t mainEnd = rec->MainStart + rec->MainSpan;
    if ((rec->OptSelected & 0x1) == 0)
        addIfHeld(job, areas, "Main array", bufferOf(job.record, rec->MainStart), bufferOf(job.record, mainEnd),
                  blank);
    if (rec->ExtraSize != 0 && (rec->OptSelected & 0x2) == 0)
        addIfHeld(job, areas, "Boot array", bufferOf(job.record, mainEnd + 1 + rec->ExtraStart),
                  bufferOf(job.record, mainEnd + 1 + rec->ExtraSize), blank);
}

// The P87LPC762 line: the code memory and the parameter bytes 0xFCE0-0xFCFF, by the areas selected.
void philips(const QuarnJobView& job, std::vector<QuarnLeftOutArea>& areas)
{
    const auto* rec = CfgRecordAs<PHILIPS_CFG_STRUCT>(job.parameters.CfgStruct);
    if (rec == nullptr)
        return;
    const auto blank = static_cast<uint8_t>(rec->BlankValue);
    if ((rec->SelectedOptions & 0x400) == 0)
        addIfHeld(job, areas, "Code memory", 0, rec->CodeLast, blank);
    if ((rec->SelectedOptions & 0x800) == 0)
        addIfHeld(job, areas, "Parameter bytes", 0xFCE0, 0xFCFF, blank);
}

// True when a word of first..last (two bytes a word, low byte first) holds a bit of mask at 0,
// where an erased word holds them all at 1.
bool wordsHoldData(std::span<const uint8_t> buffer, uint32_t first, uint32_t last, uint16_t mask)
{
    for (uint64_t b = first; b + 1 <= last && b + 1 < buffer.size(); b += 2)
        if (((buffer[b] | buffer[b + 1] << 8) & mask) != mask)
            return true;
    return false;
}

void addWordsIfHeld(const QuarnJobView& job, std::vector<QuarnLeftOutArea>& areas, const QString& name,
                    uint32_t first, uint32_t last, uint16_t mask)
{
    if (wordsHoldData(job.buffer, first, last, mask))
        areas.push_back({name, first, last, kQuarnNotSelected});
}

// The serially programmed PIC16 lines: IDs and configuration word, data EEPROM (the low byte of
// each word), by the areas the record selects.
void pic16(const QuarnJobView& job, std::vector<QuarnLeftOutArea>& areas)
{
    // The PIC16 numbers of the serial base and the PIC12 lines with the PIC16 layout; the
    // PIC12C5xx, PIC14000, PIC17 and PIC18 lay their buffers out otherwise.
    constexpr uint32_t kPic16[] = {309, 310, 315, 319, 361, 362, 363, 377, 379, 388};
    const auto* rec = CfgRecordAs<Pic16C6x_CFG_STRUCT>(job.parameters.CfgStruct);
    if (rec == nullptr || std::ranges::find(kPic16, job.parameters.AlgoNumber) == std::end(kPic16))
        return;
    const uint32_t selected = rec->SelectedOptions;
    if (const auto* univ = CfgRecordAs<Pic16F_Univ_CFG_STRUCT>(job.parameters.CfgStruct)) {
        if ((selected & 0x8) == 0 && univ->UserIdEnd >= univ->UserIdStart)
            addWordsIfHeld(job, areas, "IDs", 2 * univ->UserIdStart, 2 * univ->UserIdEnd + 1, rec->DataMask);
        if ((selected & 0x200) == 0 && univ->ConfigEnd >= univ->ConfigStart)
            addWordsIfHeld(job, areas, "Configuration", 2 * univ->ConfigStart, 2 * univ->ConfigEnd + 1,
                           rec->DataMask);
        if ((selected & 0x800) == 0 && univ->DataEnd >= univ->DataStart)
            addWordsIfHeld(job, areas, "Data EEPROM", 2 * univ->DataStart, 2 * univ->DataEnd + 1, 0xFF);
        return;
    }
    if ((selected & 0x200) == 0)
        addWordsIfHeld(job, areas, "IDs and configuration", 0x4000, 0x400F, rec->DataMask);
    if ((selected & 0x800) == 0 && rec->DataLastAddr != 0)
        addWordsIfHeld(job, areas, "Data EEPROM", 0x4200, 0x4200 + 2 * rec->DataLastAddr + 1, 0xFF);
}

// The PIC17: its configuration word at buffer byte 0x1FC00.
void pic17(const QuarnJobView& job, std::vector<QuarnLeftOutArea>& areas)
{
    const auto* rec = CfgRecordAs<Pic16C6x_CFG_STRUCT>(job.parameters.CfgStruct);
    if (rec == nullptr || job.parameters.AlgoNumber != 311 || (rec->SelectedOptions & 0x200) != 0)
        return;
    addWordsIfHeld(job, areas, "Configuration", 0x1FC00, 0x1FC01, rec->ConfigMask);
}

// The PIC16C5x parallel line: the four IDs behind program memory when its actions leave them out.
void pic16C5x(const QuarnJobView& job, std::vector<QuarnLeftOutArea>& areas)
{
    const auto* rec = CfgRecordAs<PIC16C5X_CFG_STRUCT>(job.parameters.CfgStruct);
    if (rec == nullptr || (rec->PicActions & 0x4) != 0)
        return;
    const uint32_t first = 2 * (rec->FuseAddr + 1);
    addWordsIfHeld(job, areas, "IDs", first, first + 7, rec->BlankValue);
}

// The AVR lines: the EEPROM behind the FLASH when it is not among the selected areas.
void avr(const QuarnJobView& job, std::vector<QuarnLeftOutArea>& areas)
{
    const auto* rec = CfgRecordAs<AVR_CFG_STRUCT>(job.parameters.CfgStruct);
    if (rec == nullptr || rec->EepromLastAddr == 0 || rec->EepromLastAddr > rec->LastAddr ||
        (rec->AvrSelected & 0x2) != 0)
        return;
    // The lines with a FLASH end in the record keep the EEPROM right behind it; the others count
    // its bytes back from the device's end.
    const uint32_t first = rec->FlashLastAddr != 0 ? rec->FlashLastAddr + 1 : rec->LastAddr - rec->EepromLastAddr + 1;
    if (first > rec->LastAddr)
        return;
    addIfHeld(job, areas, "EEPROM", bufferOf(job.record, first), bufferOf(job.record, rec->LastAddr),
              static_cast<uint8_t>(rec->BlankValue));
}

} // namespace

void quarnMcuLeftOut(const QString& action, const QuarnJobView& job, std::vector<QuarnLeftOutArea>& areas)
{
    if (action != "Program" || job.parameters.CfgStruct == nullptr)
        return;
    w78Exxx(job, areas);
    pic16(job, areas);
    pic16C5x(job, areas);
    pic17(job, areas);
    avr(job, areas);
    philips(job, areas);
}
