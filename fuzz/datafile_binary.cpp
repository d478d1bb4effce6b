// Fuzz target: the binary reader with windows and offsets taken from the
// input, flat and paged, near the top of the paged memory too.
#include "datafile_fuzz.h"
#include "gcdfbin.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    datafilefuzz::quiet();
    const std::string file = datafilefuzz::writeInput("binary", data, size);
    const uint64_t bufferSize = 4096;
    const datafilefuzz::Window w = datafilefuzz::windowFrom(data, size, bufferSize);
    std::vector<char> buffer(bufferSize, 0);
    gcDFBin f;
    if (f.doReadFile(file, std::span<char>(buffer), w.bufStart, w.bufEnd, w.fileOffset % (size + 2))) {
        datafilefuzz::checkBlocks(f, w);
        if (std::memcmp(buffer.data() + w.bufStart, data + w.fileOffset % (size + 2),
                        f.getPatchBlock(0)->getSizeInBuffer()) != 0)
            std::abort();
    }
    delete f.doReadFileInfo(file);
    auto vmm = datafilefuzz::newMemory(size ? data[0] % 3 : 0);
    const uint64_t top = 0xFFFFFFFFu - (w.bufStart * 3);
    if (f.doReadFile(file, vmm.get(), top, UINT64_MAX, w.fileOffset % (size + 1))) {
        const uint64_t n = f.getPatchBlock(0)->getSizeInBuffer();
        if (top + n - 1 > 0xFFFFFFFFu || vmm->isByteMapped(0))
            std::abort();
    }
    return 0;
}
