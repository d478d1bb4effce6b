#include "GCLoadArguments.h"

#include <array>
#include <cstring>
#include <vector>

#include "Algostrc.h"
#include "LoaderUni.h"

namespace {

constexpr std::array<ArgNumberRange, 30> kNoLoader = {{
    {0, 0},         {4, 4},         {8, 8},         {26, 26},       {28, 29},       {33, 34},
    {41, 49},       {53, 53},       {55, 61},       {72, 73},       {76, 76},       {82, 199},
    {219, 300},     {305, 305},     {322, 322},     {348, 348},     {356, 356},     {380, 380},
    {385, 385},     {392, 400},     {415, 499},     {502, 599},     {601, 6660},    {6662, 40000},
    {40031, 40031}, {40054, 40054}, {40064, 40065}, {40070, 40070}, {40082, 40501}, {40503, 65535},
}};

bool inNoLoader(unsigned short number)
{
    for (std::size_t i = 0; i < kNoLoader.size(); ++i) {
        if (number >= kNoLoader[i].first && number <= kNoLoader[i].last)
            return true;
    }
    return false;
}

} // namespace

const ArgLoaderEntry* FindArgLoaderEntry(unsigned short number)
{
    for (auto get : {GetMemLoaderEntries, GetMcuLoaderEntries}) {
        std::size_t count = 0;
        const ArgLoaderEntry* rows = get(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (number >= rows[i].first && number <= rows[i].last)
                return &rows[i];
        }
    }
    return nullptr;
}

namespace {

// Quoted excerpt of the text around a position, for messages.
std::string excerpt(const char* text, std::size_t pos)
{
    std::string word;
    const char* p = text + pos;
    while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n' && word.size() < 40)
        word += *p++;
    if (word.empty())
        return *p == '\n' || *p == '\0' ? "the end of the line" : "a blank";
    return "\"" + word + "\"";
}

} // namespace

std::span<const ArgNumberRange> NumbersWithoutLoader()
{
    return std::span<const ArgNumberRange>(kNoLoader.data(), kNoLoader.size());
}

void GCLoadArguments::SetLoadError(const std::string& why)
{
    mLastError = "algorithm " + std::to_string(mNumber) + ": " + why;
}

bool GCLoadArguments::ScanExactly(const char* text, const char* format, int want, std::span<const ScanDest> dests)
{
    ScanReport r;
    int got = ScanText(text, format, dests, &r);
    if (got == want)
        return true;
    const std::string items = std::to_string(want) + " items";
    const char atStop = text != nullptr ? text[r.textPos] : '\0';
    if (r.end == ScanReport::End::ConversionFailed && (atStop == '\n' || atStop == '\0'))
        r.end = ScanReport::End::TextEnded;
    switch (r.end) {
    case ScanReport::End::WordTooLong:
        SetLoadError("argument " + std::to_string(r.count + 1) + " (" + excerpt(text, r.textPos) +
                     ") is too long for its field");
        break;
    case ScanReport::End::ConversionFailed:
        SetLoadError("argument " + std::to_string(r.count + 1) + " (" + excerpt(text, r.textPos) +
                     ") is not a number of the expected kind; the text needs " + items);
        break;
    case ScanReport::End::TextEnded:
        SetLoadError("argument text ends after " + std::to_string(r.count) + " of " + items);
        break;
    case ScanReport::End::LiteralMismatch:
        SetLoadError("unexpected " + excerpt(text, r.textPos) + " after " + std::to_string(r.count) +
                     " arguments; the text needs exactly " + items);
        break;
    case ScanReport::End::BadDestination:
        SetLoadError("internal error: record fields do not match the argument format");
        break;
    case ScanReport::End::FormatDone:
        SetLoadError("argument text gives " + std::to_string(got) + " of " + items);
        break;
    }
    return false;
}

unsigned GCLoadArguments::LoadArguments(unsigned short number, char* text, TAG_DEVICE_PARA* dev,
                                        TAG_UI_ALGODATA_QRN3* ui)
{
    mNumber = number;
    if (text == nullptr || dev == nullptr || ui == nullptr || dev->CfgStruct == nullptr) {
        SetLoadError("no argument text or no records to fill");
        return 0;
    }
    const bool outer = mDepth == 0;
    std::vector<uint8_t> savedRecord;
    TAG_UI_ALGODATA_QRN3 savedUi{};
    if (outer) {
        mLastError.clear();
        const auto* bytes = static_cast<const uint8_t*>(dev->CfgStruct);
        savedRecord.assign(bytes, bytes + GetMaxCfgStructSize());
        savedUi = *ui;
    }
    ++mDepth;
    unsigned result = Dispatch(number, text, dev, ui);
    --mDepth;
    mNumber = number;
    if (result == 0 && outer) {
        std::memcpy(dev->CfgStruct, savedRecord.data(), savedRecord.size());
        *ui = savedUi;
        if (mLastError.empty())
            SetLoadError("argument text not accepted");
    }
    return result;
}

