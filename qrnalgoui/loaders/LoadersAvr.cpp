// AVR loaders: the pin-list line (header kind 1) and the socket-adapter line.
#include "Algostrc.h"
#include "GCLoadArguments.h"

namespace {

void setFuses(AVR_CFG_STRUCT* rec, uint8_t a, uint8_t b, uint8_t c)
{
    rec->FuseField0 = a;
    rec->FuseField1 = b;
    rec->FuseField2 = c;
}

void setFuses2(AVR_CFG_STRUCT* rec, uint8_t d, uint8_t e, uint8_t f)
{
    rec->FuseField3 = d;
    rec->FuseField4 = e;
    rec->FuseField5 = f;
}

// FLASH always, EEPROM when the device has one.
void offerAreas(AVR_CFG_STRUCT* rec, uint32_t offered)
{
    rec->AvrOffered = offered;
    rec->AvrDefaults = 1;
    if (rec->EepromLastAddr != 0) {
        rec->AvrOffered |= 2;
        rec->AvrDefaults |= 2;
    }
}

unsigned finishAvr(AVR_CFG_STRUCT* rec, TAG_UI_ALGODATA_QRN3* ui)
{
    ui->BufEnableFlags = 0x13000000;
    rec->AvrSelected = rec->AvrDefaults;
    return AlgoStrC<AVR_CFG_STRUCT>(rec).SetIdent();
}

} // namespace

// Header kind 1, then the five common items and, for two loaders, a sixth.
unsigned GCLoadArguments::AvrHeadKind1(AvrSixthItem sixth, char* text, TAG_DEVICE_PARA* dev)
{
    char* rest = nullptr;
    if (LoadBaseArguments(1, rest, text, dev) == 0)
        return 0;
    auto* rec = Record<AVR_CFG_STRUCT>(dev);
    int32_t powerOn = 0;
    bool ok = false;
    switch (sixth) {
    case AvrSixthItem::None:
        ok = ScanItems(rest, "%ld %ulx %ux %ubd %ulx\n", 5, &powerOn, &rec->LastAddr, &rec->BlankValue, &rec->DataWidth,
                       &rec->EepromLastAddr);
        break;
    case AvrSixthItem::PageSize:
        ok = ScanItems(rest, "%ld %ulx %ux %ubd %ulx %d\n", 6, &powerOn, &rec->LastAddr, &rec->BlankValue,
                       &rec->DataWidth, &rec->EepromLastAddr, &rec->FlashPageSize);
        break;
    case AvrSixthItem::ClockTime:
        ok = ScanItems(rest, "%ld %ulx %ux %ubd %ulx %ld\n", 6, &powerOn, &rec->LastAddr, &rec->BlankValue,
                       &rec->DataWidth, &rec->EepromLastAddr, &rec->ClockTime);
        break;
    }
    if (!ok)
        return 0;
    rec->PowerOnTime = TimeToMicros(powerOn);
    return 1;
}

