// Fuzz target: the Intel hex reader (flat, paged, information) and a paged
// write and re-read of whatever it stored.
#include "datafile_fuzz.h"
#include "gcdfhexintel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    datafilefuzz::quiet();
    const std::string file = datafilefuzz::writeInput("intelhex", data, size);
    gcDFHexIntel f, again;
    datafilefuzz::exerciseReader(f, again, file, data, size, ".out.hex");
    return 0;
}