unsigned GCLoadArguments::Dispatch(unsigned short number, char* text, TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui)
{
    const ArgLoaderEntry* entry = FindArgLoaderEntry(number);
    if (entry == nullptr) {
        SetLoadError(inNoLoader(number) ? "no argument loader for this algorithm number"
                                        : "argument loader not yet supported");
        return 0;
    }
    if (number == 205 || number == 215) {
        if (ui->ActiveRange >= kBufferRangeCount) {
            SetLoadError("no current buffer range");
            return 0;
        }
        TAG_BUFFER_RANGE& range = ui->Range[ui->ActiveRange];
        range.ViewDevEnd = number == 205 ? 61 : 63;
        range.DevEnd = range.ViewDevEnd;
    }
    unsigned result = (this->*(entry->loader))(text, dev, ui);
    mNumber = number;
    if (result == 0)
        return 0;
    if (const uint32_t stamped = Record<ALGO_STRUCT_IDENT>(dev)->Ident; stamped != entry->record) {
        SetLoadError("internal error: the loader stamped record type " + std::to_string(stamped) + ", its row names " +
                     std::to_string(entry->record));
        return 0;
    }
    if (entry->flags & kArgWidthFromText) {
        const unsigned width = StampedRecord<BASE_PARAM_STRUCT>(dev)->DataWidth;
        if (width < 8) {
            SetLoadError("data width " + std::to_string(width) + " is not supported (8, 16 or 32)");
            return 0;
        }
    }
    if (entry->tableStep != nullptr) {
        result = entry->tableStep(dev, ui);
        if (result == 0 && mLastError.empty())
            SetLoadError(LastDeviceTableError().empty() ? "the device table has no entry for this device"
                                                        : LastDeviceTableError());
    }
    return result;
}

unsigned GCLoadArguments::LoadBaseArguments(unsigned short kind, char*& cursor, char* text, void* target)
{
    const bool needsRecord = kind >= 1 && kind <= 3;
    if (kind < 1 || kind > 4 || text == nullptr || target == nullptr ||
        (needsRecord && static_cast<TAG_DEVICE_PARA*>(target)->CfgStruct == nullptr)) {
        SetLoadError("unknown argument head");
        return 0;
    }
    int items = 0;
    unsigned stamped = 1;
    if (kind == 1) {
        auto* rec = Record<I_BaseClass_CFG_STRUCT>(static_cast<TAG_DEVICE_PARA*>(target));
        items = 11;
        if (!ScanItems(text, "%d %s %s %s %ulx %f %f %f %f %f %f", items, &rec->DriverSelect, rec->GndPins,
                       rec->VccPins, rec->VppPins, &rec->DeviceCode, &rec->Voltage0, &rec->Voltage1, &rec->Voltage2,
                       &rec->Voltage3, &rec->Voltage4, &rec->Voltage5))
            return 0;
        stamped = AlgoStrC<I_BaseClass_CFG_STRUCT>(rec).SetIdent();
    } else if (kind == 2) {
        auto* rec = Record<I_BaseClass2_CFG_STRUCT>(static_cast<TAG_DEVICE_PARA*>(target));
        auto& vp = rec->VoltagePair;
        items = 18;
        if (!ScanItems(text, "%d %s %s %s %ulx %f %f %f %f %f %f %f %f %f %f %f %f %f", items, &rec->DriverSelect,
                       rec->GndPins, rec->VccPins, rec->VppPins, &rec->DeviceCode, &vp[0].Vcc, &vp[0].Vpp, &vp[3].Vcc,
                       &vp[3].Vpp, &vp[4].Vcc, &vp[4].Vpp, &vp[1].Vcc, &vp[1].Vpp, &vp[2].Vcc, &vp[2].Vpp, &vp[5].Vcc,
                       &vp[5].Vpp, &rec->Voltage5))
            return 0;
        stamped = AlgoStrC<I_BaseClass2_CFG_STRUCT>(rec).SetIdent();
    } else if (kind == 3) {
        auto* rec = Record<UC_CFG_STRUCT>(static_cast<TAG_DEVICE_PARA*>(target));
        auto& vp = rec->VoltagePair;
        items = 20;
        if (!ScanItems(text, "%d %d %s %s %s %ulx %ux %f %f %f %f %f %f %f %f %f %f %f %f %f", items,
                       &rec->HdwApiVariant, &rec->DriverSelect, rec->GndPins, rec->VccPins, rec->VppPins,
                       &rec->DeviceCode, &rec->UnprotectMode, &vp[0].Vcc, &vp[0].Vpp, &vp[3].Vcc, &vp[3].Vpp,
                       &vp[4].Vcc, &vp[4].Vpp, &vp[1].Vcc, &vp[1].Vpp, &vp[2].Vcc, &vp[2].Vpp, &vp[5].Vcc, &vp[5].Vpp,
                       &rec->Voltage5))
            return 0;
        stamped = AlgoStrC<UC_CFG_STRUCT>(rec).SetIdent();
    } else {
        auto* dc = static_cast<DC_CFG_STRUCT*>(target);
        uint16_t select = 0;
        items = 4;
        if (!ScanItems(text, "%d %s %s %s", items, &select, dc->GndPins, dc->VccPins, dc->VppPins))
            return 0;
        dc->DriverSelect = (dc->DriverSelect & 0xFFFF0000u) | select;
    }
    // Step over the head's words.
    char* p = text;
    for (int i = 0; i < items && *p != '\0'; ++i) {
        while (*p == ' ' || *p == '\t')
            ++p;
        while (*p != '\0' && *p != ' ' && *p != '\t')
            ++p;
    }
    cursor = p;
    return stamped;
}