unsigned GCLoadArguments::LoadArg_ALGO_ATmega163(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    if (!AvrHeadKind1(AvrSixthItem::PageSize, text, dev))
        return 0;
    auto* rec = Record<AVR_CFG_STRUCT>(dev);
    rec->AvrOffered = 0xF;
    rec->AvrDefaults = 3;
    if (rec->DeviceCode == 0x1E9402) {
        rec->AvrOffered |= 0x3C0 | 0x7000 | 0x10000 | 0x200000 | 0x8000000;
        rec->AvrDefaults |= 0x1000;
        setFuses(rec, 2, 4, 2);
        setFuses2(rec, 3, 2, 3);
        rec->CalibOffset = 0;
    }
    return finishAvr(rec, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_AT90S1200(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    if (!AvrHeadKind1(AvrSixthItem::None, text, dev))
        return 0;
    auto* rec = Record<AVR_CFG_STRUCT>(dev);
    rec->AvrOffered = 0xF;
    rec->AvrDefaults = 3;
    switch (rec->DeviceCode) {
    case 0x1E9001:
        rec->AvrOffered |= 0x1400;
        rec->AvrDefaults |= 0x1000;
        break;
    case 0x101E9001:
        rec->AvrOffered |= 0x1400;
        rec->AvrDefaults |= 0x1400;
        break;
    case 0x1E9101:
    case 0x1E9201:
    case 0x1E9202:
    case 0x1E9301:
    case 0x1E9303:
        rec->AvrOffered |= 0x1800;
        rec->AvrDefaults |= 0x1000;
        break;
    default:
        break;
    }
    return finishAvr(rec, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_AT90S2333(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    if (!AvrHeadKind1(AvrSixthItem::None, text, dev))
        return 0;
    auto* rec = Record<AVR_CFG_STRUCT>(dev);
    rec->AvrOffered = 0x1700F;
    rec->AvrDefaults = 0x1003;
    rec->FuseField1 = 3;
    rec->FuseField2 = 2;
    return finishAvr(rec, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_ATx1(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    if (!AvrHeadKind1(AvrSixthItem::None, text, dev))
        return 0;
    auto* rec = Record<AVR_CFG_STRUCT>(dev);
    offerAreas(rec, 0xD);
    switch (rec->DeviceCode) {
    case 0x1E9003:
    case 0x1E9004:
        rec->AvrOffered |= 0x8018800;
        rec->FuseField0 = 4;
        rec->FuseField1 = 3;
        rec->CalibOffset = 0;
        break;
    case 0x1E9005:
        rec->AvrOffered |= 0x801F000;
        rec->AvrDefaults |= 0x3000;
        rec->FuseField0 = 2;
        rec->FuseField1 = 4;
        rec->CalibOffset = 0;
        break;
    case 0x1E9006:
        rec->AvrOffered |= 0x801F000;
        rec->AvrDefaults |= 0x3000;
        rec->FuseField0 = 0;
        rec->FuseField1 = 2;
        rec->CalibOffset = 0;
        break;
    case 0x1E9103:
    case 0x1E9106:
        rec->AvrOffered |= 0x1400;
        rec->AvrDefaults |= 0x1400;
        break;
    case 0x1E9102:
        rec->AvrOffered |= 0x1800;
        rec->AvrDefaults |= 0x1800;
        break;
    default:
        break;
    }
    rec->FuseField2 = rec->FuseField0;
    return finishAvr(rec, ui);
}

unsigned GCLoadArguments::LoadArg_ALGO_AT89_SPI(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    if (!AvrHeadKind1(AvrSixthItem::ClockTime, text, dev))
        return 0;
    auto* rec = Record<AVR_CFG_STRUCT>(dev);
    offerAreas(rec, 0x1D);
    return finishAvr(rec, ui);
}

unsigned GCLoadArguments::LoadArg_ATmegaSPI(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    if (!AvrHeadKind1(AvrSixthItem::None, text, dev))
        return 0;
    auto* rec = Record<AVR_CFG_STRUCT>(dev);
    offerAreas(rec, 0xD);
    if (rec->DeviceCode == 0x1E9701) {
        rec->AvrOffered |= 0x1C0000;
    } else if (rec->DeviceCode == 0x1E9402) {
        rec->AvrOffered |= 0x3C0 | 0x6000 | 0x10000 | 0x200000 | 0x8000000;
        setFuses(rec, 2, 4, 2);
        setFuses2(rec, 3, 2, 3);
        rec->CalibOffset = 0;
    }
    return finishAvr(rec, ui);
}

namespace {

// Device rows of the socket-adapter line.
struct AvrDeviceRow {
    uint32_t code;
    uint32_t offered;
    uint32_t defaults;
    int8_t fuseA, fuseB, fuseC; // -1: unchanged
    int8_t fuseD, fuseE, fuseF;
    bool calibZero;
    uint32_t variant;
};

constexpr uint32_t kM8 = 0x3C0 | 0x10000 | 0x200000 | 0x8000000;

constexpr AvrDeviceRow kAvrRows[] = {
    {0x1E9306, kM8 | 0x14020000 | 0x1C7000, 0x41000, 1, 4, 1, 0, 2, 0, true, 2},
    {0x1E9308, kM8 | 0x24020000 | 0x1C7000, 0x41000, 1, 4, 1, 0, 2, 0, true, 2},
    {0x1E9307, kM8 | 0x10E000 | 0x40E1000, 0x41000, 1, 4, 1, 0, 2, 0, true, 2},
    {0x1E9403, kM8 | 0x506000 | 0x48C1000, 0x841000, 1, 4, 1, 0, 2, 0, true, 2},
    {0x1E9502, kM8 | 0x506000 | 0x48C1000, 0x841000, 1, 4, 1, 0, 2, 0, true, 2},
    {0x1E9109, 0x10E000 | 0x60C1000 | 0x10000 | 0x8000000, 0x41000, 1, 4, 1, -1, -1, -1, true, 1},
    {0x1E9401, 0x3C0 | 0x7000 | 0x10000 | 0x200000, 0x1000, 2, 3, 2, -1, -1, -1, false, 1},
    {0x1E9402, kM8 | 0x7000, 0x1000, 2, 4, 2, 3, 2, 3, true, 1},
    {0x1E9501, kM8 | 0x7000 | 0xD00000, 0x1000 | 0x800000, 2, 4, 2, 3, 2, 3, true, 1},
    {0x1E9107, 0x1000000 | 0x10000 | 0x8000000, 0, 2, 4, 2, -1, -1, -1, true, 1},
};

void setIfGiven(uint8_t& field, int8_t value)
{
    if (value >= 0)
        field = static_cast<uint8_t>(value);
}

} // namespace

unsigned GCLoadArguments::LoadArg_ALGO_AVR(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<AVR_CFG_STRUCT>(dev);
    uint16_t pinsVcc = 0;
    uint16_t pinsVpp = 0;
    uint16_t pinsGnd = 0;
    if (!ScanItems(text, "%ud %f %f %ud %uD %uD %uD %f %f %f %ulx %lx %ud %lx %ud %ulx %ux %ubd %ld\n", 19,
                   &rec->AdapterSelect, &rec->Hdw.Vcomp, &rec->Hdw.Vls, &rec->Hdw.DriverSelect, &pinsVcc, &pinsVpp,
                   &pinsGnd, &rec->Voltage0, &rec->Voltage2, &rec->Voltage5, &rec->DeviceCode, &rec->FlashLastAddr,
                   &rec->FlashPageSize, &rec->EepromLastAddr, &rec->EepromPageSize, &rec->PowerOnTime, &rec->BlankValue,
                   &rec->DataWidth, &rec->ClockTime))
        return 0;
    rec->Hdw.PinsVcc = pinsVcc;
    rec->Hdw.PinsVpp = pinsVpp;
    rec->Hdw.PinsGnd = pinsGnd;
    rec->LastAddr = rec->FlashLastAddr;
    if (rec->EepromLastAddr != 0)
        rec->LastAddr = rec->LastAddr + 1 + rec->EepromLastAddr;
    offerAreas(rec, 1);
    rec->AvrOffered |= 0xC;
    rec->AvrVariant = 1;
    for (const AvrDeviceRow& row : kAvrRows) {
        if (row.code != rec->DeviceCode)
            continue;
        rec->AvrOffered |= row.offered;
        rec->AvrDefaults |= row.defaults;
        setIfGiven(rec->FuseField0, row.fuseA);
        setIfGiven(rec->FuseField1, row.fuseB);
        setIfGiven(rec->FuseField2, row.fuseC);
        setIfGiven(rec->FuseField3, row.fuseD);
        setIfGiven(rec->FuseField4, row.fuseE);
        setIfGiven(rec->FuseField5, row.fuseF);
        if (row.calibZero)
            rec->CalibOffset = 0;
        rec->AvrVariant = row.variant;
        break;
    }
    return finishAvr(rec, ui);
}

unsigned GCLoadArguments::LoadArg_Q4_ALGO_AVR_SPI(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    if (LoadArg_ALGO_AVR(text, dev, ui) == 0)
        return 0;
    auto* rec = Record<AVR_CFG_STRUCT>(dev);
    rec->AvrOffered &= ~0x1000u;
    rec->AvrDefaults &= ~0x1000u;
    rec->AvrSelected &= ~0x1000u;
    return 1;
}
