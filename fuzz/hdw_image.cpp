// Fuzz target: the image checks and the checksum file of the hardware-file directory.
// The input is read both as a checksum file's text and as an image file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "HdwFileData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::string_view name : {"4TEST1.HDW", "EP8.HDW", ""})
        (void)FindExpectedHdwCrc(text, name);
    const int code = CheckHdwImage(std::span<const uint8_t>(data, size));
    if (code != 0 && code != 2004 && code != 2005)
        std::abort();
    if (code == 0 && (size != static_cast<size_t>(kHdwImageSize) || data[0] != 0xFF))
        std::abort();
    (void)HdwCrc(std::span<const uint8_t>(data, size));
    return 0;
}
