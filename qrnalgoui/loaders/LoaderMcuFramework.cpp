// Loaders of the microcontroller-framework records: T89C51, T87C5101,
// AT89Sxx, CY7C63xxx and P8xCxxx.
#include <algorithm>

#include "Algostrc.h"
#include "GCLoadArguments.h"
#include "McuFramework.h"
#include "McuLoaderSupport.h"

using algoargs::SetLow16;

namespace {

// Option and configuration presets of the T89C51 family by signature.
struct T89Preset {
    uint32_t signature;
    uint32_t avail;
    uint32_t defaultOptions;
    uint32_t configMask;
    uint8_t firstConfigByte;
    uint8_t fifthConfigByte;
    uint16_t configWord;
};

constexpr T89Preset kT89Presets[] = {
    {0x58D7FC, 0x61, 0, 0xDF, 0xFC, 0xFF, 0},
    {0x58D7F7EF, 0x1079, 0x1000, 0x35F, 0xF8, 0xFF, 0xC9C0},
    {0x58D7FBFF, 0x1079, 0x1000, 0x35F, 0xF8, 0xFF, 0xC9C0},
    {0x58D7F7FF, 0x30FF, 0x1000, 0x247, 0xF8, 0xFF, 0xE9C0},
    {0x58D7BB, 0x377F, 0x1000, 0x25F, 0xF8, 0xFE, 0},
};

const T89Preset* FindT89Preset(uint32_t signature)
{
    for (const T89Preset& p : kT89Presets)
        if (p.signature == signature)
            return &p;
    return nullptr;
}

} // namespace

