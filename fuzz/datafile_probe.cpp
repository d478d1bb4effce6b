// Fuzz target: probing a file through the format registry, then reading it
// with the format found.
#include "datafile_fuzz.h"
#include "gcfilesupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    datafilefuzz::quiet();
    const std::string file = datafilefuzz::writeInput("probe", data, size);
    gcFileSupport registry;
    std::unique_ptr<gcDataFile> format(registry.doAutoProbeFileType(file));
    if (!format)
        std::abort();
    std::vector<char> buffer(4096, 0);
    const datafilefuzz::Window w = datafilefuzz::windowFrom(data, size, buffer.size());
    if (format->doReadFile(file, std::span<char>(buffer), w.bufStart, w.bufEnd, w.fileOffset))
        datafilefuzz::checkBlocks(*format, w);
    return 0;
}
