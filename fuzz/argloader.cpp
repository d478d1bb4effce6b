// Feeds argument texts through the scanner, the trailing-item splitter and
// the loader dispatch. Input: a mode byte and two number bytes, then the text.
// Mode bit 0 set: the two bytes are the algorithm number; clear: they pick a
// dispatch row and the mode's upper bits a number inside it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Algostrc.h"
#include "ArgScanner.h"
#include "GCAlgoQrn3UiControl.h"
#include "GCLoadArguments.h"

namespace {

unsigned short pickNumber(uint8_t mode, uint16_t value)
{
    if (mode & 1)
        return value;
    std::vector<ArgLoaderEntry> rows;
    for (auto get : {GetMemLoaderEntries, GetMcuLoaderEntries}) {
        std::size_t count = 0;
        const ArgLoaderEntry* r = get(count);
        rows.insert(rows.end(), r, r + count);
    }
    const ArgLoaderEntry& row = rows[value % rows.size()];
    return static_cast<unsigned short>(row.first + (mode >> 1) % (row.last - row.first + 1));
}

void scanAlone(const std::string& text)
{
    int16_t a = 0;
    uint32_t b = 0;
    float f = 0;
    char word[32];
    char c = 0;
    uint8_t byte = 0;
    new_sscanf(text.c_str(), "%d %ulx %f %s %c %ubd\n", &a, &b, &f, word, ScanDest::OneChar(&c), &byte);
    new_sscanf(text.c_str(), "%ux -%uld %lx %S %D", &a, &b, &b, word, &a);
    short count = 0;
    new_sscanf_q4(count, text.c_str(), "%d %f %s %ulx", &a, &f, word, &b);
    std::string copy = text;
    char dest[256];
    for (short n = 0; n < 5; ++n) {
        copy = text;
        CutAttachedArguments(dest, sizeof dest, copy.data(), n);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const unsigned short number = pickNumber(data[0], static_cast<uint16_t>(data[1] << 8 | data[2]));
    std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    text = text.c_str(); // a C string ends at its first zero byte
    scanAlone(text);

    std::vector<uint8_t> record(GetMaxCfgStructSize(), 0x5A);
    TAG_DEVICE_PARA device{};
    device.AlgoNumber = number;
    device.CfgStruct = record.data();
    TAG_UI_ALGODATA_QRN3 ui{};
    ui.BufEnableFlags = 0x5A000000;
    ui.ActiveRange = data[0] & 0x4 ? 5 : 0;

    // The loader alone: a refused text leaves both records as they were.
    const std::vector<uint8_t> recordBefore = record;
    const TAG_UI_ALGODATA_QRN3 uiBefore = ui;
    GCLoadArguments loader;
    std::string line = text;
    if (loader.LoadArguments(number, line.data(), &device, &ui) == 0) {
        if (record != recordBefore || std::memcmp(&ui, &uiBefore, sizeof ui) != 0)
            std::abort();
        if (loader.GetLastError().empty())
            std::abort();
    } else if (static_cast<BASE_PARAM_STRUCT*>(device.CfgStruct)->Ident == 0) {
        std::abort(); // every accepted load is stamped
    }

    // The facade path: clearing, loading and the buffer range.
    GCAlgoQrn3UiControl facade;
    line = text;
    facade.LoadArguments(line.data(), &device, &ui, nullptr);
    return 0;
}
