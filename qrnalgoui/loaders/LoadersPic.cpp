// PIC loaders: the 12-bit-core line and the serially programmed lines.
#include "Algostrc.h"
#include "GCLoadArguments.h"

namespace {

// The sixteen items every serial PIC format begins with.
#define QRN_PIC_COMMON "%f %f %f %f %f %ld %ud %ulx %ux %ubd %f %ulx %ld %ulx %ux %ux"
#define QRN_PIC_PINS " %d %s %s %s"
#define QRN_PIC18_TAIL " %ux %ux %ux %ux %d %ux %ux %ux %ux %ux %ux %ux %ux"

uint32_t areaOptions(const Pic16C6x_CFG_STRUCT* rec, uint32_t withData, uint32_t without)
{
    return rec->DataLastAddr != 0 ? withData : without;
}

void setOptions(Pic16C6x_CFG_STRUCT* rec, uint32_t avail, uint32_t selected)
{
    rec->AvailOptions = avail;
    rec->SelectedOptions = selected;
}

uint32_t pic18WidthFlags(uint8_t width)
{
    switch (width) {
    case 8:
        return 0x1F000000;
    case 16:
        return 0x2F000000;
    case 32:
        return 0x4F000000;
    default:
        return 0x0F000000;
    }
}

} // namespace

// Scans the common items (and more) straight into a Pic16C6x-shaped record.
#define QRN_PIC_COMMON_DESTS(rec) \
    &rec->Voltage0, &rec->Voltage1, &rec->Voltage2, &rec->Voltage3, &rec->Voltage5, &pulse, &rec->MaxPulses, \
        &rec->LastAddr, &rec->DataMask, &rec->DataWidth, &rec->HighVerifyLevel, &rec->DataLastAddr, &rec->PicValue, \
        &rec->OverFactor, &rec->IdAddr
#define QRN_PIC_PIN_DESTS(rec) &rec->DriverSelect, rec->GndPins, rec->VccPins, rec->VppPins

