#include "filecheck.h"

#include "gcfilesupport.h"

#include <cstdio>
#include <memory>
#include <vector>

void testFileFilter(const char* fileName, gcDataFile* format)
{
    if (!format)
        return;
    std::vector<char> buffer(0x400000, 0);
    std::printf("Test (%s)  [", "Test1  ");
    const bool ok = format->doReadFile(fileName, std::span<char>(buffer), 0, 0x100000, 0);
    std::printf("%s\n", ok ? "x]" : "!]");
    format->doWriteFile("dst1", std::span<const char>(buffer), 0, 0x100000, 0);
}

void printPatchList(gcDataFile* format)
{
    if (!format)
        return;
    for (int i = 0; i < format->getNumPatchBlocks(); ++i) {
        const gcDFPatchEntry* e = format->getPatchBlock(i);
        std::printf("Patchblock (%d)\n", i);
        std::printf("  + Start: 0x%x\n", static_cast<unsigned>(e->getStartInBuffer()));
        std::printf("  + End:   0x%x\n", static_cast<unsigned>(e->getBufferEndAddr()));
        std::printf("  + Size:  0x%x\n", static_cast<unsigned>(e->getSizeInBuffer()));
        std::printf("\n");
    }
}

int runFileCheck()
{
    const char* fileName = "1.mhx";
    std::vector<char> buffer(0x100000);
    gcFileSupport registry;
    std::unique_ptr<gcDataFile> format(registry.doAutoProbeFileType(fileName));
    if (!format) {
        std::printf("unable to open file\n");
        return 0;
    }
    std::printf("file: %s\n", format->getShortDesc().c_str());
    std::fflush(stdout);
    const bool ok = format->doReadFile(fileName, std::span<char>(buffer), 0, 1000, 0);
    std::printf("  + read: %d\n", ok ? 1 : 0);
    return 0;
}
