// Loaders of the extended 8051 record branch: the third-generation 8051, Z8
// and MB91F361 parts on DC_CFG_STRUCT and the fourth-generation 8051, 8748
// and Z8 parts on HDW_CFG_STRUCT.
#include "Algostrc.h"
#include "GCLoadArguments.h"
#include "McuLoaderSupport.h"
#include "OptionPresets.h"

using algoargs::SetLow16;

namespace {

// Options that every preset-based loader ends with.
void SelectDefaultOption(XX_CFG_STRUCT* rec)
{
    rec->OptDefault = 1;
    rec->OptSelected = rec->OptDefault;
}

// AT89C51RC, IS89C54, IS89C51, P89C5xB and DS89C420 share one text.
unsigned LoadAt89c51rcShaped(GCLoadArguments& self, const algoargs::OptionPreset& preset, char* text,
                             TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = GCLoadArguments::Record<AT89C51RC_CFG_STRUCT>(dev);
    char* rest = nullptr;
    if (!self.LoadBaseArguments(4, rest, text, &rec->Dc))
        return 0;
    uint16_t pinClass = 0, ext1 = 0, ext2 = 0;
    if (!self.ScanItems(rest, "%f %f %f %f %f %f %ud %ulx %D %D %ulx %ux %ubd\n", 13, &rec->Voltage0, &rec->Voltage2,
                        &rec->VccExtra1, &rec->VccExtra2, &rec->VccExtra3, &rec->Voltage5, &pinClass, &rec->DeviceId,
                        &ext1, &ext2, &rec->LastAddr, &rec->BlankValue, &rec->DataWidth))
        return 0;
    SetLow16(rec->PinClassSelect, pinClass);
    SetLow16(rec->ExtWord1, ext1);
    SetLow16(rec->ExtWord2, ext2);
    ui->BufEnableFlags = 0x1F000000;
    algoargs::WriteOptionTable(rec, preset);
    SelectDefaultOption(rec);
    rec->Voltage4 = rec->Voltage2;
    return AlgoStrC<AT89C51RC_CFG_STRUCT>(rec).SetIdent();
}

// Q4 8748, 8051 and P89C51Rx2: one text shape on the HDW_CFG_STRUCT block.
enum class Q4Kind { I8748, C8051, P89C51Rx2 };

unsigned LoadQ48051Shaped(GCLoadArguments& self, Q4Kind kind, char* text, TAG_DEVICE_PARA* dev,
                          TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = GCLoadArguments::Record<XX_Q4CFG_STRUCT>(dev);
    HDW_CFG_STRUCT& hdw = rec->Hdw;
    int16_t pinClass = 0, gnd = 0, vcc = 0, vpp = 0;
    bool ok = false;
    switch (kind) {
    case Q4Kind::I8748:
        ok = self.ScanItems(text, "%d %f %f %ux %d %d %d %ulx %f %f %f %f %ulx %ux %ubd \n", 15, &pinClass, &hdw.Vcomp,
                            &hdw.Vls, &hdw.DriverSelect, &gnd, &vcc, &vpp, &rec->DeviceId, &rec->Voltage0,
                            &rec->Voltage2, &rec->Q4ExtraVoltage, &rec->Voltage5, &rec->LastAddr, &rec->BlankValue,
                            &rec->DataWidth);
        break;
    case Q4Kind::C8051:
        ok = self.ScanItems(text, "%d %f %f %ux %d %d %d %ulx %f %f %f %ulx %ux %ubd \n", 14, &pinClass, &hdw.Vcomp,
                            &hdw.Vls, &hdw.DriverSelect, &gnd, &vcc, &vpp, &rec->DeviceId, &rec->Voltage0,
                            &rec->Voltage2, &rec->Voltage5, &rec->LastAddr, &rec->BlankValue, &rec->DataWidth);
        break;
    case Q4Kind::P89C51Rx2:
        ok = self.ScanItems(text, "%d %f %f %ux %uld %uld %uld %ulx %f %f %f %ulx %ux %ubd \n", 14, &pinClass,
                            &hdw.Vcomp, &hdw.Vls, &hdw.DriverSelect, &hdw.PinsGnd, &hdw.PinsVcc, &hdw.PinsVpp,
                            &rec->DeviceId, &rec->Voltage0, &rec->Voltage2, &rec->Voltage5, &rec->LastAddr,
                            &rec->BlankValue, &rec->DataWidth);
        break;
    }
    if (!ok)
        return 0;
    SetLow16(rec->PinClassSelect, static_cast<uint16_t>(pinClass));
    if (kind != Q4Kind::P89C51Rx2) {
        SetLow16(hdw.PinsGnd, static_cast<uint16_t>(gnd));
        SetLow16(hdw.PinsVcc, static_cast<uint16_t>(vcc));
        SetLow16(hdw.PinsVpp, static_cast<uint16_t>(vpp));
    }
    ui->BufEnableFlags = 0x1F000000;
    algoargs::WriteOptionTable(rec, kind == Q4Kind::I8748   ? algoargs::kPresetI
                                    : kind == Q4Kind::C8051 ? algoargs::kPresetJ
                                                            : algoargs::kPresetK);
    SelectDefaultOption(rec);
    rec->SelectedOptions = rec->DefaultOptions;
    return AlgoStrC<XX_Q4CFG_STRUCT>(rec).SetIdent();
}

unsigned LoadQ4Z8Shaped(GCLoadArguments& self, uint32_t optAvail, char* text, TAG_DEVICE_PARA* dev,
                        TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = GCLoadArguments::Record<XX_Q4CFG_STRUCT>(dev);
    HDW_CFG_STRUCT& hdw = rec->Hdw;
    int16_t pinClass = 0;
    if (!self.ScanItems(text, "%f %f %d %s %s %s %d %f %f %f %f %ulx %ux %ubd\n", 14, &hdw.Vcomp, &hdw.Vls,
                        &hdw.DriverSelect, hdw.GndPins, hdw.VccPins, hdw.VppPins, &pinClass, &rec->Voltage0,
                        &rec->Voltage3, &rec->Voltage2, &rec->Voltage5, &rec->LastAddr, &rec->BlankValue,
                        &rec->DataWidth))
        return 0;
    SetLow16(rec->PinClassSelect, static_cast<uint16_t>(pinClass));
    ui->BufEnableFlags = 0x1F000000;
    rec->OptAvail = optAvail;
    rec->OptDefault = 1;
    rec->AvailOptions |= rec->OptAvail;
    rec->SelectedOptions = rec->OptDefault;
    rec->Voltage1 = rec->Voltage3;
    return AlgoStrC<XX_Q4CFG_STRUCT>(rec).SetIdent();
}

} // namespace