// The PIC12 lines share one format and differ in the offered options.
unsigned GCLoadArguments::Pic12Loader(uint32_t extraAvail, char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<Pic16C6x_CFG_STRUCT>(dev);
    int32_t pulse = 0;
    if (!ScanItems(text, QRN_PIC_COMMON "\n", 16, QRN_PIC_COMMON_DESTS(rec), &rec->ConfigMask))
        return 0;
    rec->PulseTime = TimeToMicros(pulse);
    const uint32_t options = areaOptions(rec, 0xE00, 0x600);
    setOptions(rec, options | extraAvail, options);
    ui->BufEnableFlags = 0x2F000000;
    return AlgoStrC<Pic16C6x_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_PIC12C(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return Pic12Loader(0x10000, text, dev, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_PIC12F(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return Pic12Loader(0, text, dev, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_PIC14000(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<Pic16C6x_CFG_STRUCT>(dev);
    int32_t pulse = 0;
    if (!ScanItems(text, QRN_PIC_COMMON " %ulx\n", 17, QRN_PIC_COMMON_DESTS(rec), &rec->ConfigMask, &rec->Pic14000Word))
        return 0;
    rec->PulseTime = TimeToMicros(pulse);
    setOptions(rec, areaOptions(rec, 0xC00, 0x400) | 0x100200, areaOptions(rec, 0xE00, 0x600));
    ui->BufEnableFlags = 0x2F000000;
    return AlgoStrC<Pic16C6x_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_PIC16X_17(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<Pic16C6x_CFG_STRUCT>(dev);
    int32_t pulse = 0;
    if (!ScanItems(text, QRN_PIC_COMMON QRN_PIC_PINS, 20, QRN_PIC_COMMON_DESTS(rec), &rec->ConfigMask,
                   QRN_PIC_PIN_DESTS(rec)))
        return 0;
    rec->PulseTime = TimeToMicros(pulse);
    const uint32_t options = areaOptions(rec, 0xE00, 0x600);
    setOptions(rec, options, options);
    ui->BufEnableFlags = 0x2F000000;
    return AlgoStrC<Pic16C6x_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_PIC16C8x(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<Pic16C8x_CFG_STRUCT>(dev);
    int32_t pulse = 0;
    int32_t dataPulse = 0;
    if (!ScanItems(text, QRN_PIC_COMMON QRN_PIC_PINS " %ld\n", 21, QRN_PIC_COMMON_DESTS(rec), &rec->ConfigMask,
                   QRN_PIC_PIN_DESTS(rec), &dataPulse))
        return 0;
    rec->PulseTime = TimeToMicros(pulse);
    rec->DataPulseTime = TimeToMicros(dataPulse);
    const uint32_t options = areaOptions(rec, 0xE00, 0x600);
    setOptions(rec, options, options);
    ui->BufEnableFlags = 0x2F000000;
    return AlgoStrC<Pic16C8x_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_PIC16F_Univ(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<Pic16F_Univ_CFG_STRUCT>(dev);
    int32_t pulse = 0;
    int32_t dataPulse = 0;
    auto& t = rec->UnivTable;
    if (!ScanItems(text,
                   QRN_PIC_COMMON QRN_PIC_PINS " %ld %ux %ux %ulx %ulx %ulx %ulx %ulx %ulx %ulx %ulx %ulx %ud %ux %ux "
                                               "%ux %ulx %ulx %ulx %ulx %ulx %ulx %ulx %ulx %ulx\n",
                   45, QRN_PIC_COMMON_DESTS(rec), &rec->UnivMask, QRN_PIC_PIN_DESTS(rec), &dataPulse,
                   &rec->UnivDeviceId, &rec->UnivWordB, &rec->ProgStart, &rec->ProgEnd, &rec->UserIdStart,
                   &rec->UserIdEnd, &rec->UnivLongA, &rec->ConfigStart, &rec->ConfigEnd, &rec->DataStart, &rec->DataEnd,
                   &rec->ProgBlock, &rec->UnivWordC, &rec->UnivWordD, &rec->UnivWordE, &rec->UnivFeatures,
                   &rec->EraseMode, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &t[6]))
        return 0;
    rec->PulseTime = TimeToMicros(pulse);
    rec->DataPulseTime = TimeToMicros(dataPulse);
    uint32_t options = areaOptions(rec, 0xE08, 0x608);
    const uint32_t f = rec->UnivFeatures;
    if ((f & 3) == 3)
        options |= 0x800000;
    if (f & 0x10)
        options |= 0x400000;
    if (f & 0x20)
        options |= 0x200000;
    if (f & 0x40)
        options |= 0x100000;
    setOptions(rec, options, options);
    ui->BufEnableFlags = 0x2F000000;
    return AlgoStrC<Pic16F_Univ_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_PIC18XXX(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<Pic18xxx_CFG_STRUCT>(dev);
    int32_t pulse = 0;
    auto& m = rec->P18Masks;
    if (!ScanItems(text, QRN_PIC_COMMON QRN_PIC_PINS QRN_PIC18_TAIL "\n", 33, QRN_PIC_COMMON_DESTS(rec),
                   &rec->ConfigMask, QRN_PIC_PIN_DESTS(rec), &rec->P18EraseWord, &rec->P18WordA, &rec->P18WordB,
                   &rec->P18WordC, &rec->P18UserIdCount, &m[0], &m[1], &m[2], &m[3], &m[4], &m[5], &m[6], &m[7]))
        return 0;
    rec->PulseTime = TimeToMicros(pulse);
    const uint32_t options = areaOptions(rec, 0xE08, 0x608);
    setOptions(rec, options, options);
    ui->BufEnableFlags = pic18WidthFlags(rec->DataWidth);
    return AlgoStrC<Pic16C6x_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_PIC18FXXX(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<Pic18Fxxx_CFG_STRUCT>(dev);
    int32_t pulse = 0;
    auto& m = rec->P18Masks;
    if (!ScanItems(text,
                   QRN_PIC_COMMON QRN_PIC_PINS QRN_PIC18_TAIL " %ulx %ulx %ulx %ulx %ulx %ulx %ulx %ux %ulx %ulx\n", 43,
                   QRN_PIC_COMMON_DESTS(rec), &rec->ConfigMask, QRN_PIC_PIN_DESTS(rec), &rec->P18EraseWord,
                   &rec->P18WordA, &rec->P18WordB, &rec->P18WordC, &rec->P18UserIdCount, &m[0], &m[1], &m[2], &m[3],
                   &m[4], &m[5], &m[6], &m[7], &rec->P18UserIdStart, &rec->P18UserIdEnd, &rec->P18ConfigStart,
                   &rec->P18ConfigEnd, &rec->P18DataStart, &rec->P18DataEnd, &rec->P18ConfigLimit, &rec->P18FWord,
                   &rec->P18FLongA, &rec->P18FLongB))
        return 0;
    rec->PulseTime = TimeToMicros(pulse);
    const uint32_t options = areaOptions(rec, 0xE08, 0x608);
    setOptions(rec, options, options);
    ui->BufEnableFlags = pic18WidthFlags(rec->DataWidth);
    return AlgoStrC<Pic16C6x_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_PIC16C54(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<PIC16C5X_CFG_STRUCT>(dev);
    int32_t pulse = 0;
    int32_t fusePulse = 0;
    if (!ScanItems(text, "%f %f %f %f %f %ld %ud %ulx %ulx %ux %ubd %f %ld %ld %ud\n", 15, &rec->Voltage0,
                   &rec->Voltage1, &rec->Voltage2, &rec->Voltage3, &rec->Voltage5, &pulse, &rec->MaxPulses,
                   &rec->LastAddr, &rec->FuseAddr, &rec->BlankValue, &rec->DataWidth, &rec->PicProgFactor, &fusePulse,
                   &rec->PicValue, &rec->AlgoOptions2))
        return 0;
    rec->PulseTime = TimeToMicros(pulse);
    rec->FusePulseTime = TimeToMicros(fusePulse);
    rec->AvailOptions = 0x209;
    rec->SelectedOptions = 0x201;
    ui->BufEnableFlags = 0x20000000;
    rec->PicOptionsCopy = rec->SelectedOptions;
    rec->AlgoOptions = 1;
    rec->PicActions = 0xDB;
    return AlgoStrC<PIC16C5X_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_PIC16C66x(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    if (LoadArguments(309, text, dev, ui) == 0)
        return 0;
    auto* rec = Record<Pic16C6x_CFG_STRUCT>(dev);
    rec->AvailOptions |= 0x100000;
    rec->SelectedOptions |= 0x100000;
    return AlgoStrC<Pic16C6x_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_PIC16C433(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    if (LoadArguments(309, text, dev, ui) == 0)
        return 0;
    auto* rec = Record<Pic16C6x_CFG_STRUCT>(dev);
    rec->AvailOptions |= 0x10000;
    return AlgoStrC<Pic16C6x_CFG_STRUCT>(rec).SetIdent();
}
