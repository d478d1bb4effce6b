// PLD loaders: GAL, ATF, PALCE and the Q4 low-voltage GAL line.
#include "Algostrc.h"
#include "GCLoadArguments.h"

namespace {

// The GAL-shaped items, scanned into temporaries.
struct GalItems {
    float v0 = 0, v1 = 0, v2 = 0, v3 = 0, v5 = 0;
    int32_t pulse = 0;
    uint16_t milli = 0;
    uint32_t param = 0;
    uint32_t last = 0;
    uint8_t emptyFuse = 0;
};

template <class Rec>
void storeGal(Rec* rec, const GalItems& g)
{
    rec->Voltage0 = g.v0;
    rec->Voltage1 = g.v1;
    rec->Voltage2 = g.v2;
    rec->Voltage3 = g.v3;
    rec->Voltage5 = g.v5;
    rec->PldPulseTime = GCLoadArguments::TimeToMicros(g.pulse);
    rec->PldMilliValue = g.milli;
    rec->PldParam = g.param;
    rec->LastAddr = g.last;
    rec->EmptyFuse = g.emptyFuse;
    rec->AvailOptions = 3;
}

constexpr char kGalFormat[] = "%f %f %f %f %f %ld %ud %uld %uld %ubd\n";

} // namespace

unsigned GCLoadArguments::GalShaped(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3*)
{
    GalItems g;
    if (!ScanItems(text, kGalFormat, 10, &g.v0, &g.v1, &g.v2, &g.v3, &g.v5, &g.pulse, &g.milli, &g.param, &g.last,
                   &g.emptyFuse))
        return 0;
    auto* rec = Record<GalBC_CFG_STRUCT>(dev);
    storeGal(rec, g);
    rec->SelectedOptions = 1;
    return AlgoStrC<GalBC_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_GAL(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return GalShaped(text, dev, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_ATF22V10CZ(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return GalShaped(text, dev, ui);
}

unsigned GCLoadArguments::LoadArg_Q4_ALGO_GAL_LV(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3*)
{
    GalItems g;
    if (!ScanItems(text, "%f %f %f %f %f  %ld %ud %uld %uld %ubd\n", 10, &g.v0, &g.v1, &g.v2, &g.v3, &g.v5, &g.pulse,
                   &g.milli, &g.param, &g.last, &g.emptyFuse))
        return 0;
    auto* rec = Record<Gal4_GAL_CFG_STRUCT>(dev);
    storeGal(rec, g);
    rec->SelectedOptions = 9;
    return AlgoStrC<Gal4_GAL_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_PALCE(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3*)
{
    auto* rec = Record<PALCE_CFG_STRUCT>(dev);
    if (!ScanItems(text, "%f %f %f %f %f %uld %ubd \n", 7, &rec->Voltage0, &rec->Voltage2, &rec->Voltage1,
                   &rec->PalceLevel, &rec->Voltage5, &rec->LastAddr, &rec->PalceByte))
        return 0;
    rec->AvailOptions = 3;
    rec->SelectedOptions = 1;
    return AlgoStrC<PALCE_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_PALCE22_26(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3*)
{
    auto* rec = Record<PALCE_CFG_STRUCT>(dev);
    if (!ScanItems(text, "%f %f %f %f %f %uld", 6, &rec->Voltage0, &rec->Voltage2, &rec->Voltage1, &rec->PalceLevel,
                   &rec->Voltage5, &rec->LastAddr))
        return 0;
    rec->AvailOptions = 3;
    rec->SelectedOptions = 1;
    return AlgoStrC<PALCE_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_CYPALCE_X(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3*)
{
    auto* rec = Record<CyPalce_CFG_STRUCT>(dev);
    if (!ScanItems(text, "%f %f %f %uld %ubd \n", 5, &rec->Voltage0, &rec->Voltage2, &rec->Voltage5, &rec->LastAddr,
                   &rec->CyPalceByte))
        return 0;
    rec->AvailOptions = 3;
    rec->SelectedOptions = 1;
    return AlgoStrC<CyPalce_CFG_STRUCT>(rec).SetIdent();
}
