// Loaders of the 8051 families on direct pins and pin lists: MicCntrl and its
// siblings, 89CxxP, 89C51RX, 87LPC762 and the W78C51 variant of 301.
#include "Algostrc.h"
#include "GCLoadArguments.h"
#include "McuLoaderSupport.h"

namespace {

enum class MicVariant { MicCntrl, Mcup87c5x, Mcu87xtpulse, At87f51rc, At89c1051 };

// Option bits, flags and stamp after a MicCntrl-type text was converted.
unsigned FinishMicCntrl(MicCntrl_CFG_STRUCT* rec, TAG_UI_ALGODATA_QRN3* ui, MicVariant v, int32_t pulseTime)
{
    rec->PulseTime = GCLoadArguments::TimeToMicros(pulseTime);
    rec->SecondPulseTime = GCLoadArguments::TimeToMicros(static_cast<int32_t>(rec->SecondPulseTime));
    if (v == MicVariant::At89c1051)
        rec->DataWidth = 8;
    rec->AvailOptions = v == MicVariant::At89c1051 ? 0x61 : 1;
    ui->BufEnableFlags = 0x1F000000;
    const bool wide = v == MicVariant::MicCntrl || v == MicVariant::At87f51rc;
    if (v != MicVariant::At89c1051) {
        switch ((rec->FeatureCode >> 4) & 0xF) {
        case 1:
            rec->AvailOptions |= 0x20;
            break;
        case 2:
            rec->AvailOptions |= 0x60;
            break;
        case 3:
            rec->AvailOptions |= 0xE0;
            break;
        default:
            break;
        }
        if (wide && ((rec->FeatureCode >> 16) & 0xF) == 1)
            rec->AvailOptions |= 0x80000;
        const uint32_t table = (rec->FeatureCode >> 8) & 0xF;
        if (table == 1 || table == 2)
            rec->AvailOptions |= 0x10;
    }
    rec->SelectedOptions = wide ? 0x80001 : 1;
    if (v == MicVariant::Mcu87xtpulse) {
        const uint32_t sig = rec->ExpectedSignature;
        if (sig == 0xDA20 || sig == 0xDA30 || sig == 0xDA55)
            rec->AvailOptions |= 0x40000;
    }
    return AlgoStrC<MicCntrl_CFG_STRUCT>(rec).SetIdent();
}

} // namespace

unsigned GCLoadArguments::LoadArg_MicCntrl(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<MicCntrl_CFG_STRUCT>(dev);
    int32_t pulse = 0;
    uint16_t count = 0;
    if (!ScanItems(text, "%ulx %ulx %f %f %f %f %f %ld %ud %ulx %ux %ubd %lx\n", 13, &rec->HeadWord,
                   &rec->ExpectedSignature, &rec->Voltage0, &rec->Voltage1, &rec->Voltage2, &rec->Voltage3,
                   &rec->Voltage5, &pulse, &count, &rec->LastAddr, &rec->BlankValue, &rec->DataWidth,
                   &rec->FeatureCode))
        return 0;
    algoargs::SetLow16(rec->PulseCount, count);
    return FinishMicCntrl(rec, ui, MicVariant::MicCntrl, pulse);
}

// The 87C5x text and the pulse-count variant share one format but the last item.
static unsigned LoadMcup87(GCLoadArguments& self, const char* format, MicVariant v, char* text, TAG_DEVICE_PARA* dev,
                           TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = GCLoadArguments::Record<MicCntrl_CFG_STRUCT>(dev);
    int32_t pulse = 0;
    uint16_t count = 0;
    uint16_t signature = 0;
    if (!self.ScanItems(text, format, 14, &rec->HeadWord, &signature, &rec->Voltage0, &rec->Voltage1, &rec->Voltage2,
                        &rec->Voltage3, &rec->Voltage5, &pulse, &count, &rec->AlgoOptions, &rec->LastAddr,
                        &rec->BlankValue, &rec->DataWidth, &rec->FeatureCode))
        return 0;
    algoargs::SetLow16(rec->ExpectedSignature, signature);
    algoargs::SetLow16(rec->PulseCount, count);
    return FinishMicCntrl(rec, ui, v, pulse);
}

