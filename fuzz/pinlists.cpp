// Pin-list texts of the configuration records (two-digit socket pins read from the end)
// turned into driver masks: any bytes, in the lists and in whole record blocks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "Iutils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t third = size / 3;
    uint32_t g = 0, v = 0, p = 0;
    for (unsigned short select : {0, 1})
        for (bool check : {false, true})
            PowerPinLists().Parse(text.substr(0, third), text.substr(third, third), text.substr(2 * third), select,
                                  check, g, v, p);

    // A block whose lists fill their fields with no zero.
    DC_CFG_STRUCT block{};
    std::memcpy(&block, data, size < sizeof block ? size : sizeof block);
    DCInterface dc;
    dc.Init(nullptr, &block);
    return 0;
}
