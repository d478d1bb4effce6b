// Loaders of the ST62 records: the fourth-generation record that both
// programmer generations load, and the third-generation timekeeper record.
#include "Algostrc.h"
#include "GCLoadArguments.h"
#include "McuLoaderSupport.h"
#include "OptionPresets.h"

using algoargs::SetLow16;

unsigned GCLoadArguments::LoadArg_Q4_ALGO_ST62T(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<ST62Txx_Q4CFG_STRUCT>(dev);
    HDW_CFG_STRUCT& hdw = rec->Hdw;
    int16_t pinClass = 0, gnd = 0, vcc = 0, vpp = 0;
    if (!ScanItems(text, "%d %f %f %ux %d %d %d %f %f %f %ux %ulx %ulx %ulx %ubd %ux %ux %ux %ux %ux\n", 20, &pinClass,
                   &hdw.Vcomp, &hdw.Vls, &hdw.DriverSelect, &gnd, &vcc, &vpp, &rec->Voltage0, &rec->Voltage2,
                   &rec->Voltage5, &rec->BlankValue, &rec->St62Start, &rec->St62Span, &rec->St62ExtraSize,
                   &rec->DataWidth, &rec->St62Mode, &rec->St62Word1, &rec->St62Word2, &rec->St62Word3, &rec->St62Word4))
        return 0;
    SetLow16(rec->PinClassSelect, static_cast<uint16_t>(pinClass));
    SetLow16(hdw.PinsGnd, static_cast<uint16_t>(gnd));
    SetLow16(hdw.PinsVcc, static_cast<uint16_t>(vcc));
    SetLow16(hdw.PinsVpp, static_cast<uint16_t>(vpp));

    ui->BufEnableFlags = 0x14000000;
    rec->OptAvail = 0x80000;
    rec->OptDefault = 0x80000;
    if (rec->St62ExtraSize != 0)
        rec->OptAvail |= 0x40000;

    const unsigned preset = (rec->St62Mode >> 4) & 0xF;
    if (preset >= 1 && preset <= 6) {
        std::size_t i = 0;
        for (const algoargs::OptionByteSpec& s : algoargs::kOptionBytePresets[preset])
            rec->OptionByteTable[i++] = {s.mask, s.byteBit, s.fixed};
        rec->OptionByteTable[i] = {0, 0, 0};
    }
    const unsigned mode = rec->St62Mode & 0xF;
    if (mode == 1) {
        rec->OptAvail |= 0x4000;
    } else if (mode == 2 || mode == 3) {
        const uint32_t modeBit = mode == 3 ? 0x10000 : 0x20000;
        rec->OptAvail |= modeBit;
        rec->OptDefault |= modeBit;
        for (const OptionByteEntry& e : rec->OptionByteTable) {
            if (e.OptionMask == 0)
                break;
            if (mode == 3 || e.OptionFixed == 0)
                rec->OptAvail |= e.OptionMask;
        }
    }
    rec->OptSelected = rec->OptDefault;
    rec->LastAddr = rec->St62Start + rec->St62Span;
    if (rec->St62ExtraSize != 0)
        rec->LastAddr += 1 + rec->St62ExtraSize;
    return AlgoStrC<ST62Txx_Q4CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_DSX(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<ST62Txx_Q3CFG_STRUCT>(dev);
    char* rest = nullptr;
    if (!LoadBaseArguments(4, rest, text, &rec->Dc))
        return 0;
    int16_t pinClass = 0;
    if (!ScanItems(rest, "%f %f %f %d %ux %ulx %ulx %ubd %ux\n", 9, &rec->Voltage0, &rec->Voltage2, &rec->Voltage5,
                   &pinClass, &rec->BlankValue, &rec->LastAddr, &rec->St62ExtraSize, &rec->DataWidth, &rec->St62Mode))
        return 0;
    SetLow16(rec->PinClassSelect, static_cast<uint16_t>(pinClass));
    ui->BufEnableFlags = 0x1F000000;
    rec->AvailOptions = 1;
    rec->SelectedOptions = 1;
    return AlgoStrC<ST62Txx_Q3CFG_STRUCT>(rec).SetIdent();
}
