// Loaders of the MB90F and MB91F flash controllers, their sector maps and
// the boot kernel request.
#include <cstring>

#include "Algostrc.h"
#include "FujitsuSectorMaps.h"
#include "GCLoadArguments.h"
#include "McuFramework.h"
#include "McuLoaderSupport.h"

namespace algoargs {

void MB90FxxxSectormaps(unsigned long signature, MB90F_CFG_STRUCT* rec)
{
    for (const SectorMapDef& map : kSectorMaps) {
        for (const SectorMapSignature& s : map.signatures) {
            if (s.signature != signature)
                continue;
            rec->SectorCount = static_cast<uint16_t>(map.sectors.size());
            for (std::size_t i = 0; i < map.sectors.size(); ++i)
                rec->SectorMap[i] = {map.sectors[i].first, map.sectors[i].last};
            if (s.addsOption10)
                rec->MbAvail |= 0x10;
            return;
        }
    }
}

short MB90FxxxGetKernelFile(unsigned long, unsigned char*, unsigned char, short*) { return 2003; }

} // namespace algoargs

unsigned GCLoadArguments::LoadArg_ALGO_MB90Fxxx(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<MB90F_CFG_STRUCT>(dev);
    if (!algoargs::ScanFramework(*this, text, *rec, rec->Mcu, rec->AreaStart, rec->AreaLast))
        return 0;
    rec->LastAddr = rec->AreaLast;
    ui->BufEnableFlags = 0x1B000000;
    rec->MbAvail = 7;
    rec->MbDefault = 1;
    rec->LinkWord[0] = rec->LinkWord[1] = rec->LinkWord[2] = 0;
    const uint32_t sig = rec->Mcu.ExpectedSignature;
    if (sig == 0x89485 || sig == 0x1CD0) {
        rec->MbAvail = 1;
    } else {
        algoargs::MB90FxxxSectormaps(sig, rec);
        rec->AreaStart = rec->SectorCount != 0 ? rec->SectorMap[0].First : 0;
        rec->EraseParam1 = 583;
        rec->EraseParam2 = 7;
        rec->EraseParam3 = 8;
        ui->SelectWord = 0xF80000;
    }
    rec->MbSelected = rec->MbDefault;
    return AlgoStrC<MB90F_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_MB91Fxxx(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<MB90F_CFG_STRUCT>(dev);
    if (!algoargs::ScanFramework(*this, text, *rec, rec->Mcu, rec->AreaStart, rec->AreaLast))
        return 0;
    algoargs::SetOwnWidthFlags(ui, rec->DataWidth);
    rec->MbAvail = 1;
    rec->MbDefault = 1;
    rec->MbSelected = rec->MbDefault;
    // 16-bit words: halves rounded down.
    rec->BufStartAddr = rec->AreaStart;
    rec->StartAddr = rec->AreaStart / 2;
    rec->LastAddr = rec->AreaLast / 2;
    ui->SelectWord = rec->BufStartAddr;
    return AlgoStrC<MB90F_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_MB90FxxxSer(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<MB90F_CFG_STRUCT>(dev);
    uint32_t mode = 0;
    if (!ScanItems(text, "%ud %f %f %f %f %f %ulx %ulx %ulx %ulx %ux %ubd\n", 12, &rec->Mcu.AdapterSelect,
                   &rec->Mcu.Hdw.Vcomp, &rec->Mcu.Hdw.Vls, &rec->Voltage0, &rec->Voltage2, &rec->Voltage5,
                   &rec->Mcu.ExpectedSignature, &rec->AreaStart, &rec->AreaLast, &mode, &rec->Mcu.BlankValue,
                   &rec->DataWidth))
        return 0;
    rec->AvailOptions = 0x700003;
    ui->BufEnableFlags = 0x1B000000;
    rec->MbAvail = 0x500001 | ((mode & 0x2) != 0 ? 2u : 0u);
    rec->MbDefault = rec->MbAvail;
    algoargs::MB90FxxxSectormaps(rec->Mcu.ExpectedSignature, rec);
    rec->LinkWord[0] = 3;
    rec->LinkWord[1] = 3;
    rec->LinkWord[3] = rec->LinkWord[4] = 600000;
    rec->LinkWord[5] = rec->LinkWord[6] = 50000;
    std::memset(rec->KernelArea1, 0, sizeof rec->KernelArea1);
    std::memset(rec->KernelArea2, 0, sizeof rec->KernelArea2);
    const bool adapter2 = rec->Mcu.AdapterSelect == 2;
    if (adapter2) {
        std::memcpy(rec->PortNameCopy, "COM1", 5);
        std::memcpy(rec->PortName, rec->PortNameCopy, 5);
        rec->LinkWord[0] += 0x500;
        rec->LinkWord[1] += 0x500;
    }
    short index = 0;
    const unsigned long sig = rec->Mcu.ExpectedSignature;
    if (algoargs::MB90FxxxGetKernelFile(sig, rec->KernelArea1, adapter2 ? 2 : 0, &index) != 0 ||
        algoargs::MB90FxxxGetKernelFile(sig, rec->KernelArea2, adapter2 ? 3 : 1, &index) != 0) {
        // No boot kernel images ship with the program.
        SetLoadError("the serial boot kernel for this device is not available, so it cannot be programmed "
                     "over its serial link");
        return 0;
    }
    return AlgoStrC<MB90F_CFG_STRUCT>(rec).SetIdent();
}