unsigned GCLoadArguments::LoadArg_ALGO_MCUP87C5X(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return LoadMcup87(*this, "%ulx %ux %f %f %f %f %f %ld %ud %ud %ulx %ux %ubd %lx\n", MicVariant::Mcup87c5x, text,
                      dev, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_MCU87XTPULSE(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    return LoadMcup87(*this, "%ulx %ux %f %f %f %f %f %ld %ud %ud %ulx %ux %ubd %ulx\n", MicVariant::Mcu87xtpulse, text,
                      dev, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_AT87F51RC(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<MicCntrl_CFG_STRUCT>(dev);
    int32_t pulse = 0;
    uint16_t signature = 0;
    if (!ScanItems(text, "%ulx %ux %f %f %f %f %f %f %ld %uld %ulx %ux %ubd %ulx\n", 14, &rec->HeadWord, &signature,
                   &rec->Voltage0, &rec->Voltage1, &rec->Voltage2, &rec->Voltage3, &rec->Voltage4, &rec->Voltage5,
                   &pulse, &rec->PulseCount, &rec->LastAddr, &rec->BlankValue, &rec->DataWidth, &rec->FeatureCode))
        return 0;
    algoargs::SetLow16(rec->ExpectedSignature, signature);
    return FinishMicCntrl(rec, ui, MicVariant::At87f51rc, pulse);
}

unsigned GCLoadArguments::LoadArg_ALGO_AT89C1051(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<MicCntrl_CFG_STRUCT>(dev);
    int32_t pulse = 0;
    uint16_t signature = 0;
    if (!ScanItems(text, "%ulx %ux %f %f %f %ld %uld %ulx %ux \n", 9, &rec->HeadWord, &signature, &rec->Voltage0,
                   &rec->Voltage2, &rec->Voltage5, &pulse, &rec->PulseCount, &rec->LastAddr, &rec->BlankValue))
        return 0;
    algoargs::SetLow16(rec->ExpectedSignature, signature);
    return FinishMicCntrl(rec, ui, MicVariant::At89c1051, pulse);
}

unsigned GCLoadArguments::LoadArg_ALGO_W78C51(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    const unsigned result = LoadArguments(301, text, dev, ui);
    if (result != 0)
        Record<MicCntrl_CFG_STRUCT>(dev)->Voltage4 = 14.5f;
    return result;
}

unsigned GCLoadArguments::LoadArg_ALGO_PH89CxxP(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    char* rest = nullptr;
    if (!LoadBaseArguments(1, rest, text, dev))
        return 0;
    auto* rec = Record<PH89CxxP_CFG_STRUCT>(dev);
    int32_t pulse = 0;
    if (!ScanItems(rest, "%ld %ulx %ux %ubd %ulx\n", 5, &pulse, &rec->LastAddr, &rec->BlankValue, &rec->DataWidth,
                   &rec->TailWord))
        return 0;
    rec->PulseTime = TimeToMicros(pulse);
    rec->AvailOptions = 1;
    rec->SelectedOptions = 1;
    ui->BufEnableFlags = 0x13000000;
    return AlgoStrC<PH89CxxP_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_PH89C51RX(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    char* rest = nullptr;
    if (!LoadBaseArguments(2, rest, text, dev))
        return 0;
    auto* rec = Record<PH89C51RX_CFG_STRUCT>(dev);
    // The second timing item goes to the third timing word.
    if (!ScanItems(rest, "%ulx %ux %ubd %d %d %d %d\n", 7, &rec->LastAddr, &rec->BlankValue, &rec->DataWidth,
                   &rec->TimingWordA, &rec->TimingWordC, &rec->TimingWordB, &rec->TimingWordD))
        return 0;
    rec->AvailOptions = 0xE1;
    rec->SelectedOptions = 1;
    ui->BufEnableFlags = 0x1F000000;
    rec->BootVector = 0xFC;
    rec->StatusByte = 0;
    rec->BootWord = 0;
    rec->BootVectorValid = (rec->DeviceCode & 0xFF) != 0 ? 1 : 0;
    if (rec->BootVectorValid)
        rec->AvailOptions |= 0x20000;
    return AlgoStrC<PH89C51RX_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_P87LPC762(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<PHILIPS_CFG_STRUCT>(dev);
    char* rest = nullptr;
    if (!LoadBaseArguments(4, rest, text, &rec->Dc))
        return 0;
    if (!ScanItems(rest, "%f %f %f %ulx %ulx %ux %ubd\n", 7, &rec->Voltage0, &rec->Voltage2, &rec->Voltage5,
                   &rec->CodeLast, &rec->LastAddr, &rec->BlankValue, &rec->DataWidth))
        return 0;
    rec->AvailOptions = 0x6C6E;
    rec->DefaultOptions = 0xC00;
    rec->SelectedOptions = rec->DefaultOptions;
    ui->BufEnableFlags = 0x13000000;
    rec->Voltage1 = rec->Voltage0;
    rec->Voltage3 = rec->Voltage0;
    return AlgoStrC<PHILIPS_CFG_STRUCT>(rec).SetIdent();
}