unsigned GCLoadArguments::LoadArg_ALGO_T87C5101(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<T87C5101_CFG_STRUCT>(dev);
    if (!algoargs::ScanFramework(*this, text, *rec, rec->Mcu, rec->Area.AreaStart, rec->Area.AreaLast))
        return 0;
    rec->LastAddr = rec->Area.AreaLast;
    ui->BufEnableFlags = 0x1B000000;
    if (rec->Mcu.ExpectedSignature == 0x5857BB) {
        rec->Area.McuAvail = 7;
        rec->McuWord1 = 0x40;
    }
    rec->Area.McuDefault |= 1;
    rec->Area.McuSelected = rec->Area.McuDefault;
    return AlgoStrC<T87C5101_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_AT89Sxx(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<T87C5101_CFG_STRUCT>(dev);
    if (!algoargs::ScanFramework(*this, text, *rec, rec->Mcu, rec->Area.AreaStart, rec->Area.AreaLast))
        return 0;
    rec->LastAddr = rec->Area.AreaLast;
    ui->BufEnableFlags = 0x1B000000;
    rec->Area.McuAvail = 3;
    rec->Area.McuDefault |= 1;
    rec->Area.McuSelected = rec->Area.McuDefault;
    rec->McuWord2 = 1;
    rec->McuWord3 = 1;
    return AlgoStrC<T87C5101_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_CY7C63xxx(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<CY7C63xxx_CFG_STRUCT>(dev);
    if (!algoargs::ScanFramework(*this, text, *rec, rec->Mcu, rec->Area.AreaStart, rec->Area.AreaLast))
        return 0;
    rec->LastAddr = rec->Area.AreaLast;
    ui->BufEnableFlags = 0x1B000000;
    rec->Area.McuAvail = 3;
    rec->Area.McuDefault |= 1;
    rec->Area.McuSelected = rec->Area.McuDefault;
    return AlgoStrC<CY7C63xxx_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_T89C51(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<T89C51_CFG_STRUCT>(dev);
    McuFrameworkBlock& mcu = rec->Mcu;
    uint16_t vcc = 0, vpp = 0, gnd = 0;
    if (!ScanItems(text,
                   "%ud %f %f %ud %uD %uD %uD %f %f %f %ulx %ulx %ulx %ulx %ulx %ulx %ulx %ud %uld %ux %ubd %ld\n", 22,
                   &mcu.AdapterSelect, &mcu.Hdw.Vcomp, &mcu.Hdw.Vls, &mcu.Hdw.DriverSelect, &vcc, &vpp, &gnd,
                   &rec->Voltage0, &rec->Voltage2, &rec->Voltage5, &mcu.ExpectedSignature, &rec->AreaWord1,
                   &rec->AreaWord2, &rec->AreaWord3, &rec->AreaWord4, &rec->AreaWord5, &rec->AreaWord6, &rec->HalfWord,
                   &mcu.ImpulseLength, &mcu.BlankValue, &rec->DataWidth, &rec->T89Param))
        return 0;
    SetLow16(mcu.Hdw.PinsVcc, vcc);
    SetLow16(mcu.Hdw.PinsVpp, vpp);
    SetLow16(mcu.Hdw.PinsGnd, gnd);

    for (auto& pair : rec->ConfigBytes)
        pair[0] = 0xFF;
    // The walk ends at the highest area end: FLASH, EEPROM (its start too, as the devices have
    // always been described) or boot.
    rec->LastAddr = std::max({rec->AreaWord6, rec->AreaWord4, rec->AreaWord3, rec->AreaWord2});
    ui->BufEnableFlags = 0x1B000000;
    if (const T89Preset* p = FindT89Preset(mcu.ExpectedSignature)) {
        rec->T89Avail = p->avail;
        rec->T89Default = p->defaultOptions;
        rec->T89ConfigMask = p->configMask;
        rec->T89ConfigDefault = 0;
        rec->ConfigBytes[0][0] = p->firstConfigByte;
        rec->ConfigBytes[4][0] = p->fifthConfigByte;
        rec->T89ConfigWord = p->configWord;
    }
    rec->T89Default |= 1;
    rec->T89Selected = rec->T89Default;
    rec->T89ConfigSelected = rec->T89ConfigDefault;
    for (auto& pair : rec->ConfigBytes)
        pair[1] = pair[0];
    return AlgoStrC<T89C51_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_P8xCxxx(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<P8xCxxx_CFG_STRUCT>(dev);
    HDW_CFG_STRUCT& hdw = rec->Hdw;
    uint16_t vcc = 0, vpp = 0, gnd = 0;
    if (!ScanItems(text, "%ud %f %f %ud %uD %uD %uD %f %f %f %ulx %lx %d %ulx %ulx %ux %ubd\n", 17, &rec->AdapterSelect,
                   &hdw.Vcomp, &hdw.Vls, &hdw.DriverSelect, &vcc, &vpp, &gnd, &rec->Voltage0, &rec->Voltage2,
                   &rec->Voltage5, &rec->DeviceCode, &rec->P8xLast, &rec->HalfWord, &rec->P8xWord1, &rec->P8xWord2,
                   &rec->BlankValue, &rec->DataWidth))
        return 0;
    SetLow16(hdw.PinsVcc, vcc);
    SetLow16(hdw.PinsVpp, vpp);
    SetLow16(hdw.PinsGnd, gnd);
    ui->BufEnableFlags = 0x1F000000;
    rec->P8xAvail = 0xC0000000;
    rec->P8xDefault = 0x80000000;
    rec->LastAddr = rec->P8xLast;
    rec->P8xAvail |= 0xC8;
    switch (rec->DeviceCode & 0xFFFFFF00u) {
    case 0x15CA00:
    case 0x15CB00:
    case 0x15CC00:
    case 0x15CD00:
    case 0x15FF00:
        rec->P8xAvail |= 1;
        break;
    default:
        break;
    }
    if (rec->DeviceCode == 0xC2F0)
        rec->P8xAvail &= 0xBFFFFF37u;
    rec->P8xSelected = rec->P8xDefault;
    return AlgoStrC<P8xCxxx_CFG_STRUCT>(rec).SetIdent();
}
