// Fuzz target: the Motorola S-record reader (flat, paged, information) and a
// paged write and re-read of whatever it stored.
#include "datafile_fuzz.h"
#include "gcdfhexmotorola.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    datafilefuzz::quiet();
    const std::string file = datafilefuzz::writeInput("srecord", data, size);
    gcDFHexMotorola f, again;
    datafilefuzz::exerciseReader(f, again, file, data, size, ".out.s");
    return 0;
}