unsigned GCLoadArguments::LoadArg_ALGO_W78Exxx(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<W78Exxx_CFG_STRUCT>(dev);
    char* rest = nullptr;
    if (!LoadBaseArguments(4, rest, text, &rec->Dc))
        return 0;
    int16_t pinClass = 0;
    if (!ScanItems(rest, "%f %f %f %ulx %d %ux %ubd %ulx %ulx %ulx %ulx %lx\n", 12, &rec->Voltage0, &rec->Voltage2,
                   &rec->Voltage5, &rec->DeviceId, &pinClass, &rec->BlankValue, &rec->DataWidth, &rec->MainStart,
                   &rec->MainSpan, &rec->ExtraStart, &rec->ExtraSize, &rec->ExtWord1))
        return 0;
    SetLow16(rec->PinClassSelect, static_cast<uint16_t>(pinClass));
    ui->BufEnableFlags = 0x14000000;
    algoargs::WriteOptionTable(rec, algoargs::kPresetE);
    if (rec->ExtraSize != 0)
        rec->OptAvail |= 0x2;
    SelectDefaultOption(rec);
    rec->LastAddr = rec->MainStart + rec->MainSpan;
    if (rec->ExtraSize != 0)
        rec->LastAddr += 1 + rec->ExtraSize;
    rec->Voltage1 = rec->Voltage0;
    rec->Voltage3 = rec->Voltage0;
    return AlgoStrC<W78Exxx_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_T89C51xx2(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<T89C51Rx2_CFG_STRUCT>(dev);
    char* rest = nullptr;
    if (!LoadBaseArguments(4, rest, text, &rec->Dc))
        return 0;
    if (!ScanItems(rest, "%f %f %f %ulx %ux %ulx %ulx %ux %ubd\n", 9, &rec->Voltage0, &rec->Voltage2, &rec->Voltage5,
                   &rec->DeviceId, &rec->VariantCode, &rec->LastAddr, &rec->ExtraWord, &rec->BlankValue,
                   &rec->DataWidth))
        return 0;
    ui->BufEnableFlags = 0x1F000000;
    const uint32_t id = rec->DeviceId;
    if (id == 0x58D7FC) {
        algoargs::WriteOptionTable(rec, algoargs::kPresetF);
    } else if ((id == 0x58D7EC || id == 0x58D7F7 || id == 0x58D7FB) && rec->VariantCode <= 1) {
        algoargs::WriteOptionTable(rec, rec->VariantCode == 0 ? algoargs::kPresetG : algoargs::kPresetH);
    } else {
        rec->OptAvail = 0;
    }
    SelectDefaultOption(rec);
    return AlgoStrC<T89C51Rx2_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_AT89C51RC(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return LoadAt89c51rcShaped(*this, algoargs::kPresetA, text, dev, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_IS89C54(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return LoadAt89c51rcShaped(*this, algoargs::kPresetA, text, dev, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_IS89C51(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return LoadAt89c51rcShaped(*this, algoargs::kPresetA, text, dev, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_P89C5xB(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return LoadAt89c51rcShaped(*this, algoargs::kPresetA, text, dev, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_DS89C420(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return LoadAt89c51rcShaped(*this, algoargs::kPresetB, text, dev, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_P89C5xX2(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    if (LoadArg_ALGO_P89C5xB(text, dev, ui) == 0)
        return 0;
    auto* rec = Record<AT89C51RC_CFG_STRUCT>(dev);
    algoargs::WriteOptionTable(rec, algoargs::kPresetC);
    SelectDefaultOption(rec);
    rec->Voltage4 = rec->Voltage2;
    return AlgoStrC<AT89C51RC_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_GMS97C1051(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    // Fills the power-pin block and extension words of XX_Q3CFG_STRUCT but
    // stamps XX_CFG_STRUCT.
    auto* rec = Record<XX_Q3CFG_STRUCT>(dev);
    char* rest = nullptr;
    if (!LoadBaseArguments(4, rest, text, &rec->Dc))
        return 0;
    uint16_t pinClass = 0, ext1 = 0, ext2 = 0;
    if (!ScanItems(rest, "%f %f %f %f %f %ud %ulx %D %D %ulx %ux %ubd\n", 12, &rec->Voltage0, &rec->Voltage2,
                   &rec->VccExtra1, &rec->VccExtra2, &rec->Voltage5, &pinClass, &rec->DeviceId, &ext1, &ext2,
                   &rec->LastAddr, &rec->BlankValue, &rec->DataWidth))
        return 0;
    SetLow16(rec->PinClassSelect, pinClass);
    SetLow16(rec->ExtWord1, ext1);
    SetLow16(rec->ExtWord2, ext2);
    ui->BufEnableFlags = 0x1F000000;
    algoargs::WriteOptionTable(rec, algoargs::kPresetD);
    SelectDefaultOption(rec);
    rec->Voltage4 = rec->Voltage2;
    return AlgoStrC<XX_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_Z8PE003(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<XX_Q3CFG_STRUCT>(dev);
    char* rest = nullptr;
    if (!LoadBaseArguments(4, rest, text, &rec->Dc))
        return 0;
    int16_t pinClass = 0;
    if (!ScanItems(rest, "%d %f %f %f %f %ulx %ux %ubd\n", 8, &pinClass, &rec->Voltage0, &rec->Voltage3, &rec->Voltage2,
                   &rec->Voltage5, &rec->LastAddr, &rec->BlankValue, &rec->DataWidth))
        return 0;
    SetLow16(rec->PinClassSelect, static_cast<uint16_t>(pinClass));
    ui->BufEnableFlags = 0x1F000000;
    rec->OptAvail = 0xD;
    rec->OptDefault = 1;
    rec->AvailOptions |= rec->OptAvail;
    rec->SelectedOptions = rec->OptDefault;
    rec->Voltage1 = rec->Voltage3;
    return AlgoStrC<XX_Q3CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_mb91f36x(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<XX_Q3CFG_STRUCT>(dev);
    char* rest = nullptr;
    if (!LoadBaseArguments(4, rest, text, &rec->Dc))
        return 0;
    if (!ScanItems(rest, "%f %f %f %f %f %ulx %ulx %ulx %ulx %ux %ubd\n", 11, &rec->Voltage0, &rec->VccExtra1,
                   &rec->VccExtra2, &rec->Voltage2, &rec->Voltage5, &rec->ExtWord1, &rec->ExtWord2, &rec->StartAddr,
                   &rec->LastAddr, &rec->BlankValue, &rec->DataWidth))
        return 0;
    rec->BufStartAddr = rec->StartAddr;
    algoargs::SetOwnWidthFlags(ui, rec->DataWidth);
    ui->BufEnableFlags |= 0x4000000;
    rec->DefaultOptions = 1;
    rec->AvailOptions = 1;
    rec->SelectedOptions = rec->DefaultOptions;
    ui->SelectWord = rec->BufStartAddr;
    return AlgoStrC<XX_Q3CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_Q4_ALGO_I8748(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return LoadQ48051Shaped(*this, Q4Kind::I8748, text, dev, ui);
}

unsigned GCLoadArguments::LoadArg_Q4_ALGO_8051(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return LoadQ48051Shaped(*this, Q4Kind::C8051, text, dev, ui);
}

unsigned GCLoadArguments::LoadArg_Q4_ALGO_P89C51Rx2(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return LoadQ48051Shaped(*this, Q4Kind::P89C51Rx2, text, dev, ui);
}

unsigned GCLoadArguments::LoadArg_Q4_ALGO_Z8(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return LoadQ4Z8Shaped(*this, 0xD, text, dev, ui);
}

unsigned GCLoadArguments::LoadArg_Q4_ALGO_Z86(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return LoadQ4Z8Shaped(*this, 1, text, dev, ui);
}
