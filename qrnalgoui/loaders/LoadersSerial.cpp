// Serial memory, serial PROM and timekeeper loaders.
#include <cstring>
#include <string>

#include "Algostrc.h"
#include "GCLoadArguments.h"

namespace {

// The write time item: milliseconds, or whole milliseconds of negative microseconds.
void convertWriteTime(StdSeriel_CFG_STRUCT* rec)
{
    const int32_t t = rec->WriteTimeIn;
    rec->WriteTime = t >= 0 ? static_cast<float>(t) : static_cast<float>((0u - static_cast<uint32_t>(t)) / 1000u);
    rec->WriteTimeIn = 0;
}

// 0x0F000000 plus the view bit of an 8- or 16-bit device.
bool sequenceFlags(GCLoadArguments& loader, uint8_t width, TAG_UI_ALGODATA_QRN3* ui)
{
    if (width != 8 && width != 16) {
        loader.SetLoadError("data width " + std::to_string(width) + " is not supported (8 or 16)");
        return false;
    }
    ui->BufEnableFlags = 0x0F000000u | (width == 8 ? 0x10000000u : 0x20000000u);
    return true;
}

} // namespace

unsigned GCLoadArguments::LoadArg_ALGO_ST93(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<St93_CFG_STRUCT>(dev);
    uint16_t id = 0;
    uint8_t commandBits = 0;
    if (!ScanItems(text, "%ulx %ux   %f %f   %ulx %ux %ubd %ubd %ld \n", 9, &rec->SerAddrWord, &id, &rec->Voltage0,
                   &rec->Voltage5, &rec->LastAddr, &rec->BlankValue, &rec->DataWidth, &commandBits, &rec->WriteTimeIn))
        return 0;
    rec->SerDeviceId = id;
    rec->MwCommandBits = commandBits;
    convertWriteTime(rec);
    rec->AvailOptions = 1;
    rec->SelectedOptions = 1;
    rec->FamilyFlags = 0;
    ui->BufEnableFlags = rec->DataWidth > 8 ? 0x6F000000 : 0x7F000000;
    return AlgoStrC<St93_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_ST24_25(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<St24_25_CFG_STRUCT>(dev);
    uint16_t id = 0;
    if (!ScanItems(text, "%ulx %ulx %ux %f %f %ulx %ux %ubd %ld %ux %d\n", 11, &rec->SerAddrWord, &rec->SerAddrWord2,
                   &id, &rec->Voltage0, &rec->Voltage5, &rec->LastAddr, &rec->BlankValue, &rec->DataWidth,
                   &rec->WriteTimeIn, &rec->SetupWord, &rec->I2cOption))
        return 0;
    rec->SerDeviceId = id;
    convertWriteTime(rec);
    rec->AvailOptions = 1;
    rec->SelectedOptions = 1;
    rec->FamilyFlags = 0;
    ui->BufEnableFlags = 0x7F000000;
    return AlgoStrC<St24_25_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_SER24C65(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<Ser24C65_CFG_STRUCT>(dev);
    uint16_t id = 0;
    if (!ScanItems(text, "%ulx %ulx %ux %f %f %ulx %ux %ubd %ld %ux %d %ux %ulx %ulx %ux %ulx %ux\n", 17,
                   &rec->SerAddrWord, &rec->SerAddrWord2, &id, &rec->Voltage0, &rec->Voltage5, &rec->LastAddr,
                   &rec->BlankValue, &rec->DataWidth, &rec->WriteTimeIn, &rec->SetupWord, &rec->I2cOption,
                   &rec->ProgramBlock, &rec->C65Area0, &rec->C65Area1, &rec->C65Value0, &rec->C65Area2,
                   &rec->C65Value1))
        return 0;
    rec->SerDeviceId = id;
    convertWriteTime(rec);
    rec->AvailOptions = 0x13;
    rec->SelectedOptions = 1;
    rec->FamilyFlags = 0;
    ui->BufEnableFlags = 0x1F000000;
    return AlgoStrC<Ser24C65_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_ST24_SEQ(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<St24_25_Seq_CFG_STRUCT>(dev);
    char seq0[128] = {};
    char seq1[128] = {};
    if (!ScanItems(text, "%ulx   %f %f    %ulx %ux %ubd    %ux %d   %s %s\n", 10, &rec->SerDeviceId, &rec->Voltage0,
                   &rec->Voltage5, &rec->LastAddr, &rec->BlankValue, &rec->DataWidth, &rec->SetupWord, &rec->I2cOption,
                   seq0, seq1))
        return 0;
    constexpr std::size_t kMaxSeq = kSeqTextSize - 3;
    if (std::strlen(seq0) > kMaxSeq || std::strlen(seq1) > kMaxSeq) {
        SetLoadError("a command sequence is longer than " + std::to_string(kMaxSeq) + " characters");
        return 0;
    }
    std::memcpy(rec->SeqText0, seq0, std::strlen(seq0) + 1);
    std::memcpy(rec->SeqText1, seq1, std::strlen(seq1) + 1);
    rec->AvailOptions = 1;
    rec->SelectedOptions = 1;
    rec->FamilyFlags = 0;
    if (rec->DataWidth != 8 && rec->DataWidth != 16) {
        SetLoadError("data width " + std::to_string(rec->DataWidth) + " is not supported (8 or 16)");
        return 0;
    }
    ui->BufEnableFlags = rec->DataWidth == 8 ? 0x5F000000 : 0x6F000000;
    return AlgoStrC<St24_25_Seq_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_ST93_SEQ(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<St93_CFG_STRUCT>(dev);
    if (!ScanItems(text, "%ulx %f %f %ulx %ux %ubd %ux %ud %ud\n", 9, &rec->SerDeviceId, &rec->Voltage0, &rec->Voltage5,
                   &rec->LastAddr, &rec->BlankValue, &rec->DataWidth, &rec->SetupWord, &rec->SeqLimit,
                   &rec->ProtectRegWord))
        return 0;
    rec->SeqLimit = static_cast<uint16_t>(rec->SeqLimit - 1);
    rec->AvailOptions = 0x3001;
    rec->SelectedOptions = 1;
    rec->FamilyFlags = 0;
    if (!sequenceFlags(*this, rec->DataWidth, ui))
        return 0;
    return AlgoStrC<St93_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_SER_SPI(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<St93_CFG_STRUCT>(dev);
    if (!ScanItems(text, "%ulx %f %f %ulx %ux %ubd %ux %ux %ud %ux\n", 10, &rec->SerDeviceId, &rec->Voltage0,
                   &rec->Voltage5, &rec->LastAddr, &rec->BlankValue, &rec->DataWidth, &rec->ProgramBlock,
                   &rec->SetupWord, &rec->SeqLimit, &rec->ProtectMask))
        return 0;
    rec->SeqLimit = static_cast<uint16_t>(rec->SeqLimit - 1);
    rec->AvailOptions = 0x1001;
    rec->SelectedOptions = 1;
    rec->FamilyFlags = 0;
    rec->SeqWord = rec->ProgramBlock;
    if (!sequenceFlags(*this, rec->DataWidth, ui))
        return 0;
    return AlgoStrC<St93_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_ST24_SEQ2(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<St24_25_CFG_STRUCT>(dev);
    if (!ScanItems(text, "%ulx %f %f %ulx %ux %ubd %ux %d %ud %ud\n", 10, &rec->SerDeviceId, &rec->Voltage0,
                   &rec->Voltage5, &rec->LastAddr, &rec->BlankValue, &rec->DataWidth, &rec->SetupWord, &rec->I2cOption,
                   &rec->SeqLimit, &rec->ExtraAreaWord))
        return 0;
    rec->SeqLimit = static_cast<uint16_t>(rec->SeqLimit - 1);
    rec->AvailOptions = rec->ExtraAreaWord != 0 ? 0x1001 : 1;
    if (rec->ExtraAreaWord & 0x80)
        rec->AvailOptions |= 0x2000;
    rec->SelectedOptions = 1;
    rec->FamilyFlags = 0;
    if (!sequenceFlags(*this, rec->DataWidth, ui))
        return 0;
    return AlgoStrC<St24_25_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_17CXX(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<St24_25_CFG_STRUCT>(dev);
    if (!ScanItems(text, "%ulx %f %f %f %ulx %ux %ubd %ux %ux %ud %ud\n", 11, &rec->SerDeviceId, &rec->Voltage0,
                   &rec->AccessLevel, &rec->Voltage5, &rec->LastAddr, &rec->BlankValue, &rec->DataWidth,
                   &rec->ProgramBlock, &rec->SetupWord, &rec->SeqLimit, &rec->I2cOption))
        return 0;
    rec->AvailOptions = 1;
    rec->SelectedOptions = 1;
    rec->FamilyFlags = 0x200;
    ui->BufEnableFlags = 0x10000000;
    return AlgoStrC<St24_25_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_XC17(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<Ser37LVxx_CFG_STRUCT>(dev);
    uint16_t idMode = 0;
    int32_t pulse = 0;
    if (!ScanItems(text, "%ux %f %f %f %f %f %ulx %uld %uld %ux %ubd %ux %ulx %ld %ux", 15, &idMode, &rec->Voltage0,
                   &rec->Voltage1, &rec->VerifyLevel, &rec->Voltage2, &rec->Voltage5, &rec->LastAddr, &rec->XcLimitB,
                   &rec->XcLimitA, &rec->XcBlock, &rec->DataWidth, &rec->XcMode, &rec->XcDeviceId, &pulse,
                   &rec->XcCount))
        return 0;
    rec->XcIdMode = idMode;
    rec->XcPulseTime = TimeToMicros(pulse);
    rec->AvailOptions = 1;
    rec->SelectedOptions = 1;
    rec->FamilyFlags = 0x200;
    ui->BufEnableFlags = 0x10000000;
    return AlgoStrC<Ser37LVxx_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_ZEROPOWER(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    auto* rec = Record<Zeropower_CFG_STRUCT>(dev);
    if (!ScanItems(text, "%f %f %ulx %ux %ubd %uld %uld %ud %ud %f", 10, &rec->Voltage0, &rec->Voltage5, &rec->LastAddr,
                   &rec->ZpDataWord, &rec->DataWidth, &rec->ZpLongA, &rec->ZpLongB, &rec->ZpWordA, &rec->ZpWordB,
                   &rec->ZpLevel))
        return 0;
    rec->AvailOptions = 1;
    rec->SelectedOptions = 1;
    rec->FamilyFlags = 0;
    ui->BufEnableFlags = 0x7F000000;
    return AlgoStrC<Zeropower_CFG_STRUCT>(rec).SetIdent();
}

unsigned GCLoadArguments::LoadArg_ALGO_59CXX(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    unsigned result = LoadArguments(404, text, dev, ui);
    if (result != 0) {
        auto* rec = Record<St93_CFG_STRUCT>(dev);
        rec->AvailOptions = 1;
        rec->FamilyFlags = 0;
        ui->BufEnableFlags = 0x0F000000;
    }
    return result;
}

unsigned GCLoadArguments::LoadArg_ALGO_AT90SxxS(char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    // Work on a copy so that the caller's text stays as it was.
    std::string head(text);
    char attached[256] = {};
    if (CutAttachedArguments(attached, sizeof attached, head.data(), 3) < 0) {
        SetLoadError("the argument text needs three attached items after its sequence part, in at most 255 characters");
        return 0;
    }
    unsigned result = LoadArguments(404, head.data(), dev, ui);
    if (result == 0)
        return 0;
    auto* rec = Record<St93_CFG_STRUCT>(dev);
    uint32_t extra = 0;
    uint16_t setup = 0;
    char pins[kSerPinListSize] = {};
    ScanReport report;
    const ScanDest dests[] = {&extra, &setup, pins};
    if (ScanText(attached, "%ulx %d %s\n", dests, &report) == 3) {
        rec->ExtraMemWord = extra;
        rec->SetupByte = setup;
        std::memcpy(rec->PinListText, pins, sizeof pins);
        rec->AvailOptions = 0xC60;
        rec->SelectedOptions = 0xC00;
        ui->BufEnableFlags = 0x13000000;
    } else if (report.end == ScanReport::End::WordTooLong) {
        SetLoadError("the pin list is longer than " + std::to_string(kSerPinListSize - 1) + " characters");
        return 0;
    }
    return result;
}
