// Loaders of the universal algorithms (6661 on Q3, 40001 and 40502 on Q4)
// and their device-table steps.
#include <cstring>

#include "Algostrc.h"
#include "GCLoadArguments.h"
#include "LoaderUni.h"
#include "Q4UniTable.h"
#include "UcTable.h"

namespace {

std::string gTableError;

template <class Rec>
unsigned LoadQ4Universal(GCLoadArguments& self, char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = GCLoadArguments::Record<Rec>(dev);
    HDW_CFG_STRUCT& hdw = rec->Hdw;
    if (!self.ScanItems(text, "%d %f %f %ux %uld %uld %uld %ulx %ux %f %f %f %ulx %ux %ubd \n", 15, &rec->AdapterSelect,
                        &hdw.Vcomp, &hdw.Vls, &hdw.DriverSelect, &hdw.PinsGnd, &hdw.PinsVcc, &hdw.PinsVpp,
                        &rec->DeviceSignature, &rec->BootBlockOff, &rec->Voltage0, &rec->Voltage2, &rec->Voltage5,
                        &rec->LastAddr, &rec->ErasedValue, &rec->DataWidth))
        return 0;
    algoargs::ApplyQ4WidthFlags(rec->DataWidth, rec->DeviceFlags, ui->BufEnableFlags);
    rec->SelectedOptions = rec->DefaultOptions;
    return AlgoStrC<Rec>(rec).SetIdent();
}

template <class Rec>
unsigned RunQ4Table(TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    gTableError.clear();
    Rec* rec = GCLoadArguments::StampedRecord<Rec>(dev);
    if (rec == nullptr || ui == nullptr)
        return 0;
    return algoargs::ApplyQ4DeviceTable(*rec, ui->BufEnableFlags, gTableError);
}

} // namespace

unsigned GCLoadArguments::LoadArg_ALGO_Q3UClass(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3*)
{
    auto* rec = Record<UC_CFG_STRUCT>(dev);
    // Universal part from DeviceFlags up to HdwApiVariant.
    auto* first = reinterpret_cast<unsigned char*>(&rec->DeviceFlags);
    auto* end = reinterpret_cast<unsigned char*>(&rec->HdwApiVariant);
    std::memset(first, 0, static_cast<std::size_t>(end - first));
    char* rest = nullptr;
    if (!LoadBaseArguments(3, rest, text, dev))
        return 0;
    char dropped[2048];
    if (!ScanItems(rest, "%ulx %ux %ubd %s\n", 4, &rec->LastAddr, &rec->ErasedValue, &rec->DataWidth, dropped))
        return 0;
    return AlgoStrC<UC_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_Q4_ALGO_UClass(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return LoadQ4Universal<Q4UC_CFG_STRUCT>(*this, text, dev, ui);
}

unsigned GCLoadArguments::LoadArg_Q4_ALGO_PM16(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return LoadQ4Universal<PM16_CFG_STRUCT>(*this, text, dev, ui);
}

unsigned Q3UC_Class_InitAlgoParameters(TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    gTableError.clear();
    UC_CFG_STRUCT* rec = GCLoadArguments::StampedRecord<UC_CFG_STRUCT>(dev);
    if (rec == nullptr || ui == nullptr)
        return 0;
    return algoargs::ApplyUcDeviceTable(*rec, ui->ProgrammerType, ui->BufEnableFlags, gTableError);
}

unsigned Q4UC_Class_InitAlgoParameters(TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return RunQ4Table<Q4UC_CFG_STRUCT>(dev, ui);
}

unsigned PM16_Class_InitAlgoParameters(TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return RunQ4Table<PM16_CFG_STRUCT>(dev, ui);
}

const std::string& LastDeviceTableError() { return gTableError; }
