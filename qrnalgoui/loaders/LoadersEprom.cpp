// EPROM, flash, status-register flash and SX loaders.
#include "Algostrc.h"
#include "GCLoadArguments.h"

namespace {

constexpr uint32_t kWideFlags = 0x7F000000;
constexpr uint32_t kByteViewBit = 0x10000000;

uint32_t wideFlagsFor(uint8_t width) { return width > 8 ? kWideFlags & ~kByteViewBit : kWideFlags; }

// The options a loaded record offers and starts with, and the buffer views of its data width.
template <class Rec>
void setWideOptions(Rec* rec, TAG_UI_ALGODATA_QRN3* ui, uint32_t avail = 1, uint32_t selected = 1)
{
    rec->AvailOptions = avail;
    rec->SelectedOptions = selected;
    ui->BufEnableFlags = wideFlagsFor(rec->DataWidth);
}

// setWideOptions, then the record takes its identification.
template <class Rec>
unsigned finishWide(Rec* rec, TAG_UI_ALGODATA_QRN3* ui, uint32_t avail = 1, uint32_t selected = 1)
{
    setWideOptions(rec, ui, avail, selected);
    return AlgoStrC<Rec>(rec).SetIdent();
}

} // namespace

unsigned GCLoadArguments::EpromSet(const char* format, char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<EP_CFG_STRUCT>(dev);
    int32_t pulse = 0;
    int32_t over = 0;
    if (!ScanItems(text, format, 11, &rec->Voltage0, &rec->Voltage1, &rec->Voltage2, &rec->Voltage3, &rec->Voltage5,
                   &pulse, &rec->MaxPulses, &rec->LastAddr, &rec->BlankValue, &rec->DataWidth, &over))
        return 0;
    rec->PulseTime = TimeToMicros(pulse);
    rec->OverPulseTime = TimeToMicros(over);
    return finishWide(rec, ui);
}

static const char kEpromFormat[] = "%f %f %f %f %f %ld %ud %ulx %ux %ubd %ld \n";

unsigned GCLoadArguments::LoadArg_ALGO_M27C1024(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return EpromSet(kEpromFormat, text, dev, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_M27C256B(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return EpromSet(kEpromFormat, text, dev, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_M27128A(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return EpromSet(kEpromFormat, text, dev, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_AM27C512(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return EpromSet(kEpromFormat, text, dev, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_M27C64A(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return EpromSet("%f %f %f %f %f %ld %ud %ulx %ux %ubd %ld\n", text, dev, ui);
}

// Keeps only the view of the device's own width.
static void keepOwnWidthView(uint8_t width, TAG_UI_ALGODATA_QRN3* ui)
{
    if (width == 8)
        ui->BufEnableFlags &= ~0x60000000u;
    else if (width == 16)
        ui->BufEnableFlags &= ~0x40000000u;
}

unsigned GCLoadArguments::LaodArg_ALGO_M27C1001(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<EP_CFG_STRUCT>(dev);
    int32_t pulse = 0;
    int32_t over = 0;
    int16_t viewLimit = 0;
    if (!ScanItems(text, "%f %f %f %f %f %ld %ud %ulx %ux %ubd %ld %d \n", 12, &rec->Voltage0, &rec->Voltage1,
                   &rec->Voltage2, &rec->Voltage3, &rec->Voltage5, &pulse, &rec->MaxPulses, &rec->LastAddr,
                   &rec->BlankValue, &rec->DataWidth, &over, &viewLimit))
        return 0;
    rec->PulseTime = TimeToMicros(pulse);
    rec->OverPulseTime = TimeToMicros(over);
    setWideOptions(rec, ui);
    if (viewLimit != 0)
        keepOwnWidthView(rec->DataWidth, ui);
    return AlgoStrC<EP_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_NEP(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<EP_CFG_STRUCT>(dev);
    uint16_t head = 0;
    int32_t pulse = 0;
    int32_t over = 0;
    if (!ScanItems(text, "%ux %f %f %f %f %f %ld %ud %ulx %ux %ubd %ld %ux \n", 13, &head, &rec->Voltage0,
                   &rec->Voltage1, &rec->Voltage2, &rec->Voltage3, &rec->Voltage5, &pulse, &rec->MaxPulses,
                   &rec->LastAddr, &rec->BlankValue, &rec->DataWidth, &over, &rec->AlgoOptions))
        return 0;
    rec->EpHeadWord = head;
    rec->PulseTime = TimeToMicros(pulse);
    rec->OverPulseTime = TimeToMicros(over);
    setWideOptions(rec, ui);
    if (rec->AlgoOptions & 0x80)
        keepOwnWidthView(rec->DataWidth, ui);
    return AlgoStrC<EP_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_M27C5XX_8XX(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<EP2_CFG_STRUCT>(dev);
    if (!ScanItems(text, "%f %f %f %f %f -%uld %ud %ulx %ux %ubd %f \n", 11, &rec->Voltage0, &rec->Voltage1,
                   &rec->Voltage2, &rec->Voltage3, &rec->Voltage5, &rec->PulseTime, &rec->MaxPulses, &rec->LastAddr,
                   &rec->BlankValue, &rec->DataWidth, &rec->MarginLevel))
        return 0;
    return finishWide(rec, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_W27E(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<EP3_CFG_STRUCT>(dev);
    uint16_t head = 0;
    int32_t erase = 0;
    int32_t pulse = 0;
    int32_t over = 0;
    if (!ScanItems(text, "%ux %f %f %f %f %f %f %f %ld %ud %f %ld %ud %ulx %ux %ubd %ld %ux\n", 18, &head,
                   &rec->Voltage0, &rec->Voltage1, &rec->Voltage2, &rec->Voltage3, &rec->Voltage4, &rec->EraseVoltage,
                   &rec->AuxLevel, &erase, &rec->MaxErasePulses, &rec->Voltage5, &pulse, &rec->MaxPulses,
                   &rec->LastAddr, &rec->BlankValue, &rec->DataWidth, &over, &rec->AlgoOptions))
        return 0;
    rec->EpHeadWord = head;
    rec->EraseTime = TimeToMicros(erase);
    rec->PulseTime = TimeToMicros(pulse);
    rec->OverPulseTime = TimeToMicros(over);
    return finishWide(rec, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_XX(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<EP_CFG_STRUCT>(dev);
    int32_t pulse = 0;
    if (!ScanItems(text, "%f %f %f %f %f %ld %ud %ulx %ux %ubd \n", 10, &rec->Voltage0, &rec->Voltage1, &rec->Voltage2,
                   &rec->Voltage3, &rec->Voltage5, &pulse, &rec->MaxPulses, &rec->LastAddr, &rec->BlankValue,
                   &rec->DataWidth))
        return 0;
    rec->PulseTime = TimeToMicros(pulse);
    return finishWide(rec, ui);
}

// ---- flash --------------------------------------------------------------

unsigned GCLoadArguments::LoadArg_FlStd(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<FlBC_CFG_STRUCT>(dev);
    uint16_t id = 0;
    int32_t pulse = 0;
    int32_t erase = 0;
    if (!ScanItems(text, "%ulx %ux  %f %f %f %f %f %f %f  %ld %ud %ld %uld  %ulx %ux %ubd \n", 16, &rec->FlashConfig,
                   &id, &rec->Voltage0, &rec->Voltage1, &rec->Voltage2, &rec->Voltage3, &rec->Voltage4, &rec->IdVoltage,
                   &rec->Voltage5, &pulse, &rec->MaxPulses, &erase, &rec->EraseCount, &rec->LastAddr, &rec->BlankValue,
                   &rec->DataWidth))
        return 0;
    rec->DeviceId = id;
    rec->PulseTime = TimeToMicros(pulse);
    rec->EraseTime = TimeToMicros(erase);
    return finishWide(rec, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_FlP(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<FlBC_CFG_STRUCT>(dev);
    uint16_t id = 0;
    int32_t pulse = 0;
    if (!ScanItems(text, "%ulx %ux  %f %f %f %f %f %f %ld %ulx %ux %ubd  %uld \n", 13, &rec->FlashConfig, &id,
                   &rec->Voltage0, &rec->Voltage1, &rec->Voltage2, &rec->Voltage4, &rec->IdVoltage, &rec->Voltage5,
                   &pulse, &rec->LastAddr, &rec->BlankValue, &rec->DataWidth, &rec->EraseCount))
        return 0;
    rec->DeviceId = id;
    rec->Voltage3 = rec->Voltage0;
    rec->PulseTime = TimeToMicros(pulse);
    if (rec->EraseCount == 0)
        rec->EraseCount = rec->LastAddr + 1;
    return finishWide(rec, ui, (rec->FlashConfig & 0x8000) ? 0x101 : 1, 1);
}

unsigned GCLoadArguments::LoadArg_ALGO_FlB(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<FlBC_CFG_STRUCT>(dev);
    int32_t pulse = 0;
    uint32_t erase = 0;
    if (!ScanItems(text, "%ulx %ulx  %f %f %f %f %f %f  %ld %uld %ulx %ux %ubd %ulx %d\n", 15, &rec->FlashConfig,
                   &rec->DeviceId, &rec->Voltage0, &rec->Voltage1, &rec->Voltage2, &rec->Voltage4, &rec->IdVoltage,
                   &rec->Voltage5, &pulse, &erase, &rec->LastAddr, &rec->BlankValue, &rec->DataWidth, &rec->UserIdAddr,
                   &rec->UserIdSize))
        return 0;
    rec->Voltage3 = rec->Voltage0;
    rec->PulseTime = TimeToMicros(pulse);
    rec->EraseTime = TimeToMicros(static_cast<int32_t>(erase));
    if (rec->PulseTime > 50000)
        rec->PulseTime = 50000;
    if (rec->EraseTime > 50000)
        rec->EraseTime = 50000;
    return finishWide(rec, ui, (rec->FlashConfig & 0x8000) ? 0x101 : 1, 1);
}

unsigned GCLoadArguments::LoadArg_FlStd328_2(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<FlBC_CFG_STRUCT>(dev);
    uint16_t id = 0;
    if (!ScanItems(text, "%ulx %ux  %f %f %f %f %f  %ulx %ulx %ulx %ulx %ulx   %ux %ubd \n", 14, &rec->FlashConfig, &id,
                   &rec->Voltage0, &rec->Voltage1, &rec->Voltage2, &rec->Voltage3, &rec->Voltage5, &rec->AreaWord0,
                   &rec->AreaWord1, &rec->AreaWord2, &rec->AreaWord3, &rec->LastAddr, &rec->BlankValue,
                   &rec->DataWidth))
        return 0;
    rec->DeviceId = id;
    return finishWide(rec, ui, 0x8001, 0x8001);
}

unsigned GCLoadArguments::LoadArg_ALGO_FlP32B1(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    if (LoadArguments(62, text, dev, ui) == 0)
        return 0;
    struct BootBlocks {
        uint32_t id, lowStart, lowEnd, highStart, highEnd;
    };
    static constexpr BootBlocks kBoot[] = {
        {0xD51F, 0, 0x2000, 0x1E000, 0x20000}, {0xA41F, 0, 0x4000, 0x7C000, 0x80000},
        {0x46DA, 0, 0x4000, 0x7C000, 0x80000}, {0xDA1F, 0, 0x2000, 0x3E000, 0x40000},
        {0x45DA, 0, 0x2000, 0x3E000, 0x40000},
    };
    auto* rec = Record<FlBC_CFG_STRUCT>(dev);
    for (const BootBlocks& b : kBoot) {
        if (rec->DeviceId == b.id) {
            rec->LowBootStart = b.lowStart;
            rec->LowBootEnd = b.lowEnd;
            rec->HighBootStart = b.highStart;
            rec->HighBootEnd = b.highEnd;
            break;
        }
    }
    if (rec->LowBootEnd != 0)
        rec->AvailOptions |= 0x600000;
    return AlgoStrC<FlBC_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_FlB32E(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    unsigned result = LoadArguments(66, text, dev, ui);
    if (result != 0)
        Record<FlBC_CFG_STRUCT>(dev)->AvailOptions |= 0x4000;
    return result;
}

// ---- status-register flash and MTP EPROMs ---------------------------------

unsigned GCLoadArguments::LoadArg_ALGO_I28FxxxP(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    char* rest = nullptr;
    if (LoadBaseArguments(1, rest, text, dev) == 0)
        return 0;
    auto* rec = Record<I28FxxxP_CFG_STRUCT>(dev);
    if (!ScanItems(rest, "%c %ulx %ux %ubd\n", 4, ScanDest::OneChar(&rec->I28Selector), &rec->LastAddr,
                   &rec->BlankValue, &rec->DataWidth))
        return 0;
    rec->AvailOptions = 0x8001;
    rec->SelectedOptions = 0x8001;
    ui->BufEnableFlags = kWideFlags;
    return AlgoStrC<I28FxxxP_CFG_STRUCT>(rec).SetIdent();
}

// The MX26C items after header kind 1; the HN28F101 text adds a write value.
unsigned GCLoadArguments::Mx26Loader(bool hnWrite, char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    char* rest = nullptr;
    if (LoadBaseArguments(1, rest, text, dev) == 0)
        return 0;
    auto* rec = Record<MX26CxxxP_CFG_STRUCT>(dev);
    int16_t program = 0;
    int16_t write = 0;
    int16_t delay = 0;
    int16_t pulses = 0;
    const bool ok = hnWrite ? ScanItems(rest, "%ulx %ux %ubd %d %d %d %d\n", 7, &rec->LastAddr, &rec->BlankValue,
                                        &rec->DataWidth, &program, &write, &delay, &pulses)
                            : ScanItems(rest, "%ulx %ux %ubd %d %d %d\n", 6, &rec->LastAddr, &rec->BlankValue,
                                        &rec->DataWidth, &program, &delay, &pulses);
    if (!ok)
        return 0;
    // 16-bit items into 32-bit fields: the upper half stays 0.
    rec->ProgramParam = static_cast<uint16_t>(program);
    rec->HnWriteParam = static_cast<uint16_t>(write);
    rec->EraseDelay = static_cast<uint16_t>(delay);
    rec->ErasePulses = static_cast<uint16_t>(pulses);
    rec->AvailOptions = 1;
    rec->SelectedOptions = 1;
    if (!hnWrite)
        ui->BufEnableFlags = kWideFlags;
    else
        ui->BufEnableFlags = rec->DeviceCode == 0x1907 ? 0x7F000000 : 0x1F000000;
    return AlgoStrC<MX26CxxxP_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_MX26C(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return Mx26Loader(false, text, dev, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_HN28F101(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return Mx26Loader(true, text, dev, ui);
}

// ---- SX ---------------------------------------------------------------------

unsigned GCLoadArguments::LoadArg_ALGO_SXx8AC(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<SXx8AC_CFG_STRUCT>(dev);
    int32_t pulse = 0;
    int32_t fuse = 0;
    int32_t erase = 0;
    if (!ScanItems(text, "%f %f %f %f %f %ld %ud %ulx %ulx %ux %ubd %f %ld %ld\n", 14, &rec->Voltage0, &rec->Voltage1,
                   &rec->Voltage2, &rec->Voltage3, &rec->Voltage5, &pulse, &rec->MaxPulses, &rec->LastAddr,
                   &rec->SxWord, &rec->BlankValue, &rec->DataWidth, &rec->SxLevel, &fuse, &erase))
        return 0;
    if (rec->LastAddr < 2) {
        // The two fuse words sit in front of the last address.
        SetLoadError("last address " + std::to_string(rec->LastAddr) + " leaves no room for the fuse words");
        return 0;
    }
    rec->PulseTime = TimeToMicros(pulse);
    rec->FusePulseTime = TimeToMicros(fuse);
    rec->EraseTime = TimeToMicros(erase);
    rec->AvailOptions = 0x209;
    rec->SelectedOptions = 0x201;
    rec->SxOptions = rec->SelectedOptions;
    ui->BufEnableFlags = 0x20000000;
    rec->SxFlag = 1;
    rec->FuseBufferIndex = (rec->LastAddr - 2) * 2;
    rec->SxAction = 0;
    return AlgoStrC<SXx8AC_CFG_STRUCT>(rec).SetIdent();
}
